// The limiter engine's history form and distribution member: shapes after preparation, the
// distribution's bundle, and a fit over the engine's parameters.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <type_traits>

using namespace ryx;

// The engine's two type names are aliases. If either stands for another type in this product, the
// build fails here and no test runs.
static_assert(std::is_same_v<LoudnessEngineHistory, LoudnessLimiterHistory>);
static_assert(std::is_same_v<LoudnessEngineDistribution, LoudnessDistribution>);

TEST(EngineDistribution, TheEngineHoldsTheLimiterHistoryAndABoundDistribution)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 3, 3);
    {
        // The history is read under its mutex. The inner scope gives the lock back before the
        // distribution is looked at.
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        auto& history = engine.getHistory();
        EXPECT_EQ(history.getChannelCount(), 3);
        EXPECT_EQ(history.getLevelHistograms().getBucketCount(), 9002);
        EXPECT_EQ(history.getDeltaHistograms().getBucketCount(), 14002);
        EXPECT_EQ(history.getLevelHistograms().getChannelCount(), 3);
    }
    auto& distribution = engine.getDistribution();
    EXPECT_STREQ(distribution.observerName, "LoudnessDistribution");
    // The distribution must point back to this very engine, because a fit takes its ranges from
    // the engine's parameters.
    EXPECT_EQ(distribution.loudness, &engine);
    EXPECT_EQ(distribution.lookAndFeelManager, &engine.getLookAndFeelManager());
}

TEST(EngineDistribution, AFitReadsTheEngineParameters)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 1, 1);
    engine.setInt(PLUGIN_PARAM_INT_DISTRIBUTION_TYPE, LoudnessDistribution::uniformModel);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -30.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, -10.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, -20.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, -14.0f);

    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    auto& set = engine.getHistory().getAnalysisHistograms();
    // The values lie at the middles of 1200 equal steps over the source range, 20 / 1200 dB apart
    // from about -29.99 to -10.01, so none falls on the edge of the range.
    for (int k = 0; k < 1200; ++k)
        set.addValue(0, 1, 0, -30.0f + 20.0f * (static_cast<float>(k) + 0.5f) / 1200.0f);
    set.updateAll(engine.getDistribution());
    EXPECT_EQ(set.getTotal(0, 1, 2), 1200) << "two per target bucket, 600 buckets";
    // The uniform fit squeezes 20 dB into 6. Over the target range of -20 to -14 the 1200 values
    // fill 600 buckets of 0.01 dB, two in each, and -17 is the middle.
    EXPECT_EQ(set.getHistogram(0, 1, 2).counts[static_cast<size_t>(set.bucketOf(-17.0f))], 2);
}
