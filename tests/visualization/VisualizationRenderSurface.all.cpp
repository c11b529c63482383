// The plot's render surface on a real editor on Mesa: the quads and panels a renderer hands to
// the surface reach the editor's renderer and show in the frame, inside the editor's frame and
// from a job on the render thread outside it; without a renderer the surface draws nothing.

#include "editor/RendererTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/editor/LoudnessEditorRenderSurface.h>

#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <vector>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::GLRig;
using namespace juce::gl;

/** Draws a raster panel and a quad of the component-image program through the editor's
    surface, as the plot does. */
class SurfaceRenderer : public LoudnessAudioProcessorEditor::Renderer
{
public:
    explicit SurfaceRenderer(LoudnessAudioProcessorEditor& editor)
        : surface(editor)
    {
        surface.addRenderer(this);
    }
    ~SurfaceRenderer() override { surface.removeRenderer(this); }

    void render(unsigned int, unsigned int bufferTexture) override { draw(static_cast<int>(bufferTexture)); }
    void prepareRender() override {}
    void renderCached(juce::LowLevelGraphicsContext&) override {}

    /** The panel and the quad (render pixels, y up). */
    void draw(int bufferTexture)
    {
        if (!on)
            return;
        surface.bindTextureBuffer(bufferTexture);
        // A flat line across the middle of the panel, filled below it.
        data.clear();
        for (int k = 0; k < 64; ++k)
            data.insert(data.end(), {0.0f, 0.5f, 0.0f, 0.0f});
        RasterPanelSpec panelSpec;
        panelSpec.overscan =
            panelSpec.inner = {panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight()};
        panelSpec.colour = 0xffff2020;
        panelSpec.bucketCount = 64.0f;
        panelSpec.data = data.data();
        surface.renderPanel(panelSpec);

        surface.useComponentImageProgram();
        surface.resetQuads(false);
        surface.addQuad(quad, 0xffffffff, 0, 0, 0);
        surface.flushQuads();
    }

    LoudnessEditorRenderSurface surface;
    std::atomic<bool> on{true};
    const juce::Rectangle<float> panel{100.0f, 200.0f, 300.0f, 120.0f};
    const juce::Rectangle<float> quad{600.0f, 200.0f, 150.0f, 100.0f};
    std::vector<float> data;
};

using test::changedPixels;
} // namespace

TEST_F(EditorTest, PlotSurfaceDrawsItsPanelsAndQuadsThroughTheEditorsRenderer)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    // The main view's plot draws no axis labels or lines over the probed areas.
    for (const int axisParam : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                                PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
        engine.setBool(axisParam, false);
    SurfaceRenderer drawer(*gl.editor);

    // Size, usability and hud are the renderer's.
    EXPECT_TRUE(drawer.surface.isGLUsable());
    EXPECT_EQ(drawer.surface.getRenderWidth(), gl.renderer->getRenderWidth());
    EXPECT_EQ(drawer.surface.getRenderHeight(), gl.renderer->getRenderHeight());
    const juce::Rectangle<float> hud{10.0f, 20.0f, 30.0f, 40.0f};
    drawer.surface.setHudRect(hud);
    EXPECT_EQ(gl.renderer->getHud(), hud);
    EXPECT_EQ(drawer.surface.getHudRect(), hud);
    drawer.surface.setHudRect({}); // nothing of the feedback pass in the probed areas

    drawer.on = false;
    for (int i = 0; i < 3; ++i)
        gl.frame();
    const auto without = gl.frameImage();
    drawer.on = true;
    gl.frame();
    const auto with = gl.frameImage();
    test::writeArtefactPng(with, juce::String("visualization/surface-frame-") + test::productArtefactName());

    // The panel's line is drawn in its colour across the panel, nothing beside it.
    const int h = with.getHeight();
    const auto line = with.getPixelAt(250, h - 1 - 260);
    EXPECT_GT(line.getRed(), 200) << line.toString();
    EXPECT_LT(line.getGreen(), 120) << line.toString();
    EXPECT_GT(changedPixels(without, with, drawer.panel), 300 * 4);
    EXPECT_EQ(changedPixels(without, with, {40.0f, 200.0f, 50.0f, 120.0f}), 0);
    // The quad covers its rectangle (with the component image program's picture).
    EXPECT_GT(changedPixels(without, with, drawer.quad.reduced(2.0f)), 146 * 96 * 9 / 10);
    EXPECT_EQ(changedPixels(without, with, {600.0f, 320.0f, 150.0f, 30.0f}), 0);

    // From a job on the render thread outside the frame the surface binds the renderer's
    // vertex array for its draws and leaves the one bound before.
    drawer.on = true;
    GLint before = -1, after = -1;
    GLenum error = GL_NO_ERROR;
    juce::Image outside;
    const int w = gl.editor->getWidth();
    ASSERT_TRUE(test::onRenderThread(
        *gl.editor,
        [&]
        {
            using namespace juce::gl;
            while (glGetError() != GL_NO_ERROR)
            {
            }
            glBindFramebuffer(GL_FRAMEBUFFER, gl.renderer->getRenderTargetFrameBuffer(2));
            glViewport(0, 0, w, h);
            glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &before);
            drawer.draw(static_cast<int>(gl.renderer->getTextureBufferTexture()));
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &after);
            error = glGetError();
            outside = test::readPixels(w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }));
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(after, before);
    // Over the grey the job cleared to: the red line, the quad (whatever texture the job left
    // bound), and grey beside them.
    const auto grey = outside.getPixelAt(50, h - 1 - 260);
    EXPECT_NEAR(grey.getRed(), 128, 1);
    EXPECT_GT(outside.getPixelAt(250, h - 1 - 260).getRed(), 180);
    EXPECT_LT(outside.getPixelAt(250, h - 1 - 260).getGreen(), 120);
    EXPECT_NE(outside.getPixelAt(675, h - 1 - 250), grey);
}

TEST_F(EditorTest, PlotSurfaceWithoutARendererDrawsNothingAndKeepsItsHud)
{
    const ScopedCommandLineForTesting commandLine({"--unit-tests", "--null-unit-tests"});
    test::EditorRig rig(false);
    auto& editor = rig.open();
    ASSERT_EQ(editor.getOpenGLRenderer(), nullptr);
    SurfaceRenderer drawer(editor);
    EXPECT_FALSE(drawer.surface.isGLUsable());
    EXPECT_EQ(drawer.surface.getRenderWidth(), editor.getWidth());
    EXPECT_EQ(drawer.surface.getRenderHeight(), editor.getHeight());
    const juce::Rectangle<float> hud{1.0f, 2.0f, 3.0f, 4.0f};
    drawer.surface.setHudRect(hud);
    drawer.surface.setCentre({2.0f, 3.0f});
    EXPECT_EQ(drawer.surface.getHudRect(), hud);
    drawer.draw(0); // no context: nothing is drawn, nothing fails
}
} // namespace ryx
