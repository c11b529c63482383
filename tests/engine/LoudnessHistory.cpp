// Spectrum history: history length and block size, block averaging over the ring, frame buffer
// recycling, the hold switch, peak hold and percentile ranges.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/history/LoudnessHistory.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ryx::LoudnessHistory;

namespace
{
using ryx::test::inf;
using ryx::test::output;
using ryx::test::source;
using ryx::test::target;

/** Parameters for a history of `hops` hops of 512 samples at 48 kHz, FFT size 128. */
struct Params : ryx::LoudnessParams
{
    explicit Params(int hops)
    {
        setSampleRate(48000.0f);
        setInt(ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
        // With the unit parameters at 0, block size and history length are given in samples, so
        // the history comes to hops * 512.
        setFloat(ryx::PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 512.0f);
        setInt(ryx::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 0);
        setFloat(ryx::PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, static_cast<float>(hops * 512));
        setInt(ryx::PLUGIN_PARAM_INT_FFT_WINDOW_SIZE, 0);
        // Hold and peak display start switched off; the tests that need them turn them on.
        setHistogramHold(false);
        setBool(ryx::PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, false);
    }
};

// The buffer holds a sum over the counted frames, so the mean needs the division; the lower limit
// of 1 gives 0 for an empty history. Bin 0 can speak for all, as the test frames carry one value
// in every bin.
float average(const LoudnessHistory& h, int channel, int role)
{
    return h.getSpectrumBuffer(channel, role, false)[0] / std::max(1.0f, h.getAveragingCount(channel, role));
}

class LoudnessHistoryFrames : public ::testing::Test
{
protected:
    // Must stay above `history`, which is built from it; members are constructed in the order of
    // declaration. Eight hops give blocks of two frames.
    Params params{8};
    LoudnessHistory history{params};

    // The reset has to follow the channel count, and both must come before frame() takes a block
    // from the pool.
    void SetUp() override
    {
        history.setChannelCount(2);
        history.reset(true, true);
    }
    /** A magnitude frame of the role's pool with every bin at `value`. */
    float* frame(int channel, float value)
    {
        // Takes a block out of the pool; applying the frame hands it to the history, which gives
        // it back when it is no longer needed.
        float* f = history.getWindowPool(source)->nextWindow(channel, true);
        std::fill(f, f + history.getBinCount(), value);
        return f;
    }
    // Applies the frames from..to, both included, with the frame number as the value, so an
    // average tells which frames are in it.
    void feed(int channel, int from, int to)
    {
        for (int k = from; k <= to; ++k)
            history.applySpectrumFrame(channel, source, frame(channel, static_cast<float>(k)), false);
    }
    // Blocks the history still keeps for this channel.
    int blocksOut(int channel)
    {
        const auto* pool = history.getWindowPool(source);
        return pool->getBlockCount() - pool->getFreeBlockCount(channel);
    }
};
} // namespace

TEST(LoudnessHistoryLength, HopsAndFramesPerBlock)
{
    EXPECT_EQ(LoudnessHistory::computeHistoryHops(2000 * 512, 512), 2000);
    // The block size follows the hop rate: 48000 / 512 = 93.75 hops per second give 2 frames,
    // while 192000 / 64 = 3000 below give 34.
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(2000, 48000.0, 512), 2);
    EXPECT_EQ(LoudnessHistory::computeHistoryHops(100, 512), 1) << "at least one hop";
    // A quarter of one hop would be less than a frame, so the result is held at 1.
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(1, 48000.0, 512), 1);
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(400, 192000.0, 64), 34);
    // The hop rate alone would ask for 34 again, but 40 hops allow no more than 40 / 4 = 10, so
    // that the history still has several blocks.
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(40, 192000.0, 64), 10) << "a quarter of the history";

    Params params(2000);
    LoudnessHistory history(params);
    history.setChannelCount(2);
    history.reset(true, true);
    EXPECT_EQ(history.getHistoryHops(), 2000);
    EXPECT_EQ(history.getFramesPerBlock(), 2);
    // A 128-point transform gives 128 / 2 + 1 bins.
    EXPECT_EQ(history.getBinCount(), 65);
    EXPECT_EQ(history.getOutputPeak().getWindowLength(), 2000);
    EXPECT_EQ(history.getOutputPeak().getNumChannels(), 2);
    EXPECT_EQ(history.getWindowPool(1), nullptr) << "the Normal role has no pool";
    EXPECT_EQ(history.getWindowPool(target)->getBlockCount(), 128) << "128 frame buffers per channel";
}

