// Limiter history: value rings and the histograms over the values they hold, reset rules, the
// hold switch, point pacing by the engine clock and percentile ranges of the held values.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/history/LoudnessLimiterHistory.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using ryx::LoudnessLimiterHistory;

namespace
{
using ryx::test::integratedLinked;
using ryx::test::momentary;
using ryx::test::momentaryLinked;
using ryx::test::normal;
using ryx::test::output;
using ryx::test::shortTerm;
using ryx::test::source;
using ryx::test::target;
// One hop in samples. It is both the block size given to the parameters and the distance between
// due times in the pacing cases.
constexpr int hop = 512;
using ryx::test::inf;

/** Parameters for a history of `hops` hops of 512 samples at 48 kHz. */
struct Params : ryx::LoudnessParams
{
    // The block size is set before the history length, and hold starts switched off, because the
    // cases expect a value that leaves its ring to leave its histogram too.
    explicit Params(int hops)
    {
        setSampleRate(48000.0f);
        setInt(ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
        setFloat(ryx::PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(hop));
        setHops(hops);
        setHistogramHold(false);
    }
    // The length is given in samples, so 8 hops become 8 * 512 = 4096. Callers follow a change
    // with a reset of the history, which then applies the new length to rings and peak window.
    void setHops(int hops)
    {
        setInt(ryx::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 0);
        setFloat(ryx::PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, static_cast<float>(hops * hop));
    }
};

class LimiterHistory : public ::testing::Test
{
protected:
    // Must stay declared before the history, which is constructed from it and keeps reading it:
    // switching hold or moving the clock here takes effect without another reset.
    Params params{8};
    LoudnessLimiterHistory history{params};

    void SetUp() override
    {
        // The channel count comes first, because the reallocating reset sizes the rings and
        // histograms by it.
        history.setChannelCount(2);
        history.reset(true, true);
    }
    /** Applies -30, -29, ... (count values) to (channel, type, role). */
    void ramp(int channel, int type, int role, int count, float first = -30.0f)
    {
        for (int k = 0; k < count; ++k)
            history.applyLoudnessPoint(channel, type, role, first + static_cast<float>(k));
    }
    std::int64_t levelCount(int channel, int type, int role) const
    {
        return history.getLevelHistograms().getTotal(channel, type, role);
    }
    int levelBucketCount(int channel, int type, int role, float value) const
    {
        const auto& set = history.getLevelHistograms();
        const int b = set.bucketOf(value);
        // An out-of-range value has bucket -1, which would become a huge index once cast, so it is
        // answered with 0 here.
        return b < 0 ? 0 : set.getHistogram(channel, type, role).counts[static_cast<size_t>(b)];
    }
    // Copies the ring from oldest to newest, so front() is the next value to be overwritten. The
    // ring lookup takes role before type, the reverse of the histogram lookups.
    std::vector<float> ringValues(int channel, int type, int role) const
    {
        const auto& ring = history.getValues(role, type);
        std::vector<float> v;
        for (int i = 0; i < ring.size(channel); ++i)
            v.push_back(ring.at(channel, i));
        return v;
    }
};
} // namespace

// Rings, peak window and histograms must all agree with the parameters after the first reset. A
// linked type has one slot although two channels are set, and unknown indices give an empty
// history instead of failing.
TEST_F(LimiterHistory, ShapesOfRingsHistogramsAndPeakWindow)
{
    EXPECT_EQ(history.getHistoryHops(), 8);
    EXPECT_EQ(history.getLevelHistograms().getBucketCount(), 9002);
    EXPECT_EQ(history.getDeltaHistograms().getBucketCount(), 14002);
    EXPECT_EQ(history.getLevelHistograms().getChannelCount(), 2);
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_EQ(history.getValues(role, momentary).getChannelCount(), 2);
        EXPECT_EQ(history.getValues(role, momentaryLinked).getChannelCount(), 1) << "linked: one slot";
        EXPECT_EQ(history.getValues(role, integratedLinked).getLength(), 8);
    }
    EXPECT_EQ(history.getDeltaValues(1, shortTerm).getLength(), 8);
    EXPECT_EQ(history.getOutputPeak().getNumChannels(), 2);
    EXPECT_EQ(history.getOutputPeak().getWindowLength(), 8);
    EXPECT_EQ(history.getValues(4, momentary).getChannelCount(), 0) << "unknown role: empty history";
    EXPECT_EQ(history.getValues(0, 12).getChannelCount(), 0) << "unknown type: empty history";
}

