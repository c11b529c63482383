// The plot's geometry and range arithmetic without a component: layout tables of the three
// products, the transfer strip, the limiter's stage columns, the geometry-cache key and the
// value-range rules.

#include <ryx_loudness/visualization/LoudnessGeometryCacheKey.h>
#include <ryx_loudness/visualization/LoudnessPanelLayout.h>
#include <ryx_loudness/visualization/LoudnessValueRangeRules.h>

#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;
constexpr ProductKind kGain = ProductKind::gain, kContour = ProductKind::contour,
                      kLimiter = ProductKind::limiter;
constexpr int kNone = -1;

struct PanelTableCase
{
    ProductKind product;
    LoudnessLayoutModes modes;
    int count;
    int source, target, output; // slot or -1
};

// Counting and slots per product: Auto (1) gives a panel unless it resolves to none.
const PanelTableCase panelTableCases[] = {
    {kGain, {1, 1, 1}, 2, 0, 1, kNone},    {kGain, {0, 0, 1}, 0, kNone, kNone, kNone},
    {kGain, {0, 1, 2}, 2, kNone, 0, 1},    {kGain, {2, 0, 4}, 2, 0, kNone, 1},
    {kGain, {3, 4, 3}, 3, 0, 1, 2},        {kContour, {1, 1, 1}, 2, kNone, 0, 1},
    {kContour, {2, 0, 1}, 2, 0, kNone, 1}, {kContour, {0, 0, 0}, 0, kNone, kNone, kNone},
    {kContour, {4, 3, 2}, 3, 0, 1, 2},     {kLimiter, {1, 1, 1}, 2, 0, kNone, 1},
    {kLimiter, {0, 2, 1}, 2, kNone, 0, 1}, {kLimiter, {1, 3, 0}, 2, 0, 1, kNone},
};

class PanelTable : public ::testing::TestWithParam<PanelTableCase>
{
};

TEST_P(PanelTable, CountsAndSlotsEachRole)
{
    const auto& c = GetParam();
    EXPECT_EQ(countPanels(c.product, c.modes), c.count);
    EXPECT_EQ(panelIndexOf(c.product, c.modes, source), c.source);
    EXPECT_EQ(panelIndexOf(c.product, c.modes, target), c.target);
    EXPECT_EQ(panelIndexOf(c.product, c.modes, output), c.output);
    EXPECT_EQ(panelIndexOf(c.product, c.modes, normal), kNone);
}

INSTANTIATE_TEST_SUITE_P(Products, PanelTable, ::testing::ValuesIn(panelTableCases));

TEST(PanelLayout, AutoResolvesPerProduct)
{
    // Source, Target, Output Auto: gain 4 2 0, contour 0 2 3, limiter 2 0 4.
    const int expected[3][3] = {{4, 2, 0}, {0, 2, 3}, {2, 0, 4}};
    for (const auto product : {kGain, kContour, kLimiter})
    {
        const auto p = static_cast<int>(product);
        EXPECT_EQ(resolveLayoutMode(product, source, 1), expected[p][0]);
        EXPECT_EQ(resolveLayoutMode(product, target, 1), expected[p][1]);
        EXPECT_EQ(resolveLayoutMode(product, output, 1), expected[p][2]);
        for (const int mode : {0, 2, 3, 4})
            EXPECT_EQ(resolveLayoutMode(product, output, mode), mode);
    }
}

