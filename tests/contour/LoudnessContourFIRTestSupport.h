#pragma once

// Helpers shared by the FIR contour filter tests.

#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/contour/LoudnessContourFIRKernels.h>

#include <cmath>
#include <optional>
#include <random>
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

/** A filter with its inputs, prepared without an engine. */
struct FirRig
{
    LoudnessContourFIR fir;
    LoudnessContourFIRInputs in;

    void prepare(int channels, double rate, int hop, int phaseMode = 1,
                 const juce::Array<int>* types = nullptr)
    {
        in.phaseMode = phaseMode;
        in.hopSize = hop;
        fir.setInputs(&in);
        fir.setEngineHopSize(hop);
        fir.prepare(channels, static_cast<float>(rate), std::nullopt, types, true);
    }

    /** Runs `input` through channel `channel` in calls of `hop` samples. */
    std::vector<double> run(const std::vector<double>& input, int hop, int channel = 0)
    {
        std::vector<double> out(input.size());
        for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(hop))
        {
            const int n =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(hop), input.size() - at));
            fir.processChannel(channel, input.data() + at, out.data() + at, n, 1.0);
        }
        return out;
    }

    /** The taps of the kernel the channel applies (after the phase conversion). */
    std::vector<double> appliedKernel(int channel = 0)
    {
        std::vector<double> taps(static_cast<std::size_t>(fir.getKernelLength()));
        fir.synthesiseKernelTaps(fir.getChannel(channel).appliedParams, taps.data(), true);
        return taps;
    }
};

/** Uniform white noise in -0.5 .. 0.5 from a fixed seed. */
inline std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

/** Direct-form convolution of x with h (same length as x). */
inline std::vector<double> directConvolution(const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const std::size_t kMax = std::min(n + 1, h.size());
        for (std::size_t k = 0; k < kMax; ++k)
            sum += h[k] * x[n - k];
        y[n] = sum;
    }
    return y;
}

/** Largest second difference of a signal from index `from`: a smooth sine of amplitude A and
    angular step w stays below A w^2; a step in level or shape shows far above it. */
inline double largestSecondDifference(const std::vector<double>& y, std::size_t from)
{
    double worst = 0.0;
    for (std::size_t n = std::max<std::size_t>(from, 2); n < y.size(); ++n)
        worst = std::max(worst, std::abs(y[n] - 2.0 * y[n - 1] + y[n - 2]));
    return worst;
}
} // namespace ryx::test
