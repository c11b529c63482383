#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <algorithm>
#include <cmath>
#include <complex>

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

bool makeMinimumPhase(PluginFftWorkspace& workspace, double* kernel, int length, double sampleRate,
                      double referenceHz) noexcept
{
    const int m = workspace.getFftSize();
    if (!workspace.isPrepared() || length < 1 || length > m)
        return false;

    const double reference = singleBinMagnitude(kernel, length, sampleRate, referenceHz);
    PluginRealFft& fft = workspace.getFft();
    double* time = workspace.getTime();
    std::complex<double>* bins = workspace.getSpectrum();
    const int half = m / 2;

    std::fill(time, time + m, 0.0);
    std::copy(kernel, kernel + length, time);
    fft.forward(time, bins);

    double peak = 0.0;
    for (int k = 0; k <= half; ++k)
        peak = std::max(peak, std::abs(bins[k]));
    const double floor = (peak > 0.0 ? peak : 1e-12) * 1e-7;
    for (int k = 0; k <= half; ++k)
        bins[k] = {std::log(std::abs(bins[k]) + floor), 0.0};

    // Real cepstrum, folded onto positive quefrencies: the causal (minimum-phase) counterpart.
    fft.inverse(bins, time);
    const double invM = 1.0 / m;
    time[0] *= invM;
    for (int i = 1; i < half; ++i)
        time[i] *= 2.0 * invM;
    time[half] *= invM;
    std::fill(time + half + 1, time + m, 0.0);

    fft.forward(time, bins);
    for (int k = 0; k <= half; ++k)
        bins[k] = std::polar(std::exp(bins[k].real()), bins[k].imag());
    fft.inverse(bins, time);
    for (int i = 0; i < length; ++i)
        kernel[i] = time[i] * invM;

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
