// The arithmetic of range and threshold dragging, without components: which part of an item
// a press grabs, the value pair a drag makes under each modifier, the parameter writes, the
// double-click defaults and the tooltip band and text.

#include <ryx_loudness/visualization/LoudnessRangeDragMath.h>

#include <gtest/gtest.h>

#include <map>

namespace ryx::test
{
namespace
{
using namespace rangedrag;

/** A vertical range item over 100 px for the axis -60 .. 40 (1 unit per px): value v lies at
    y = 100 - (v + 60). */
LoudnessTextItem rangeItem(int kind, float low, float high, int mode = 0)
{
    // The hit area starts equal to the drawn area, and parameters 1 and 2 are the two indices that
    // the write test's host map knows. Tests that need another shape or index change the returned
    // copy.
    LoudnessTextItem item;
    item.type = kind;
    item.axisLow = -60.0f;
    item.axisHigh = 40.0f;
    item.area = {0.0f, 0.0f, 50.0f, 100.0f};
    item.hitArea = item.area;
    item.mode = mode;
    item.valueLow = low;
    item.valueHigh = high;
    item.firstParam = 1;
    item.secondParam = 2;
    return item;
}

// Mirrors the vertical mapping of rangeItem by hand, so the expected pixels don't come from the
// code under test: -20 gives 100 - 40 = 60. It holds for the 100 px high area and the -60 .. 40
// axis, not for horizontal cases.
float yOf(float value)
{
    return 100.0f - (value + 60.0f);
}

// Builds by hand the state a press leaves behind: the item as it was, the grabbed part and the
// values the travel is measured from. No modifier is recorded, so each fresh state starts without
// a frozen travel.
DragState startDrag(const LoudnessTextItem& item, juce::Point<float> at, int dragMode, bool vertical = true)
{
    DragState state;
    state.active = true;
    state.item = item;
    state.dragMode = dragMode;
    state.vertical = vertical;
    state.anchor = at;
    // The value under the pointer is kept apart from the item's own ends. Travel is counted from
    // here, so a press at -10 inside -20 .. 0 moves the pair by the pointer's distance instead of
    // making an end jump to the pointer.
    state.startValue = pixelToValue(item, at, vertical);
    state.startLow = item.valueLow;
    state.startHigh = item.valueHigh;
    return state;
}

TEST(RangeDragMath, AxisMappingRunsUpInVerticalAndRightInHorizontalOrientation)
{
    // The area is 50 px wide and 100 px high, so the axis midpoint -10 lands on 50 vertically but
    // on 25 horizontally. Mixing up width and height would show at once.
    auto item = rangeItem(3, -20.0f, 0.0f);
    EXPECT_FLOAT_EQ(valueToPixel(item, -60.0f, true), 100.0f);
    EXPECT_FLOAT_EQ(valueToPixel(item, -10.0f, true), 50.0f);
    EXPECT_FLOAT_EQ(valueToPixel(item, -10.0f, false), 25.0f);
    EXPECT_FLOAT_EQ(pixelToValue(item, {0.0f, 50.0f}, true), -10.0f);
    EXPECT_FLOAT_EQ(pixelToValue(item, {25.0f, 0.0f}, false), -10.0f);
    // Equal axis ends leave no span to divide by. The start of the axis is the bottom edge (100)
    // in vertical and the left edge (0) in horizontal orientation.
    item.axisHigh = item.axisLow; // invalid axis: everything at the axis start
    EXPECT_FLOAT_EQ(valueToPixel(item, 10.0f, true), 100.0f);
    EXPECT_FLOAT_EQ(valueToPixel(item, 10.0f, false), 0.0f);
}

TEST(RangeDragMath, PressPicksTheEndWithinSixPixelsElseTheWholeItem)
{
    struct Case
    {
        const char* what;
        int kind, mode;
        float low, high, y;
        int expected;
    };
    // With 1 px per unit the y distances can be read off the values: -14 is 6 px from the end at
    // -20 and still grabs it, -13 is 7 px away and takes the whole item. In the narrow range -20
    // .. -16 both ends are in reach, so the nearer one wins: -16.5 is 0.5 px from the upper and
    // 3.5 px from the lower end.
    const Case cases[] = {
        {"on the lower end", 3, 0, -20.0f, 0.0f, yOf(-20.0f), dragLower},
        {"6 px above the lower end", 3, 0, -20.0f, 0.0f, yOf(-14.0f), dragLower},
        {"7 px above the lower end", 3, 0, -20.0f, 0.0f, yOf(-13.0f), dragWhole},
        {"near the upper end", 3, 0, -20.0f, 0.0f, yOf(-5.0f), dragUpper},
        {"narrow range, nearer the upper end", 3, 0, -20.0f, -16.0f, yOf(-16.5f), dragUpper},
        {"narrow range, a tie goes to the lower end", 3, 0, -20.0f, -16.0f, yOf(-18.0f), dragLower},
        {"mode 1 grabs its value's end", 12, 1, -20.0f, -20.0f, yOf(-22.0f), dragUpper},
        {"mode 1 away from the value", 12, 1, -20.0f, -20.0f, yOf(-40.0f), dragWhole},
        {"mode 2 grabs its value's end", 12, 2, -20.0f, -20.0f, yOf(-15.0f), dragLower},
        {"kind 1 always moves whole", 1, 0, -20.0f, 0.0f, yOf(-20.0f), dragWhole},
        {"2 px outside the hit area still hits", 3, 0, -20.0f, 0.0f, 101.5f, dragWhole},
        {"3 px outside misses", 3, 0, -20.0f, 0.0f, 103.0f, dragNone},
    };
    for (const auto& c : cases)
    {
        auto item = rangeItem(c.kind, c.low, c.high, c.mode);
        // The wording of a case selects its setup: rows that contain "outside" get a hit area from
        // y = 40 to 100, so 101.5 lies 1.5 px below it and 103 lies 3 px below. Rewording a row
        // can therefore change what it tests.
        if (std::string(c.what).find("outside") != std::string::npos)
            item.hitArea = {0.0f, 40.0f, 50.0f, 60.0f};
        EXPECT_EQ(hitTestItem(item, {10.0f, c.y}, true), c.expected) << c.what;
    }

    // An empty hit area can't be grabbed, even though the press lies inside the item's drawn area.
    auto empty = rangeItem(3, -20.0f, 0.0f);
    empty.hitArea = {};
    EXPECT_EQ(hitTestItem(empty, {10.0f, 50.0f}, true), dragNone);
    // Here the hit area does contain the press, so the refusal comes from the axis, whose infinite
    // end allows no mapping between pixels and values.
    auto invalid = rangeItem(3, -20.0f, 0.0f);
    invalid.axisHigh = std::numeric_limits<float>::infinity();
    EXPECT_EQ(hitTestItem(invalid, {10.0f, 50.0f}, true), dragNone);
}

TEST(RangeDragMath, DragMovesOnATenthGridAndAltMovesAQuarterAsFar)
{
    const auto item = rangeItem(3, -20.0f, 0.0f);
    auto state = startDrag(item, {10.0f, yOf(-20.0f)}, dragLower);
    // 7.46 px up: the lower end moves to -12.54 on the 0.1 grid.
    auto pair = computeDragValues(state, {10.0f, yOf(-12.54f)}, {});
    ASSERT_TRUE(pair);
    // The raw result -12.54 is rounded to the nearest tenth, -12.5; the tolerance is far below one
    // grid step, so an unrounded value would fail.
    EXPECT_NEAR(pair->first, -12.5f, 1e-4f);
    EXPECT_FLOAT_EQ(pair->second, 0.0f);

    // Each drag gets a fresh state because computeDragValues can change the one it is given, as
    // the Ctrl test shows with ctrlLatched. The modifiers are passed in the order Ctrl, Shift,
    // Alt.
    state = startDrag(item, {10.0f, yOf(-20.0f)}, dragLower);
    pair = computeDragValues(state, {10.0f, yOf(-12.0f)}, {false, false, true});
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->first, -18.0f, 1e-4f) << "a quarter of the 8 dB travel";

