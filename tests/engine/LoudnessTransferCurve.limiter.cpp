/*
 * Checks the static input-to-output loudness curve, in dB, for its range-to-range mode, its five
 * ratio modes and its low-level handling. Small builders fill in a curve's fields, and a
 * one-argument evaluator reads points off it, which the tests compare with hand-computed values or
 * scan in fine steps. Tests of the low-level branches call the curve directly, because there the
 * held value, its offset and the optional output matter. Each test builds its own curves, so no
 * state passes between tests and their order is free.
 */
#include "support/TestConstants.h"

#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
using ryx::test::inf;

// Sets only the fields of the range mode; threshold and ratios keep their defaults. `knee` is the
// requested value, which effectiveKnee() may reduce for narrow ranges.
LoudnessTransferCurve sourceToTarget(float sMin, float sMax, float tMin, float tMax, float knee, int lowLevel)
{
    LoudnessTransferCurve c;
    c.dynamicsType = LoudnessTransferCurve::sourceToTarget;
    c.sourceMin = sMin;
    c.sourceMax = sMax;
    c.targetMin = tMin;
    c.targetMax = tMax;
    c.knee = knee;
    c.lowLevelType = lowLevel;
    return c;
}

// Takes the mode as a plain int so that tests can loop over modes and also pass values that are no
// mode at all. The ranges and the low-level type keep their defaults.
LoudnessTransferCurve ratioMode(int mode, float threshold, float knee, float ratioCompress, float ratioExpand)
{
    LoudnessTransferCurve c;
    c.dynamicsType = mode;
    c.threshold = threshold;
    c.knee = knee;
    c.ratioCompress = ratioCompress;
    c.ratioExpand = ratioExpand;
    return c;
}

// Reads one point of the curve with the held value equal to the input and a zero offset. Where a
// low-level branch returns the held value, the result is therefore x itself.
float curveAt(const LoudnessTransferCurve& c, float x)
{
    return c.compressLoudness(x, x, nullptr, 0.0f);
}
} // namespace

TEST(LoudnessTransferCurve, LowLevelHoldReturnsHeldPlusOffsetBelowSourceMinimum)
{
    // The hold applies below sMin even inside the knee (-41 is within 6 dB of -40).
    const auto c = sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, 6.0f, LoudnessTransferCurve::lowLevelHold);
    EXPECT_FLOAT_EQ(c.compressLoudness(-45.0f, -45.0f, nullptr, -6.0f), -51.0f);
    EXPECT_FLOAT_EQ(c.compressLoudness(-41.0f, -41.0f, nullptr, -6.0f), -47.0f);
    float heldOut = 123.0f;
    // The input of -70 only selects the hold branch; the result comes from the held value and the
    // offset: -20 + 2 = -18.
    EXPECT_FLOAT_EQ(c.compressLoudness(-70.0f, -20.0f, &heldOut, 2.0f), -18.0f);
    EXPECT_EQ(heldOut, 123.0f) << "hold does not report the held value";
    // At and above the source minimum the curve applies.
    EXPECT_NE(c.compressLoudness(-40.0f, -99.0f, nullptr, -6.0f), -105.0f);
}