// Twelve values from -30 to -19 go into a ring of 8, so -30 to -27 are overwritten. Each
// overwritten value must also be taken out of its bucket, or the percentiles would describe values
// no longer held.
TEST_F(LimiterHistory, RingsKeepTheNewestValuesAndTheHistogramsFollowThem)
{
    for (const int role : {source, target, output})
    {
        ramp(1, shortTerm, role, 12);
        const auto kept = ringValues(1, shortTerm, role);
        ASSERT_EQ(kept.size(), 8u) << role;
        EXPECT_EQ(kept.front(), -26.0f);
        EXPECT_EQ(kept.back(), -19.0f);
        EXPECT_EQ(levelCount(1, shortTerm, role), 8) << "the four overwritten values left";
        EXPECT_EQ(levelBucketCount(1, shortTerm, role, -27.0f), 0);
        EXPECT_EQ(levelBucketCount(1, shortTerm, role, -26.0f), 1);
        const auto& ring = history.getValues(role, shortTerm);
        // The mean covers only the held values: (-26 - 19) / 2 = -22.5. The smallest value is
        // tracked separately and still remembers the overwritten -30.
        EXPECT_FLOAT_EQ(ring.getMean(1), -22.5f);
        EXPECT_EQ(ring.getMax(1), -19.0f);
        EXPECT_EQ(ring.getMin(1), -26.0f);
        EXPECT_EQ(ring.getSmallest(1), -30.0f) << "since the last clear";
    }
    EXPECT_EQ(levelCount(0, shortTerm, source), 0) << "the other channel is untouched";
}

TEST_F(LimiterHistory, NormalRoleValuesAreNotRecorded)
{
    ramp(0, momentary, normal, 5);
    EXPECT_EQ(history.getValues(normal, momentary).size(0), 0);
    EXPECT_EQ(levelCount(0, momentary, normal), 0);
}

// A value without a bucket still occupies a ring place, so ring size and histogram total may
// differ.
TEST_F(LimiterHistory, InfiniteAndOutOfRangeValuesTakeRingPlacesButNoBuckets)
{
    history.applyLoudnessPoint(0, momentary, source, -inf);
    history.applyLoudnessPoint(0, momentary, source, 25.0f);
    history.applyLoudnessPoint(0, momentary, source, -10.0f);
    EXPECT_EQ(history.getValues(source, momentary).size(0), 3);
    EXPECT_EQ(levelCount(0, momentary, source), 1);
    // Pushing them out again must not take anything from the counted value's bucket.
    ramp(0, momentary, source, 7, -40.0f);
    EXPECT_EQ(levelCount(0, momentary, source), 8);
}

// Delta index 0 is the target difference and index 1 the output difference, while the histograms
// are addressed by the target and output roles. Of the ten points, those with k = 0 and 1 are
// overwritten, so the bucket of -1 must be empty again.
TEST_F(LimiterHistory, DeltaPointsFillTheirRingsAndTheDifferenceHistograms)
{
    for (int k = 0; k < 10; ++k)
        history.applyDeltaPoint(1, momentary, -1.0f * static_cast<float>(k), -0.5f * static_cast<float>(k));
    EXPECT_EQ(history.getDeltaValues(0, momentary).size(1), 8);
    EXPECT_EQ(history.getDeltaValues(0, momentary).latest(1), -9.0f);
    EXPECT_EQ(history.getDeltaValues(1, momentary).latest(1), -4.5f);
    const auto& deltas = history.getDeltaHistograms();
    EXPECT_EQ(deltas.getTotal(1, momentary, target), 8);
    EXPECT_EQ(deltas.getTotal(1, momentary, output), 8);
    EXPECT_EQ(deltas.getHistogram(1, momentary, target).counts[static_cast<size_t>(deltas.bucketOf(-1.0f))],
              0);
    EXPECT_EQ(levelCount(1, momentary, target), 0) << "the level set only counts levels";
}

// With hold on, an overwritten value stays in its histogram, so the rings stop at 8 while the
// totals reach 20. The switch is read as points are applied, with no reset in between.
TEST_F(LimiterHistory, HoldKeepsEveryValueInTheHistograms)
{
    params.setHistogramHold(true);
    ramp(0, momentary, source, 20);
    for (int k = 0; k < 20; ++k)
        history.applyDeltaPoint(0, momentary, 1.0f, 2.0f);
    EXPECT_EQ(history.getValues(source, momentary).size(0), 8);
    EXPECT_EQ(levelCount(0, momentary, source), 20);
    EXPECT_EQ(history.getDeltaHistograms().getTotal(0, momentary, output), 20);

    // A shorter history trims the rings but the held values stay counted.
    params.setHops(4);
    history.reset(false, false);
    EXPECT_EQ(history.getValues(source, momentary).size(0), 4);
    EXPECT_EQ(levelCount(0, momentary, source), 20);
}

