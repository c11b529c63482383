// Pictures of the limiter's main page with a loaded file and each stage inspected (and none),
// light and dark, written as artefacts, with probes at the chip rows and the inspector.

#include "limiter/LimiterPictureProbes.h"
#include "pages/LimiterGuiTestSupport.h"
#include "standalone/AudioFileTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

using namespace ryx;
using namespace ryx::test;

namespace
{
using Chips = LoudnessLimiterChipComponent;

/** The view painted over the Normal role colour, as the editor shows it. */
juce::Image paintLimiterPage(LimiterPageRig& page)
{
    auto& view = page.view();
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(page.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
    view.paintEntireComponent(g, true);
    return image;
}

} // namespace

TEST_F(PagesTest, LimiterMainPagePicturesWithEachStageLightAndDark)
{
    const ScopedTempFolder folder;
    for (const bool dark : {false, true})
    {
        LimiterPageRig page;
        auto& view = page.view();
        auto& engine = page.engine();
        const auto file =
            writeAudioFile(folder.get(), "programme.wav", 48000.0, 2, 3 * 48000, twoTones(48000.0));
        ASSERT_TRUE(page.rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
        engine.setEnable(LOUDNESS_ALGORITHM_INTEGRATED, true);
        engine.setEnable(LOUDNESS_ALGORITHM_SHORT_TERM, true);
        engine.setEnable(LOUDNESS_ALGORITHM_TRUE_PEAK, true);
        engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, -1.25f);
        engine.setPreferDark(dark);
        engine.getLookAndFeelManager().loadThemeColours(engine);
        view.refreshPage();

        const auto none = paintLimiterPage(page);
        writeArtefactPng(none, juce::String("limiter/page4-none-") + (dark ? "dark" : "light"));
        for (int stage = 0; stage < 8; ++stage)
        {
            SCOPED_TRACE(testing::Message()
                         << limiterStageArtefactName(stage) << (dark ? " dark" : " light"));
            page.clickChip(stage);
            ASSERT_EQ(view.selectedStage, stage);
            const auto image = paintLimiterPage(page);
            const auto artefact =
                writeArtefactPng(image, juce::String("limiter/page4-") + limiterStageArtefactName(stage) +
                                            (dark ? "-dark" : "-light"));
            EXPECT_TRUE(artefact.existsAsFile());

            // The inspector draws its controls where there was only the plot before.
            const auto inspector = view.inspectorBounds.toNearestInt();
            ASSERT_FALSE(inspector.isEmpty());
            EXPECT_GT(limiterDifferingPixels(image, none, inspector),
                      inspector.getWidth() * inspector.getHeight() / 50);

            // The selected chip is drawn in the highlight, the others are not changed.
            const bool stageRow = stage < 6;
            const auto row = (stageRow ? page.chips().getStageRowBounds() : page.chips().getExtraRowBounds());
            const int n = stageRow ? 6 : 2;
            const int index =
                stageRow ? static_cast<int>(std::find(Chips::stageRowOrder, Chips::stageRowOrder + 6, stage) -
                                            Chips::stageRowOrder)
                         : stage - 6;
            for (int i = 0; i < n; ++i)
            {
                const auto box =
                    view.getLocalArea(&page.chips(), Chips::getChipBox(row, n, i).toNearestInt());
                const int changed = limiterDifferingPixels(image, none, box);
                if (i == index)
                    EXPECT_GT(changed, box.getWidth() * box.getHeight() / 8) << "selected chip " << i;
                else
                    EXPECT_EQ(changed, 0) << "chip " << i;
            }
        }
        // A second click on the selected chip: nothing is inspected.
        page.clickChip(Chips::chipCompensation);
        ASSERT_EQ(view.selectedStage, -1);
    }
}