TEST(LoudnessTransferCurve, LowLevelGateAndBypassBelowTheWholeKnee)
{
    const float knee = 4.0f;
    auto gate = sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, knee, LoudnessTransferCurve::lowLevelGate);
    struct Case
    {
        float held;
        float expected;
    };
    // The gate reads -160 dB for any held level above it: the gated signal is silenced.
    for (const Case& k : {Case{-20.0f, -160.0f}, Case{0.0f, -160.0f}, Case{-80.0f, -160.0f},
                          Case{-159.5f, -160.0f}, Case{-200.0f, -200.0f}, Case{-inf, -inf}})
    {
        float heldOut = 1.0f;
        // -44.5 lies below sMin - K = -40 - 4 = -44, so the gate applies. The result is the
        // smaller of the held level and -160, and the offset of 7 is not added: -20 gives -160,
        // -200 stays -200.
        EXPECT_EQ(gate.compressLoudness(-44.5f, k.held, &heldOut, 7.0f), k.expected) << k.held;
        // Unlike hold, the gate reports the held level, and reports it as it was before gating.
        EXPECT_EQ(heldOut, k.held);
        EXPECT_EQ(gate.compressLoudness(-80.0f, k.held, nullptr, 7.0f), k.expected) << "null heldOut";
    }
    // Inside the whole knee (x >= sMin - K) the curve runs instead of the gate.
    EXPECT_GT(curveAt(gate, -43.9f), -160.0f);

    auto bypass = gate;
    bypass.lowLevelType = LoudnessTransferCurve::lowLevelBypass;
    float heldOut = 0.0f;
    // Bypass returns the held level unchanged: neither the input of -50 nor the offset of 9 enters
    // the result.
    EXPECT_FLOAT_EQ(bypass.compressLoudness(-50.0f, -37.5f, &heldOut, 9.0f), -37.5f);
    EXPECT_FLOAT_EQ(heldOut, -37.5f);
}

TEST(LoudnessTransferCurve, SourceToTargetRanges)
{
    // Identical ranges with makeup: identity everywhere, knee or not.
    const auto same =
        sourceToTarget(-50.0f, -10.0f, -50.0f, -10.0f, 6.0f, LoudnessTransferCurve::lowLevelMakeup);
    // The points cover both sides of each corner: -52 and -7 fall inside the 6 dB knees, -120 and
    // 5 well outside them.
    for (float x : {-120.0f, -52.0f, -50.0f, -30.0f, -10.0f, -7.0f, 5.0f})
        EXPECT_FLOAT_EQ(curveAt(same, x), x);

    // Equal widths but shifted: the range offset is added.
    const auto shifted =
        sourceToTarget(-50.0f, -10.0f, -40.0f, 0.0f, 6.0f, LoudnessTransferCurve::lowLevelMakeup);
    EXPECT_FLOAT_EQ(curveAt(shifted, -25.0f), -15.0f);

    // Range 30 dB into 15 dB, knee 0: half slope inside, unity slope outside.
    const auto squeeze =
        sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, 0.0f, LoudnessTransferCurve::lowLevelMakeup);
    struct Case
    {
        float x;
        float y;
    };
    // Inside, -25 is 15 dB above the source minimum, so -30 + 15 * 0.5 = -22.5. Outside, the
    // distance to the nearer end is kept: -60 is 20 dB below -40 and gives -30 - 20 = -50.
    for (const Case& k : {Case{-60.0f, -50.0f}, Case{-40.0f, -30.0f}, Case{-25.0f, -22.5f},
                          Case{-10.0f, -15.0f}, Case{-5.0f, -10.0f}})
        EXPECT_FLOAT_EQ(curveAt(squeeze, k.x), k.y) << k.x;

    // A target range of zero width uses 0.001 dB instead of 0.
    const auto flat =
        sourceToTarget(-40.0f, -10.0f, -20.0f, -20.0f, 0.0f, LoudnessTransferCurve::lowLevelMakeup);
    // The expected value is about -19.9995. The tolerance of 1e-5 is tight enough to tell this
    // tiny slope from a constant -20.
    EXPECT_NEAR(curveAt(flat, -25.0f), 15.0f * (0.001f / 30.0f) - 20.0f, 1e-5f);
}

TEST(LoudnessTransferCurve, KneeIsHalvedRangeLimitedOnlyInSourceToTarget)
{
    auto c = sourceToTarget(-40.0f, -30.0f, -40.0f, -20.0f, 16.0f, LoudnessTransferCurve::lowLevelMakeup);
    // Half of the 10 dB source range caps the requested 16 at 5. The 3 set next is already below
    // that cap and passes through.
    EXPECT_FLOAT_EQ(c.effectiveKnee(), 5.0f);
    c.knee = 3.0f;
    EXPECT_FLOAT_EQ(c.effectiveKnee(), 3.0f);
    for (int mode = 1; mode <= 5; ++mode)
    {
        // The narrow ranges stay set while the mode changes, which shows that the ratio modes do
        // not apply the cap.
        c.dynamicsType = mode;
        c.knee = 16.0f;
        EXPECT_FLOAT_EQ(c.effectiveKnee(), 16.0f) << mode;
    }
}

