// Spectrum history: history length and block size, block averaging over the ring, frame buffer
// recycling, the hold switch, peak hold and percentile ranges.

#include <ryx_loudness/engine/LoudnessHistory.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <set>

using ryx::LoudnessHistory;

namespace
{
constexpr int source = 0, target = 2, output = 3;
constexpr int bins = 4;
constexpr float inf = std::numeric_limits<float>::infinity();

/** Parameters for a history of `hops` hops of 512 samples at 48 kHz. */
struct Params : ryx::LoudnessParams
{
    explicit Params(int hops)
    {
        setSampleRate(48000.0f);
        setInt(ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
        setFloat(ryx::PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 512.0f);
        setInt(ryx::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 0);
        setFloat(ryx::PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, static_cast<float>(hops * 512));
        setHistogramHold(false);
        setBool(ryx::PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, false);
    }
};

/** Frame buffers handed to the history and counted back, like a window pool. */
struct Pool
{
    std::deque<std::vector<float>> storage;
    std::set<float*> out;
    int releasedForeign = 0;

    float* frame(float value)
    {
        storage.emplace_back(bins, value);
        out.insert(storage.back().data());
        return storage.back().data();
    }
    void attach(LoudnessHistory& h, int role)
    {
        h.setFrameRelease(role,
                          [this](int, float* f)
                          {
                              if (out.erase(f) == 0)
                                  ++releasedForeign;
                          });
    }
};

float average(const LoudnessHistory& h, int channel, int role)
{
    return h.getSpectrumBuffer(channel, role, false)[0] / std::max(1.0f, h.getAveragingCount(channel, role));
}

struct LoudnessHistoryFrames : ::testing::Test
{
    Params params{8};
    LoudnessHistory history{params};
    Pool pool;

    void SetUp() override
    {
        history.setShape(2, bins);
        history.reset(true, true);
        pool.attach(history, source);
    }
    void feed(int channel, int role, int from, int to)
    {
        for (int k = from; k <= to; ++k)
            history.applySpectrumFrame(channel, role, pool.frame(static_cast<float>(k)), false);
    }
};
} // namespace

TEST(LoudnessHistoryLength, HopsAndFramesPerBlock)
{
    EXPECT_EQ(LoudnessHistory::computeHistoryHops(2000 * 512, 512), 2000);
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(2000, 48000.0, 512), 2);
    EXPECT_EQ(LoudnessHistory::computeHistoryHops(100, 512), 1) << "at least one hop";
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(1, 48000.0, 512), 1);
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(400, 192000.0, 64), 34);
    EXPECT_EQ(LoudnessHistory::computeFramesPerBlock(40, 192000.0, 64), 10) << "a quarter of the history";

    Params params(2000);
    LoudnessHistory history(params);
    history.setShape(2, bins);
    history.reset(true, true);
    EXPECT_EQ(history.getHistoryHops(), 2000);
    EXPECT_EQ(history.getFramesPerBlock(), 2);
}

TEST_F(LoudnessHistoryFrames, AveragesTheNewestFramesInBlocks)
{
    ASSERT_EQ(history.getHistoryHops(), 8);
    ASSERT_EQ(history.getFramesPerBlock(), 2);

    feed(0, source, 1, 1);
    EXPECT_EQ(history.getAveragingCount(0, source), 0.0f) << "a block counts once complete";
    feed(0, source, 2, 2);
    EXPECT_EQ(history.getAveragingCount(0, source), 2.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 1.5f);

    feed(0, source, 3, 20);
    // The ring holds the newest eight frames: 13 .. 20.
    EXPECT_EQ(history.getAveragingCount(0, source), 8.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 16.5f);
    for (int i = 0; i < bins; ++i)
        EXPECT_FLOAT_EQ(history.getSpectrumBuffer(0, source, false)[i], 132.0f);
    EXPECT_EQ(history.getSlot(source).getRingSize(0), 8);
    // Kept: the first frame of each of the four blocks in the ring; everything else went back.
    EXPECT_EQ(pool.out.size(), 4u);
    EXPECT_EQ(pool.releasedForeign, 0);

    feed(0, source, 21, 21);
    EXPECT_FLOAT_EQ(average(history, 0, source), 16.5f) << "a half block adds nothing yet";
    EXPECT_EQ(history.getAveragingCount(1, source), 0.0f) << "channels are independent";
}

