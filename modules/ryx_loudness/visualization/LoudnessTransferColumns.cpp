// Columns of the transfer-function strip.

#include <ryx_loudness/visualization/LoudnessTransferColumns.h>

#include <cmath>

namespace ryx
{
void computeTransferColumns(const LoudnessTransferCurve& curve, float outputGain,
                            const HistogramValueScale& scale, int columns, float* inputs, float* outputs,
                            float* texels) noexcept
{
    if (columns <= 0)
        return;
    // Each column samples its left edge, so the top of the range is never reached: lo -60, span 60
    // and 120 columns run from -60 to -0.5.
    const float step = scale.span / static_cast<float>(columns);
    // Guards the division below; an infinite or NaN span also counts as unusable.
    const bool spanned = scale.span > 0.0f && std::isfinite(scale.span);
    for (int i = 0; i < columns; ++i)
    {
        const float x = scale.lo + static_cast<float>(i) * step;
        const float y = curve.compressLoudness(x, x, nullptr, 0.0f) + outputGain;
        if (inputs != nullptr)
            inputs[i] = x;
        if (outputs != nullptr)
            outputs[i] = y;
        if (texels != nullptr)
        {
            float* texel = texels + 4 * i;
            texel[0] = static_cast<float>(i);
            // Not clamped: an output outside the range, for instance through outputGain, gives a
            // value below 0 or above 1. With lo -60 and span 60, -30 dB becomes 0.5.
            texel[1] = spanned ? (y - scale.lo) / scale.span : 0.0f;
            texel[2] = 0.0f;
            texel[3] = 1.0f;
        }
    }
}

juce::String transferHoverText(float input, float output, const juce::String& unit)
{
    return "transfer function: " + juce::String(input, 2) + unit + " => " + juce::String(output, 2) + unit;
}
} // namespace ryx
