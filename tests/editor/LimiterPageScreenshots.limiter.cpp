// Screenshots of the limiter editor's main page as its OpenGL frame composes it (the plot with a
// loaded file under the component layer), with each stage chosen by a click on its chip, light
// and dark, with probes at the chip rows and the inspector.

#include "editor/RendererTestSupport.h"
#include "limiter/LimiterPictureProbes.h"
#include "standalone/AudioFileTestSupport.h"
#include "support/TestArtefacts.h"
#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/pages/limiter/LoudnessLimiterChipComponent.h>

#include <algorithm>
#include <cmath>

using namespace ryx;
using namespace ryx::test;

namespace
{
using Chips = LoudnessLimiterChipComponent;

/** A left click at a point of the editor, through its window. */
void limiterShotClick(LoudnessAudioProcessorEditor& editor, juce::Point<float> at)
{
    auto* peer = editor.getPeer();
    // A fatal assertion leaves just this helper, not the test that called it, so without a window
    // no event is sent and the caller has to check the effect of the click itself.
    ASSERT_NE(peer, nullptr);
    // The four events are stamped from this time at 1 ms steps, so they arrive in rising time
    // order.
    const auto time = juce::Time::getCurrentTime().toMilliseconds();
    using Source = juce::MouseInputSource::InputSourceType;
    // The pointer first arrives with no button down, then presses and releases at the same point,
    // so the gesture is a click and not a drag.
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent(Source::mouse, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time + 1);
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time + 2);
    // The pointer then moves to the editor's top left corner, so it no longer rests on the chip
    // when the next frame is taken.
    peer->handleMouseEvent(Source::mouse, {1.0f, 1.0f}, {}, 0.0f, 0.0f, time + 3);
}

/** Chip `id`'s box in the editor's coordinates. */
juce::Rectangle<float> limiterShotChipBox(LoudnessAudioProcessorEditor& editor, Chips& chips, int id)
{
    // Ids 0 to 5 lie in the stage row of six, ids 6 and 7 in the extra row of two.
    const bool stageRow = id < 6;
    const auto row = stageRow ? chips.getStageRowBounds() : chips.getExtraRowBounds();
    // The stage row isn't laid out by id, so the position is looked up in stageRowOrder; an id
    // missing there would give 6, one past the last chip. The extra row is in id order: id 7 gives
    // index 1 of 2.
    const int index = stageRow
                          ? static_cast<int>(std::find(Chips::stageRowOrder, Chips::stageRowOrder + 6, id) -
                                             Chips::stageRowOrder)
                          : id - 6;
    return editor.getLocalArea(&chips, Chips::getChipBox(row, stageRow ? 6 : 2, index));
}

} // namespace