TEST(LoudnessTransferCurve, RatioModesAndKneeShape)
{
    struct Case
    {
        int mode;
        float knee;
        float x;
        float y;
    };
    // Threshold -20, compression ratio 4, expansion ratio 2.
    const Case cases[] = {
        {LoudnessTransferCurve::compressDownward, 0.0f, -10.0f, -17.5f},
        {LoudnessTransferCurve::compressDownward, 0.0f, -30.0f, -30.0f},
        {LoudnessTransferCurve::compressDownward, 0.0f, -20.0f, -20.0f},
        {LoudnessTransferCurve::expandUpward, 0.0f, -10.0f, -15.0f},
        {LoudnessTransferCurve::compressUpward, 0.0f, -40.0f, -25.0f},
        {LoudnessTransferCurve::compressUpward, 0.0f, -10.0f, -10.0f},
        {LoudnessTransferCurve::expandDownward, 0.0f, -40.0f, -30.0f},
        // Knee 10 around the threshold, ratio 4: corner t = 0.5 of the Bezier.
        {LoudnessTransferCurve::compressDownward, 10.0f, -20.0f, -20.0f - 0.25f * 5.0f + 0.25f * 1.25f},
        {LoudnessTransferCurve::compressDownward, 10.0f, -25.0f, -25.0f},
        {LoudnessTransferCurve::compressDownward, 10.0f, -15.0f, -18.75f},
        {LoudnessTransferCurve::softLimiting, 0.0f, -10.0f, -20.001f},
        {LoudnessTransferCurve::softLimiting, 0.0f, -30.0f, -30.0f},
    };
    for (const Case& k : cases)
    {
        // Both ratios divide the distance from the threshold: compressing -10 gives -20 + 10 / 4 =
        // -17.5, expanding it gives -20 + 10 / 2 = -15. Here a knee of 10 is the full width,
        // reaching from -25 to -15, whereas in the range mode the knee extends by its whole value
        // below the source minimum.
        const auto c = ratioMode(k.mode, -20.0f, k.knee, 4.0f, 2.0f);
        EXPECT_NEAR(curveAt(c, k.x), k.y, 1e-4f) << "mode " << k.mode << " knee " << k.knee << " x " << k.x;
        // The ratio modes ignore the held value and its offset.
        float heldOut = 5.0f;
        // A held value of -99 with an offset of 3 would visibly shift the result if either were
        // used.
        EXPECT_FLOAT_EQ(c.compressLoudness(k.x, -99.0f, &heldOut, 3.0f), curveAt(c, k.x));
        EXPECT_EQ(heldOut, 5.0f);
    }
}

TEST(LoudnessTransferCurve, UnknownModeGivesPlusInfinity)
{
    for (int mode : {-1, 6, 99})
        EXPECT_EQ(curveAt(ratioMode(mode, -20.0f, 2.0f, 2.0f, 2.0f), -10.0f), inf) << mode;
}

TEST(LoudnessTransferCurve, SoftLimitingNeverPassesThresholdMinusMargin)
{
    for (float threshold : {-23.0f, -1.0f, 0.0f, 7.3f})
        for (float knee : {0.0f, 0.5f, 3.0f, 24.0f})
        {
            const auto c = ratioMode(LoudnessTransferCurve::softLimiting, threshold, knee, 2.0f, 2.0f);
            const float ceiling = threshold - 0.001f;
            // Starting at minus infinity lets the first point pass the monotonic check.
            float previous = -inf;
            for (float x = threshold - 40.0f; x < threshold + 40.0f; x += 0.00731f)
            {
                const float y = curveAt(c, x);
                ASSERT_LE(y, ceiling) << "T " << threshold << " knee " << knee << " x " << x;
                ASSERT_GE(y, previous) << "monotonic";
                previous = y;
            }
            // Far above the threshold the output must equal the ceiling exactly, not just stay
            // under it.
            EXPECT_EQ(curveAt(c, 1e6f), ceiling);
        }
}

