/*
 * Drives planLookaheadGain over hand-filled measurement rings and checks the plan it leaves in a
 * LimiterStageContext. The call scans rows from the read row on and wraps at the end of the ring.
 * Two results carry over from stage to stage: minimumMargin, the cut for this hop, and bestSlope,
 * the lowest gain change per sample asked for so far. Where threshold equals ceiling there is no
 * makeup, and the margin is ceiling - 0.01 - level. The last test covers the sliding maximum by
 * itself.
 */
#include "LimiterTestRing.h"
#include "support/TestConstants.h"

#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>

#include <gtest/gtest.h>

#include <limits>

namespace ryx
{
namespace
{
using ryx::test::inf;
// Hop length in samples. Look-ahead and attack times are counted in hops of this size, so 400
// samples are 4 hops, and a margin of -3 dB over one hop is a slope of -0.03 dB per sample.
constexpr int hop = 100;

struct Stage
{
    int type;
    float threshold;
    float ceiling;
    float lookahead; // samples
    float attack;    // samples
};

// Builds a context ready for planning on channel 0. beginChannel leaves the plan at margin 0 and
// slope infinity, so the first stage can only lower it. The context keeps a pointer to the ring,
// so the ring must outlive the context and its copies.
LimiterStageContext makeContext(const LimiterTestRing& ring, int readRow, float gain, const Stage& s)
{
    LimiterStageContext c;
    c.reset(ring.getRowCount() + 2);
    c.beginChannel();
    c.ring = &ring;
    c.readRow = readRow;
    c.currentGain = gain;
    c.type = s.type;
    c.channel = 0;
    c.threshold = s.threshold;
    c.ceiling = s.ceiling;
    c.lookahead = s.lookahead;
    c.attack = s.attack;
    return c;
}
} // namespace

TEST(LimiterStageContext, SilenceNeverLimitsButMakeupIsAdded)
{
    // Nothing is set, so each read returns minus infinity.
    LimiterTestRing ring(6);
    for (int type : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11})
    {
        auto c = makeContext(ring, 2, -3.0f, {type, -10.0f, -4.0f, 200.0f, 300.0f});
        float target = 1.5f;
        EXPECT_FALSE(planLookaheadGain(c, target, hop, false)) << type;
        // Makeup is ceiling less threshold: -4 + 10 = 6 dB, added to the incoming 1.5. It is added
        // even though the stage reports no limiting.
        EXPECT_FLOAT_EQ(target, 7.5f) << type;
        EXPECT_EQ(c.bestSlope, inf);
        EXPECT_EQ(c.minimumMargin, 0.0f);
    }
}

TEST(LimiterStageContext, PeakStagesCutAtOnceLoudnessStagesNever)
{
    struct Case
    {
        int type;
        bool peak;
    };
    // Ceiling -6 with the read row at -3: the margin is -6.01 + 3 = -3.01 dB.
    for (const Case& k :
         {Case{0, false}, Case{1, false}, Case{2, false}, Case{5, false}, Case{6, false}, Case{7, false},
          Case{10, false}, Case{11, false}, Case{3, true}, Case{4, true}, Case{8, true}, Case{9, true}})
    {
        LimiterTestRing ring(4);
        ring.set(k.type, 0, 0, {-3.0f, -40.0f, -40.0f, -40.0f});
        auto c = makeContext(ring, 0, 0.0f, {k.type, -6.0f, -6.0f, 0.0f, 0.0f});
        float target = 0.0f;
        EXPECT_TRUE(planLookaheadGain(c, target, hop, false)) << k.type;
        if (k.peak)
        {
            EXPECT_NEAR(c.minimumMargin, -3.01f, 1e-5f) << k.type;
            EXPECT_EQ(c.bestSlope, 0.0f) << "a cut forbids a rise in this hop";
        }
        else
        {
            EXPECT_EQ(c.minimumMargin, 0.0f) << k.type;
            // Without a cut, the same -3.01 dB becomes a ramp of -0.0301 dB per sample, which
            // reaches the needed gain only at the end of the hop.
            EXPECT_NEAR(c.bestSlope, -3.01f / hop, 1e-7f) << "the whole margin within one hop";
        }
    }
}