    // The whole item keeps its width; the upper end moves alone.
    state = startDrag(item, {10.0f, yOf(-10.0f)}, dragWhole);
    pair = computeDragValues(state, {10.0f, yOf(-5.0f)}, {});
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->first, -15.0f, 1e-4f);
    EXPECT_NEAR(pair->second, 5.0f, 1e-4f);
    state = startDrag(item, {10.0f, yOf(0.0f)}, dragUpper);
    pair = computeDragValues(state, {10.0f, yOf(3.0f)}, {});
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->first, -20.0f, 1e-4f);
    EXPECT_NEAR(pair->second, 3.0f, 1e-4f);

    // Horizontal orientation: the axis runs along x (2 px per unit on a 200 px wide area).
    auto wide = item;
    wide.area = {0.0f, 0.0f, 200.0f, 20.0f};
    // On this area x = 80 is 80 / 2 - 60 = -20, the lower end, and x = 100 is -10. The y of the
    // pointer stays the same, so the movement can come from x alone.
    state = startDrag(wide, {80.0f, 10.0f}, dragLower, false);
    pair = computeDragValues(state, {100.0f, 10.0f}, {});
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->first, -10.0f, 1e-4f);
}

TEST(RangeDragMath, LowerEndStopsAThousandthBelowTheUpperEnd)
{
    // The pointer goes 15 units past the fixed upper end. The dragged end gives way, never the
    // other one, and it stops at -10 - kMinimumGap. That value is off the tenth grid, so the limit
    // has to act after the rounding; rounding last would close the gap again.
    const auto item = rangeItem(3, -20.0f, -10.0f);
    auto state = startDrag(item, {10.0f, yOf(-20.0f)}, dragLower);
    const auto pair = computeDragValues(state, {10.0f, yOf(5.0f)}, {});
    ASSERT_TRUE(pair);
    EXPECT_FLOAT_EQ(pair->second, -10.0f);
    EXPECT_FLOAT_EQ(pair->first, -10.0f - kMinimumGap);

    // The mirrored case: the upper end is pulled 20 units below the lower end and stops just above
    // -20.
    state = startDrag(item, {10.0f, yOf(-10.0f)}, dragUpper);
    const auto up = computeDragValues(state, {10.0f, yOf(-40.0f)}, {});
    ASSERT_TRUE(up);
    EXPECT_FLOAT_EQ(up->second, -20.0f + kMinimumGap);

    // A single-value item keeps no gap, and its end drag moves its one value both ways.
    for (const auto& [mode, dragMode] : {std::pair{2, dragLower}, std::pair{1, dragUpper}})
        for (const float to : {-10.0f, -30.0f})
        {
            // The modes are paired with the parts that the hit test returns for them: mode 2 with
            // the lower end, mode 1 with the upper. Both directions are tried because a gap rule
            // applied to two equal values would block one of them. Both members of the pair must
            // follow, since they stand for one value.
            const auto single = rangeItem(12, -20.0f, -20.0f, mode);
            state = startDrag(single, {10.0f, yOf(-20.0f)}, dragMode);
            const auto moved = computeDragValues(state, {10.0f, yOf(to)}, {});
            ASSERT_TRUE(moved);
            EXPECT_NEAR(moved->first, to, 1e-4f) << mode;
            EXPECT_NEAR(moved->second, to, 1e-4f) << mode;
        }
}