// The two flags act on different things. Reallocating empties the rings, their push counts and the
// queues; clearing empties the histograms. Without either, the rings are only trimmed and the
// histograms follow the values that drop out.
TEST_F(LimiterHistory, ResetRules)
{
    struct Case
    {
        bool reallocate, clear;
        int ringSize;         // values left in the ring of 8 after the history shrank to 4
        std::int64_t counted; // values left in its histogram
        int pending;          // queued points left
    };
    // Puts the engine clock on processed samples, which this case leaves unchanged, so elapsed
    // real time cannot make the queued points due.
    const ryx::ScopedCommandLineForTesting commandLine({"--capture"});
    // In the third case all 8 counts outlive the rings they came from, because the values are
    // discarded without being taken out of the histogram. The two pending points are one level
    // point and one delta point.
    const Case cases[] = {
        {false, false, 4, 4, 2}, {false, true, 4, 0, 2}, {true, false, 0, 8, 0}, {true, true, 0, 0, 0}};
    for (const auto& c : cases)
    {
        params.setHops(8);
        history.reset(true, true);
        ramp(0, momentary, source, 8);
        history.queueLoudnessPoint(0, momentary, source, -1.0f, true);
        history.advancePointQueues();
        history.queueDeltaPoint(0, momentary, 1.0f, 1.0f, true);

        params.setHops(4);
        history.reset(c.reallocate, c.clear);
        SCOPED_TRACE(testing::Message() << "reallocate " << c.reallocate << " clear " << c.clear);
        EXPECT_EQ(history.getHistoryHops(), 4);
        EXPECT_EQ(history.getValues(source, momentary).size(0), c.ringSize);
        EXPECT_EQ(levelCount(0, momentary, source), c.counted);
        EXPECT_EQ(history.getPendingLoudnessPoints() + history.getPendingDeltaPoints(), c.pending);
        EXPECT_EQ(history.getOutputPeak().getWindowLength(), 4);
        // Trimming does not lower the push count: it stays at 8 with four values left, so it
        // counts pushes and not the ring's size.
        EXPECT_EQ(history.getPushCount(source, momentary, 0), c.reallocate ? 0 : 8) << "the index restarts";
        if (c.ringSize > 0)
        {
            // The ramp ran from -30 to -23, so trimming to four keeps -26 to -23.
            EXPECT_EQ(ringValues(0, momentary, source).front(), -26.0f) << "the oldest values left";
        }
    }
}

// A new channel count is applied together with a reallocating reset, which also drops the old
// values and peaks.
TEST_F(LimiterHistory, ReallocationFollowsTheChannelCount)
{
    ramp(1, momentary, source, 3);
    history.getOutputPeak().addSample(-3.0f, 1);
    history.setChannelCount(4);
    history.reset(true, true);
    EXPECT_EQ(history.getValues(source, momentary).getChannelCount(), 4);
    EXPECT_EQ(history.getValues(source, momentary).size(1), 0);
    EXPECT_EQ(history.getLevelHistograms().getChannelCount(), 4);
    EXPECT_EQ(history.getOutputPeak().getNumChannels(), 4);
    EXPECT_EQ(history.getOutputPeak().getPeak(1), -inf);

    history.setChannelCount(0);
    history.reset(true, true);
    // With zero channels even a linked type has no slot, so applying a point must be harmless.
    history.applyLoudnessPoint(0, momentaryLinked, source, -10.0f);
    EXPECT_EQ(history.getValues(source, momentaryLinked).getChannelCount(), 0);
}

// Unlike a clearing reset, this empties the rings, push counts and running extremes but leaves the
// totals. Afterwards the histograms hold counts that no ring value backs.
TEST_F(LimiterHistory, ClearingTheValuesKeepsTheHistograms)
{
    ramp(0, momentary, target, 5);
    history.applyDeltaPoint(0, momentary, 1.0f, 1.0f);
    history.clearValues();
    EXPECT_EQ(history.getPushCount(target, momentary, 0), 0);
    EXPECT_EQ(history.getValues(target, momentary).size(0), 0);
    EXPECT_EQ(history.getDeltaValues(0, momentary).size(0), 0);
    EXPECT_EQ(history.getValues(target, momentary).getLargest(0), -inf);
    EXPECT_EQ(levelCount(0, momentary, target), 5);
}

