#pragma once

// Values many tests name: infinities, the test sample rate, measurement roles and loudness
// kinds. Test files take the ones they use with using-declarations, so files compiled together
// in one unity batch share these instead of declaring their own.

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <cstring>
#include <limits>

namespace ryx::test
{
inline constexpr float inf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr double pi = 3.14159265358979323846;

/** The sample rate most tests run at, and one second of samples at it. */
inline constexpr double rate = 48000.0;
inline constexpr int second = 48000;

/** Measurement roles (snapshot rows, history rows, look-and-feel roles). */
inline constexpr int source = 0, normal = 1, target = 2, output = 3;

/** Loudness kinds by their window type. */
inline constexpr int momentary = LOUDNESS_WINDOW_MOMENTARY, shortTerm = LOUDNESS_WINDOW_SHORT_TERM,
                     truePeak = LOUDNESS_WINDOW_TRUE_PEAK, momentaryLinked = LOUDNESS_WINDOW_MOMENTARY_LINKED,
                     integratedLinked = LOUDNESS_WINDOW_INTEGRATED_LINKED;

/** True when two doubles have the same bits (tells -0 from +0 and compares NaNs). */
inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace ryx::test
