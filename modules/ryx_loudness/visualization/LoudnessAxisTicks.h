#pragma once

// The tick rules of the plot's axes without pixels: which values get a tick (and which of them
// a label) on the frequency axes of each scale and on the dB axes, where a value sits along an
// axis, and the tick label texts.

#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_core/juce_core.h>

#include <vector>

namespace ryx
{
/** One tick: its value (Hz or dB) and whether it is emphasised (carries a label). */
struct LoudnessAxisTick
{
    float value = 0.0f;
    bool emphasised = false;

    bool operator==(const LoudnessAxisTick& other) const noexcept
    {
        return value == other.value && emphasised == other.emphasised;
    }
};

/** The frequency scales of int `fftScaleTypeV2`. */
enum LoudnessFrequencyScale : int
{
    FREQUENCY_SCALE_LINEAR = 0,
    FREQUENCY_SCALE_LOG = 1,
    FREQUENCY_SCALE_NOTE = 2,
    FREQUENCY_SCALE_MEL = 3
};

/** Lowest frequency of every frequency axis, Hz. */
constexpr float kAxisLowFrequency = 10.0f;

/** Highest frequency of the frequency axes: 0.98 x half the sample rate, never below 10 Hz. */
float axisTopFrequency(double sampleRate) noexcept;

/** The ticks of a frequency axis from 10 Hz to axisTopFrequency, in ascending order:
    - linear: every 1000 Hz from 0, multiples of 5000 above 0 emphasised;
    - log: 1..9 x 10^k (k >= 1) above 10 Hz, 100, 1000, ... emphasised;
    - note: every C (MIDI notes divisible by 12), all emphasised;
    - mel: every 250 mel, even steps emphasised;
    any other scale: none. */
std::vector<LoudnessAxisTick> frequencyAxisTicks(int scale, double sampleRate);

/** The range widened by 10 % of its span at both ends (high never below low). */
LoudnessValueRange paddedAxisRange(LoudnessValueRange range) noexcept;
/** Low rounded down and high rounded up to 0.01 dB (high never below low). */
LoudnessValueRange roundedAxisRange(LoudnessValueRange range) noexcept;

/** The ticks of a dB axis, all emphasised: every multiple of `step` from the largest multiple
    not above the rounded low to the smallest not below the rounded high; none when the step or
    the range is not finite or the step not positive. */
std::vector<LoudnessAxisTick> loudnessAxisTicks(LoudnessValueRange range, float step);

/** Where a dB value sits on an axis over `range` (0 low, 1 high); NaN (draw nothing) when the
    span is not a positive finite number or the value lies outside [-0.0001, 1.0001]. */
float valueAxisFraction(float value, LoudnessValueRange range) noexcept;
/** Where a frequency sits between `low` and `high` on a scale (linear, log10, log2, mel),
    clamped to [0, 1]; 0 for any other scale. */
float frequencyAxisFraction(int scale, float frequency, float low, float high) noexcept;

/** The octave of the C nearest below a frequency: (round(12 log2(f / 440)) + 69) / 12 - 1. */
int axisNoteOctave(float frequency) noexcept;

/** The label text of a tick: `alongX` for the axis along x, otherwise along y (right-aligned
    with a leading " - "); dB values with two decimals, note scale "C<octave>", otherwise whole
    Hz below 1000 Hz and whole kHz from there. */
juce::String axisTickLabel(bool alongX, bool loudnessAxis, int scale, float value);
} // namespace ryx