//==================================================================================================
namespace
{
/** The history on the capture clock, which advances only by processed samples. */
class LimiterHistoryPacing : public LimiterHistory
{
protected:
    // Members of the base fixture are constructed before this one, but the switch is in place by
    // the time SetUp resets the history.
    const ryx::ScopedCommandLineForTesting commandLine{{"--capture"}};

    void SetUp() override
    {
        // The clock is set before the base setup, because the reset there starts the queue
        // schedules at the current clock. That is why the first point of a case is stamped 48000.
        params.processedSamples = 48000;
        LimiterHistory::SetUp();
    }
    void setClock(std::uint64_t samples) { params.processedSamples = samples; }
    // Reads progress from the ring size, so it can only tell up to 8 applied points apart.
    int applied() const { return history.getValues(source, momentary).size(0); }
};
} // namespace

TEST_F(LimiterHistoryPacing, PointsOfABurstBecomeDueOneHopApart)
{
    // Three hops processed at once: their points are stamped a hop apart.
    for (int k = 0; k < 3; ++k)
    {
        history.queueLoudnessPoint(0, momentary, source, -20.0f + static_cast<float>(k), true);
        history.queueDeltaPoint(0, momentary, -1.0f, -2.0f, true);
        // Moves both schedules on by one hop, so the three rounds are stamped 48000, 48512 and
        // 49024. Without this call, all points would share one stamp and become due together.
        history.advancePointQueues();
    }
    EXPECT_EQ(history.getLoudnessQueue().front().stamp, 48000.0);

    // The steps build on each other, since applied points stay in the ring. One sample before
    // 48512 the second point is still held back; at exactly 48512 it is due.
    const std::pair<std::uint64_t, int> steps[] = {
        {48000, 1}, {48000 + hop - 1, 1}, {48000 + hop, 2}, {48000 + 5 * hop, 3}};
    for (const auto& [clock, due] : steps)
    {
        setClock(clock);
        history.applyDueUpdates();
        EXPECT_EQ(applied(), due) << clock;
        EXPECT_EQ(history.getDeltaValues(1, momentary).size(0), due) << clock;
        EXPECT_EQ(history.getPushCount(source, momentary, 0), due);
        EXPECT_EQ(history.getDeltaPushCount(1, momentary, 0), due);
    }
    // At 48 samples per millisecond, 50560 samples are about 1053.3 ms. The third point was
    // stamped 49024 but applied at 50560, and the reported time is the latter.
    EXPECT_DOUBLE_EQ(history.getNewestTimeMs(source, momentary, 0), (48000.0 + 5 * hop) / 48.0)
        << "applied at the last clock";
    EXPECT_DOUBLE_EQ(history.getDeltaNewestTimeMs(0, momentary, 0), (48000.0 + 5 * hop) / 48.0);
    EXPECT_EQ(history.getNewestTimeMs(source, momentary, 1), -inf) << "nothing applied on channel 1";
    EXPECT_EQ(history.getValues(source, momentary).latest(0), -18.0f);
    EXPECT_EQ(history.getPendingLoudnessPoints(), 0);
}

// After the first point the schedule stands at 48512 while the clock has reached 53120. Queueing
// pulls the schedule up to the clock, so later points are spaced from the present instead of from
// a time long past.
TEST_F(LimiterHistoryPacing, AStalledScheduleJumpsToTheClock)
{
    history.queueLoudnessPoint(0, momentary, source, -20.0f, true);
    history.advancePointQueues();
    setClock(48000 + 10 * hop);
    history.queueLoudnessPoint(0, momentary, source, -19.0f, true);
    EXPECT_EQ(history.getLoudnessQueue().getScheduleTime(), 48000.0 + 10 * hop);
    history.applyDueUpdates();
    EXPECT_EQ(applied(), 2) << "both due at once, not one hop after the first";
}

TEST_F(LimiterHistoryPacing, ResettingTheQueuesDropsPendingPointsAndRestartsAtTheClock)
{
    for (int k = 0; k < 4; ++k)
    {
        history.queueLoudnessPoint(0, momentary, source, -20.0f, true);
        history.advancePointQueues();
    }
    // The four points are stamped 48000 to 49536, so all are already overdue at 50000. The reset
    // still discards them without applying them.
    setClock(50000);
    history.resetPointQueues();
    EXPECT_EQ(history.getPendingLoudnessPoints(), 0);
    EXPECT_EQ(history.getLoudnessQueue().getScheduleTime(), 50000.0);
    EXPECT_EQ(history.getDeltaQueue().getScheduleTime(), 50000.0);
    // Far beyond every stamp, so a point that had merely been delayed would show up now.
    setClock(1000000);
    history.applyDueUpdates();
    EXPECT_EQ(applied(), 0);
}