TEST(PanelLayout, AllAutoRectanglesPerProduct)
{
    const R plot{10.0f, 20.0f, 900.0f, 400.0f};
    // Gain: Source over Output and Target only, halves of what the strip leaves (750 px).
    auto gain = planRolePanels(kGain, {1, 1, 1}, plot, true, false);
    ASSERT_TRUE(gain.transferShown);
    EXPECT_EQ(gain.transfer, (R{760.0f, 20.0f, 150.0f, 400.0f}));
    EXPECT_EQ(gain.rects[source], (R{10.0f, 20.0f, 375.0f, 400.0f}));
    EXPECT_EQ(gain.rects[target], (R{385.0f, 20.0f, 375.0f, 400.0f}));
    EXPECT_FALSE(gain.drawn[output]);
    EXPECT_EQ(gain.resolved[source], 4);

    // Contour: Target only and Output over Source, each half.
    auto contour = planRolePanels(kContour, {1, 1, 1}, plot, false, false);
    EXPECT_FALSE(contour.transferShown);
    EXPECT_FALSE(contour.drawn[source]);
    EXPECT_EQ(contour.rects[target], (R{10.0f, 20.0f, 450.0f, 400.0f}));
    EXPECT_EQ(contour.rects[output], (R{460.0f, 20.0f, 450.0f, 400.0f}));
    EXPECT_EQ(contour.resolved[output], 3);

    // Limiter: Source only and Output over Target.
    auto limiter = planRolePanels(kLimiter, {1, 1, 1}, plot, false, false);
    EXPECT_EQ(limiter.rects[source], (R{10.0f, 20.0f, 450.0f, 400.0f}));
    EXPECT_FALSE(limiter.drawn[target]);
    EXPECT_EQ(limiter.rects[output], (R{460.0f, 20.0f, 450.0f, 400.0f}));
    EXPECT_EQ(limiter.resolved[output], 4);
}

TEST(PanelLayout, TransferStripNeedsOneHundredFiftyPixels)
{
    const auto narrow = planRolePanels(kContour, {0, 2, 0}, R{0.0f, 0.0f, 149.0f, 100.0f}, true, false);
    EXPECT_FALSE(narrow.transferShown);
    EXPECT_EQ(narrow.rects[target], (R{0.0f, 0.0f, 149.0f, 100.0f}));

    // At 150 px the strip takes everything: the role panels get width 0.
    const auto exact = planRolePanels(kContour, {0, 2, 0}, R{0.0f, 0.0f, 150.0f, 100.0f}, true, false);
    ASSERT_TRUE(exact.transferShown);
    EXPECT_EQ(exact.transfer, (R{0.0f, 0.0f, 150.0f, 100.0f}));
    EXPECT_EQ(exact.rects[target].getWidth(), 0.0f);
    EXPECT_TRUE(exact.drawn[target]);
}

TEST(PanelLayout, NoDrawingModesLeaveOnlyTheStrip)
{
    const auto plan = planRolePanels(kGain, {0, 0, 0}, R{0.0f, 0.0f, 600.0f, 100.0f}, true, false);
    EXPECT_TRUE(plan.transferShown);
    EXPECT_EQ(plan.panelCount, 0);
    for (const bool drawn : plan.drawn)
        EXPECT_FALSE(drawn);
}

TEST(PanelLayout, LimiterDeltaViewDropsSourceAndStrip)
{
    const R plot{0.0f, 0.0f, 800.0f, 300.0f};
    const auto plan = planRolePanels(kLimiter, {2, 2, 3}, plot, true, true);
    EXPECT_FALSE(plan.transferShown);
    EXPECT_FALSE(plan.drawn[source]);
    EXPECT_EQ(plan.panelCount, 2);
    EXPECT_EQ(plan.rects[target], (R{0.0f, 0.0f, 400.0f, 300.0f}));
    EXPECT_EQ(plan.rects[output], (R{400.0f, 0.0f, 400.0f, 300.0f}));

    // Source None: nothing to take away.
    EXPECT_EQ(planRolePanels(kLimiter, {0, 2, 2}, plot, false, true).panelCount, 2);
    // Never below 0.
    EXPECT_EQ(planRolePanels(kLimiter, {2, 0, 0}, plot, false, true).panelCount, 0);
}