TEST(LoudnessTransferCurve, CurveIsContinuousAcrossEveryKnee)
{
    struct Case
    {
        const char* name;
        LoudnessTransferCurve curve;
    };
    const Case cases[] = {
        {"range squeeze",
         sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, 6.0f, LoudnessTransferCurve::lowLevelMakeup)},
        {"range stretch",
         sourceToTarget(-40.0f, -30.0f, -50.0f, -20.0f, 4.0f, LoudnessTransferCurve::lowLevelMakeup)},
        {"range hold above",
         sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, 2.0f, LoudnessTransferCurve::lowLevelHold)},
        {"knee 0",
         sourceToTarget(-40.0f, -10.0f, -30.0f, -15.0f, 0.0f, LoudnessTransferCurve::lowLevelMakeup)},
        {"compress down", ratioMode(1, -20.0f, 8.0f, 4.0f, 2.0f)},
        {"compress up", ratioMode(2, -20.0f, 8.0f, 4.0f, 2.0f)},
        {"expand down", ratioMode(3, -20.0f, 8.0f, 4.0f, 0.5f)},
        {"expand up", ratioMode(4, -20.0f, 8.0f, 4.0f, 0.5f)},
        {"soft limit", ratioMode(5, -20.0f, 8.0f, 4.0f, 2.0f)},
        {"soft limit hard", ratioMode(5, -20.0f, 0.0f, 4.0f, 2.0f)},
    };
    const float delta = 0.001f;
    for (const Case& k : cases)
    {
        // The hold case is continuous from its source minimum upward.
        const float start = k.curve.lowLevelType == LoudnessTransferCurve::lowLevelHold ? -40.0f : -80.0f;
        float previous = curveAt(k.curve, start);
        for (float x = start + delta; x < 20.0f; x += delta)
        {
            const float y = curveAt(k.curve, x);
            // The steepest segment of these curves has slope 4.
            ASSERT_LE(std::abs(y - previous), 4.0f * delta + 2e-4f) << k.name << " at " << x;
            previous = y;
        }
    }
}

TEST(LoudnessTransferCurve, KneeZeroSwitchesExactlyAtTheCorner)
{
    // With both ends of the interval at -20 there is no width to interpolate over: the end itself
    // takes the last value, anything below it the first.
    EXPECT_FLOAT_EQ(quadraticBezier(-20.0f, -20.0f, 1.0f, 2.0f, 3.0f, -20.0f), 3.0f);
    EXPECT_FLOAT_EQ(quadraticBezier(-20.0f, -20.0f, 1.0f, 2.0f, 3.0f, -20.0001f), 1.0f);
    // Outside the interval the result stays at the nearer end value instead of extrapolating the
    // parabola.
    EXPECT_FLOAT_EQ(quadraticBezier(0.0f, 2.0f, 1.0f, 2.0f, 3.0f, -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(quadraticBezier(0.0f, 2.0f, 1.0f, 2.0f, 3.0f, 5.0f), 3.0f);

    const auto c = ratioMode(LoudnessTransferCurve::compressDownward, -20.0f, 0.0f, 4.0f, 2.0f);
    EXPECT_FLOAT_EQ(curveAt(c, -20.0f), -20.0f);
    EXPECT_FLOAT_EQ(curveAt(c, std::nextafter(-20.0f, 0.0f)),
                    -20.0f + (std::nextafter(-20.0f, 0.0f) + 20.0f) / 4.0f);
}

TEST(LoudnessTransferCurve, RangeSetFollowsTheLoudnessType)
{
    // The loop starts at -1 to include a negative type, which must select the other range set.
    for (int type = -1; type <= 14; ++type)
    {
        const bool peak = type == 3 || type == 4 || type == 8 || type == 9;
        EXPECT_EQ(LoudnessTransferCurve::usesDbfsRangeSet(type), peak) << type;
    }
}

} // namespace ryx
