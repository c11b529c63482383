#pragma once

// The columns of the transfer-function strip without pixels: one input level per column and
// the output level the dynamics transfer curve gives it, on the Normal role's widened range.

#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>
#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>

#include <juce_core/juce_core.h>

namespace ryx
{
/** Fills, per column i of `columns`, the input level x = lo + i * span / columns, the output
    level y = curve.compressLoudness(x, x, no state, 0) + outputGain (dB) and the texel
    (i, (y - lo) / span, 0, 1) (normalised 0 for a span of 0 or less). Any pointer may be null. */
void computeTransferColumns(const LoudnessTransferCurve& curve, float outputGain,
                            const HistogramValueScale& scale, int columns, float* inputs, float* outputs,
                            float* texels) noexcept;

/** "transfer function: -23.00 LUFS => -20.50 LUFS"; `unit` with its leading space. */
juce::String transferHoverText(float input, float output, const juce::String& unit);
} // namespace ryx
