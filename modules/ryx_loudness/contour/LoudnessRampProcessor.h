#pragma once

// Stateless generator of linear cross-fade weights.

#include <algorithm>

namespace ryx
{
struct LoudnessRampProcessor
{
    /** Weight of sample i (from 0) of a ramp from `start` towards `end` by `step` per sample:
        start + step + i x step, never beyond `end`, limited to [0, 1]. A step of 0 gives the
        constant start limited to [0, 1]. */
    static float valueAt(float start, float end, float step, int i) noexcept
    {
        if (step == 0.0f)
            return std::clamp(start, 0.0f, 1.0f);
        float r = start + step + static_cast<float>(i) * step;
        r = step > 0.0f ? std::min(r, end) : std::max(r, end);
        return std::clamp(r, 0.0f, 1.0f);
    }
};
} // namespace ryx