TEST_F(LoudnessHistoryFrames, HoldKeepsEverythingSinceTheLastReset)
{
    params.setHistogramHold(true);
    feed(0, source, 1, 20);
    EXPECT_EQ(history.getAveragingCount(0, source), 20.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 10.5f);
    EXPECT_EQ(pool.out.size(), 4u) << "dropped blocks still go back to the pool";

    history.reset(true, true);
    EXPECT_EQ(history.getAveragingCount(0, source), 0.0f);
    EXPECT_EQ(history.getSpectrumBuffer(0, source, false)[0], 0.0f);
}

TEST_F(LoudnessHistoryFrames, ImmediateFramesAndShorterHistory)
{
    float frame[bins] = {2.0f, 2.0f, 2.0f, 2.0f};
    history.applySpectrumFrame(1, output, frame, true);
    history.applySpectrumFrame(1, output, frame, true);
    EXPECT_EQ(history.getAveragingCount(1, output), 2.0f);
    EXPECT_FLOAT_EQ(average(history, 1, output), 2.0f);

    feed(0, source, 1, 8);
    EXPECT_FLOAT_EQ(average(history, 0, source), 4.5f);
    // Shorten the history to four hops without clearing: the oldest blocks leave the average.
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, 4.0f * 512.0f);
    history.reset(false, false);
    EXPECT_EQ(history.getHistoryHops(), 4);
    EXPECT_EQ(history.getFramesPerBlock(), 1);
    EXPECT_EQ(history.getAveragingCount(0, source), 4.0f);
    EXPECT_FLOAT_EQ(average(history, 0, source), 6.5f);
    EXPECT_EQ(pool.out.size(), 2u);
}

TEST_F(LoudnessHistoryFrames, PeakHoldNeverFallsUntilReset)
{
    params.setBool(ryx::PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, true);
    EXPECT_EQ(history.getPeakHold(0, source)[0], -inf);
    feed(0, source, 1, 12);
    const float peak = history.getPeakHold(0, source)[0];
    EXPECT_FLOAT_EQ(peak, 8.5f) << "the highest average so far: frames 5 .. 12";
    for (int k = 0; k < 16; ++k)
        history.applySpectrumFrame(0, source, pool.frame(0.0f), false);
    EXPECT_FLOAT_EQ(average(history, 0, source), 0.0f);
    EXPECT_FLOAT_EQ(history.getPeakHold(0, source)[0], peak);

    history.resetSpectrumPeakHold();
    EXPECT_EQ(history.getPeakHold(0, source)[0], -inf);
}

TEST_F(LoudnessHistoryFrames, PercentileRanges)
{
    float frame[bins] = {0.001f, 0.01f, 0.1f, 1.0f};
    history.applySpectrumFrame(0, source, frame, true);

    float lo = inf, hi = -inf;
    history.extendPercentileRange(0, source, lo, hi, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo, -60.0f);
    EXPECT_NEAR(hi, 0.0f, 1e-5);

    lo = inf, hi = -inf;
    history.extendPercentileRange(0, source, lo, hi, 0.3f, 0.7f);
    EXPECT_FLOAT_EQ(lo, -40.0f) << "position 3 x 0.3 rounds to 1";
    EXPECT_FLOAT_EQ(hi, -20.0f) << "position 3 x 0.7 rounds to 2";

    lo = -100.0f, hi = 10.0f;
    history.extendPercentileRange(0, source, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -100.0f);
    EXPECT_EQ(hi, 10.0f) << "a wider range stays";
    history.extendPercentileRange(5, source, lo, hi, 0.0f, 1.0f);
    history.extendPercentileRange(1, target, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -100.0f) << "a channel without values changes nothing";

    // The Target role: only the first 95 of 100 values take part.
    for (int k = 1; k <= 100; ++k)
        history.addTargetValue(0, static_cast<float>(k));
    lo = inf, hi = -inf;
    history.extendPercentileRange(0, target, lo, hi, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 20.0f * std::log10(95.0f));

    // A channel that saw nothing averages to zeros, which count as minus infinity.
    lo = 0.0f, hi = 0.0f;
    history.extendPercentileRange(1, source, lo, hi, 0.0f, 1.0f);
    EXPECT_EQ(lo, -inf);
}
