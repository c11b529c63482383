#pragma once

// Helpers shared by the FIR contour filter tests.

#include <ryx_loudness/contour/LoudnessContourFIRKernels.h>

#include <cmath>
#include <vector>

namespace ryx::test
{
/** Magnitude in dB of a symmetric kernel record at f (Hz) for the sample rate fs. */
inline double recordResponseDb(const LoudnessKernelRecord& record, double f, double fs)
{
    const int n = record.getHalfLength();
    const double w = 2.0 * M_PI * f / fs;
    double sum = record.data[n]; // centre tap
    for (int j = 1; j < n; ++j)
        sum += 2.0 * record.data[n - j] * std::cos(w * j);
    return 20.0 * std::log10(std::abs(sum));
}

/** Magnitude in dB of an arbitrary kernel at f (Hz) for the sample rate fs. */
inline double kernelResponseDb(const std::vector<double>& taps, double f, double fs)
{
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k)
    {
        re += taps[k] * std::cos(2.0 * M_PI * f / fs * static_cast<double>(k));
        im -= taps[k] * std::sin(2.0 * M_PI * f / fs * static_cast<double>(k));
    }
    return 10.0 * std::log10(re * re + im * im);
}

/** True when the record is a unit impulse (centre tap 1, all others 0). */
inline bool isUnitImpulse(const LoudnessKernelRecord& record)
{
    const int n = record.getHalfLength();
    for (int i = 0; i < n - 1; ++i)
        if (record.data[1 + i] != 0.0f)
            return false;
    return record.data[n] == 1.0f;
}
} // namespace ryx::test
