/*
 * Maps one input level to one output level, choosing a branch by dynamics mode and joining its
 * straight segments with rounded knees. compressLoudness() takes the knee width from
 * effectiveKnee() once, works with half of it on each side of a corner, and hands the levels in
 * between to quadraticBezier(). The knee ends match the neighbouring segments, so changing a
 * segment means changing the knee beside it.
 */
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
// Smallest range width used in the ratio: an empty source range cannot divide by zero, and an
// empty target range still gives a positive slope.
constexpr float rangeFloor = 0.001f;
} // namespace

float quadraticBezier(float x0, float x1, float y0, float y1, float y2, float x) noexcept
{
    float t;
    if (x0 == x1)
        t = x >= x1 ? 1.0f : 0.0f;
    else
        t = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
    // Two interpolations blended by the same t. For a knee from -22 to -18 with y values -22, -20
    // and -19, x = -20 gives t = 0.5, a = -21, b = -19.5 and the result -20.25.
    const float a = y0 + (y1 - y0) * t;
    const float b = y1 + (y2 - y1) * t;
    return a + (b - a) * t;
}

bool LoudnessTransferCurve::usesDbfsRangeSet(int loudnessType) noexcept
{
    return loudnessType == LOUDNESS_WINDOW_TRUE_PEAK || loudnessType == LOUDNESS_WINDOW_PEAK ||
           loudnessType == LOUDNESS_WINDOW_TRUE_PEAK_LINKED || loudnessType == LOUDNESS_WINDOW_PEAK_LINKED;
}

float LoudnessTransferCurve::effectiveKnee() const noexcept
{
    if (dynamicsType != sourceToTarget)
        return knee;
    return std::min(knee, (sourceMax - sourceMin) * 0.5f);
}

float LoudnessTransferCurve::compressLoudness(float input, float held, float* heldOut,
                                              float holdOffset) const noexcept
{
    const float k = effectiveKnee();
    const float h = k * 0.5f;
    const float x = input;

    switch (dynamicsType)
    {
        case sourceToTarget:
        {
            // Hold takes over right at the range minimum, while bypass and gate wait until the
            // level is a full knee width below it.
            if (lowLevelType == lowLevelHold && x < sourceMin)
                return held + holdOffset;
            if (x < sourceMin - k && lowLevelType != lowLevelMakeup)
            {
                if (lowLevelType == lowLevelHold)
                    return held + holdOffset;
                if (lowLevelType == lowLevelBypass || lowLevelType == lowLevelGate)
                {
                    if (heldOut != nullptr)
                        *heldOut = held;
                    return lowLevelType == lowLevelGate ? std::min(held, gateFloorDb) : held;
                }
            }

            const float sR = sourceMax - sourceMin;
            const float tR = targetMax - targetMin;
            const float ratio = (tR > rangeFloor ? tR : rangeFloor) / (sR > rangeFloor ? sR : rangeFloor);

            if (LoudnessParams::equal(ratio, 1.0f) && lowLevelType == lowLevelMakeup)
                return x + (targetMin - sourceMin);
            if (x > sourceMax + h)
                return (x - sourceMax) + targetMax;
            // Upper knee, from slope ratio to slope 1. With source -60..0, target -40..-10 and
            // knee 6, it starts at x = -3 with -11.5 and ends at x = 3 with -7.
            if (x > sourceMax - h)
                return quadraticBezier(sourceMax - h, sourceMax + h,
                                       (sourceMax - h - sourceMin) * ratio + targetMin, targetMax,
                                       targetMax + h, x);
            if (x > sourceMin + h)
                return (x - sourceMin) * ratio + targetMin;
            if (x > sourceMin - h)
                return quadraticBezier(sourceMin - h, sourceMin + h, targetMin - h, targetMin,
                                       h * ratio + targetMin, x);
            return x + (targetMin - sourceMin);
        }

        case compressDownward:
        case expandUpward:
        {
            // The excess over the threshold is divided by the ratio: with threshold -20 and ratio
            // 2, compressDownward turns -10 into -15.
            const float r = dynamicsType == compressDownward ? ratioCompress : ratioExpand;
            const float t = threshold;
            if (x > t + h)
                return t + (x - t) / r;
            if (x <= t - h)
                return x;
            return quadraticBezier(t - h, t + h, t - h, t, t + h / r, x);
        }

        case compressUpward:
        case expandDownward:
        {
            // Mirror case: the distance below the threshold is divided, so compressUpward turns
            // -40 into -30 at threshold -20 and ratio 2.
            const float r = dynamicsType == compressUpward ? ratioCompress : ratioExpand;
            const float t = threshold;
            if (x < t - h)
                return t - (t - x) / r;
            if (x >= t + h)
                return x;
            return quadraticBezier(t - h, t + h, t - h / r, t, t + h, x);
        }

        case softLimiting:
        {
            const float t = threshold - softLimitMarginDb;
            if (x > t + h)
                return t;
            if (x <= t - h)
                return x;
            // The knee rises toward t; the bound keeps rounding from ever passing it.
            return std::min(quadraticBezier(t - h, t + h, t - h, t, t, x), t);
        }

        default:
            return std::numeric_limits<float>::infinity();
    }
}

} // namespace ryx
