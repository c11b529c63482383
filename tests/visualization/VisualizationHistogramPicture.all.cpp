// The column panels on a real editor's OpenGL frame (Mesa): the main view's plot alone over the
// editor's content with pink noise measured, the spectral raster with the contour underlay, a stored snapshot
// and the transfer strip, written as a picture and probed where the panels must have drawn.

#include "editor/RendererTestSupport.h"
#include "support/TestArtefacts.h"
#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <cmath>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::GLRig;

using test::changedPixels;

/** The main view inside an editor, or null. */
LoudnessGuiStandard* findMainView(juce::Component& component)
{
    if (auto* view = dynamic_cast<LoudnessGuiStandard*>(&component))
        return view;
    for (auto* child : component.getChildren())
        if (auto* view = findMainView(*child))
            return view;
    return nullptr;
}
} // namespace

TEST_F(EditorTest, ColumnPanelsShowOnTheEditorsFrame)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    test::prepareLikeAHost(*gl.rig.processor, test::rate, 1024);
    engine.getLookAndFeelManager().loadThemeColours(engine);

    // The main view's own plot, shown alone over the editor's content.
    auto* view = findMainView(*gl.editor);
    ASSERT_NE(view, nullptr);
    view->setVisualizationOnly(true);
    ASSERT_NE(view->m_visualization, nullptr);
    auto& plot = *view->m_visualization;
    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, false);
    engine.setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, true);
    engine.setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -100.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, -10.0f);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, 4);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE, 2);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE, 0);

    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    test::PinkNoiseGenerator left(1), right(2);
    for (int b = 0; b < 60; ++b)
    {
        for (int i = 0; i < 1024; ++i)
        {
            buffer.setSample(0, i, left.next());
            buffer.setSample(1, i, right.next());
        }
        gl.rig.processor->processBlock(buffer, midi);
        if (b % 10 == 9)
            gl.frame();
    }
    juce::Thread::sleep(50);
    for (int i = 0; i < 3; ++i)
        gl.frame();
    const auto without = gl.frameImage();

    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    // The ranges belong to the render thread, which draws frames of its own meanwhile.
    test::onRenderThread(
        *gl.editor,
        [&]
        {
            for (auto& range : plot.getValueRanges()[4])
                if (!std::isfinite(range.first) || !std::isfinite(range.second))
                    range = {-60.0f, 0.0f}; // the limiter ranges its panels in a pass of its own
        });
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    engine.setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 1);
    engine.setSnapshotShow(MEASUREMENT_SOURCE, true);
    engine.setSnapshotFill(MEASUREMENT_SOURCE, false);
    {
        const std::lock_guard<std::mutex> lock(engine.getSnapshotMutex());
        engine.getSnapshots().requestCapture(MEASUREMENT_SOURCE, true);
    }
    for (int i = 0; i < 3; ++i)
        gl.frame();
    const auto with = gl.frameImage();
    test::writeArtefactPng(with, juce::String("visualization/column-panels-") + test::productArtefactName());

    // Role panels and the transfer strip in render pixels, y up (the render target is the
    // editor's, at its size here).
    ASSERT_EQ(with.getWidth(), gl.editor->getWidth());
    const float h = static_cast<float>(with.getHeight());
    const auto toRender = [&](juce::Rectangle<float> r)
    {
        r = gl.editor->getLocalArea(&plot, r);
        return r.withY(h - r.getBottom());
    };
    const auto area = toRender(plot.getVisualizationArea());
    const auto strip = area.withTrimmedLeft(area.getWidth() - 150.0f);
    EXPECT_GT(changedPixels(without, with, strip), 1000) << "the transfer strip";
    const auto rects = plot.getRoleRects();
    const auto firstPanel =
        toRender(rects[MEASUREMENT_SOURCE].isEmpty() ? rects[MEASUREMENT_TARGET] : rects[MEASUREMENT_SOURCE]);
    ASSERT_FALSE(firstPanel.isEmpty());
    EXPECT_GT(changedPixels(without, with, firstPanel.withHeight(firstPanel.getHeight() / 4.0f)), 1000)
        << "the lower part of the first panel";
}
} // namespace ryx
