#pragma once

// Level conversions shared by the engine, the meters and the self tests.
// Loudness values follow ITU-R BS.1770: L = -0.691 + 10 log10(mean square).

namespace ryx
{
/** Gain of a level, in single precision. With `lufs` the value is a BS.1770 loudness and the
    result sqrt(10^((value + 0.691) / 10)); otherwise 10^(value / 20). -inf gives 0. */
float loudnessToGain(float value, bool lufs) noexcept;

/** Level of a gain. With `lufs`: 10 log10(gain^2) - 0.691 (-inf for a gain of 0); otherwise
    20 log10(gain), -inf for gains of 0 or less. */
float gainToDecibels(float gain, bool lufs) noexcept;
double gainToDecibels(double gain, bool lufs) noexcept;
} // namespace ryx
