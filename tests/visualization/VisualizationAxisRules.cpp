// The plot's label arithmetic without pixels: the tick lists of each frequency scale and of the
// dB axes, where a value sits along an axis and its label text, the view hash of the cached
// axis image, and the text-box anchor table with the five positions of the hover box.

#include <ryx_loudness/visualization/LoudnessAxisTicks.h>
#include <ryx_loudness/visualization/LoudnessGeometryCacheKey.h>
#include <ryx_loudness/visualization/LoudnessTextBoxLayout.h>
#include <ryx_loudness/visualization/LoudnessViewHash.h>

#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;
using P = juce::Point<float>;

std::vector<float> tickValues(const std::vector<LoudnessAxisTick>& ticks, bool emphasisedOnly = false)
{
    std::vector<float> values;
    for (const auto& tick : ticks)
        if (!emphasisedOnly || tick.emphasised)
            values.push_back(tick.value);
    return values;
}

TEST(AxisTicks, FrequencyAxesAt44100EndAt21609Hz)
{
    EXPECT_FLOAT_EQ(axisTopFrequency(44100.0), 21609.0f);
    EXPECT_FLOAT_EQ(axisTopFrequency(48000.0), 23520.0f);
    EXPECT_FLOAT_EQ(axisTopFrequency(20.0), 10.0f);

    // Linear: every 1000 Hz from 0 to 21000, multiples of 5000 above 0 emphasised.
    const auto linear = frequencyAxisTicks(FREQUENCY_SCALE_LINEAR, 44100.0);
    ASSERT_EQ(linear.size(), 22u);
    for (size_t k = 0; k < linear.size(); ++k)
        EXPECT_EQ(linear[k].value, 1000.0f * static_cast<float>(k)) << k;
    EXPECT_EQ(tickValues(linear, true), (std::vector<float>{5000.0f, 10000.0f, 15000.0f, 20000.0f}));

    // Log: 1..9 x 10^k above 10 Hz; no tick at 10 Hz itself; 100, 1000, 10000 emphasised.
    const auto log = frequencyAxisTicks(FREQUENCY_SCALE_LOG, 44100.0);
    ASSERT_EQ(log.size(), 8u + 9u + 9u + 2u);
    EXPECT_EQ(log.front().value, 20.0f);
    EXPECT_EQ(log[7].value, 90.0f);
    EXPECT_EQ(log[8].value, 100.0f);
    EXPECT_EQ(log[16].value, 900.0f);
    EXPECT_EQ(log.back().value, 20000.0f);
    EXPECT_EQ(tickValues(log, true), (std::vector<float>{100.0f, 1000.0f, 10000.0f}));

    // Note: every C from MIDI note 12 (16.35 Hz) to note 132 (16744 Hz), all emphasised.
    const auto notes = frequencyAxisTicks(FREQUENCY_SCALE_NOTE, 44100.0);
    ASSERT_EQ(notes.size(), 11u);
    EXPECT_NEAR(notes.front().value, 16.3516f, 0.001f);
    EXPECT_NEAR(notes.back().value, 16744.04f, 0.01f);
    EXPECT_EQ(tickValues(notes, true).size(), notes.size());

    // Mel: every 250 mel from 10 Hz up; even steps emphasised; the first tick is 250 mel.
    const auto mel = frequencyAxisTicks(FREQUENCY_SCALE_MEL, 44100.0);
    ASSERT_GT(mel.size(), 10u);
    EXPECT_NEAR(mel.front().value, 700.0f * (std::pow(10.0f, 250.0f / 2595.0f) - 1.0f), 0.01f);
    EXPECT_FALSE(mel.front().emphasised);
    EXPECT_TRUE(mel[1].emphasised);
    EXPECT_LE(mel.back().value, 21609.0f);
    for (size_t i = 1; i < mel.size(); ++i)
        EXPECT_NE(mel[i].emphasised, mel[i - 1].emphasised) << i;

    // At 20 Hz the axis is the single point 10 Hz; an unknown scale has no ticks.
    EXPECT_EQ(tickValues(frequencyAxisTicks(FREQUENCY_SCALE_LINEAR, 20.0)), (std::vector<float>{0.0f}));
    EXPECT_TRUE(frequencyAxisTicks(FREQUENCY_SCALE_LOG, 20.0).empty());
    EXPECT_TRUE(frequencyAxisTicks(FREQUENCY_SCALE_NOTE, 20.0).empty());
    EXPECT_TRUE(frequencyAxisTicks(7, 44100.0).empty());
}