TEST(RangeDragMath, CtrlFreezesTheTravelAndShiftOrCtrlSpreadATenthPerPixel)
{
    const auto item = rangeItem(3, -20.0f, 0.0f);
    // The state is shared by the next three calls on purpose: the frozen travel has to survive
    // from one call to the next.
    auto state = startDrag(item, {10.0f, yOf(-10.0f)}, dragWhole);
    // Without Ctrl the pointer has travelled 4 units up; Ctrl then freezes that position.
    ASSERT_TRUE(computeDragValues(state, {10.0f, yOf(-6.0f)}, {}));
    auto pair = computeDragValues(state, {10.0f, yOf(-6.0f)}, {true, false, false});
    ASSERT_TRUE(pair);
    // The pointer hasn't moved sideways yet, so the pair shows just the frozen travel of 4 units:
    // -20 + 4 = -16.
    EXPECT_NEAR(pair->first, -16.0f, 1e-4f);
    EXPECT_TRUE(state.ctrlLatched);
    // Moving on with Ctrl: only the sideways travel acts, spreading 0.1 per pixel.
    pair = computeDragValues(state, {30.0f, yOf(20.0f)}, {true, false, false});
    ASSERT_TRUE(pair);
    // The pointer is now 20 px to the right, which spreads each end by 20 * 0.1 = 2 around the
    // frozen pair -16 .. 4. The 26 units of further upward travel must not show up.
    EXPECT_NEAR(pair->first, -16.0f - 2.0f, 1e-4f);
    EXPECT_NEAR(pair->second, 4.0f + 2.0f, 1e-4f);

    // Shift spreads without freezing.
    state = startDrag(item, {10.0f, yOf(-10.0f)}, dragWhole);
    pair = computeDragValues(state, {20.0f, yOf(-10.0f)}, {false, true, false});
    ASSERT_TRUE(pair);
    // 10 px sideways is 1 unit per end, so the width grows by 2 in total. The pointer's height is
    // unchanged, which keeps ordinary travel out of the result.
    EXPECT_NEAR(pair->first, -21.0f, 1e-4f);
    EXPECT_NEAR(pair->second, 1.0f, 1e-4f);

    // Threshold-like kinds do not spread.
    state = startDrag(rangeItem(12, -20.0f, -20.0f, 2), {10.0f, yOf(-10.0f)}, dragWhole);
    pair = computeDragValues(state, {20.0f, yOf(-10.0f)}, {false, true, false});
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->first, -20.0f, 1e-4f);
}

