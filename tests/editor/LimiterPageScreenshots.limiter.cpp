// Screenshots of the limiter editor's main page as its OpenGL frame composes it (the plot with a
// loaded file under the component layer), with each stage chosen by a click on its chip, light
// and dark, with probes at the chip rows and the inspector.

#include "editor/RendererTestSupport.h"
#include "limiter/LimiterPictureProbes.h"
#include "standalone/AudioFileTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/pages/limiter/LoudnessLimiterChipComponent.h>

#include <algorithm>

using namespace ryx;
using namespace ryx::test;

namespace
{
using Chips = LoudnessLimiterChipComponent;

/** A left click at a point of the editor, through its window. */
void limiterShotClick(LoudnessAudioProcessorEditor& editor, juce::Point<float> at)
{
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto time = juce::Time::getCurrentTime().toMilliseconds();
    using Source = juce::MouseInputSource::InputSourceType;
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent(Source::mouse, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time + 1);
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time + 2);
    peer->handleMouseEvent(Source::mouse, {1.0f, 1.0f}, {}, 0.0f, 0.0f, time + 3);
}

/** Chip `id`'s box in the editor's coordinates. */
juce::Rectangle<float> limiterShotChipBox(LoudnessAudioProcessorEditor& editor, Chips& chips, int id)
{
    const bool stageRow = id < 6;
    const auto row = stageRow ? chips.getStageRowBounds() : chips.getExtraRowBounds();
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
    const auto file = writeAudioFile(folder.get(), "programme.wav", 48000.0, 2, 4 * 48000, twoTones(48000.0));
    for (const bool dark : {false, true})
    {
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
        const auto none = gl.frameImage();
        writeArtefactPng(none, "limiter/editor-page4-none-" + mode);
        for (int stage = 0; stage < 8; ++stage)
        {
            SCOPED_TRACE(testing::Message() << limiterStageArtefactName(stage) << " " << mode);
            const auto box = limiterShotChipBox(editor, chips, stage);
            // The label part of the chip (right of a stage chip's switch zone).
            limiterShotClick(editor, {box.getRight() - box.getWidth() * 0.3f, box.getCentreY()});
            ASSERT_EQ(view->selectedStage, stage);
            pump(150);
            const auto frame = gl.frameImage();
            writeArtefactPng(frame, juce::String("limiter/editor-page4-") + limiterStageArtefactName(stage) +
                                        "-" + mode);

            // The inspector shows its controls over the plot.
            const auto inspector =
                editor.getLocalArea(chips.getParentComponent(), view->inspectorBounds).toNearestInt();
            ASSERT_FALSE(inspector.isEmpty());
            EXPECT_GT(limiterDifferingPixels(frame, none, inspector),
                      inspector.getWidth() * inspector.getHeight() / 50);
            // The chosen chip is drawn selected.
            const auto chosen = box.toNearestInt();
            EXPECT_GT(limiterDifferingPixels(frame, none, chosen),
                      chosen.getWidth() * chosen.getHeight() / 10);
        }
        // The second click on the chosen chip deselects it: the frame is the one without a stage
        // again at the chips.
        const auto box = limiterShotChipBox(editor, chips, 7);
        limiterShotClick(editor, box.getCentre());
        EXPECT_EQ(view->selectedStage, -1);
    }
}
