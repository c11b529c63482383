/*
 * Turns a frame of samples into windowed FFT magnitudes. Sizes and window table are fixed once by
 * prepare; each computeMagnitudes overload then copies its frame into the shared input buffer, and
 * analyseInput windows it, transforms it in place and converts the packed result. That buffer is
 * overwritten on every call, so nothing carries over between frames.
 */
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx
{
bool PluginSpectrumAnalyzer::prepare(int newFftSize, int newWindowType, double newKaiserBeta)
{
    release();
    // These two record the request even when the size is refused below; release() resets the sizes
    // and the sum but not them.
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

    // Rectangular leaves the table empty, which analyseInput reads as no multiplication, and the
    // sum stays N. An unknown type gets a table of ones instead.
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
        // A real sine splits evenly between bin k and its mirror, hence the 2. DC and Nyquist have
        // no mirror and take the scale alone.
        scale = 1.0 / windowSum;
        factor = 2.0;
    }
    magnitudes[0] = static_cast<float>(std::abs(packed[0]) * scale);
    magnitudes[binCount - 1] = static_cast<float>(std::abs(packed[1]) * scale);
    const double inner = factor * scale;
    int k = 1;
#if defined(__SSE2__)
    // Two bins at a time: std::sqrt may set errno, which keeps the loop from vectorising; the
    // SSE2 square root rounds the same.
    const __m128d innerPair = _mm_set1_pd(inner);
    // Stops short of the Nyquist bin written above. With N = 16 there are 9 bins: the pairs cover
    // 1 to 6 and the scalar loop below finishes 7.
    for (; k + 2 <= binCount - 1; k += 2)
    {
        const __m128d a = _mm_loadu_pd(packed + 2 * k);     // re k, im k
        const __m128d b = _mm_loadu_pd(packed + 2 * k + 2); // re k+1, im k+1
        const __m128d re = _mm_unpacklo_pd(a, b);
        const __m128d im = _mm_unpackhi_pd(a, b);
        const __m128d m =
            _mm_mul_pd(innerPair, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im))));
        magnitudes[k] = static_cast<float>(_mm_cvtsd_f64(m));
        magnitudes[k + 1] = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(m, m)));
    }
#endif
    for (; k < binCount - 1; ++k)
        magnitudes[k] = static_cast<float>(
            inner * std::sqrt(packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]));
}

void PluginSpectrumAnalyzer::computeMagnitudes(const float* samples, float* magnitudes) noexcept
{
    if (!isPrepared())
        return;
    // The whole frame is copied before any magnitude is written, which is what lets both pointers
    // name the same memory.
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