TEST_F(EditorTest, LimiterMainPageFramesWithALoadedFileAndEachStageLightAndDark)
{
    const ScopedTempFolder folder;
    // Four seconds in stereo: 4 * 48000 = 192000 samples per channel.
    const auto file = writeAudioFile(folder.get(), "programme.wav", 48000.0, 2, 4 * 48000, twoTones(48000.0));
    for (const bool dark : {false, true})
    {
        // Each theme gets a rig of its own, so the second pass doesn't start with the stage or the
        // colours the first one left.
        GLRig gl;
        auto& editor = *gl.editor;
        auto& engine = gl.rig.engine();
        auto* view = editor.guiStandard;
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(gl.rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
        for (const int algorithm :
             {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_ALGORITHM_TRUE_PEAK})
            engine.setEnable(algorithm, true);
        engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, -1.25f);
        // The preference is set before the colours are loaded from the engine, so that the load
        // can follow this pass's theme.
        engine.setPreferDark(dark);
        engine.getLookAndFeelManager().loadThemeColours(engine);
        pump(200);
        view->refreshPage();
        ASSERT_EQ(view->getCurrentPageId(), LoudnessGuiTab::pageMainLimiter);
        ASSERT_NE(view->chipOverlay, nullptr);
        auto& chips = *view->chipOverlay;
        ASSERT_TRUE(chips.isShowing());
        pump(200);

        const juce::String mode = dark ? "dark" : "light";
        // The reference for the comparisons below. It has to be taken before the first click,
        // while no stage is chosen.
        const auto none = gl.frameImage();
        writeArtefactPng(none, "limiter/editor-page4-none-" + mode);
        for (int stage = 0; stage < 8; ++stage)
        {
            SCOPED_TRACE(testing::Message() << limiterStageArtefactName(stage) << " " << mode);
            // The same box places the click, 30% of the width in from the right edge, and later
            // bounds the pixels compared for the selection. A box from x = 20 to 120 is clicked at
            // x = 90.
            const auto box = limiterShotChipBox(editor, chips, stage);
            // The label part of the chip (right of a stage chip's switch zone).
            limiterShotClick(editor, {box.getRight() - box.getWidth() * 0.3f, box.getCentreY()});
            // This also catches a click that never reached the window, because the helper's own
            // assertion doesn't end the test.
            ASSERT_EQ(view->selectedStage, stage);
            pump(150);
            const auto frame = gl.frameImage();
            writeArtefactPng(frame, juce::String("limiter/editor-page4-") + limiterStageArtefactName(stage) +
                                        "-" + mode);

            // The inspector shows its controls over the plot.
            const auto inspector =
                editor.getLocalArea(chips.getParentComponent(), view->inspectorBounds).toNearestInt();
            // An empty box would hold no pixels and make the threshold 0, so the comparison below
            // would say nothing about the inspector.
            ASSERT_FALSE(inspector.isEmpty());
            // More than 2% of the box must differ: for 300 by 200 pixels that is over 60000 / 50 =
            // 1200.
            EXPECT_GT(limiterDifferingPixels(frame, none, inspector),
                      inspector.getWidth() * inspector.getHeight() / 50);
            // The chosen chip is drawn selected.
            const auto chosen = box.toNearestInt();
            // The bar is higher here, a tenth of the chip: over 300 pixels for a box of 100 by 30.
            EXPECT_GT(limiterDifferingPixels(frame, none, chosen),
                      chosen.getWidth() * chosen.getHeight() / 10);
        }
        // The second click on the chosen chip deselects it: the frame is the one without a stage
        // again at the chips.
        const auto box = limiterShotChipBox(editor, chips, 7);
        // Chip 7 is still selected from the last pass of the loop, so this click toggles it off.
        limiterShotClick(editor, box.getCentre());
        EXPECT_EQ(view->selectedStage, -1);
    }
}

