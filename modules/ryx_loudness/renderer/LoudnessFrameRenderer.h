#pragma once

// What the editor's OpenGL frame calls on the render thread: the visualization implements it.
// The editor names it LoudnessAudioProcessorEditor::Renderer.

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace ryx
{
/** Implementers add themselves to the editor's renderer list when they are built and remove
    themselves when they are destroyed. */
class LoudnessFrameRenderer
{
public:
    virtual ~LoudnessFrameRenderer() = default;
    /** Draws the panels; `meterTexture` and `bufferTexture` are GL texture names. */
    virtual void render(unsigned int meterTexture, unsigned int bufferTexture) = 0;
    /** Adds the threshold quads to the editor's batch. */
    virtual void prepareRender() = 0;
    /** Draws the cached 2D layer into `context`. */
    virtual void renderCached(juce::LowLevelGraphicsContext& context) = 0;
    /** Not called by the editor. */
    virtual void drawOverlay() {}
    /** Drops GPU caches; called when the context closes. */
    virtual void releaseCache() {}
    /** Not called by the editor. */
    virtual void setStatusText(std::string /*text*/) {}
};
} // namespace ryx
