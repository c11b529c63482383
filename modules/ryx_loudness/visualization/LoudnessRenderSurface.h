#pragma once

// What the visualization needs of the editor that renders it: the render target's size, the
// renderer list, the editor's hud rectangle and centre, and the few GL operations of its own
// frame (the quad batch, panels of bucketed data, history bar graphs and the texture buffer). The editor's
// surface (LoudnessEditorRenderSurface) forwards to the editor; tests record the calls.

#include <ryx_loudness/renderer/LoudnessFrameRenderer.h>
#include <ryx_loudness/renderer/LoudnessHistoryBars.h>
#include <ryx_loudness/renderer/LoudnessQuadBatchTypes.h>

#include <juce_graphics/juce_graphics.h>

namespace ryx
{
class LoudnessAudioProcessorEditor;

class LoudnessRenderSurface
{
public:
    using Renderer = LoudnessFrameRenderer;

    virtual ~LoudnessRenderSurface() = default;

    /** The editor; null for surfaces without one (tests). */
    virtual LoudnessAudioProcessorEditor* getEditor() const noexcept { return nullptr; }

    /** Size of the render targets in pixels. Any thread. */
    virtual int getRenderWidth() const = 0;
    virtual int getRenderHeight() const = 0;
    /** Whether the editor's OpenGL offers what the frame needs. Any thread. */
    virtual bool isGLUsable() const = 0;

    /** Appends / removes (every entry of) a renderer under the editor's renderer-list mutex.
        Message thread. */
    virtual void addRenderer(Renderer* renderer) = 0;
    virtual void removeRenderer(Renderer* renderer) = 0;

    /** The editor's hud rectangle and centre, render-target pixels. Message thread writes; the
        render thread reads them. */
    virtual juce::Rectangle<float> getHudRect() const = 0;
    virtual void setHudRect(juce::Rectangle<float> rect) = 0;
    virtual void setCentre(juce::Point<float> centre) = 0;

    // Render thread, inside a frame:
    /** Binds a texture to the texture-buffer target for the panel shaders. */
    virtual void bindTextureBuffer(int texture) = 0;
    /** Empties the quad batch (fullScreen: replaces it by the full-screen quad). */
    virtual void resetQuads(bool fullScreen) = 0;
    /** Appends one quad in render pixels with a 32-bit ARGB colour. */
    virtual void addQuad(const juce::Rectangle<float>& rect, juce::uint32 colour, int textureRow,
                         int bucketCount, int bucketOffset) = 0;
    /** Makes the program the editor draws its component image with current. */
    virtual void useComponentImageProgram() = 0;
    /** Draws the batch with the attributes of the program made current last. */
    virtual void flushQuads() = 0;
    /** Draws one panel of bucketed data through a raster program and the texture buffer. */
    virtual void renderPanel(const RasterPanelSpec& panelSpec) = 0;
    /** Draws one history bar graph from its column buffer, which takes the spec's columns only
        when they changed (or the buffer is new). */
    virtual void drawHistoryBars(const HistoryBarsSpec& barsSpec) = 0;
};
} // namespace ryx
