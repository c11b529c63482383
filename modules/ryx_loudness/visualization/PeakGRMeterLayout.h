#pragma once

// What the peak and gain-reduction meter paints, without pixels: its colours from the three
// role colours and the rectangles of the LEDs, the hold lamp, the ceiling and the gain strip for
// a size and the five shown numbers. Integer pixels, y down, as the meter's paint uses them.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

namespace ryx
{
/** The meter's colours. */
struct PeakGRMeterColours
{
    juce::Colour background;   ///< Normal
    juce::Colour frame;        ///< Output mixed 90 % toward Normal
    juce::Colour unlit;        ///< Normal mixed 50 % toward Output
    juce::Colour upper;        ///< orange's hue and saturation, Source's brightness
    juce::Colour lower;        ///< Source
    juce::Colour hold;         ///< red's hue and saturation, Source's brightness
    juce::Colour gainStrip;    ///< yellow's hue and saturation, Source's brightness
    juce::Colour limiter;      ///< as `upper`
    juce::Colour ceilingShade; ///< black, alpha 0x66
    juce::Colour ceilingLine;  ///< Output raised toward white: 255 - (255 - c) x 0.8333

    static PeakGRMeterColours fromRoles(juce::Colour source, juce::Colour normal, juce::Colour output);
};

/** The meter's range and rows, dB and px. */
constexpr float kPeakGRMeterRangeDb = 40.0f;
/** The LEDs and the strip start this far below the top, px. */
constexpr int kPeakGRMeterTop = 12;
/** Rows per LED, px (the LED itself is 2 px high). */
constexpr int kPeakGRMeterLedPitch = 4;
/** LEDs from this level up use the upper colour, dB. */
constexpr float kPeakGRMeterUpperFromDb = -6.0f;

/** Which colour an LED shows. */
enum class PeakGRMeterLed
{
    unlit,
    lower,
    upper
};

/** The meter as rectangles, for width w and height h and the shown numbers (0 output peak, 1
    peak hold, 2 limiter ceiling, 3 gain change, 4 limiter gain reduction, dB). */
struct PeakGRMeterPlan
{
    int ledCount = 0;     ///< (h - 12) / 4 truncated; 0 when the meter is too short
    float ledStep = 0.0f; ///< 40 / ledCount dB per LED; 0 without LEDs
    std::optional<juce::Rectangle<int>> holdLamp;
    struct Led
    {
        juce::Rectangle<int> rect;
        float level = 0.0f; ///< dB
        PeakGRMeterLed colour = PeakGRMeterLed::unlit;
    };
    std::vector<Led> leds;
    std::optional<juce::Rectangle<float>> ceilingShade;
    std::optional<juce::Line<float>> ceilingLine;
    std::optional<juce::Rectangle<int>>
        gainUp; ///< positive gain change, growing up from 4 px above the bottom
    std::optional<juce::Rectangle<int>> limiter;  ///< limiter gain reduction, growing down from the top
    std::optional<juce::Rectangle<int>> gainDown; ///< negative gain change, below the limiter segment
};

/** The LED count of a meter `height` px high: (height - 12) / 4, never below 0. */
int peakGRMeterLedCount(int height) noexcept;

PeakGRMeterPlan planPeakGRMeter(int width, int height, const std::array<float, 5>& shown);
} // namespace ryx
