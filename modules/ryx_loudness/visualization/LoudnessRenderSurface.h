#pragma once

// What the visualization needs of the editor that renders it: the render target's size, the
// renderer list, the editor's hud rectangle and centre, and the few GL operations of its own
// frame (the quad batch, panels of bucketed data and the texture buffer). The editor's surface forwards to
// the editor; tests record the calls.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessOpenGLRenderer.h>
#include <ryx_loudness/editor/LoudnessQuadBatchTypes.h>

#include <juce_graphics/juce_graphics.h>

namespace ryx
{
class LoudnessRenderSurface
{
public:
    using Renderer = LoudnessAudioProcessorEditor::Renderer;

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
};

/** The surface of a LoudnessAudioProcessorEditor: forwards to the editor's OpenGL renderer. Without
    one (under "--unit-tests") the batch operations draw nothing and the render size is the
    editor's size at the context's rendering scale. The GL operations draw only on the editor's
    render thread once the renderer has its buffers; outside the editor's frame (a job run on the
    render thread) they bind the renderer's vertex array for the call and restore the previous
    one afterwards. */
class LoudnessEditorRenderSurface : public LoudnessRenderSurface
{
public:
    explicit LoudnessEditorRenderSurface(LoudnessAudioProcessorEditor& editor);

    LoudnessAudioProcessorEditor* getEditor() const noexcept override { return &editor; }
    int getRenderWidth() const override;
    int getRenderHeight() const override;
    bool isGLUsable() const override;
    void addRenderer(Renderer* renderer) override { editor.addRenderer(renderer); }
    void removeRenderer(Renderer* renderer) override { editor.removeRenderer(renderer); }
    juce::Rectangle<float> getHudRect() const override;
    void setHudRect(juce::Rectangle<float> rect) override;
    void setCentre(juce::Point<float> centre) override;
    void bindTextureBuffer(int texture) override;
    void resetQuads(bool fullScreen) override;
    void addQuad(const juce::Rectangle<float>& rect, juce::uint32 colour, int textureRow, int bucketCount,
                 int bucketOffset) override;
    void useComponentImageProgram() override;
    void flushQuads() override;
    void renderPanel(const RasterPanelSpec& panelSpec) override;

private:
    /** The renderer when called on its render thread with its buffers made; null otherwise. */
    LoudnessOpenGLRenderer* drawingRenderer() const;
    /** The editor's size at the context's rendering scale (what the next frame's targets get). */
    juce::Point<int> scaledEditorSize() const;

    LoudnessAudioProcessorEditor& editor;
    int programSlot = -1;
    // Without a renderer: the hud is kept here.
    mutable std::mutex hudMutex;
    juce::Rectangle<float> hud;
};
} // namespace ryx