TEST_F(EditorTest, LimiterHistoryRastersOfALoadedFileDrawTheirBars)
{
    // A tone whose level swings by 30 dB every three seconds, so the history has a shape.
    const ScopedTempFolder folder;
    const auto file = writeAudioFile(folder.get(), "swing.wav", 48000.0, 2, 8 * 48000,
                                     [](int channel, int index)
                                     {
                                         const double t = index / 48000.0;
                                         // The sine takes the level from -33 dB (sine at -1) to -3
                                         // dB (sine at 1), with a period of 2 * pi / 2.1, about
                                         // 2.99 s, so the eight seconds hold more than two swings.
                                         const double db = -33.0 + 15.0 * (1.0 + std::sin(t * 2.1));
                                         const double hz = channel == 0 ? 440.0 : 1000.0;
                                         // The level becomes an amplitude by 10^(dB / 20): -33 dB
                                         // gives about 0.022 and -3 dB about 0.71, so the samples
                                         // stay below full scale.
                                         return static_cast<float>(
                                             std::pow(10.0, db / 20.0) *
                                             std::sin(2.0 * juce::MathConstants<double>::pi * hz * t));
                                     });
    GLRig gl;
    auto& engine = gl.rig.engine();
    auto* view = gl.editor->guiStandard;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(gl.rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    for (const int algorithm : {LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_ALGORITHM_TRUE_PEAK})
        engine.setEnable(algorithm, true);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, true);
    pump(200);
    ASSERT_NE(view->m_visualization, nullptr);
    // The plot's box in editor coordinates, measured once and used for each raster's comparison.
    const auto plot =
        gl.editor->getLocalArea(view->m_visualization.get(), view->m_visualization->getLocalBounds());

    struct Raster
    {
        int type;
        const char* name;
    };
    for (const auto& raster :
         {Raster{3, "history-loudness"}, Raster{4, "history-delta"}, Raster{5, "combined"}})
    {
        SCOPED_TRACE(raster.name);
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, raster.type);
        pump(200);
        const auto shown = gl.frameImage();
        writeArtefactPng(shown, juce::String("limiter/editor-raster-") + raster.name);
        // Leaving here also skips the clearing and the reload at the end of the loop, so the next
        // raster still finds the file's history.
        if (raster.type == 4)
            continue; // the analysis leaves no delta values to draw
        if (raster.type == 3)
        {
            // Frames without new history values upload no columns; a new value uploads the one
            // graph it lands in once; a new column width rebuilds and uploads every graph.
            auto& bars = gl.renderer->getHistoryBars();
            // Runs `what` on the render thread, where the bars are used, and hands its number
            // back. The lambda writes the local `n` by reference, so it must have finished before
            // onRenderThread returns; if it didn't run, the expectation fails and `n` stays 0.
            const auto read = [&](auto what)
            {
                std::uint64_t n = 0;
                EXPECT_TRUE(onRenderThread(*gl.editor, [&] { n = what(); }));
                return n;
            };
            const auto uploads = [&] { return read([&] { return bars.getUploads(); }); };
            // One frame first, so that uploads still due from the raster change are done before
            // the count is taken as the baseline.
            ASSERT_TRUE(gl.frame());
            const auto settled = uploads();
            const auto graphs = read([&] { return static_cast<std::uint64_t>(bars.getGraphCount()); });
            EXPECT_GE(graphs, 4u) << "a graph per channel and stage column";
            ASSERT_TRUE(gl.frame());
            ASSERT_TRUE(gl.frame());
            EXPECT_EQ(uploads(), settled);
            {
                // The link setting selects the window type, so the point below goes into the
                // history that matches the current setting.
                const bool linked =
                    engine.getBool(LoudnessParams::getChannelLinkParam(LOUDNESS_ALGORITHM_MOMENTARY));
                // The lock covers just the write and ends with this block, before the next frame
                // is drawn.
                const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
                engine.getHistory().applyLoudnessPoint(
                    0, LoudnessParams::getWindowType(LOUDNESS_ALGORITHM_MOMENTARY, linked),
                    MEASUREMENT_SOURCE, -20.0f);
            }
            // Two frames for one new value: the first may upload its graph, the second must not
            // upload it again.
            ASSERT_TRUE(gl.frame());
            ASSERT_TRUE(gl.frame());
            EXPECT_EQ(uploads(), settled + 1);
            // A step from the current value, so the width differs from the one the graphs were
            // built with.
            engine.setFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE,
                            engine.getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE) + 1.0f);
            ASSERT_TRUE(gl.frame());
            // With 4 graphs and a baseline of 12, the new value makes the count 13 and the rebuild
            // makes it 17.
            EXPECT_EQ(uploads(), settled + 1 + graphs);
        }
        // Without the history values the bars are gone: the plot changes in many pixels.
        {
            const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
            engine.getHistory().clearValues();
        }
        const auto cleared = gl.frameImage();
        writeArtefactPng(cleared, juce::String("limiter/editor-raster-") + raster.name + "-cleared");
        EXPECT_GT(limiterDifferingPixels(shown, cleared, plot), plot.getWidth() * plot.getHeight() / 50);
        // The values were cleared above, so the file is loaded again to give the next raster a
        // history to draw.
        ASSERT_TRUE(gl.rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
        for (const int algorithm : {LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_ALGORITHM_TRUE_PEAK})
            engine.setEnable(algorithm, true);
    }
}