TEST(AxisTicks, LoudnessTicksCoverTheRoundedRangeInWholeSteps)
{
    EXPECT_EQ(paddedAxisRange({-60.0f, 0.0f}), (LoudnessValueRange{-66.0f, 6.0f}));
    // An inverted range pads to a single point, never to high below low.
    const auto inverted = paddedAxisRange({5.0f, 1.0f});
    EXPECT_FLOAT_EQ(inverted.first, 5.4f);
    EXPECT_FLOAT_EQ(inverted.second, 5.4f);
    const auto rounded = roundedAxisRange({-23.004f, -4.996f});
    EXPECT_FLOAT_EQ(rounded.first, -23.01f);
    EXPECT_FLOAT_EQ(rounded.second, -4.99f);

    struct Case
    {
        LoudnessValueRange range;
        float step;
        std::vector<float> ticks;
    };
    const std::vector<Case> cases{
        {{-23.004f, -5.0f}, 6.0f, {-24.0f, -18.0f, -12.0f, -6.0f, 0.0f}},
        {{-24.0f, -6.0f}, 6.0f, {-24.0f, -18.0f, -12.0f, -6.0f}},
        {{0.05f, 0.3f}, 0.1f, {0.0f, 0.1f, 0.2f, 0.3f}},
        {{-10.0f, 10.0f}, inf, {}},
        {{-10.0f, 10.0f}, -inf, {}},
        {{-10.0f, 10.0f}, 0.0f, {}},
        {{-inf, inf}, 6.0f, {}},
        {{-1000.0f, 1000.0f}, 1e-3f, {}},
    };
    for (const auto& c : cases)
    {
        const auto ticks = loudnessAxisTicks(c.range, c.step);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.range.first << " " << c.step;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            EXPECT_NEAR(ticks[i].value, c.ticks[i], 1e-5f) << i;
            EXPECT_TRUE(ticks[i].emphasised);
        }
    }
}

