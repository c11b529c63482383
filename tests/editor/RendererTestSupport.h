#pragma once

// Shared fixtures of the tests that drive the editor's OpenGL frame on Mesa: an editor on the
// desktop with its renderer, jobs on its render thread and read-back of the bound framebuffer.

#include "editor/EditorTestSupport.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ryx::test
{
/** Runs `job` on the editor's render thread with its context current and waits for it. */
inline bool onRenderThread(LoudnessAudioProcessorEditor& editor, std::function<void()> job)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    editor.getOpenGLContext().executeOnGLThread(
        [job = std::move(job), done](juce::OpenGLContext&)
        {
            job();
            *done = true;
        },
        false);
    return pumpUntil([done] { return done->load(); }, 20000);
}

/** The bound draw framebuffer's pixels as an image (top row first). Render thread. */
inline juce::Image readPixels(int width, int height)
{
    using namespace juce::gl;
    std::vector<juce::uint8> rgba(static_cast<size_t>(width * height * 4));
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = rgba.data() + static_cast<size_t>((height - 1 - y) * width + x) * 4;
            image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<juce::uint8>(255)));
        }
    return image;
}

/** A texture of `width` x `height` pixels in `internalFormat` with a framebuffer on it: bound,
    with its viewport set and cleared to transparent black; both are deleted and the default
    framebuffer bound again with the object. Render thread. */
class ScopedRenderTarget
{
public:
    ScopedRenderTarget(int width, int height, GLenum internalFormat)
    {
        using namespace juce::gl;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA,
                     internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~ScopedRenderTarget()
    {
        using namespace juce::gl;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteTextures(1, &texture);
    }
    ScopedRenderTarget(const ScopedRenderTarget&) = delete;
    ScopedRenderTarget& operator=(const ScopedRenderTarget&) = delete;

private:
    GLuint texture = 0, frameBuffer = 0;
};

/** Pixels of `rect` (render pixels, y up, clipped to the images) that differ between two frames
    read by readPixels. */
inline int changedPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<float> rect)
{
    const int h = a.getHeight();
    int changed = 0;
    const auto area = rect.toNearestInt().getIntersection({0, 0, a.getWidth(), h});
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt(x, h - 1 - y) != b.getPixelAt(x, h - 1 - y) ? 1 : 0;
    return changed;
}

/** Opens an editor on the desktop with the theme colours loaded, optionally with another GL
    layer, and waits for its first frame (or the first cleared frame). */
struct GLRig
{
    explicit GLRig(std::unique_ptr<LoudnessGL> gl = nullptr)
        : rig(false)
    {
        rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
        editor = &rig.open(false);
        renderer = editor->getOpenGLRenderer();
        if (gl != nullptr)
            renderer->setGL(std::move(gl));
        editor->setVisible(true);
        editor->addToDesktop(juce::ComponentPeer::windowHasDropShadow);
        pumpUntil([this] { return editor->isShowing(); });
        frame();
    }
    /** One more frame, rendered on the render thread; true once it ran. */
    bool frame()
    {
        return onRenderThread(*editor, [this] { editor->renderOpenGL(); });
    }
    /** One frame, read back from the window (top row first). */
    juce::Image frameImage()
    {
        juce::Image image;
        const int w = editor->getWidth(), h = editor->getHeight();
        if (renderer != nullptr)
            renderer->paintPendingComponentLayer();
        onRenderThread(*editor,
                       [&]
                       {
                           editor->renderOpenGL();
                           image = readPixels(w, h);
                       });
        return image;
    }
    EditorRig rig;
    LoudnessAudioProcessorEditor* editor = nullptr;
    LoudnessOpenGLRenderer* renderer = nullptr;
};
} // namespace ryx::test
