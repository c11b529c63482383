#pragma once

// The plot's render surface on a real editor: forwards to the editor's OpenGL renderer.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>
#include <ryx_loudness/visualization/LoudnessRenderSurface.h>

#include <mutex>

namespace ryx
{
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
    void drawHistoryBars(const HistoryBarsSpec& barsSpec) override;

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
