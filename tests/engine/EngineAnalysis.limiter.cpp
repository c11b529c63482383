// Whole-file analysis in the limiter product: offline measurements of every analysed type into
// the analysis table and its histograms, ranking them, source ranges and histogram ranges.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessFileAnalysis.h>
#include <ryx_loudness/engine/analysis/LoudnessOptimizer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using namespace ryx;

namespace
{
using ryx::test::pi;

/** A prepared two-channel engine (hop 1024) measuring every type. */
void prepare(Loudness& engine)
{
    engine.setInt(0, 0);
    engine.setFloat(0, 1024.0f);
    engine.setBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL, true);
    engine.prepareToPlay(48000.0, 1024, 2, 2);
}

/** 40 s of a 1 kHz sine of amplitude 0.1 on both channels (about -20 LUFS). */
juce::AudioBuffer<float> sineFile()
{
    juce::AudioBuffer<float> file(2, 40 * 48000);
    for (int i = 0; i < file.getNumSamples(); ++i)
    {
        const auto v = static_cast<float>(0.1 * std::sin(2.0 * pi * 1000.0 * i / 48000.0));
        file.setSample(0, i, v);
        file.setSample(1, i, v);
    }
    return file;
}
} // namespace

TEST(EngineAnalysisLimiter, EveryTypeIsMeasuredIntoTheTableAndItsHistograms)
{
    Loudness engine;
    prepare(engine);
    const auto file = sineFile();
    std::vector<float> progress;
    ASSERT_TRUE(engine.analyzeFile(file, [&](float p) { return progress.push_back(p), true; }));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    engine.setAnalyzed();

    // After the first 4 s: a channel alone is measured as dual mono, so the per-channel and the
    // linked loudness read alike, as do sample and true peak (a sample falls on every crest).
    struct Expect
    {
        int type;
        float level;
    };
    const std::vector<Expect> expectations{{0, -20.0f}, {1, -20.0f}, {10, -20.0f}, {4, -20.0f}, {3, -20.0f},
                                           {5, -20.0f}, {6, -20.0f}, {11, -20.0f}, {9, -20.0f}, {8, -20.0f}};
    const int rows = static_cast<int>(LoudnessFileAnalysis::roundUpToHop(file.getNumSamples(), 1024) / 1024);
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
    const auto& table = engine.getAnalysisTable();
    ASSERT_EQ(table.getRows(), rows);
    auto& histograms = engine.getHistory().getAnalysisHistograms();
    for (const int type : LoudnessOptimizer::analysisOrder())
        for (int slot = 0; slot < table.getChannelSlots(type); ++slot)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " slot " << slot);
            int finite = 0;
            int inRange = 0;
            for (int row = 0; row < rows; ++row)
            {
                const float value = table.findValuePtr(row, type, slot)[0];
                finite += std::isfinite(value) ? 1 : 0;
                inRange += value >= -70.0f && value < 20.01f ? 1 : 0;
            }
            EXPECT_GT(finite, rows - 200);
            // Each measured value is counted once, also where it is shown in the history too.
            EXPECT_EQ(histograms.getTotal(slot, type, 0), inRange);
        }
    for (const auto& e : expectations)
        for (int row = 4 * 48000 / 1024; row < rows - 1; row += 97)
            EXPECT_NEAR(table.findValuePtr(row, e.type, 0)[0], e.level, 1.0f)
                << "type " << e.type << " row " << row;

    // The per-channel bounds span exactly the finite measurements of each type.
    for (const int type : LoudnessOptimizer::analysisOrder())
        for (int slot = 0; slot < table.getChannelSlots(type); ++slot)
        {
            float low = std::numeric_limits<float>::infinity(), high = -low;
            for (int row = 0; row < rows; ++row)
                if (const float value = table.findValuePtr(row, type, slot)[0]; std::isfinite(value))
                    low = std::min(low, value), high = std::max(high, value);
            EXPECT_EQ(engine.getRanges(1)[static_cast<size_t>(slot)][static_cast<size_t>(type)],
                      (std::pair<float, float>{low, high}))
                << "type " << type << " slot " << slot;
        }
}

TEST(EngineAnalysisLimiter, AnalysedTableIsRankedAndTheAnalysisResetEmptiesTheHistograms)
{
    Loudness engine;
    prepare(engine);
    ASSERT_TRUE(engine.analyzeFile(sineFile(), {}));
    engine.setAnalyzed();

    float low = 0.0f, high = 0.0f;
    engine.queryHistogramRange(&low, &high, 0.1f, 0.9f, 0, -1);
    EXPECT_NEAR(low, -20.0f, 1.0f);
    EXPECT_NEAR(high, -20.0f, 1.0f);

    ASSERT_TRUE(engine.startOptimizing(true, true, {}));
    {
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        const auto& table = engine.getAnalysisTable();
        for (int row = 200; row < table.getRows(); row += 50)
        {
            const float rank = table.findValuePtr(row, 1, 0)[1];
            EXPECT_GE(rank, 0.0f);
            EXPECT_LE(rank, 1.0f);
        }
    }

    engine.resetAnalysis();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_IDLE);
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
    EXPECT_EQ(engine.getAnalysisTable().getRows(), 0);
    for (const int type : LoudnessOptimizer::analysisOrder())
        EXPECT_EQ(engine.getHistory().getAnalysisHistograms().getTotal(0, type, 0), 0) << type;
}

TEST(EngineAnalysisLimiter, SourceRangesSpanThePerChannelBoundsOnlyOnceAnalysed)
{
    Loudness engine;
    prepare(engine);
    engine.withRanges(
        [](LoudnessOptimizationState::RangeVectors& vectors)
        {
            vectors[0][0][0] = {-30.0f, -10.0f};
            vectors[0][1][0] = {-25.0f, -5.0f};
            vectors[0][0][5] = {-40.0f, -35.0f};
            vectors[0][1][5] = {-10.0f, 0.0f};
        });

    engine.updateSourceRanges(13);
    EXPECT_EQ(engine.getRanges(2)[0][0], LoudnessOptimizationState::initialRange);

    engine.setAnalyzed();
    engine.updateSourceRanges(13);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(engine.getRanges(2)[c][0], (std::pair<float, float>{-30.0f, -5.0f}));
        EXPECT_EQ(engine.getRanges(3)[c][0], (std::pair<float, float>{-17.5f, 25.0f}));
        // A linked type takes the bounds of its one slot.
        EXPECT_EQ(engine.getRanges(2)[c][5], (std::pair<float, float>{-40.0f, -35.0f}));
    }
}
