#pragma once

// A small desktop window with an OpenGL context attached, for tests that need code to run on
// JUCE's OpenGL render thread with the context current. Needs a display (skip without one).

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

namespace ryx::test
{
class OpenGLTestWindow
{
public:
    /** Puts a width x height window on the desktop and attaches a context to it (no component
        painting, no continuous repainting). `onClosing` runs on the render thread, with the
        context current, when the context closes. Message thread. */
    explicit OpenGLTestWindow(int width = 64, int height = 64, std::function<void()> onClosing = {});
    /** Detaches the context (running `onClosing`), then removes the window. */
    ~OpenGLTestWindow();

    OpenGLTestWindow(const OpenGLTestWindow&) = delete;
    OpenGLTestWindow& operator=(const OpenGLTestWindow&) = delete;

    /** Runs `job` on the render thread with the context current, pumping the message loop until
        it has run; false when the render thread did not start it within `timeoutMs` (a job it
        started is waited for to its end). Message thread. */
    bool runOnRenderThread(std::function<void()> job, int timeoutMs = 10000);

    juce::OpenGLContext& getContext() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace ryx::test
