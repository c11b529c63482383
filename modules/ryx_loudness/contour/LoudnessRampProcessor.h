#pragma once

// Stateless loudness ramps and linear cross-fades over sample vectors. The per-sample values are
// evaluated in single precision in one fixed order, (start + step) + i x step, so a ramp ends
// exactly on its target when the steps add up to it.

#include <ryx_loudness/framework/PluginNumeric.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
struct LoudnessRampProcessor
{
    /** Value of sample i (from 0) of a ramp from `start` by `step` per sample: (start + step)
        + i x step, never beyond `target` (min for a rising, max for a falling step). A step of 0
        gives `start`. */
    static float rampValueAt(float start, float target, float step, int i) noexcept
    {
        if (step == 0.0f)
            return start;
        const float e = (start + step) + static_cast<float>(i) * step;
        return step > 0.0f ? std::min(e, target) : std::max(e, target);
    }

    /** Cross-fade ratio of sample i: the ramp value limited to [0, 1]; a step of 0 gives the
        start limited to [0, 1] (the target is not used then). */
    static float valueAt(float start, float target, float step, int i) noexcept
    {
        return std::clamp(rampValueAt(start, target, step, i), 0.0f, 1.0f);
    }

    /** destination[i] = gain(L_i) x source[i] for the loudness ramp L_i of rampValueAt, the gain
        from loudnessToGain (LUFS or dB form; an infinite gain counts as 0). Returns the loudness
        of the last sample, `start` for a step of 0 or a count of 0. */
    float ramp(const float* source, float* destination, float start, float target, float step, int count,
               bool lufs) const noexcept
    {
        float loudness = start;
        for (int i = 0; i < count; ++i)
        {
            loudness = rampValueAt(start, target, step, i);
            float gain = loudnessToGain(loudness, lufs);
            if (std::isinf(gain))
                gain = 0.0f;
            destination[i] = gain * source[i];
        }
        return count > 0 ? loudness : start;
    }

    /** destination[i] = (1 - r_i) x dry[i] + r_i x wet[i] for the ratios r_i of valueAt. Returns
        the ratio of the last sample, the limited start for a step of 0 or a count of 0. */
    float crossfade(const float* dry, const float* wet, float* destination, float start, float target,
                    float step, int count) const noexcept
    {
        float ratio = std::clamp(start, 0.0f, 1.0f);
        for (int i = 0; i < count; ++i)
        {
            ratio = valueAt(start, target, step, i);
            destination[i] = (1.0f - ratio) * dry[i] + ratio * wet[i];
        }
        return ratio;
    }
};
} // namespace ryx