//==================================================================================================
TEST(GeometryCacheKey, HashesKnownVectors)
{
    // 64-bit FNV-1a reference values.
    EXPECT_EQ(LoudnessGeometryCacheKey::fnv1a("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(LoudnessGeometryCacheKey::fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(LoudnessGeometryCacheKey::fnv1a("foobar", 6), 0x85944171f73967e8ull);

    // Keys: per-field FNV-1a of 4-byte ints and 1-byte bools, mixed in order.
    EXPECT_EQ((LoudnessGeometryCacheKey{0, 0, false, 0, false}.hash()), 0x911bcc3304f613dbull);
    EXPECT_EQ((LoudnessGeometryCacheKey{1, 2, true, 3, false}.hash()), 0xc9f735e448f9ab79ull);
    EXPECT_EQ((LoudnessGeometryCacheKey{-1, 7, false, 1000, true}.hash()), 0x3a6b5e65f6defbb7ull);

    // Field order matters; equality needs all five fields.
    EXPECT_NE((LoudnessGeometryCacheKey{1, 2, false, 0, false}.hash()),
              (LoudnessGeometryCacheKey{2, 1, false, 0, false}.hash()));
    EXPECT_NE((LoudnessGeometryCacheKey{1, 2, true, 3, false}),
              (LoudnessGeometryCacheKey{1, 2, true, 3, true}));
}

//==================================================================================================
TEST(ValueRangeRules, StepLadder)
{
    struct StepCase
    {
        int labels;
        float span;
        float step;
    };
    const StepCase cases[] = {
        {10, 1.0f, 0.1f},    {10, 1.01f, 0.5f},   {10, 5.0f, 0.5f},    {10, 10.0f, 1.0f},
        {10, 20.0f, 2.0f},   {10, 30.0f, 3.0f},   {10, 60.0f, 6.0f},   {10, 120.0f, 12.0f},
        {10, 180.0f, 18.0f}, {10, 240.0f, 24.0f}, {10, 300.0f, 30.0f}, {10, 360.0f, 36.0f},
        {10, 480.0f, 48.0f}, {10, 481.0f, 60.0f}, {1, 200.0f, 60.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(rangeStepForLabelCount(c.labels, {-c.span, 0.0f}), c.step)
            << c.labels << " " << c.span;
}

TEST(ValueRangeRules, FixedRangesStayWithinTheLimits)
{
    LoudnessRangeUpdateState fixed;
    LoudnessValueRange displayed{-inf, inf}, target{-inf, inf};
    updateValueRange(-200.0f, 60.0f, displayed, target, false, fixed);
    EXPECT_EQ(target, (LoudnessValueRange{-160.0f, 40.0f}));
    EXPECT_EQ(displayed, target);

    updateValueRange(-100.0f, 100.0f, displayed, target, true, fixed);
    EXPECT_EQ(displayed, (LoudnessValueRange{-70.0f, 70.0f}));

    // A minimum above the maximum gives a zero-width range at the maximum.
    updateValueRange(10.0f, -20.0f, displayed, target, false, fixed);
    EXPECT_EQ(displayed, (LoudnessValueRange{-20.0f, -20.0f}));
}

TEST(ValueRangeRules, SnapsWithinOneStep)
{
    LoudnessRangeUpdateState state;
    state.autoRange = true;
    state.lastUpdateMs = -inf; // first update: displayed = target
    state.step = 6.0f;
    LoudnessValueRange displayed{-inf, inf}, target{-inf, inf};
    updateValueRange(-60.0f, -10.0f, displayed, target, false, state);
    EXPECT_EQ(target, (LoudnessValueRange{-60.0f, -10.0f}));

    updateValueRange(-57.0f, -14.0f, displayed, target, false, state);
    EXPECT_EQ(target, (LoudnessValueRange{-60.0f, -10.0f}));
    updateValueRange(-66.5f, -3.0f, displayed, target, false, state);
    EXPECT_EQ(target, (LoudnessValueRange{-66.5f, -3.0f}));

    // Without a loudness axis the step is -inf: every move counts.
    state.step = -inf;
    updateValueRange(-66.0f, -3.1f, displayed, target, false, state);
    EXPECT_EQ(target, (LoudnessValueRange{-66.0f, -3.1f}));
}

/** Glides a displayed range towards a target in 1 ms frames for `ms`. */
LoudnessValueRange glideFor(LoudnessValueRange from, LoudnessValueRange to, int ms, bool dragging = false)
{
    LoudnessRangeUpdateState state;
    state.autoRange = true;
    state.step = -inf;
    state.dragging = dragging;
    LoudnessValueRange displayed = from, target = from;
    for (int t = 1; t <= ms; ++t)
    {
        state.lastUpdateMs = t - 1;
        state.nowMs = t;
        updateValueRange(to.first, to.second, displayed, target, false, state);
    }
    return displayed;
}

TEST(ValueRangeRules, GrowsFastShrinksSlowly)
{
    // Growing from (-40, -20) to (-60, 0): 95 % of the way after 90 ms (3 x 30 ms).
    const auto grown = glideFor({-40.0f, -20.0f}, {-60.0f, 0.0f}, 90);
    EXPECT_NEAR((grown.second + 20.0f) / 20.0f, 1.0f - std::exp(-3.0f), 1e-3f);
    EXPECT_GT((grown.second + 20.0f) / 20.0f, 0.95f);
    EXPECT_GT((-40.0f - grown.first) / 20.0f, 0.95f);
    EXPECT_LT((glideFor({-40.0f, -20.0f}, {-60.0f, 0.0f}, 80).second + 20.0f) / 20.0f, 0.95f);

    // Shrinking back: time constant 0.3 s, 63 % after 300 ms, 95 % after 900 ms.
    const auto shrunk = glideFor({-60.0f, 0.0f}, {-40.0f, -20.0f}, 300);
    EXPECT_NEAR(-shrunk.second / 20.0f, 1.0f - std::exp(-1.0f), 1e-3f);
    EXPECT_GT(-glideFor({-60.0f, 0.0f}, {-40.0f, -20.0f}, 900).second / 20.0f, 0.95f);
}

TEST(ValueRangeRules, AReachedTargetStaysExactWhateverTheFrameInterval)
{
    // A frame late by a loaded machine must not move a range that already reached its target:
    // the cached axis image is keyed on these values to the bit.
    for (const LoudnessValueRange& range :
         {LoudnessValueRange{-60.0f, 0.0f}, LoudnessValueRange{-23.3f, -12.7f},
          LoudnessValueRange{-35.1f, 6.0f}, LoudnessValueRange{-100.0f, -70.0f}})
        for (const double interval : {0.001, 1.0, 16.0, 47.0, 120.0, 333.0, 1000.0, 2500.0})
        {
            LoudnessRangeUpdateState state;
            state.autoRange = true;
            state.step = -inf;
            state.lastUpdateMs = 1000.0;
            state.nowMs = 1000.0 + interval;
            LoudnessValueRange displayed = range, target = range;
            updateValueRange(range.first, range.second, displayed, target, false, state);
            EXPECT_EQ(displayed, range)
                << range.first << " .. " << range.second << " after " << interval << " ms";
        }
}

TEST(ValueRangeRules, DragFreezesTheDisplayedRange)
{
    const auto frozen = glideFor({-40.0f, -20.0f}, {-60.0f, 0.0f}, 200, true);
    EXPECT_EQ(frozen, (LoudnessValueRange{-40.0f, -20.0f}));
}

TEST(ValueRangeRules, SpectralAutoRanges)
{
    // A measured span of 1 dB shows as 3 dB centred on it; 20 dB as 24 dB.
    EXPECT_EQ(spectralAutoRange(-31.0f, -30.0f, false), (LoudnessValueRange{-32.0f, -29.0f}));
    const auto wide = spectralAutoRange(-40.0f, -20.0f, false);
    EXPECT_FLOAT_EQ(wide.first, -42.0f);
    EXPECT_FLOAT_EQ(wide.second, -18.0f);
    // Target: symmetric, at least +-6, widened by 10 % of the measured 3 dB.
    const auto targetRow = spectralAutoRange(-2.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(targetRow.first, -6.3f);
    EXPECT_FLOAT_EQ(targetRow.second, 6.3f);
    EXPECT_EQ(spectralAutoRange(-20.0f, 10.0f, true), (LoudnessValueRange{-23.0f, 23.0f}));
    // Nothing measured: left as it is.
    EXPECT_EQ(spectralAutoRange(inf, -inf, false), (LoudnessValueRange{inf, -inf}));
}

TEST(ValueRangeRules, RowVisibilityFollowsTheLayout)
{
    // Gain, all Auto: Source over Output, Target only.
    const auto v = buildRowVisibility(kGain, {1, 1, 1}, false);
    EXPECT_TRUE(v[source][source] && v[source][output] && !v[source][target]);
    EXPECT_TRUE(v[target][target] && !v[target][source]);
    EXPECT_FALSE(v[output][output]);
    EXPECT_TRUE(v[normal][source] && v[normal][target] && v[normal][output]);

    // Contour rows add Target to every shown panel.
    const auto contour = buildRowVisibility(kContour, {0, 0, 2}, true);
    EXPECT_TRUE(contour[output][output] && contour[output][target]);
    EXPECT_FALSE(contour[normal][source]);
}
} // namespace
} // namespace ryx::test
