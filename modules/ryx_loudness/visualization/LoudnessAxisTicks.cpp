/*
 * Computes where axis ticks lie, how they are labelled and which fraction of the axis a value
 * falls on. The tick functions return values in Hz or loudness units, and the two fraction
 * functions map such values to 0..1. They treat outliers differently: valueAxisFraction() answers
 * NaN, frequencyAxisFraction() clamps to the nearer end. The functions keep no state, so they can
 * be called in any order.
 */
#include <ryx_loudness/visualization/LoudnessAxisTicks.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
/** More ticks than any axis can show: a guard against a step far below the range. */
constexpr double kAxisTicksMaxCount = 10000.0;
constexpr double kAxisTicksMelStep = 250.0;
constexpr double kAxisTicksA4 = 440.0;

double axisTicksMelToHz(double mel) noexcept
{
    // The inverse of axisTicksHzToMel(); the constants of both must change together. 1000 mel is
    // about 1000 Hz.
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

double axisTicksHzToMel(double hz) noexcept
{
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

/** A quotient with the float noise of its inputs rounded away (0.3 / 0.1 is 3, not 3.0000001). */
double axisTicksSnap(double v) noexcept
{
    return std::round(v * 1e4) / 1e4;
}

double axisTicksNoteToHz(int note) noexcept
{
    // Note 69 is 440 Hz and 12 notes double the frequency; note 60 gives about 261.63 Hz.
    return kAxisTicksA4 * std::pow(2.0, (note - 69) / 12.0);
}
} // namespace

float axisTopFrequency(double sampleRate) noexcept
{
    // Stays 2 % below half the sample rate: 48000 gives 23520. The lower bound keeps the axis from
    // being reversed at a tiny or zero rate.
    return static_cast<float>(std::max(static_cast<double>(kAxisLowFrequency), sampleRate * 0.5 * 0.98));
}

std::vector<LoudnessAxisTick> frequencyAxisTicks(int scale, double sampleRate)
{
    std::vector<LoudnessAxisTick> ticks;
    const double top = axisTopFrequency(sampleRate);
    const double low = kAxisLowFrequency;
    switch (scale)
    {
        case FREQUENCY_SCALE_LINEAR:
            // With a top of 23520 Hz, k runs from 0 to 23 and the flag is set at 5, 10, 15 and 20
            // kHz.
            for (int k = 0; 1000.0 * k <= top; ++k)
                ticks.push_back({1000.0f * static_cast<float>(k), k > 0 && k % 5 == 0});
            break;
        case FREQUENCY_SCALE_LOG:
            for (double decade = 10.0; decade <= top; decade *= 10.0)
                for (int m = 1; m <= 9; ++m)
                {
                    const double v = m * decade;
                    if (v > low && v <= top)
                        ticks.push_back({static_cast<float>(v), m == 1 && decade > 10.0});
                }
            break;
        case FREQUENCY_SCALE_NOTE:
            // Multiples of 12 are the C notes, which is why axisTickLabel() can print a fixed "C"
            // with the octave.
            for (int note = 0; axisTicksNoteToHz(note) <= top; note += 12)
                if (axisTicksNoteToHz(note) >= low)
                    ticks.push_back({static_cast<float>(axisTicksNoteToHz(note)), true});
            break;
        case FREQUENCY_SCALE_MEL:
            for (int k = 0; axisTicksMelToHz(k * kAxisTicksMelStep) <= top; ++k)
            {
                // One tick per 250 mel, flagged at each multiple of 500.
                const double v = axisTicksMelToHz(k * kAxisTicksMelStep);
                if (v >= low)
                    ticks.push_back({static_cast<float>(v), k % 2 == 0});
            }
            break;
        default:
            break;
    }
    return ticks;
}

LoudnessValueRange paddedAxisRange(LoudnessValueRange range) noexcept
{
    const float span = range.second - range.first;
    const float low = range.first - 0.1f * span;
    // -30..-10 has a span of 20 and becomes -32..-8. A reversed range collapses to a single point
    // instead of staying reversed.
    return {low, std::max(low, range.second + 0.1f * span)};
}

LoudnessValueRange roundedAxisRange(LoudnessValueRange range) noexcept
{
    // Rounds outwards to hundredths, so -23.456..-10.001 becomes -23.46..-10.00. Snapping first
    // keeps float noise from pushing an exact hundredth one step further.
    const auto low = static_cast<float>(std::floor(axisTicksSnap(range.first * 100.0)) / 100.0);
    const auto high = static_cast<float>(std::ceil(axisTicksSnap(range.second * 100.0)) / 100.0);
    return {low, std::max(low, high)};
}

std::vector<LoudnessAxisTick> loudnessAxisTicks(LoudnessValueRange range, float step)
{
    std::vector<LoudnessAxisTick> ticks;
    const auto rounded = roundedAxisRange(range);
    if (!std::isfinite(step) || step <= 0.0f || !std::isfinite(rounded.first) ||
        !std::isfinite(rounded.second))
        return ticks;
    // Whole steps enclosing the range: -23..-9 with step 5 gives k from -5 to -1, so ticks from
    // -25 to -5. The outer ones may lie outside the range, where valueAxisFraction() answers NaN.
    const double first = std::floor(axisTicksSnap(static_cast<double>(rounded.first) / step));
    const double last = std::ceil(axisTicksSnap(static_cast<double>(rounded.second) / step));
    if (last - first > kAxisTicksMaxCount)
        return ticks;
    // Each tick is multiplied out from k, so rounding errors do not add up along the axis.
    for (double k = first; k <= last; k += 1.0)
        ticks.push_back({static_cast<float>(k * step), true});
    return ticks;
}

float valueAxisFraction(float value, LoudnessValueRange range) noexcept
{
    const float span = range.second - range.first;
    // Written as a negation so that a NaN span is caught too.
    if (!(span > 0.0f) || !std::isfinite(span))
        return std::numeric_limits<float>::quiet_NaN();
    const float t = (value - range.first) / span;
    // The small tolerance keeps end ticks that miss the range through rounding; the clamp then
    // puts them exactly on the edge. A NaN value fails the test as well.
    if (!(t >= -0.0001f && t <= 1.0001f))
        return std::numeric_limits<float>::quiet_NaN();
    return std::clamp(t, 0.0f, 1.0f);
}

float frequencyAxisFraction(int scale, float frequency, float low, float high) noexcept
{
    const double v = frequency, lo = low, hi = high;
    double t = 0.0;
    switch (scale)
    {
        case FREQUENCY_SCALE_LINEAR:
            t = (v - lo) / (hi - lo);
            break;
        case FREQUENCY_SCALE_LOG:
            t = (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
            break;
        case FREQUENCY_SCALE_NOTE:
            // A ratio of logarithms does not depend on their base, so positions match the LOG
            // scale; the two differ in ticks and labels.
            t = (std::log2(v) - std::log2(lo)) / (std::log2(hi) - std::log2(lo));
            break;
        case FREQUENCY_SCALE_MEL:
            t = (axisTicksHzToMel(v) - axisTicksHzToMel(lo)) / (axisTicksHzToMel(hi) - axisTicksHzToMel(lo));
            break;
        default:
            return 0.0f;
    }
    // NaN arises for instance from 0 / 0 when v, lo and hi are equal. It is tested first because a
    // clamp would let it through.
    return std::isnan(t) ? 0.0f : static_cast<float>(std::clamp(t, 0.0, 1.0));
}

int axisNoteOctave(float frequency) noexcept
{
    // Needs a frequency above 0. Rounding to the nearest note absorbs the float error of a stored
    // tick: 261.63 Hz gives note 60 and octave 60 / 12 - 1 = 4.
    const auto note = static_cast<int>(std::lround(12.0 * std::log2(frequency / kAxisTicksA4))) + 69;
    return note / 12 - 1;
}

juce::String axisTickLabel(bool alongX, bool loudnessAxis, int scale, float value)
{
    const auto v = static_cast<double>(value);
    // Decided before the scale is looked at, so `scale` has no effect on a loudness axis. Labels
    // not along x start with a dash and are padded.
    if (loudnessAxis)
        return juce::String::formatted(alongX ? " %1.02f " : " - %7.02f ", v);
    if (scale == FREQUENCY_SCALE_NOTE)
        return juce::String::formatted(alongX ? " C%d " : " - C%-2d     ", axisNoteOctave(value));
    if (value < 1000.0f)
        return juce::String::formatted(alongX ? " %2.0f Hz " : " - %2.0f Hz  ", v);
    return juce::String::formatted(alongX ? " %2.0f kHz " : " - %2.0f kHz  ", v / 1000.0);
}
} // namespace ryx
