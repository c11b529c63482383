#pragma once

// What a meter bank measures and how, taken from the parameter store: the meter kinds of a
// loudness type and the settings every bank is given before it measures.

namespace ryx
{
class LoudnessMeter;
class LoudnessParams;

/** Meter kinds to measure for a loudness type: all twelve (4095) for 12, else its own bit. */
int meterKindMask(int loudnessType) noexcept;

/** Hands the meter-bank settings to one bank in their fixed order: weighting, RMS window,
    momentary and short-term windows, adaptive type, edge flag and threshold. DSP mutex. */
void applyMeterSettings(const LoudnessParams& params, LoudnessMeter& meter);
} // namespace ryx
