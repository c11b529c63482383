// The soft shadow of stacked rounded rectangles: how many rings, where, and in which alpha.

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
struct Ring
{
    juce::Rectangle<float> bounds;
    juce::uint8 alpha;
};

std::vector<test::Recording::Fill> drawShadow(juce::Rectangle<float> r, juce::Colour colour,
                                              juce::Point<float> offset, float spread, int steps)
{
    juce::Image target(juce::Image::ARGB, 120, 120, true);
    test::RecordingRenderer renderer(target);
    {
        juce::Graphics g(renderer);
        LoudnessLookAndFeel::drawRoundedShadow(g, r, 4.0f, colour, offset, spread, steps);
    }
    return renderer.fills;
}

TEST(LoudnessLookAndFeelShadow, RingsRunFromTheSpreadInwardWithQuadraticAlpha)
{
    const juce::Rectangle<float> r(30.0f, 30.0f, 40.0f, 20.0f);
    const juce::Colour colour = juce::Colour(0xff102030).withAlpha(static_cast<juce::uint8>(100));
    struct Case
    {
        int steps;
        float spread;
        juce::Point<float> offset;
        std::vector<Ring> rings; // outermost first
    };
    // Base alpha round(100 x 0.8) = 80; ring i of n: t = i / (n - 1), alpha (1 - t)^2 x 80.
    const Case cases[] = {
        {2, 10.0f, {0.0f, 0.0f}, {{{20.0f, 20.0f, 60.0f, 40.0f}, 0}, {{30.0f, 30.0f, 40.0f, 20.0f}, 80}}},
        {3,
         8.0f,
         {1.0f, 2.0f},
         {{{23.0f, 24.0f, 56.0f, 36.0f}, 0},
          {{27.0f, 28.0f, 48.0f, 28.0f}, 20},
          {{31.0f, 32.0f, 40.0f, 20.0f}, 80}}},
        // One step: the inner ring alone, no division by zero.
        {1, 10.0f, {0.0f, 0.0f}, {{{30.0f, 30.0f, 40.0f, 20.0f}, 80}}},
        {0, 10.0f, {0.0f, 0.0f}, {}},
        {-2, 10.0f, {0.0f, 0.0f}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steps);
        const auto fills = drawShadow(r, colour, c.offset, c.spread, c.steps);
        ASSERT_EQ(fills.size(), c.rings.size());
        for (size_t i = 0; i < fills.size(); ++i)
        {
            EXPECT_EQ(fills[i].bounds, c.rings[i].bounds) << i;
            EXPECT_EQ(fills[i].colour.getAlpha(), c.rings[i].alpha) << i;
            EXPECT_EQ(fills[i].colour.withAlpha(static_cast<juce::uint8>(255)), juce::Colour(0xff102030))
                << i;
        }
    }
}

TEST(LoudnessLookAndFeelShadow, EmptyAreasAndNoSpreadDrawNothing)
{
    const juce::Colour colour(0x80000000);
    EXPECT_TRUE(drawShadow({10.0f, 10.0f, 0.0f, 20.0f}, colour, {}, 5.0f, 4).empty());
    EXPECT_TRUE(drawShadow({10.0f, 10.0f, 20.0f, -1.0f}, colour, {}, 5.0f, 4).empty());
    EXPECT_TRUE(drawShadow({10.0f, 10.0f, 20.0f, 20.0f}, colour, {}, 0.0f, 4).empty());
}

TEST(LoudnessLookAndFeelShadow, InnerRingCoversTheAreaInTheBaseAlpha)
{
    // Two steps over an opaque white image: inside r the inner ring alone shows, 0.8 x the alpha.
    juce::Image target(juce::Image::RGB, 60, 60, true);
    target.clear(target.getBounds(), juce::Colours::white);
    {
        juce::Graphics g(target);
        LoudnessLookAndFeel::drawRoundedShadow(g, {20.0f, 20.0f, 20.0f, 20.0f}, 2.0f,
                                               juce::Colours::black.withAlpha(static_cast<juce::uint8>(200)),
                                               {}, 10.0f, 2);
    }
    // 160 / 255 of black over white leaves 95.
    EXPECT_NEAR(target.getPixelAt(30, 30).getRed(), 95, 1);
    EXPECT_EQ(target.getPixelAt(12, 30), juce::Colours::white); // the outer ring is transparent
}
} // namespace
} // namespace ryx