TEST(RangeDragMath, SymmetricKindsKeepTheirCentre)
{
    for (const int kind : {5, 7})
    {
        // The centre is -10. Raising the lower end by 5 must lower the upper end by 5, giving -15
        // .. -5; raising the upper end by 4 must lower the lower end by 4, giving -24 .. 4.
        const auto item = rangeItem(kind, -20.0f, 0.0f);
        auto state = startDrag(item, {10.0f, yOf(-20.0f)}, dragLower);
        auto pair = computeDragValues(state, {10.0f, yOf(-15.0f)}, {});
        ASSERT_TRUE(pair);
        EXPECT_NEAR(pair->first, -15.0f, 1e-4f) << kind;
        EXPECT_NEAR(pair->second, -5.0f, 1e-4f) << kind;
        state = startDrag(item, {10.0f, yOf(0.0f)}, dragUpper);
        pair = computeDragValues(state, {10.0f, yOf(4.0f)}, {});
        ASSERT_TRUE(pair);
        EXPECT_NEAR(pair->second, 4.0f, 1e-4f) << kind;
        EXPECT_NEAR(pair->first, -24.0f, 1e-4f) << kind;
    }
}

TEST(RangeDragMath, NoPairForUnusableItems)
{
    // Three separate reasons for no result: a kind that can't be dragged, a drag that grabbed
    // nothing and an area without length along the axis. Each item is otherwise usable, so one
    // check can't stand in for another.
    auto state = startDrag(rangeItem(0, -20.0f, 0.0f), {10.0f, 50.0f}, dragLower);
    EXPECT_FALSE(computeDragValues(state, {10.0f, 40.0f}, {}));
    state = startDrag(rangeItem(3, -20.0f, 0.0f), {10.0f, 50.0f}, dragNone);
    EXPECT_FALSE(computeDragValues(state, {10.0f, 40.0f}, {}));
    auto flat = rangeItem(3, -20.0f, 0.0f);
    // startDrag also maps the press through this flat area, so pixelToValue has to cope with zero
    // height before computeDragValues is even called.
    flat.area = flat.area.withHeight(0.0f);
    state = startDrag(flat, {10.0f, 50.0f}, dragLower);
    EXPECT_FALSE(computeDragValues(state, {10.0f, 40.0f}, {}));
}

