/*
 * Computes the meter's colours and rectangles from plain values, without touching a component. The
 * LED count follows from the height, the dB step from the count, and the ceiling is placed with
 * that same step so that it lines up with the LEDs. The gain strip uses its own linear scale over
 * the full height below the top margin.
 */
#include <ryx_loudness/visualization/PeakGRMeterLayout.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
juce::Colour peakMeterWithBrightnessOf(juce::Colour hueFrom, juce::Colour brightnessFrom)
{
    return juce::Colour::fromHSV(hueFrom.getHue(), hueFrom.getSaturation(), brightnessFrom.getBrightness(),
                                 1.0f);
}

juce::uint8 peakMeterTowardWhite(juce::uint8 channel)
{
    // Keeps 0.8333 of the distance to white: 0 becomes 43 and 255 stays 255.
    return static_cast<juce::uint8>(juce::roundToInt(255.0 - (255.0 - channel) * 0.8333));
}

/** A strip length in px for `db` of the 40 dB range over `pixels`. */
int peakMeterStripLength(float db, int pixels) noexcept
{
    // Only the upper end is limited, so callers pass magnitudes of 0 or more. Over 88 px, 10 dB
    // gives 22 px.
    return static_cast<int>(std::min(db, kPeakGRMeterRangeDb) / kPeakGRMeterRangeDb *
                            static_cast<float>(pixels));
}
} // namespace

PeakGRMeterColours PeakGRMeterColours::fromRoles(juce::Colour source, juce::Colour normal,
                                                 juce::Colour output)
{
    PeakGRMeterColours c;
    c.background = normal;
    c.frame = output.interpolatedWith(normal, 0.9f);
    c.unlit = normal.interpolatedWith(output, 0.5f);
    c.upper = peakMeterWithBrightnessOf(juce::Colour(0xffffa500), source);
    c.lower = source;
    c.hold = peakMeterWithBrightnessOf(juce::Colour(0xffff0000), source);
    c.gainStrip = peakMeterWithBrightnessOf(juce::Colour(0xffffff00), source);
    c.limiter = c.upper;
    c.ceilingShade = juce::Colour(0x66000000);
    c.ceilingLine =
        juce::Colour(peakMeterTowardWhite(output.getRed()), peakMeterTowardWhite(output.getGreen()),
                     peakMeterTowardWhite(output.getBlue()), output.getAlpha());
    return c;
}

int peakGRMeterLedCount(int height) noexcept
{
    return std::max(0, (height - kPeakGRMeterTop) / kPeakGRMeterLedPitch);
}

PeakGRMeterPlan planPeakGRMeter(int w, int h, const std::array<float, 5>& shown)
{
    PeakGRMeterPlan plan;
    const float peak = shown[0], hold = shown[1], ceiling = shown[2], gainChange = shown[3];

    // The LED step divides by the LED count: a meter too short for one LED has none.
    plan.ledCount = peakGRMeterLedCount(h);
    // At 100 px height there are 22 LEDs of about 1.82 dB each.
    if (plan.ledCount > 0)
        plan.ledStep = kPeakGRMeterRangeDb / static_cast<float>(plan.ledCount);

    // The lamp shows only that a hold exists, not its level; minus infinity leaves it dark.
    if (std::isfinite(hold))
        plan.holdLamp = juce::Rectangle<int>(4, 2, w - 8, 6);

    plan.leds.reserve(static_cast<size_t>(plan.ledCount));
    for (int i = 0; i < plan.ledCount; ++i)
    {
        // LED 0 is 0 dB and levels fall downward. A peak of minus infinity or NaN lights none,
        // since the comparison fails.
        const float level = -static_cast<float>(i) * plan.ledStep;
        auto colour = PeakGRMeterLed::unlit;
        if (peak >= level)
            colour = level >= kPeakGRMeterUpperFromDb ? PeakGRMeterLed::upper : PeakGRMeterLed::lower;
        plan.leds.push_back({{4, kPeakGRMeterTop + kPeakGRMeterLedPitch * i, w - 8, 2}, level, colour});
    }

    if (plan.ledCount > 0 && std::isfinite(ceiling) && ceiling > -kPeakGRMeterRangeDb)
    {
        // A ceiling of -10 dB at 100 px height lies 10 x 4 / 1.82 = 22 px below the LED top, at y
        // = 34.
        const float y = static_cast<float>(kPeakGRMeterTop) +
                        (-ceiling) * static_cast<float>(kPeakGRMeterLedPitch) / plan.ledStep;
        // At 0 dB or above there is nothing to shade, but the line is still drawn.
        if (y > static_cast<float>(kPeakGRMeterTop))
            plan.ceilingShade = juce::Rectangle<float>(4.0f, static_cast<float>(kPeakGRMeterTop),
                                                       static_cast<float>(w - 8), y - kPeakGRMeterTop);
        plan.ceilingLine = juce::Line<float>(4.0f, y, static_cast<float>(w - 4), y);
    }

    const int stripHeight = h - kPeakGRMeterTop;
    if (stripHeight > 0)
    {
        const float limiterDb = std::isnan(shown[4]) ? 0.0f : std::clamp(shown[4], 0.0f, kPeakGRMeterRangeDb);
        // Adding the limiter's reduction back leaves the change from other causes: -5 dB in total
        // with 3 dB of limiting gives -2 dB.
        const float total = std::clamp(limiterDb + gainChange, -kPeakGRMeterRangeDb, kPeakGRMeterRangeDb);
        const int limiterLength = peakMeterStripLength(limiterDb, stripHeight);
        if (total > 0.0f)
        {
            const int up = peakMeterStripLength(total, stripHeight);
            plan.gainUp = juce::Rectangle<int>(w - 2, (h - 4) - up, 2, up);
        }
        if (limiterLength > 0)
            plan.limiter = juce::Rectangle<int>(w - 2, 2, 2, limiterLength);
        // Capped to the room under the limiter segment: with 66 of 88 px taken, a 44 px strip is
        // cut to 22.
        if (total < 0.0f)
            plan.gainDown = juce::Rectangle<int>(
                w - 2, limiterLength + 2, 2,
                std::min(stripHeight - limiterLength, peakMeterStripLength(-total, stripHeight)));
    }
    return plan;
}
} // namespace ryx
