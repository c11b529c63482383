// Loading a file into the limiter product: the analysed Source histograms, the predicted Target
// histograms, the display ranges of the analysis, and which roles keep counting afterwards.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ryx
{
namespace
{
using test::PlayerRig;

/** A 1 kHz sine in both channels: three seconds at 0.5, then three at 0.05 (20 dB quieter). */
test::SignalFn loudThenQuiet()
{
    return [](int, int index)
    {
        const double amplitude = index < 3 * 48000 ? 0.5 : 0.05;
        return static_cast<float>(amplitude *
                                  std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * index / 48000.0));
    };
}

/** The distribution model and its LUFS ranges. */
void setDistribution(Loudness& engine, int model, float sourceMin, float sourceMax, float targetMin,
                     float targetMax)
{
    engine.setInt(PLUGIN_PARAM_INT_DISTRIBUTION_TYPE, model);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, sourceMin);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, sourceMax);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, targetMin);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, targetMax);
}

/** The loudness types the reference tests look at. */
constexpr int referenceTestTypes[] = {LOUDNESS_WINDOW_MOMENTARY, LOUDNESS_WINDOW_SHORT_TERM,
                                      LOUDNESS_WINDOW_MOMENTARY_LINKED};

TEST(LoudnessAudioFileLimiter, LoadingPredictsTheTargetHistogramsAndLeavesOnlyOutputActive)
{
    const test::ScopedTempFolder folder;
    const auto file =
        test::writeAudioFile(folder.get(), "tones.wav", 48000.0, 2, 5 * 48000, test::twoTones(48000.0));
    PlayerRig rig;
    auto& engine = rig.engine();
    setDistribution(engine, LoudnessDistribution::sourceModel, -60.0f, 0.0f, -30.0f, -10.0f);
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
TEST(LoudnessAudioFileLimiter, AReferenceFileGivesEachTypeTheShapeOfItsValuesInTheTargetRange)
{
    // Half the reference's values lie near each of its two levels, so its cumulative fraction
    // is about one half between them.
    const test::ScopedTempFolder folder;
    const auto file =
        test::writeAudioFile(folder.get(), "reference.wav", 48000.0, 2, 6 * 48000, loudThenQuiet());
    PlayerRig rig;
    auto& engine = rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, -60.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, 0.0f);
    auto& distribution = engine.getDistribution();
    ASSERT_FALSE(distribution.hasReference(LOUDNESS_WINDOW_MOMENTARY));

    ASSERT_TRUE(rig.player().loadReference(rig.playback(), file.getFullPathName()).wasOk());
    const auto expectTheTwoLevels = [&]
    {
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        const auto& histograms = engine.getHistory().getLevelHistograms();
        for (const int type : referenceTestTypes)
        {
            SCOPED_TRACE(type);
            ASSERT_TRUE(distribution.hasReference(type));
            // The reference below a point of the range is the share of the file's values in
            // the range that lie below it (the reference file is the one loaded here).
            const auto& source = histograms.getHistogram(0, type, LoudnessHistograms::sourceRole);
            const auto below = [&](float fraction)
            { return source.prefixCount(histograms.bucketOf(-60.0f + 60.0f * fraction)); };
            for (const float fraction : {0.2f, 0.5f, 0.6f, 0.7f, 0.86f, 0.9f})
                EXPECT_NEAR(distribution.referenceFraction(type, fraction),
                            static_cast<double>(below(fraction) - below(0.0f)) /
                                static_cast<double>(below(1.0f) - below(0.0f)),
                            0.01)
                    << fraction;
            if (type == LOUDNESS_WINDOW_SHORT_TERM)
                continue; // its three-second window spreads the values between the levels
            // The loud tone near -9 LUFS (0.85 of the range), the quiet one near -29 (0.52).
            EXPECT_LT(distribution.referenceFraction(type, 0.4f), 0.05f);
            EXPECT_NEAR(distribution.referenceFraction(type, 0.7f), 0.5f, 0.1f);
            EXPECT_GT(distribution.referenceFraction(type, 0.95f), 0.95f);
        }
    };
    expectTheTwoLevels();
    // Taken again with the peak types' target range above every value: those types lose their
    // reference, the others keep the same one.
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS, 1.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS, 10.0f);
    ASSERT_TRUE(rig.player().loadReference(rig.playback(), file.getFullPathName()).wasOk());
    expectTheTwoLevels();
    {
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        EXPECT_FALSE(distribution.hasReference(LOUDNESS_WINDOW_TRUE_PEAK));
    }

    // A reference that cannot be read says so, names the file and keeps the one before.
    const auto missing = folder.get().getChildFile("missing.wav");
    const auto result = rig.player().loadReference(rig.playback(), missing.getFullPathName());
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("missing.wav")) << result.getErrorMessage();
    expectTheTwoLevels();
}