TEST(LimiterStageContext, PeakOvershootWithinHeadroomIsPlannedNotCut)
{
    LimiterTestRing ring(4);
    // The level is under the ceiling of -6 but above -6.01, where the margin turns negative. The
    // margin of -0.005 dB lies within the 0.01 dB headroom, so a ramp is enough and minimumMargin
    // stays 0.
    ring.set(4, 0, 0, {-6.005f});
    auto c = makeContext(ring, 0, 0.0f, {4, -6.0f, -6.0f, 0.0f, 0.0f});
    float target = 0.0f;
    EXPECT_TRUE(planLookaheadGain(c, target, hop, false));
    EXPECT_EQ(c.minimumMargin, 0.0f);
    EXPECT_NEAR(c.bestSlope, -0.005f / hop, 1e-7f);
}

TEST(LimiterStageContext, AttackScanSpreadsTheMarginOverTheDistance)
{
    // Eight rows, read row 6: the scan runs over rows 6, 7, 0, 1, 2 (n = 1, a = 4).
    LimiterTestRing ring(8);
    ring.set(0, 0, 6, {-40.0f, -40.0f});
    ring.set(0, 0, 0, {-40.0f, -40.0f, -10.0f});
    // Look-ahead of 100 samples is 1 hop and attack of 400 is 4 hops, so the scan takes the read
    // row and four more.
    auto c = makeContext(ring, 6, 0.0f, {0, -20.0f, -20.0f, 100.0f, 400.0f});
    float target = 0.0f;
    // The window holds the current step and one hop ahead, so row 2, four hops on, is seen from
    // step 3. Its margin is -20.01 + 10 = -10.01 dB over 300 samples; the quiet rows would allow a
    // rise and lose to this slope.
    EXPECT_TRUE(planLookaheadGain(c, target, hop, false));
    // The loud hop enters the window at step 3, three hops away.
    EXPECT_NEAR(c.bestSlope, -10.01f / 300.0f, 1e-6f);
    EXPECT_EQ(ring.reads, (std::vector<int>{6, 7, 0, 1, 2}));

    // A later, gentler stage keeps the steeper slope and reports no limiting.
    auto gentle = c;
    // Both values move together so that no makeup is added. The level of -10 now leaves 9.99 dB of
    // room, a positive slope that must not replace the negative one already planned.
    gentle.ceiling = gentle.threshold = 0.0f;
    const float before = gentle.bestSlope;
    EXPECT_FALSE(planLookaheadGain(gentle, target, hop, false));
    EXPECT_EQ(gentle.bestSlope, before);
}

TEST(LimiterStageContext, TimesShorterThanOneHopStillScanOneHopEach)
{
    LimiterTestRing ring(8);
    ring.set(0, 0, 0, {-40.0f, -40.0f, 0.0f});
    // Ten samples are a tenth of a hop, yet both times count as one full hop: rows 0 and 1 are
    // read, and their margin of -20.01 + 40 = 19.99 dB is spread over 100 samples.
    auto c = makeContext(ring, 0, 0.0f, {0, -20.0f, -20.0f, 10.0f, 10.0f});
    float target = 0.0f;
    EXPECT_FALSE(planLookaheadGain(c, target, hop, false)) << "the loud third row is beyond the scan";
    EXPECT_EQ(ring.reads, (std::vector<int>{0, 1}));
    EXPECT_NEAR(c.bestSlope, 19.99f / hop, 1e-5f);
}

TEST(LimiterStageContext, SidechainChoosesSourceForPeaksDetectorForLoudness)
{
    struct Case
    {
        const char* name;
        int type;
        bool sidechain;
        float detector;
        float source;
        float expectedLevel;
    };
    // Each row states which of the two levels should win. Minus infinity stands for a missing
    // measurement, and the fallback to the other level is expected only with the sidechain on.
    const Case cases[] = {
        {"peak uses source", 4, true, -30.0f, -3.0f, -3.0f},
        {"peak falls back to detector", 4, true, -30.0f, -inf, -30.0f},
        {"true peak uses source", 8, true, -30.0f, -5.0f, -5.0f},
        {"loudness uses detector", 0, true, -30.0f, -3.0f, -30.0f},
        {"loudness falls back to source", 10, true, -inf, -3.0f, -3.0f},
        {"no sidechain: detector only", 4, false, -30.0f, -3.0f, -30.0f},
        {"no sidechain: no fallback", 0, false, -inf, -3.0f, -inf},
    };
    for (const Case& k : cases)
    {
        LimiterTestRing ring(2);
        // Value index 0 holds the detector level and index 1 the source level.
        ring.set(k.type, 0, 0, {k.detector}, 0);
        ring.set(k.type, 0, 0, {k.source}, 1);
        // Ceiling 0: a peak stage plans, never cuts, for levels below -0.01.
        auto c = makeContext(ring, 0, 0.0f, {k.type, 0.0f, 0.0f, 0.0f, 0.0f});
        float target = 0.0f;
        planLookaheadGain(c, target, hop, k.sidechain);
        // With no level to plan for, the slope stays at its starting value. Otherwise it gives
        // away the level used: -3 yields 2.99 / 100, while -30 yields 29.99 / 100.
        if (k.expectedLevel == -inf)
            EXPECT_EQ(c.bestSlope, inf) << k.name;
        else
            EXPECT_NEAR(c.bestSlope, (-0.01f - k.expectedLevel) / hop, 1e-6f) << k.name;
    }
}

