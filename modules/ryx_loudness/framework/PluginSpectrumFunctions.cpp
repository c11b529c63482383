#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginFloatMath.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

namespace ryx
{
double singleBinMagnitude(const double* samples, int count, double sampleRate, double frequency) noexcept
{
    if (count <= 0 || !(sampleRate > 0.0))
        return 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const std::complex<double> step(std::cos(w), -std::sin(w));
    std::complex<double> phasor(1.0, 0.0);
    std::complex<double> sum(0.0, 0.0);
    for (int k = 0; k < count; ++k)
    {
        sum += samples[k] * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

namespace
{
// ln(magnitude + floor) into the real parts of `bins`, imaginary parts 0; values out of the
// vectorised logarithm's range go through std::log.
void logMagnitudes(const float* magnitudes, float floor, std::complex<float>* bins, int count) noexcept
{
    float* out = reinterpret_cast<float*>(bins);
    std::uint32_t outOfRange = 0; // an integer reduction vectorises, a bool one does not
    for (int k = 0; k < count; ++k)
    {
        const float v = magnitudes[k] + floor;
        outOfRange |= ~floatmath::maskOf(floatmath::logInRange(v));
        out[2 * k] = floatmath::logApprox(v);
        out[2 * k + 1] = 0.0f;
    }
    if (outOfRange == 0)
        return;
    for (int k = 0; k < count; ++k)
    {
        const float v = magnitudes[k] + floor;
        if (!floatmath::logInRange(v))
            out[2 * k] = std::log(v);
    }
}

// bins[k] = e^(re) (cos im, sin im). When any value is out of the vectorised functions' ranges,
// all bins go through the std:: functions.
void complexExponentials(std::complex<float>* bins, int count) noexcept
{
    float* io = reinterpret_cast<float*>(bins);
    std::uint32_t inRange = ~0u;
    for (int k = 0; k < count; ++k)
        inRange &= floatmath::maskOf(floatmath::expInRange(io[2 * k])) &
                   floatmath::maskOf(floatmath::sinCosInRange(io[2 * k + 1]));
    if (inRange == 0)
    {
        for (int k = 0; k < count; ++k)
            bins[k] = std::polar(std::exp(bins[k].real()), bins[k].imag());
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        float sine;
        float cosine;
        floatmath::sinCosApprox(io[2 * k + 1], sine, cosine);
        const float magnitude = floatmath::expApprox(io[2 * k]);
        io[2 * k] = magnitude * cosine;
        io[2 * k + 1] = magnitude * sine;
    }
}
} // namespace

bool makeMinimumPhase(PluginFftWorkspace& workspace, double* kernel, int length, double sampleRate,
                      double referenceHz) noexcept
{
    const int m = workspace.getFftSize();
    if (!workspace.isPrepared() || length < 1 || length > m)
        return false;

    const double reference = singleBinMagnitude(kernel, length, sampleRate, referenceHz);
    PluginRealFftFloat& fft = workspace.getFft();
    float* time = workspace.getTime();
    std::complex<float>* bins = workspace.getSpectrum();
    // The scratch buffer is all zeros between conversions: holding the kernel in its first
    // `length` values makes it the zero-padded transform input without clearing M values.
    float* padded = workspace.getScratch();
    const int half = m / 2;
    const int binCount = half + 1;

    std::copy(kernel, kernel + length, padded);
    fft.forward(padded, bins);
    std::fill(padded, padded + length, 0.0f);

    // Squared magnitudes into the time buffer and their peak in the same pass. They are not
    // negative, so their bit patterns order like their values and the maximum is an integer
    // maximum, which vectorises. The square roots follow in a loop of their own (std::sqrt may
    // set errno, which keeps a loop that calls it from vectorising).
    const float* interleaved = reinterpret_cast<const float*>(bins);
    std::uint32_t peakBits = 0;
    for (int k = 0; k < binCount; ++k)
    {
        const float re = interleaved[2 * k];
        const float im = interleaved[2 * k + 1];
        const float power = re * re + im * im;
        time[k] = power;
        const std::uint32_t bits = floatmath::bitsOf(power);
        peakBits = bits > peakBits ? bits : peakBits;
    }
    for (int k = 0; k < binCount; ++k)
        time[k] = std::sqrt(time[k]);
    const float peak = std::sqrt(floatmath::floatOf(peakBits));
    const float floor = (peak > 0.0f ? peak : 1e-12f) * 1e-7f;
    logMagnitudes(time, floor, bins, binCount);

    // Real cepstrum, folded onto positive quefrencies: the causal (minimum-phase) counterpart.
    fft.inverse(bins, time);
    const float invM = 1.0f / static_cast<float>(m);
    const float twiceInvM = 2.0f * invM;
    time[0] *= invM;
    for (int i = 1; i < half; ++i)
        time[i] *= twiceInvM;
    time[half] *= invM;
    std::fill(time + half + 1, time + m, 0.0f);

    fft.forward(time, bins);
    complexExponentials(bins, binCount);
    fft.inverse(bins, time);
    const double scale = 1.0 / m;
    for (int i = 0; i < length; ++i)
        kernel[i] = static_cast<double>(time[i]) * scale;

    const double measured = singleBinMagnitude(kernel, length, sampleRate, referenceHz);
    if (measured > 1e-12)
    {
        const double gain = reference / measured;
        for (int i = 0; i < length; ++i)
            kernel[i] *= gain;
    }
    return true;
}

void copySpectrumFrameWithDecay(float* destination, const float* source, int binCount) noexcept
{
    constexpr float decay = 0.891250938f; // 10^(-0.05)
    for (int i = 0; i < binCount; ++i)
    {
        const float v = source[i];
        destination[i] = v < 1e-6f ? std::max(0.0f, v * decay) : v;
    }
}
} // namespace ryx
