// The peak and gain-reduction meter's geometry and colours without pixels: LED count and step,
// the lit colours, the hold lamp, the ceiling and the gain strip's clamping.

#include <ryx_loudness/visualization/PeakGRMeterLayout.h>

#include "support/TestConstants.h"

#include <gtest/gtest.h>

namespace ryx::test
{
namespace
{
using Numbers = std::array<float, 5>;
constexpr Numbers kMeterSilent{{-inf, -inf, -inf, 0.0f, 0.0f}};

TEST(PeakGRMeterPlan, LedCountAndStepNeverDivideByZero)
{
    struct Case
    {
        int height, leds;
        float step;
    };
    // (h - 12) / 4 truncated toward zero; under 16 px no LED (and no step).
    const std::vector<Case> cases{{0, 0, 0.0f},    {4, 0, 0.0f},   {11, 0, 0.0f},  {12, 0, 0.0f},
                                  {15, 0, 0.0f},   {16, 1, 40.0f}, {19, 1, 40.0f}, {20, 2, 20.0f},
                                  {172, 40, 1.0f}, {212, 50, 0.8f}};
    for (const auto& c : cases)
    {
        // A finite ceiling would divide by the step: with no LED nothing of it is drawn.
        const auto plan = planPeakGRMeter(22, c.height, {{0.0f, 3.0f, -10.0f, 0.0f, 0.0f}});
        EXPECT_EQ(plan.ledCount, c.leds) << c.height;
        EXPECT_EQ(plan.leds.size(), static_cast<size_t>(c.leds)) << c.height;
        EXPECT_FLOAT_EQ(plan.ledStep, c.step) << c.height;
        EXPECT_EQ(plan.ceilingLine.has_value(), c.leds > 0) << c.height;
        EXPECT_TRUE(plan.holdLamp.has_value());
    }
    EXPECT_EQ(peakGRMeterLedCount(-100), 0);
}

TEST(PeakGRMeterPlan, LedsLightUpToThePeakWithTheUpperColourFromMinus6Db)
{
    // 172 px: 40 LEDs of 1 dB, LED i at -i dB, 2 px high every 4 px from y = 12.
    const auto plan = planPeakGRMeter(22, 172, {{-6.0f, -inf, -inf, 0.0f, 0.0f}});
    ASSERT_EQ(plan.leds.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        const auto& led = plan.leds[static_cast<size_t>(i)];
        EXPECT_EQ(led.rect, juce::Rectangle<int>(4, 12 + 4 * i, 14, 2)) << i;
        EXPECT_FLOAT_EQ(led.level, -static_cast<float>(i));
        const auto expected = i < 6    ? PeakGRMeterLed::unlit
                              : i == 6 ? PeakGRMeterLed::upper
                                       : PeakGRMeterLed::lower;
        EXPECT_EQ(led.colour, expected) << i;
    }
    // A peak above 0 dB lights every LED, the top six (0..-5 dB) and -6 in the upper colour.
    const auto loud = planPeakGRMeter(22, 172, {{3.0f, -inf, -inf, 0.0f, 0.0f}});
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(loud.leds[static_cast<size_t>(i)].colour,
                  i <= 6 ? PeakGRMeterLed::upper : PeakGRMeterLed::lower);
    // Silence and NaN light nothing; no hold lamp without a finite hold.
    for (const float peak : {-inf, kNaN})
    {
        const auto quiet = planPeakGRMeter(22, 172, {{peak, -inf, -inf, 0.0f, 0.0f}});
        for (const auto& led : quiet.leds)
            EXPECT_EQ(led.colour, PeakGRMeterLed::unlit);
        EXPECT_FALSE(quiet.holdLamp.has_value());
    }
    EXPECT_EQ(*planPeakGRMeter(22, 172, {{-inf, 0.01f, -inf, 0.0f, 0.0f}}).holdLamp,
              juce::Rectangle<int>(4, 2, 14, 6));
}

TEST(PeakGRMeterPlan, CeilingShadeAndLine)
{
    const auto at10 = planPeakGRMeter(22, 172, {{-inf, -inf, -10.0f, 0.0f, 0.0f}});
    ASSERT_TRUE(at10.ceilingLine.has_value());
    EXPECT_EQ(*at10.ceilingLine, juce::Line<float>(4.0f, 52.0f, 18.0f, 52.0f)); // 12 + 10 x 4 / 1
    EXPECT_EQ(*at10.ceilingShade, juce::Rectangle<float>(4.0f, 12.0f, 14.0f, 40.0f));
    // At 0 dB the line sits on the first LED row and there is no shade.
    const auto at0 = planPeakGRMeter(22, 172, {{-inf, -inf, 0.0f, 0.0f, 0.0f}});
    EXPECT_TRUE(at0.ceilingLine.has_value());
    EXPECT_FALSE(at0.ceilingShade.has_value());
    for (const float ceiling : {-40.0f, -55.0f, -inf, kNaN})
    {
        const auto none = planPeakGRMeter(22, 172, {{-inf, -inf, ceiling, 0.0f, 0.0f}});
        EXPECT_FALSE(none.ceilingLine.has_value()) << ceiling;
        EXPECT_FALSE(none.ceilingShade.has_value()) << ceiling;
    }
}

TEST(PeakGRMeterPlan, GainStripIsClampedToPlusMinus40Db)
{
    // 172 px: H = 160 px for 40 dB.
    const auto up = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, 50.0f, 0.0f}});
    EXPECT_EQ(*up.gainUp, juce::Rectangle<int>(20, 8, 2, 160));
    EXPECT_FALSE(up.gainDown.has_value());
    EXPECT_FALSE(up.limiter.has_value());
    const auto down = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, -50.0f, 0.0f}});
    EXPECT_EQ(*down.gainDown, juce::Rectangle<int>(20, 2, 2, 160));
    EXPECT_FALSE(down.gainUp.has_value());
    const auto ten = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, 10.0f, 0.0f}});
    EXPECT_EQ(*ten.gainUp, juce::Rectangle<int>(20, 168 - 40, 2, 40));
    const auto minusTen = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, -10.0f, 0.0f}});
    EXPECT_EQ(*minusTen.gainDown, juce::Rectangle<int>(20, 2, 2, 40));

    // A limiter reduction grows down from the top; a negative change continues below it.
    const auto limited = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, -30.0f, 10.0f}});
    EXPECT_EQ(*limited.limiter, juce::Rectangle<int>(20, 2, 2, 40));
    EXPECT_EQ(*limited.gainDown, juce::Rectangle<int>(20, 42, 2, 80)); // t = 10 - 30 = -20 dB
    // Never past the strip's bottom: the limiter's 40 dB and a further -40 dB share H.
    const auto full = planPeakGRMeter(22, 172, {{-inf, -inf, -inf, -100.0f, 60.0f}});
    EXPECT_EQ(*full.limiter, juce::Rectangle<int>(20, 2, 2, 160));
    EXPECT_EQ(full.gainDown->getHeight(), 0);

    // No change: no strip. Too short a meter: no strip either.
    const auto still = planPeakGRMeter(22, 172, kMeterSilent);
    EXPECT_FALSE(still.gainUp || still.gainDown || still.limiter);
    const auto tiny = planPeakGRMeter(22, 10, {{-inf, -inf, -inf, 20.0f, 5.0f}});
    EXPECT_FALSE(tiny.gainUp || tiny.gainDown || tiny.limiter);
}

