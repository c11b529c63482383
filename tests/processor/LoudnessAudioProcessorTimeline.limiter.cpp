// The limiter's analysis rows come from the host's timeline: a count-in before zero and a
// session longer than the analysis table holds give rows outside the table, which write
// nothing, in every analysis mode, while rows inside it are written as before.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace ryx
{
namespace
{
constexpr double kTimelineRate = 48000.0;
constexpr int kTimelineBlock = 512;

struct AnalysisModeCase
{
    const char* name;
    int optimizationState;
    bool testMode;   // "--test" on the command line: every hop writes its row
    int growRowsTo;  // rows the table holds before playing (the optimised state only edits rows)
    bool writesRows; // whether the rows inside the table take values
};

const AnalysisModeCase kAnalysisModeCases[] = {
    {"idle", LoudnessOptimizationState::OPTIMIZATION_IDLE, false, 0, false},
    {"analysing", LoudnessOptimizationState::OPTIMIZATION_ANALYZING, false, 0, true},
    {"optimised", LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED, false, 64, true},
    {"test mode", LoudnessOptimizationState::OPTIMIZATION_IDLE, true, 0, true},
};

/** Plays `blocks` blocks of a tone from timeline position `start` on. */
void playFrom(LoudnessAudioProcessor& processor, test::FakePlayHead& head, juce::int64 start, int blocks)
{
    juce::AudioBuffer<float> buffer(test::blockChannels(processor), kTimelineBlock);
    juce::MidiBuffer midi;
    head.playing = true;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < kTimelineBlock; ++i)
                buffer.setSample(ch, i, 0.25f * std::sin(0.03f * static_cast<float>(b * kTimelineBlock + i)));
        head.timeInSamples = start + static_cast<juce::int64>(b) * kTimelineBlock;
        processor.processBlock(buffer, midi);
    }
}

/** Whether any entry of the first `rows` rows holds a finite value. */
bool anyFiniteEntry(const LoudnessMeasurementTable& table, int rows)
{
    const auto& entries = table.getEntries();
    const size_t end = std::min(entries.size(), static_cast<size_t>(rows * table.getStride()));
    for (size_t i = 0; i < end; ++i)
        for (const float v : entries[i])
            if (std::isfinite(v))
                return true;
    return false;
}
} // namespace

TEST(LoudnessAudioProcessorTimeline, RowsBeforeZeroAndPastTheTableWriteNothingInEveryAnalysisMode)
{
    for (const auto& c : kAnalysisModeCases)
    {
        SCOPED_TRACE(c.name);
        std::optional<ScopedCommandLineForTesting> commandLine;
        if (c.testMode)
            commandLine.emplace(juce::StringArray{"--test"});

        const auto processor = test::makeProcessor(false);
        auto& engine = processor->getEngine();
        test::FakePlayHead head;
        processor->setPlayHead(&head);
        test::prepareLikeAHost(*processor, kTimelineRate, kTimelineBlock);
        auto& table = engine.getAnalysisTable();
        if (c.growRowsTo > 0)
            table.getValuePtr(c.growRowsTo - 1, 0, 0);
        engine.setOptimizationState(c.optimizationState);

        const int hop = engine.getDspState().floatQueues.input->getBlockSize();
        ASSERT_GT(hop, 0);
        // Blocks until a hop taken in leaves the look-ahead delay, and a few more.
        const int delayBlocks = engine.getDspState().lookaheadLength / kTimelineBlock + 8;

        // A count-in of 32 hops: every row from -32 up to a few past 0 is recorded.
        const juce::int64 countIn = -32 * static_cast<juce::int64>(hop);
        const int countInBlocks = static_cast<int>(-countIn / kTimelineBlock) + delayBlocks;
        playFrom(*processor, head, countIn, countInBlocks);
        EXPECT_EQ(anyFiniteEntry(table, std::max(1, table.getRows())), c.writesRows);
        if (c.growRowsTo > 0)
        {
            EXPECT_EQ(table.getRows(), c.growRowsTo) << "rows are edited, not added";
        }

        // Far past the rows the table holds without reallocating: nothing is written there (the
        // hops of the count-in still in the look-ahead write their rows first).
        const int capacityBefore = table.getRowsWithoutAllocation();
        const juce::int64 pastTheTable = static_cast<juce::int64>(capacityBefore + 16) * hop;
        playFrom(*processor, head, pastTheTable, 2 * delayBlocks + 8);
        EXPECT_LT(table.getRows(), capacityBefore);
        EXPECT_EQ(table.getRowsWithoutAllocation(), capacityBefore);
        if (c.growRowsTo > 0)
        {
            EXPECT_EQ(table.getRows(), c.growRowsTo);
        }

        engine.setOptimizationState(LoudnessOptimizationState::OPTIMIZATION_IDLE);
        processor->setPlayHead(nullptr);
    }
}
} // namespace ryx
