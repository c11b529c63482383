// Loading a file into the limiter product: the analysed Source histograms, the predicted Target
// histograms, the display ranges of the analysis, and which roles keep counting afterwards.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::PlayerRig;

TEST(LoudnessAudioFileLimiter, LoadingPredictsTheTargetHistogramsAndLeavesOnlyOutputActive)
{
    const test::ScopedTempFolder folder;
    const auto file =
        test::writeAudioFile(folder.get(), "tones.wav", 48000.0, 2, 5 * 48000, test::twoTones(48000.0));
    PlayerRig rig;
    auto& engine = rig.engine();
    engine.setInt(PLUGIN_PARAM_INT_DISTRIBUTION_TYPE, LoudnessDistribution::sourceModel);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -60.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, 0.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, -30.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, -10.0f);
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());

    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    const auto& histograms = engine.getHistory().getLevelHistograms();
    for (const int type :
         {LOUDNESS_WINDOW_MOMENTARY, LOUDNESS_WINDOW_SHORT_TERM, LOUDNESS_WINDOW_MOMENTARY_LINKED})
    {
        SCOPED_TRACE(type);
        const auto& source = histograms.getHistogram(0, type, 0);
        const auto& target = histograms.getHistogram(0, type, 2);
        EXPECT_GT(source.total, 100);
        // The source model moves every Source value of the source range into the target range.
        const auto inSource =
            source.prefixCount(histograms.bucketOf(0.0f)) - source.prefixCount(histograms.bucketOf(-60.0f));
        EXPECT_GT(inSource, 100);
        EXPECT_EQ(target.total, inSource) << "the prediction";
        const int low = histograms.bucketOf(-30.0f), high = histograms.bucketOf(-10.0f);
        EXPECT_EQ(target.prefixCount(high) - target.prefixCount(low), target.total);
        EXPECT_EQ(histograms.getTotal(0, type, 0), 0) << "Source no longer counts";
    }
    for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
        EXPECT_EQ(histograms.isRoleActive(role), role == LoudnessLimiterHistory::outputRole) << role;

    // The display ranges follow the analysed file.
    const auto& ranges = engine.getRanges(2);
    ASSERT_FALSE(ranges.empty());
    const auto [low, high] = ranges[0][LOUDNESS_WINDOW_MOMENTARY];
    EXPECT_GT(low, -70.0f);
    EXPECT_LT(high, 20.0f);
    EXPECT_LT(low, high);
}

TEST(LoudnessAudioFileLimiter, AFileThatCannotBeReadLeavesEveryRoleActive)
{
    const test::ScopedTempFolder folder;
    const auto file =
        test::writeAudioFile(folder.get(), "tones.wav", 48000.0, 2, 48000, test::twoTones(48000.0));
    const auto garbage = folder.get().getChildFile("garbage.wav");
    ASSERT_TRUE(garbage.replaceWithText("no audio"));
    PlayerRig rig;
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    EXPECT_TRUE(rig.processor->loadAudioFiles({garbage.getFullPathName()}).failed());

    const std::lock_guard<std::mutex> lock(rig.engine().getHistoryMutex());
    const auto& histograms = rig.engine().getHistory().getLevelHistograms();
    for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
        EXPECT_TRUE(histograms.isRoleActive(role)) << role;
}
} // namespace
} // namespace ryx