TEST(LoudnessAudioFileLimiter, TheReferenceModelReshapesThePredictionOfTheHeldFile)
{
    // A programme of two steady tones: its values lie in a narrow band, which the Reference
    // model spreads over the target range by the reference's cumulative distribution.
    const test::ScopedTempFolder folder;
    const auto programme =
        test::writeAudioFile(folder.get(), "programme.wav", 48000.0, 2, 4 * 48000, test::twoTones(48000.0));
    const auto reference =
        test::writeAudioFile(folder.get(), "reference.wav", 48000.0, 2, 6 * 48000, loudThenQuiet());
    PlayerRig rig;
    auto& engine = rig.engine();
    setDistribution(engine, LoudnessDistribution::referenceModel, -60.0f, 0.0f, -60.0f, 0.0f);
    ASSERT_TRUE(rig.processor->loadAudioFiles({programme.getFullPathName()}).wasOk());

    const auto& distribution = engine.getDistribution();
    // Share of the predicted values in the target range between two fractions of it.
    const auto shareBetween = [&engine](int type, float from, float to)
    {
        const auto& histograms = engine.getHistory().getLevelHistograms();
        const auto& target = histograms.getHistogram(0, type, LoudnessHistograms::targetRole);
        const auto count = [&](float fraction)
        { return target.prefixCount(histograms.bucketOf(-60.0f + 60.0f * fraction)); };
        const auto all = count(1.0f) - count(0.0f);
        return all > 0 ? static_cast<double>(count(to) - count(from)) / static_cast<double>(all) : -1.0;
    };
    {
        // No reference yet: the values are spread evenly.
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        for (const int type : referenceTestTypes)
            EXPECT_NEAR(shareBetween(type, 0.6f, 0.8f), 0.2, 0.01) << type;
    }

    ASSERT_TRUE(rig.player().loadReference(rig.playback(), reference.getFullPathName()).wasOk());
    ASSERT_EQ(rig.player().getFile(), programme);
    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    const auto& histograms = engine.getHistory().getLevelHistograms();
    for (const int type : referenceTestTypes)
    {
        SCOPED_TRACE(type);
        ASSERT_TRUE(distribution.hasReference(type));
        // Between the reference's two levels the prediction holds what the reference holds
        // there: next to nothing for the momentary types.
        const double gap =
            distribution.referenceFraction(type, 0.8f) - distribution.referenceFraction(type, 0.6f);
        EXPECT_NEAR(shareBetween(type, 0.6f, 0.8f), gap, 0.01);
        if (type != LOUDNESS_WINDOW_SHORT_TERM)
        {
            EXPECT_LT(gap, 0.05);
        }

        // Bucket by bucket the predicted count up to a bucket's upper edge is the share of the
        // reference below that edge, of every Source value in the source range.
        const auto& source = histograms.getHistogram(0, type, LoudnessHistograms::sourceRole);
        const auto& target = histograms.getHistogram(0, type, LoudnessHistograms::targetRole);
        const int low = histograms.bucketOf(-60.0f), high = histograms.bucketOf(0.0f);
        const auto values = source.prefixCount(high) - source.prefixCount(low);
        ASSERT_GT(values, 100);
        EXPECT_EQ(target.prefixCount(high) - target.prefixCount(low), values);
        for (const float fraction : {0.3f, 0.5f, 0.55f, 0.7f, 0.84f, 0.86f, 0.9f})
        {
            const int bucket = histograms.bucketOf(-60.0f + 60.0f * fraction);
            const float edge =
                histograms.getMinValue() + static_cast<float>(bucket + 1) * histograms.getBucketWidth();
            const auto expected = std::llround(static_cast<double>(values) *
                                               distribution.referenceFraction(type, (edge + 60.0f) / 60.0f));
            EXPECT_NEAR(static_cast<double>(target.prefixCount(bucket + 1) - target.prefixCount(low)),
                        static_cast<double>(expected), 1.0)
                << fraction;
        }
    }
}
} // namespace
} // namespace ryx