// What happens on overflow depends on the playing flag: the waiting points are either applied
// early or thrown away. In both cases the queue is emptied and the new point is then queued.
TEST_F(LimiterHistoryPacing, AFullQueueIsAppliedWhilePlayingAndDroppedOtherwise)
{
    using Queue = ryx::LoudnessPointQueue<LoudnessLimiterHistory::LoudnessPoint>;
    ASSERT_EQ(Queue::capacity, 524288 / 16);
    for (const bool playing : {true, false})
    {
        // Starts each round with empty queues and histograms; otherwise the point left over from
        // the playing round would be carried into the other.
        history.reset(true, true);
        // The loop runs capacity + 1 = 32769 times, so exactly the last point meets a full queue.
        // That leaves one pending point, while the ring and its histogram keep 8 of the applied
        // ones.
        for (int k = 0; k <= Queue::capacity; ++k)
            history.queueLoudnessPoint(0, momentary, source, -20.0f, playing);
        EXPECT_EQ(history.getPendingLoudnessPoints(), 1) << playing;
        EXPECT_EQ(levelCount(0, momentary, source), playing ? 8 : 0) << "the ring holds the newest 8";
    }
}

//==================================================================================================
TEST(LimiterHistoryPercentiles, RangesOfTheHeldValuesMatchASortedBruteForce)
{
    Params params(256);
    LoudnessLimiterHistory history(params);
    history.setChannelCount(1);
    history.reset(true, true);
    std::mt19937 rng(99);
    std::normal_distribution<float> level(-20.0f, 8.0f);
    std::normal_distribution<float> delta(-2.0f, 3.0f);
    const std::pair<float, float> fractions[] = {{0.1f, 0.95f}, {0.1f, 0.99f}, {0.25f, 0.75f}, {0.0f, 0.5f}};

    const auto& levels = history.getLevelHistograms();
    const int last = levels.getBucketCount() - 1;
    for (int round = 0; round < 6; ++round)
    {
        // 300 points exceed the 256 ring places, so values are already being overwritten in the
        // first round.
        for (int k = 0; k < 300; ++k)
        {
            history.applyLoudnessPoint(0, momentary, source, level(rng));
            history.applyDeltaPoint(0, momentary, delta(rng), 0.0f);
        }
        for (const bool deltas : {false, true})
        {
            const auto& ring =
                deltas ? history.getDeltaValues(0, momentary) : history.getValues(source, momentary);
            const auto& set = deltas ? history.getDeltaHistograms() : levels;
            std::vector<float> held;
            for (int i = 0; i < ring.size(0); ++i)
                if (set.bucketOf(ring.at(0, i)) >= 0)
                    held.push_back(ring.at(0, i));
            // Ring and histogram must hold equally many countable values before ranks are
            // compared; otherwise the percentile checks below would fail for a misleading reason.
            ASSERT_EQ(static_cast<std::int64_t>(held.size()),
                      set.getTotal(0, momentary, deltas ? target : source));
            std::sort(held.begin(), held.end());
            const auto n = static_cast<double>(held.size());
            const int top = deltas ? set.getBucketCount() - 1 : last;
            for (const auto& [a, b] : fractions)
            {
                // With all 256 values in range, 0.1 gives ceil(25.6) = 26 and 0.95 gives
                // floor(243.2) + 1 = 244.
                const auto lowRank = std::max<size_t>(1, static_cast<size_t>(std::ceil(n * a)));
                const auto highRank = static_cast<size_t>(std::floor(n * b)) + 1;
                const int i = set.bucketOf(held[lowRank - 1]);
                const int j = std::min(
                    std::max(highRank > held.size() ? top : set.bucketOf(held[highRank - 1]), i + 1), top);
                // Starts inverted because the calls only widen the range; reusing the result of an
                // earlier fraction pair would hide a narrower one.
                float lo = inf, hi = -inf;
                if (deltas)
                    history.extendDeltaPercentileRange(0, momentary, target, lo, hi, a, b);
                else
                    history.extendPercentileRange(0, momentary, source, lo, hi, a, b);
                EXPECT_FLOAT_EQ(lo, static_cast<float>(i) * 0.01f + set.getMinValue()) << a << " " << deltas;
                EXPECT_FLOAT_EQ(hi, static_cast<float>(j) * 0.01f + set.getMinValue()) << b << " " << deltas;
            }
        }
    }
}