TEST(LimiterStageContext, ScanStaysWithinTheRingRows)
{
    // Look-ahead and attack of ten hops over a ring of four rows: each row is read once, from
    // the read row on, so no hop is taken for one further ahead than it is.
    LimiterTestRing ring(4);
    ring.set(0, 0, 0, {-30.0f, -30.0f, -30.0f, -30.0f});
    auto c = makeContext(ring, 2, 0.0f, {0, -20.0f, -20.0f, 1000.0f, 1000.0f});
    float target = 0.0f;
    planLookaheadGain(c, target, hop, false);
    EXPECT_EQ(ring.reads, (std::vector<int>{2, 3, 0, 1}));

    // A long attack over steady rows: the slowest rise asked for is over the ring's last row.
    ring.clearReads();
    // The read log keeps growing across calls, hence the clearing above. Attack asks for 10 hops
    // but the ring holds four rows.
    auto slow = makeContext(ring, 0, 0.0f, {0, -20.0f, -20.0f, 100.0f, 1000.0f});
    planLookaheadGain(slow, target, hop, false);
    EXPECT_EQ(ring.reads, (std::vector<int>{0, 1, 2, 3}));
    // The margin is -20.01 + 30 = 9.99 dB for each row. With one hop of look-ahead the fourth row
    // enters the window at step 2, so the slowest rise runs over 200 samples.
    EXPECT_NEAR(slow.bestSlope, 9.99f / (2.0f * hop), 1e-6f);

    // A single row (no budgets) holds only the hop being output.
    LimiterTestRing single(1);
    single.set(4, 0, 0, {-3.0f});
    auto one = makeContext(single, 0, 0.0f, {4, 0.0f, 0.0f, 5000.0f, 5000.0f});
    planLookaheadGain(one, target, hop, false);
    // Both reads land on row 0, although the times ask for 50 hops.
    EXPECT_EQ(single.reads, (std::vector<int>{0, 0}));
}

TEST(LimiterStageContext, BeginChannelClearsThePlan)
{
    LimiterTestRing ring(2);
    ring.set(4, 0, 0, {3.0f});
    auto c = makeContext(ring, 0, 0.0f, {4, 0.0f, 0.0f, 0.0f, 0.0f});
    float target = 0.0f;
    planLookaheadGain(c, target, hop, false);
    // A level of 3 over a ceiling of 0 forces a cut, so there is a plan for beginChannel to clear.
    ASSERT_LT(c.minimumMargin, 0.0f);
    c.beginChannel();
    EXPECT_EQ(c.minimumMargin, 0.0f);
    EXPECT_EQ(c.bestSlope, inf);
}

TEST(LimiterSlidingMax, TracksTheWindowMaximum)
{
    LimiterSlidingMax w;
    w.reserve(2);
    w.restart(3); // grows beyond the reserve when asked
    const float in[] = {1, 5, 2, 2, 0, 0, 0};
    // The maximum of the last three values. The 5 drops out at the fifth push; the second of the
    // equal 2s must outlive the first, as it alone keeps the peak at 2 on the sixth.
    const float expected[] = {1, 5, 5, 5, 2, 2, 0};
    EXPECT_EQ(w.getPeak(), -inf);
    for (int i = 0; i < 7; ++i)
    {
        w.push(in[i]);
        EXPECT_EQ(w.getPeak(), expected[i]) << i;
    }
    // Restarting must forget the old values. With a window of one, -7 replaces the higher -4 at
    // once.
    w.restart(1);
    EXPECT_EQ(w.getPeak(), -inf);
    w.push(-4.0f);
    w.push(-7.0f);
    EXPECT_EQ(w.getPeak(), -7.0f);
}

} // namespace ryx