TEST(PeakGRMeterPlan, ColoursFromTheRoleColours)
{
    const juce::Colour source(0xff3080c0), normal(0xff101418), output(0xffe0e4e8);
    const auto c = PeakGRMeterColours::fromRoles(source, normal, output);
    EXPECT_EQ(c.background, normal);
    EXPECT_EQ(c.frame, output.interpolatedWith(normal, 0.9f));
    EXPECT_EQ(c.unlit, normal.interpolatedWith(output, 0.5f));
    EXPECT_EQ(c.lower, source);
    EXPECT_EQ(c.limiter, c.upper);
    for (const auto& [colour, hue] :
         {std::pair{c.upper, juce::Colour(0xffffa500).getHue()}, std::pair{c.hold, 0.0f},
          std::pair{c.gainStrip, juce::Colour(0xffffff00).getHue()}})
    {
        EXPECT_NEAR(colour.getHue(), hue, 0.01f);
        EXPECT_NEAR(colour.getSaturation(), 1.0f, 0.01f);
        EXPECT_NEAR(colour.getBrightness(), source.getBrightness(), 0.01f);
        EXPECT_EQ(colour.getAlpha(), 255);
    }
    EXPECT_EQ(c.ceilingShade, juce::Colour(0x66000000));
    // 255 - (255 - c) x 0.8333 per channel: 0xe0 = 224 -> 229, 0xe4 = 228 -> 233, 0xe8 = 232 -> 236.
    EXPECT_EQ(c.ceilingLine, juce::Colour(static_cast<juce::uint8>(229), static_cast<juce::uint8>(233),
                                          static_cast<juce::uint8>(236), static_cast<juce::uint8>(255)));
}
} // namespace
} // namespace ryx::test
