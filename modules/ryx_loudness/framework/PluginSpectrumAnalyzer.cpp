#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
bool PluginSpectrumAnalyzer::prepare(int newFftSize, int newWindowType, double newKaiserBeta)
{
    release();
    kaiserBeta = newKaiserBeta;
    windowType = newWindowType;
    if (!fft.prepare(newFftSize))
        return false;

    fftSize = newFftSize;
    paddedSize = paddedToSimdStride(newFftSize);
    binCount = newFftSize / 2 + 1;
    windowSum = newFftSize;
    input.allocate(static_cast<std::size_t>(paddedSize));
    output.allocate(static_cast<std::size_t>(paddedSize));

    if (static_cast<PluginWindowType>(newWindowType) != PluginWindowType::rectangular)
    {
        window.allocate(static_cast<std::size_t>(fftSize));
        windowSum = fillAnalysisWindow(window.data(), fftSize, newWindowType, newKaiserBeta);
    }
    return true;
}

void PluginSpectrumAnalyzer::release() noexcept
{
    fft.release();
    window.release();
    input.release();
    output.release();
    fftSize = 0;
    paddedSize = 0;
    binCount = 0;
    windowSum = 0.0;
}

void PluginSpectrumAnalyzer::fftToMagnitudes(const double* packed, float* magnitudes,
                                             bool normalise) const noexcept
{
    if (binCount < 2)
        return;
    double scale = 1.0;
    double factor = 1.0;
    if (normalise && windowSum > 1e-9)
    {
        scale = 1.0 / windowSum;
        factor = 2.0;
    }
    magnitudes[0] = static_cast<float>(std::abs(packed[0]) * scale);
    magnitudes[binCount - 1] = static_cast<float>(std::abs(packed[1]) * scale);
    const double inner = factor * scale;
    for (int k = 1; k < binCount - 1; ++k)
        magnitudes[k] = static_cast<float>(
            inner * std::sqrt(packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]));
}

void PluginSpectrumAnalyzer::computeMagnitudes(const float* samples, float* magnitudes) noexcept
{
    if (!isPrepared())
        return;
    std::copy(samples, samples + fftSize, input.data());
    analyseInput(magnitudes);
}

void PluginSpectrumAnalyzer::computeMagnitudes(const double* samples, float* magnitudes) noexcept
{
    if (!isPrepared())
        return;
    std::copy(samples, samples + fftSize, input.data());
    analyseInput(magnitudes);
}

void PluginSpectrumAnalyzer::analyseInput(float* magnitudes) noexcept
{
    double* in = input.data();
    if (!window.empty())
        for (int i = 0; i < fftSize; ++i)
            in[i] *= window[static_cast<std::size_t>(i)];
    fft.forwardPacked(in, in);
    fftToMagnitudes(in, magnitudes, true);
}
} // namespace ryx