TEST_F(LoudnessHistoryFrames, AveragesTheNewestFramesInBlocks)
{
    ASSERT_EQ(history.getHistoryHops(), 8);
    ASSERT_EQ(history.getFramesPerBlock(), 2);

    // Half of a two-frame block: the frame is stored but not yet in the average.
    feed(0, 1, 1);
    EXPECT_EQ(history.getAveragingCount(0, source), 0.0f) << "a block counts once complete";
    feed(0, 2, 2);
    EXPECT_EQ(history.getAveragingCount(0, source), 2.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 1.5f);

    feed(0, 3, 20);
    // The ring holds the newest eight frames: 13 .. 20.
    EXPECT_EQ(history.getAveragingCount(0, source), 8.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 16.5f);
    // The raw buffer is the sum 13 + ... + 20 = 132, not the mean of 16.5, and must be the same in
    // every bin.
    for (int i = 0; i < history.getBinCount(); ++i)
        EXPECT_FLOAT_EQ(history.getSpectrumBuffer(0, source, false)[i], 132.0f);
    EXPECT_EQ(history.getSlot(source).getRingSize(0), 8);
    // Kept: the first frame of each of the four blocks in the ring; everything else went back.
    EXPECT_EQ(blocksOut(0), 4);

    // Frame 21 opens a new block, and the oldest one is not dropped until that block is complete.
    feed(0, 21, 21);
    EXPECT_FLOAT_EQ(average(history, 0, source), 16.5f) << "a half block adds nothing yet";
    EXPECT_EQ(history.getAveragingCount(1, source), 0.0f) << "channels are independent";
}

TEST_F(LoudnessHistoryFrames, HoldKeepsEverythingSinceTheLastReset)
{
    params.setHistogramHold(true);
    feed(0, 1, 20);
    // With hold on, blocks that leave the ring stay in the sum: 1 + ... + 20 = 210 over 20 frames
    // is 10.5.
    EXPECT_EQ(history.getAveragingCount(0, source), 20.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 10.5f);
    EXPECT_EQ(blocksOut(0), 4) << "dropped blocks still go back to the pool";

    history.reset(true, true);
    EXPECT_EQ(history.getAveragingCount(0, source), 0.0f);
    EXPECT_EQ(history.getSpectrumBuffer(0, source, false)[0], 0.0f);
}

TEST_F(LoudnessHistoryFrames, ImmediateFramesAndShorterHistory)
{
    std::vector<float> twos(static_cast<size_t>(history.getBinCount()), 2.0f);
    // The frame is the test's own memory, not a pool block, and goes in with the immediate flag;
    // the same buffer can be used twice because it stays with the caller.
    history.applySpectrumFrame(1, output, twos.data(), true);
    history.applySpectrumFrame(1, output, twos.data(), true);
    EXPECT_EQ(history.getAveragingCount(1, output), 2.0f);
    EXPECT_FLOAT_EQ(average(history, 1, output), 2.0f);

    feed(0, 1, 8);
    EXPECT_FLOAT_EQ(average(history, 0, source), 4.5f);
    // Shorten the history to four hops without clearing: the oldest blocks leave the average.
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, 4.0f * 512.0f);
    // Both flags false keep the collected frames, so the shorter length is applied to the existing
    // ring.
    history.reset(false, false);
    EXPECT_EQ(history.getHistoryHops(), 4);
    EXPECT_EQ(history.getFramesPerBlock(), 1);
    // New blocks would have 4 / 4 = 1 frame, but those in the ring still hold two. The two newest
    // blocks, frames 5 to 8, remain and average 6.5.
    EXPECT_EQ(history.getAveragingCount(0, source), 4.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 6.5f);
    EXPECT_EQ(blocksOut(0), 2);
}

TEST_F(LoudnessHistoryFrames, PeakHoldNeverFallsUntilReset)
{
    params.setBool(ryx::PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, true);
    // Minus infinity is the empty value, so the first average of any height replaces it.
    EXPECT_EQ(history.getPeakHold(0, source)[0], -inf);
    feed(0, 1, 12);
    const float peak = history.getPeakHold(0, source)[0];
    EXPECT_FLOAT_EQ(peak, 8.5f) << "the highest average so far: frames 5 .. 12";
    // Sixteen zero frames are twice the length of the history, so no older value is left in the
    // average while the peak has to stay.
    for (int k = 0; k < 16; ++k)
        history.applySpectrumFrame(0, source, frame(0, 0.0f), false);
    EXPECT_FLOAT_EQ(average(history, 0, source), 0.0f);
    EXPECT_FLOAT_EQ(history.getPeakHold(0, source)[0], peak);

    history.resetSpectrumPeakHold();
    EXPECT_EQ(history.getPeakHold(0, source)[0], -inf);
}