TEST(RangeDragMath, ParameterWritesPerKindClampedToTheHostRanges)
{
    // The two ranges differ, so a value clamped to the wrong parameter's range gives a different
    // number and is noticed.
    const std::map<int, juce::Range<float>> host{{1, {-40.0f, 0.0f}}, {2, {0.0f, 30.0f}}};
    const ParamRangeLookup rangeOf = [&host](int index) -> std::optional<juce::Range<float>>
    {
        const auto it = host.find(index);
        return it != host.end() ? std::optional(it->second) : std::nullopt;
    };
    struct Case
    {
        int kind, mode;
        float a, b;
        std::vector<std::pair<int, float>> expected;
    };
    // The expected lists show how a pair folds back into parameters. Kind 2 writes centre and
    // width (-30 .. -10 gives -20 and 20), kind 5 centre and half width (-20 and 10), kind 1 the
    // centre alone. The swapped pair -10, -50 has its low end at -50, which clamps to -40, and its
    // high end at -10, which is raised to 0.
    const Case cases[] = {
        {1, 0, -20.0f, -10.0f, {{1, -15.0f}}},
        {12, 2, -12.0f, -12.0f, {{1, -12.0f}}},
        {13, 0, -12.0f, -6.0f, {{1, -6.0f}}},
        {10, 2, -8.0f, -2.0f, {{1, -8.0f}}},
        {2, 0, -30.0f, -10.0f, {{1, -20.0f}, {2, 20.0f}}},
        {5, 0, -30.0f, -10.0f, {{1, -20.0f}, {2, 10.0f}}},
        // Kinds 3 and 4: the low end to the first parameter, the high end to the second, each
        // clamped to its own range and ordered afterwards.
        {3, 0, -10.0f, -50.0f, {{1, -40.0f}, {2, 0.0f}}},
        {4, 0, -5.0f, 10.0f, {{1, -5.0f}, {2, 10.0f}}},
        {6, 0, -5.0f, 10.0f, {}},
    };
    for (const auto& c : cases)
    {
        // The item's own values stay zero, so every expected number must come from the pair passed
        // in.
        auto item = rangeItem(c.kind, 0.0f, 0.0f, c.mode);
        const auto writes = planParamWrites(item, c.a, c.b, rangeOf);
        // This must stop the test on a mismatch, because the loop below indexes both lists by the
        // same counter.
        ASSERT_EQ(writes.size(), c.expected.size()) << c.kind;
        for (size_t i = 0; i < writes.size(); ++i)
        {
            EXPECT_EQ(writes[i].index, c.expected[i].first) << c.kind;
            EXPECT_FLOAT_EQ(writes[i].value, c.expected[i].second) << c.kind;
        }
    }

    // An index past the writable parameters or without a host parameter writes nothing.
    auto high = rangeItem(12, 0.0f, 0.0f, 2);
    // The lookup used here accepts every index, so the empty result is due to the index limit.
    // Afterwards index 7 is absent from the host map, which makes rangeOf return no range.
    high.firstParam = kLastWritableParam + 1;
    EXPECT_TRUE(
        planParamWrites(high, -1.0f, -1.0f, [](int) { return juce::Range<float>(-100.0f, 100.0f); }).empty());
    high.firstParam = 7;
    EXPECT_TRUE(planParamWrites(high, -1.0f, -1.0f, rangeOf).empty());
}

TEST(RangeDragMath, DoubleClickDefaultsPerKind)
{
    // The inverse of the parameter writes. Kind 2 treats the second default as a full width, so
    // -14 and 6 give -14 ± 3; kind 5 treats it as a half width, so -14 and 3 give the same pair.
    // Kinds 1 and 12 ignore it.
    const auto pairOf = [](int kind, float d1, float d2)
    { return defaultPair(rangeItem(kind, 0.0f, 0.0f), d1, d2); };
    EXPECT_EQ(pairOf(12, -14.0f, 3.0f), std::make_pair(-14.0f, -14.0f));
    EXPECT_EQ(pairOf(1, -14.0f, 3.0f), std::make_pair(-14.0f, -14.0f));
    EXPECT_EQ(pairOf(2, -14.0f, 6.0f), std::make_pair(-17.0f, -11.0f));
    EXPECT_EQ(pairOf(3, -30.0f, -10.0f), std::make_pair(-30.0f, -10.0f));
    EXPECT_EQ(pairOf(5, -14.0f, 3.0f), std::make_pair(-17.0f, -11.0f));
    EXPECT_FALSE(pairOf(6, -14.0f, 3.0f));
    auto noSecond = rangeItem(2, 0.0f, 0.0f);
    // Kind 2 needs both parameters to form its pair; with a negative index for the second there is
    // no default to restore.
    noSecond.secondParam = -1;
    EXPECT_FALSE(defaultPair(noSecond, -14.0f, 6.0f));
}

