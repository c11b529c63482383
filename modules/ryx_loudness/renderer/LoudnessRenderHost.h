#pragma once

// What the OpenGL renderer needs of the window it draws: the component and its context, the
// bundle it reads parameters and colours from, the renderers it calls with their mutexes, the
// refresh commands and, in capture runs, the frames the capture asks for. The editor
// implements it.

#include <ryx_loudness/framework/LoudnessInterfaces.h>
#include <ryx_loudness/renderer/LoudnessFrameRenderer.h>

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <list>
#include <mutex>

namespace ryx
{
class LoudnessEditorCommandTarget;

class LoudnessRenderHost
{
public:
    /** A capture run's side of the frame (render thread, inside a frame). */
    class Capture
    {
    public:
        /** Whether a frame is requested now. */
        virtual bool isFrameRequested() const noexcept = 0;
        /** Whether a requested frame's composite is wanted. */
        virtual bool wantsComposite() const noexcept = 0;
        /** Takes the composite of a requested frame: `read` fills `width` x `height` pixels,
            BGRA, rows bottom-up with 4-byte alignment (glReadPixels), into the buffer it is
            given. */
        virtual void readComposite(int width, int height, const std::function<void(void* pixels)>& read) = 0;

    protected:
        ~Capture() = default;
    };

    /** The component drawn (its size and mouse events). Message thread. */
    virtual juce::Component& getRenderComponent() noexcept = 0;
    /** The attached context. */
    virtual juce::OpenGLContext& getOpenGLContext() noexcept = 0;
    /** The bundle whose engine and look-and-feel manager the frame reads, under the interface
        mutex. */
    virtual const LoudnessInterfacesAll& getRenderBundle() const noexcept = 0;
    /** Held by each rendered frame and by whoever changes the bundle (lock order: interface
        mutex, then renderer list). */
    virtual std::mutex& getInterfaceMutex() noexcept = 0;
    virtual std::mutex& getRendererListMutex() noexcept = 0;
    /** The renderers to call, read under the renderer-list mutex. */
    virtual const std::list<LoudnessFrameRenderer*>& getRenderers() const noexcept = 0;
    /** Where the refresh commands go. */
    virtual LoudnessEditorCommandTarget& getCommandTarget() noexcept = 0;
    /** The capture run's frames; null outside capture runs. */
    virtual Capture* getCapture() noexcept = 0;

protected:
    ~LoudnessRenderHost() = default;
};
} // namespace ryx