TEST_F(EditorTest, LimiterHistoryGraphsOfEachRoleInBothOrientationsAndTheDeltaView)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    auto* view = gl.editor->guiStandard;
    ASSERT_NE(view, nullptr);
    prepareLikeAHost(*gl.rig.processor, 48000.0, 512);
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
    {
        // Exactly the two stages whose histories are filled below are enabled. All stages are
        // linked, which matches the linked window types and the single channel 0 written there.
        engine.setEnable(stage,
                         stage == LOUDNESS_ALGORITHM_SHORT_TERM || stage == LOUDNESS_ALGORITHM_TRUE_PEAK);
        engine.setBool(LoudnessParams::getChannelLinkParam(stage), true);
    }
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, 2);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE, 2);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE, 2);
    // With the automatic range off, the fixed delta range of -12 to 12 holds for all pictures.
    engine.setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DELTA_MIN, -12.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DELTA_MAX, 12.0f);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, false);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, true);
    engine.getThresholdHint().stop();
    {
        // Every role's history of both stages full, as waves of their own; the deltas between
        // them in the delta rings.
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        auto& history = engine.getHistory();
        for (const int type : {LOUDNESS_WINDOW_SHORT_TERM_LINKED, LOUDNESS_WINDOW_TRUE_PEAK_LINKED})
        {
            // The Source history's length sets the number of points for all three roles.
            const int length = history.getValues(MEASUREMENT_SOURCE, type).getLength();
            ASSERT_GT(length, 100);
            for (int i = 0; i < length; ++i)
            {
                // Source swings between -44 and -16, one wave in about 314 points.
                const float source = -30.0f + 14.0f * std::sin(static_cast<float>(i) * 0.02f);
                // Target is Source capped at -24, then raised by 2: -40 becomes -38, while -16
                // becomes -22.
                const float target = std::min(source, -24.0f) + 2.0f;
                const float output = target - 3.0f + std::sin(static_cast<float>(i) * 0.1f);
                history.applyLoudnessPoint(0, type, MEASUREMENT_SOURCE, source);
                history.applyLoudnessPoint(0, type, MEASUREMENT_TARGET, target);
                history.applyLoudnessPoint(0, type, MEASUREMENT_OUTPUT, output);
                // The deltas are taken against Source. Target's runs from -6 (Source at -16) to 2
                // (Source at or below -24), Output's stays between -10 and 0, so both fit the
                // range set above.
                history.applyDeltaPoint(0, type, target - source, output - source);
            }
        }
    }
    auto& plot = *view->m_visualization;
    auto& colours = engine.getLookAndFeelManager();
    struct Picture
    {
        int rasterType, orientation;
        const char* name;
    };
    for (const auto& picture : {Picture{3, 0, "roles"}, Picture{3, 1, "roles-horizontal"},
                                Picture{4, 0, "delta"}, Picture{4, 1, "delta-horizontal"}})
    {
        SCOPED_TRACE(picture.name);
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, picture.rasterType);
        engine.setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, picture.orientation);
        pump(300);
        const auto frame = gl.frameImage();
        writeArtefactPng(frame, juce::String("limiter/editor-history-") + picture.name);
        // Each drawn role's panel shows bars in the role's colour.
        const auto rects = plot.getRoleRects();
        for (const auto role : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
        {
            if (picture.rasterType == 4 && role == MEASUREMENT_SOURCE)
                continue; // the delta view has no Source panel
            const auto panel =
                gl.editor->getLocalArea(&plot, rects[static_cast<size_t>(role)]).toNearestInt();
            ASSERT_FALSE(panel.isEmpty()) << role;
            // A pixel counts when it is within 6 of the role's colour, and more than 2% of the
            // panel must match: over 2400 pixels for 400 by 300.
            EXPECT_GT(countPixelsNear(frame, panel, colours.getColour(role), 6),
                      panel.getWidth() * panel.getHeight() / 50)
                << role;
        }
    }
}