TEST(RangeDragMath, TooltipTextsAndBands)
{
    auto range = rangeItem(3, -20.0f, 0.0f);
    // The text is made from the pair passed in, not from the item: the item ends at 0, yet the
    // text reads -5.50.
    EXPECT_EQ(tooltipText(range, -20.0f, -5.5f, " LUFS"),
              "source range: -20.00 LUFS to -5.50 LUFS (range: 14.50 LUFS)");
    auto target = rangeItem(4, -20.0f, 0.0f);
    EXPECT_EQ(tooltipText(target, -20.0f, -10.0f, " dBTP"),
              "target range: -20.00 dBTP to -10.00 dBTP (range: 10.00 dBTP)\ntarget average: -15.00 dBTP");
    // Percentiles print as percent and ignore the unit passed in.
    EXPECT_EQ(tooltipText(rangeItem(8, 10.0f, 90.0f), 10.0f, 90.0f, " LUFS"),
              "source percentiles: 10.00% to 90.00% (range: 80.00%)");
    auto threshold = rangeItem(12, -14.0f, -14.0f, 2);
    threshold.label = "threshold: ";
    EXPECT_EQ(tooltipText(threshold, -14.0f, -14.0f, " LUFS"), "threshold: -14.00 LUFS");
    auto ceiling = rangeItem(13, -1.0f, -1.0f, 1);
    // A unit set on the item wins over the argument, and without a label kind 13 falls back to its
    // own text. It shows the upper value of the pair, -1, not -30.
    ceiling.unit = " dB";
    EXPECT_EQ(tooltipText(ceiling, -30.0f, -1.0f, " LUFS"), "limiter ceiling: -1.00 dB");

    // Mode 2 reaches from the value to the axis' top; a thin band is widened to 6 px.
    EXPECT_EQ(bandRect(threshold, -14.0f, -14.0f, true),
              (juce::Rectangle<float>{0.0f, 0.0f, 50.0f, yOf(-14.0f)}));
    // -20 .. -19 is 1 px high, from y = 59 to 60. Widening keeps the middle at 59.5, so the top
    // moves to 56.5, which is 59 - 2.5.
    EXPECT_EQ(bandRect(range, -20.0f, -19.0f, true),
              (juce::Rectangle<float>{0.0f, yOf(-19.0f) - 2.5f, 50.0f, 6.0f}));
    // Horizontally a unit is 0.5 px, so the band runs from 20 to 20.5; 6 px around its middle at
    // 20.25 start at 17.25.
    EXPECT_EQ(bandRect(range, -20.0f, -19.0f, false),
              (juce::Rectangle<float>{20.0f - 2.75f, 0.0f, 6.0f, 100.0f}));
    auto invalid = range;
    invalid.axisLow = invalid.axisHigh;
    EXPECT_TRUE(bandRect(invalid, -20.0f, 0.0f, true).isEmpty());
}

TEST(RangeDragMath, HintAlphaFadesInOverATenthAndOutFromTwoPointSixToThreeSeconds)
{
    // The first argument forces full opacity at any time; without it the second must be set, or
    // the result is 0 even in the middle of the fade.
    EXPECT_FLOAT_EQ(thresholdHintAlpha(true, false, 0.0), 1.0f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, false, 50.0), 0.0f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 0.0), 0.0f);
    // 50 ms is halfway through the fade-in and 2800 ms halfway through the fade-out from 2600 to
    // 3000, where the smooth curve passes through exactly one half.
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 50.0), 0.5f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 100.0), 1.0f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 2600.0), 1.0f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 2800.0), 0.5f);
    EXPECT_FLOAT_EQ(thresholdHintAlpha(false, true, 3000.0), 0.0f);
    // With both edges equal there is no ramp and nothing to divide by, so the function acts as a
    // step: 0 below the edge, 1 from the edge on.
    EXPECT_FLOAT_EQ(smoothstep(1.0f, 1.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(smoothstep(1.0f, 1.0f, 1.0f), 1.0f);
}
} // namespace
} // namespace ryx::test