TEST(AxisTicks, PositionsAlongTheAxisAndLabelTexts)
{
    EXPECT_FLOAT_EQ(valueAxisFraction(-30.0f, {-60.0f, 0.0f}), 0.5f);
    EXPECT_FLOAT_EQ(valueAxisFraction(0.00005f, {-60.0f, 0.0f}), 1.0f); // within the tolerance, clamped
    EXPECT_TRUE(std::isnan(valueAxisFraction(0.1f, {-60.0f, 0.0f})));
    EXPECT_TRUE(std::isnan(valueAxisFraction(-61.0f, {-60.0f, 0.0f})));
    EXPECT_TRUE(std::isnan(valueAxisFraction(0.0f, {0.0f, 0.0f})));
    EXPECT_TRUE(std::isnan(valueAxisFraction(0.0f, {-inf, 0.0f})));

    EXPECT_FLOAT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_LINEAR, 505.0f, 10.0f, 1000.0f), 0.5f);
    EXPECT_FLOAT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_LOG, 100.0f, 10.0f, 1000.0f), 0.5f);
    EXPECT_FLOAT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_NOTE, 40.0f, 10.0f, 160.0f), 0.5f);
    const float melMiddle = 700.0f * (std::pow(10.0f, 0.5f * std::log10(1.0f + 8000.0f / 700.0f)) - 1.0f);
    EXPECT_NEAR(frequencyAxisFraction(FREQUENCY_SCALE_MEL, melMiddle, 0.0f, 8000.0f), 0.5f, 1e-5f);
    EXPECT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_LINEAR, 0.0f, 10.0f, 1000.0f), 0.0f);
    EXPECT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_LOG, 30000.0f, 10.0f, 1000.0f), 1.0f);
    EXPECT_EQ(frequencyAxisFraction(9, 100.0f, 10.0f, 1000.0f), 0.0f);
    EXPECT_EQ(frequencyAxisFraction(FREQUENCY_SCALE_LOG, 10.0f, 10.0f, 10.0f), 0.0f);

    EXPECT_EQ(axisNoteOctave(16744.04f), 10);
    EXPECT_EQ(axisNoteOctave(261.63f), 4);
    EXPECT_EQ(axisNoteOctave(16.3516f), 0);

    struct Case
    {
        bool alongX, loudnessAxis;
        int scale;
        float value;
        const char* text;
    };
    const std::vector<Case> cases{
        {true, true, 0, -23.0f, " -23.00 "},
        {false, true, 0, -23.0f, " -  -23.00 "},
        {false, true, 0, -140.0f, " - -140.00 "},
        {true, false, FREQUENCY_SCALE_LINEAR, 500.0f, " 500 Hz "},
        {true, false, FREQUENCY_SCALE_LINEAR, 5000.0f, "  5 kHz "},
        {false, false, FREQUENCY_SCALE_LOG, 20.0f, " - 20 Hz  "},
        {false, false, FREQUENCY_SCALE_LOG, 10000.0f, " - 10 kHz  "},
        {true, false, FREQUENCY_SCALE_NOTE, 16744.04f, " C10 "},
        {false, false, FREQUENCY_SCALE_NOTE, 261.63f, " - C4      "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(axisTickLabel(c.alongX, c.loudnessAxis, c.scale, c.value), juce::String(c.text)) << c.text;
}

TEST(ViewHash, MixesEachValueAndTakesBothZerosAsOne)
{
    // One int: 0 ^ (F(v) + 0x9e3779b97f4a7c15 + 0 + 0).
    const int five = 5;
    LoudnessViewHash one;
    one.addInt(five);
    EXPECT_EQ(one.value(), LoudnessGeometryCacheKey::fnv1a(&five, 4) + 0x9e3779b97f4a7c15ull);
    EXPECT_EQ(LoudnessViewHash{}.value(), 0u);

    const auto hashOf = [](float a, float b, bool flag, std::uint64_t count)
    {
        LoudnessViewHash h;
        h.addFloat(a);
        h.addFloat(b);
        h.addBool(flag);
        h.addCount(count);
        h.addColour(0xff102030u);
        return h.value();
    };
    const auto reference = hashOf(0.0f, 12.5f, true, 3);
    EXPECT_EQ(hashOf(-0.0f, 12.5f, true, 3), reference);
    EXPECT_EQ(hashOf(0.0f, 12.5f, true, 3), reference);
    EXPECT_NE(hashOf(12.5f, 0.0f, true, 3), reference); // order matters
    EXPECT_NE(hashOf(0.0f, 12.5f, false, 3), reference);
    EXPECT_NE(hashOf(0.0f, 12.5f, true, 4), reference);
    EXPECT_NE(hashOf(0.0f, 12.51f, true, 3), reference);

    // A count takes 8 bytes, an int 4: the same number hashes differently.
    LoudnessViewHash asInt, asCount;
    asInt.addInt(3);
    asCount.addCount(3);
    EXPECT_NE(asInt.value(), asCount.value());
}

TEST(TextBoxLayout, AnchorTable)
{
    const LoudnessTextBoxMetrics metrics{3.0f, 13.0f};
    // A text 50 px wide in two lines: 56 x 34, boxed 60 x 37.
    EXPECT_EQ(textBoxSize(50.0f, 2, metrics, false), (P{56.0f, 34.0f}));
    EXPECT_EQ(textBoxSize(50.0f, 2, metrics, true), (P{60.0f, 37.0f}));
    EXPECT_EQ(textBoxSize(50.0f, 1, metrics, false), (P{56.0f, 19.0f}));

    const R clip{0.0f, 0.0f, 300.0f, 200.0f};
    const P size{40.0f, 20.0f};
    const P at{100.0f, 50.0f};
    struct Case
    {
        int anchor;
        P corner;
    };
    const std::vector<Case> cases{
        {1, {100.0f - 170.0f, 70.0f}}, {2, {80.0f, 70.0f}},
        {3, {60.0f, 30.0f}},           {4, {100.0f, 40.0f}},
        {5, {-70.0f, 140.0f}},         {6, {60.0f, 50.0f + 6.0f + 6.5f}},
        {7, {100.0f, 50.0f}},          {8, {-70.0f, 100.0f}},
        {9, {60.0f, 50.0f}},           {kTextBoxHoverAnchor, {80.0f, 40.0f}},
        {0, {100.0f, 70.0f}},          {11, {100.0f, 70.0f}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(textBoxCorner(c.anchor, at, size, clip, metrics), c.corner) << c.anchor;
        // The corner is the box's lower left.
        EXPECT_EQ(textBoxAt(c.anchor, at, size, clip, metrics),
                  (R{c.corner.x, c.corner.y - 20.0f, 40.0f, 20.0f}))
            << c.anchor;
    }
    // Anchors 1, 5 and 8 centre the box in the clip when the point is the clip's right edge.
    EXPECT_EQ(textBoxAt(1, {300.0f, 12.0f}, size, clip, metrics).getCentreX(), 150.0f);
    EXPECT_EQ(textBoxAt(5, {300.0f, 0.0f}, size, clip, metrics).getCentre(), (P{150.0f, 80.0f}));

    // Clamping moves a box inside the clip; a box larger than the clip keeps its left/top edge in.
    EXPECT_EQ(clampTextBox({290.0f, -5.0f, 40.0f, 20.0f}, clip), (R{260.0f, 0.0f, 40.0f, 20.0f}));
    EXPECT_EQ(clampTextBox({-10.0f, 190.0f, 40.0f, 20.0f}, clip), (R{0.0f, 180.0f, 40.0f, 20.0f}));
    EXPECT_EQ(clampTextBox({50.0f, 50.0f, 400.0f, 20.0f}, clip), (R{0.0f, 50.0f, 400.0f, 20.0f}));
}

TEST(TextBoxLayout, HoverBoxTriesFivePositionsAroundTheObstacle)
{
    const LoudnessTextBoxMetrics metrics{3.0f, 13.0f}; // K = max(8, 12) = 12
    const R box{100.0f, 100.0f, 40.0f, 20.0f};
    const R obstacle{90.0f, 90.0f, 30.0f, 30.0f}; // grown: (78, 78, 54, 54)
    const R clip{0.0f, 0.0f, 300.0f, 300.0f};
    EXPECT_EQ(grownTextBoxObstacle(obstacle, clip, metrics), (R{78.0f, 78.0f, 54.0f, 54.0f}));
    EXPECT_EQ(grownTextBoxObstacle(obstacle, {0.0f, 0.0f, 100.0f, 100.0f}, metrics),
              (R{78.0f, 78.0f, 22.0f, 22.0f}));

    const auto candidates = textBoxCandidates(box, obstacle, clip, metrics, true);
    EXPECT_EQ(candidates[0], box);
    EXPECT_EQ(candidates[1], (R{132.0f, 100.0f, 40.0f, 20.0f})); // right
    EXPECT_EQ(candidates[2], (R{38.0f, 100.0f, 40.0f, 20.0f}));  // left
    EXPECT_EQ(candidates[3], (R{100.0f, 132.0f, 40.0f, 20.0f})); // below
    EXPECT_EQ(candidates[4], (R{100.0f, 58.0f, 40.0f, 20.0f}));  // above

    // Right and below are both clear and 32 px away: the earlier one, right, wins.
    EXPECT_EQ(avoidTextBoxObstacle(box, obstacle, clip, metrics, true), candidates[1]);
    // A clear box stays where it is.
    const R clear{200.0f, 200.0f, 40.0f, 20.0f};
    EXPECT_EQ(avoidTextBoxObstacle(clear, obstacle, clip, metrics, true), clear);
    // No obstacle: no avoidance.
    EXPECT_EQ(avoidTextBoxObstacle(box, {}, clip, metrics, true), box);

    // A clip ending at x = 160 pushes the right position back onto the obstacle: below wins.
    const R narrow{0.0f, 0.0f, 160.0f, 300.0f};
    EXPECT_EQ(textBoxCandidates(box, obstacle, narrow, metrics, true)[1], (R{120.0f, 100.0f, 40.0f, 20.0f}));
    EXPECT_EQ(avoidTextBoxObstacle(box, obstacle, narrow, metrics, true), (R{100.0f, 132.0f, 40.0f, 20.0f}));

    // When every position overlaps, the smallest overlap wins: in a clip little larger than the
    // grown obstacle every clamped position overlaps it, and below (earlier than above, and
    // nearer) overlaps least.
    const R tight{70.0f, 70.0f, 75.0f, 70.0f};
    const auto tightCandidates = textBoxCandidates(box, obstacle, tight, metrics, true);
    const auto grown = grownTextBoxObstacle(obstacle, tight, metrics);
    float smallest = inf;
    for (const auto& c : tightCandidates)
    {
        const auto common = c.getIntersection(grown);
        EXPECT_GT(common.getWidth() * common.getHeight(), 0.0f);
        smallest = std::min(smallest, common.getWidth() * common.getHeight());
    }
    const auto chosen = avoidTextBoxObstacle(box, obstacle, tight, metrics, true);
    const auto chosenCommon = chosen.getIntersection(grown);
    EXPECT_EQ(chosenCommon.getWidth() * chosenCommon.getHeight(), smallest);
    EXPECT_EQ(chosen, tightCandidates[3]);
}
} // namespace
} // namespace ryx::test
