// The column panels on a real editor's OpenGL frame (Mesa): the plot over the whole editor with
// pink noise measured, the spectral raster with the contour underlay, a stored snapshot and the
// transfer strip, written as a picture and probed where the panels must have drawn.

#include "editor/RendererTestSupport.h"
#include "support/TestArtefacts.h"
#include "visualization/VisualizationTestSupport.h"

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
} // namespace

TEST_F(EditorTest, ColumnPanelsShowOnTheEditorsFrame)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    test::prepareLikeAHost(*gl.rig.processor, test::rate, 1024);
    engine.getLookAndFeelManager().loadThemeColours(engine);

    LoudnessEditorRenderSurface surface(*gl.editor);
    LoudnessVisualizationComponent plot(*gl.editor, surface);
    plot.setBounds(gl.editor->getLocalBounds());
    plot.setVisualizationAreaToBounds();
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
    for (auto& range : plot.getValueRanges()[4])
        if (!std::isfinite(range.first) || !std::isfinite(range.second))
            range = {-60.0f, 0.0f}; // the limiter ranges its panels in a pass of its own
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

    // Role panels and the transfer strip, render pixels (the render target is the editor's).
    const auto rects = plot.getRoleRects();
    const float w = static_cast<float>(with.getWidth()), h = static_cast<float>(with.getHeight());
    const juce::Rectangle<float> strip{w - 150.0f, 0.0f, 150.0f, h};
    EXPECT_GT(changedPixels(without, with, strip), 1000) << "the transfer strip";
    const auto firstPanel =
        rects[MEASUREMENT_SOURCE].isEmpty() ? rects[MEASUREMENT_TARGET] : rects[MEASUREMENT_SOURCE];
    ASSERT_FALSE(firstPanel.isEmpty());
    const juce::Rectangle<float> lowerPanel{firstPanel.getX(), 0.0f, firstPanel.getWidth(), h / 4.0f};
    EXPECT_GT(changedPixels(without, with, lowerPanel), 1000) << "the lower part of the first panel";
}
} // namespace ryx
