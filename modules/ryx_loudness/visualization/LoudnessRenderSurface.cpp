/*
 * Answers the visualization's size and state queries from the editor and its OpenGL context,
 * reading them afresh on each call. The hud rectangle and the centre are instead stored here under
 * one mutex, because the message thread writes while the render thread reads.
 */
#include <ryx_loudness/visualization/LoudnessRenderSurface.h>

namespace ryx
{
LoudnessEditorRenderSurface::LoudnessEditorRenderSurface(LoudnessAudioProcessorEditor& owner)
    : editor(owner)
{
}

double LoudnessEditorRenderSurface::renderingScale() const
{
    auto& context = editor.getOpenGLContext();
    const double scale = context.isAttached() ? context.getRenderingScale() : 1.0;
    // A scale of zero or less would collapse the render size, so it falls back to 1, as for a
    // detached context. An editor 400 wide at scale 1.5 gives 600 pixels.
    return scale > 0.0 ? scale : 1.0;
}

int LoudnessEditorRenderSurface::getRenderWidth() const
{
    return juce::roundToInt(editor.getWidth() * renderingScale());
}

int LoudnessEditorRenderSurface::getRenderHeight() const
{
    return juce::roundToInt(editor.getHeight() * renderingScale());
}

bool LoudnessEditorRenderSurface::isGLUsable() const
{
    return editor.getOpenGLContext().isAttached();
}

juce::Rectangle<float> LoudnessEditorRenderSurface::getHudRect() const
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    return hud;
}

void LoudnessEditorRenderSurface::setHudRect(juce::Rectangle<float> rect)
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    hud = rect;
}

void LoudnessEditorRenderSurface::setCentre(juce::Point<float> point)
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    centre = point;
}

void LoudnessEditorRenderSurface::bindTextureBuffer(int texture)
{
    // A GL call needs a context current on this thread; without one, or with an id of 0 or less,
    // the previous binding stays.
    if (texture > 0 && juce::OpenGLContext::getCurrentContext() != nullptr)
        juce::gl::glBindTexture(juce::gl::GL_TEXTURE_BUFFER, static_cast<GLuint>(texture));
}
} // namespace ryx