TEST_F(LoudnessHistoryFrames, PercentileRanges)
{
    // 65 bins holding 1 .. 65 (and the values' dB): positions are g x fraction rounded, g = 64.
    std::vector<float> bins(static_cast<size_t>(history.getBinCount()));
    ASSERT_EQ(bins.size(), 65u);
    // Filled from the end, so the values fall from 65 to 1 and the right percentiles come out only
    // if the values are put in order first.
    for (size_t i = 0; i < bins.size(); ++i)
        bins[bins.size() - 1 - i] = static_cast<float>(i + 1);
    // The immediate flag makes one frame count at once, without waiting for the second half of a
    // block.
    history.applySpectrumFrame(0, source, bins.data(), true);
    const auto db = [](float v) { return 20.0f * std::log10(v); };

    // The function widens the range it is given and does not replace it, so inf and -inf are the
    // neutral start.
    float lo = inf, hi = -inf;
    history.extendPercentileRange(0, source, lo, hi, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, db(65.0f));

    lo = inf, hi = -inf;
    history.extendPercentileRange(0, source, lo, hi, 0.3f, 0.7f);
    // Positions count from 0, so position 19 of 1 .. 65 holds 20 and position 45 holds 46.
    EXPECT_FLOAT_EQ(lo, db(20.0f)) << "position 19.2 rounds to 19";
    EXPECT_FLOAT_EQ(hi, db(46.0f)) << "position 44.8 rounds to 45";
    lo = inf, hi = -inf;
    history.extendPercentileRange(0, source, lo, hi, 0.5f, 0.5f);
    // Both fractions give position 32, the middle value 33, so the range shrinks to one point.
    EXPECT_FLOAT_EQ(lo, db(33.0f));
    EXPECT_FLOAT_EQ(hi, db(33.0f));

    lo = -100.0f, hi = 100.0f;
    history.extendPercentileRange(0, source, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -100.0f);
    EXPECT_EQ(hi, 100.0f) << "a wider range stays";
    // Channel 5 is beyond the two channels, and channel 1 has no Target values; neither call may
    // touch the range.
    history.extendPercentileRange(5, source, lo, hi, 0.0f, 1.0f);
    history.extendPercentileRange(1, target, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -100.0f) << "a channel without values changes nothing";

    // The Target role: only the first 95 of 100 values take part.
    for (int k = 1; k <= 100; ++k)
        history.addTargetValue(0, static_cast<float>(k));
    // The Target role reads the values added above instead of a spectrum. If all 100 took part,
    // the upper end would be db(100).
    lo = inf, hi = -inf;
    history.extendPercentileRange(0, target, lo, hi, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, db(95.0f));

    // A channel that saw nothing averages to zeros, which count as minus infinity.
    lo = 0.0f, hi = 0.0f;
    // Unlike the empty Target role, a spectrum always has its bins: zeros turn into -inf and pull
    // the lower end down.
    history.extendPercentileRange(1, source, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -inf);
}

TEST_F(LoudnessHistoryFrames, QueuedFramesBecomeSpectraWhenDue)
{
    auto* pool = history.getWindowPool(output);
    const int blocks = pool->getBlockCount();
    // A full-scale sine on bin 8 of the 128-point analysis.
    std::vector<float> sine(128);
    // Eight whole periods fit into 128 samples, which puts the tone exactly on bin 8.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(
            std::sin(2.0 * juce::MathConstants<double>::pi * 8.0 * static_cast<double>(i) / 128.0));
    pool->pushSamples(1, sine.data(), 128);
    // Two frames make one full block, the least that shows up in the averaging count.
    for (int k = 0; k < 2; ++k)
        history.queueSpectrumFrame(1, output, pool->nextWindow(1, true), false);
    // Role 1 has no pool, so its entry carries no frame; it has to pass through the queue without
    // disturbing the others.
    history.queueSpectrumFrame(1, 1, nullptr, false);

    // Frames are stamped at the engine clock; they are due once the clock has passed them.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    // Due times follow the real clock, so the test polls. The five-second limit merely ends a
    // failing run; normally the loop stops when the block is counted.
    while (history.getAveragingCount(1, output) < 2.0f && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        juce::Thread::sleep(5);
        history.applyDueUpdates();
    }
    ASSERT_EQ(history.getAveragingCount(1, output), 2.0f);
    const float* sum = history.getSpectrumBuffer(1, output, false);
    // The sum is enough here, since dividing by the count would not move the highest bin.
    const int peak = static_cast<int>(std::max_element(sum, sum + history.getBinCount()) - sum);
    EXPECT_EQ(peak, 8);
    EXPECT_EQ(pool->getFreeBlockCount(1), blocks - 1) << "the block's first frame stays in the ring";

    // Dropping queued frames gives their blocks back.
    for (int k = 0; k < 3; ++k)
        history.queueSpectrumFrame(0, output, pool->nextWindow(0, true), false);
    EXPECT_EQ(pool->getFreeBlockCount(0), blocks - 3);
    // Nothing was applied in between, so the three frames are still queued and all three blocks
    // must come back.
    history.resetFrameQueues();
    EXPECT_EQ(pool->getFreeBlockCount(0), blocks);

    history.reset(true, true);
    // Channel 1 still had one block in its ring, so this reset has to release ring blocks as well
    // as queued ones.
    EXPECT_EQ(pool->getFreeBlockCount(1), blocks) << "a reallocating reset frees every block";
    EXPECT_EQ(history.getAveragingCount(1, output), 0.0f);
}
