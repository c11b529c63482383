#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginFloatMath.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx
{
double singleBinMagnitude(const double* samples, int count, double sampleRate, double frequency) noexcept
{
    if (count <= 0 || !(sampleRate > 0.0))
        return 0.0;
    // Four interleaved phasor chains (samples k, k + 1, k + 2, k + 3, each advancing by four
    // steps) keep the multiplications independent of each other.
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const std::complex<double> step(std::cos(w), -std::sin(w));
    const std::complex<double> step2 = step * step;
    const std::complex<double> step4 = step2 * step2;
    const std::complex<double> start[4] = {{1.0, 0.0}, step, step2, step2 * step};
    double pr[4], pi[4], sr[4] = {}, si[4] = {};
    for (int j = 0; j < 4; ++j)
    {
        pr[j] = start[j].real();
        pi[j] = start[j].imag();
    }
    const double ar = step4.real(), ai = step4.imag();
    int k = 0;
    for (; k + 4 <= count; k += 4)
        for (int j = 0; j < 4; ++j)
        {
            const double x = samples[k + j];
            sr[j] += x * pr[j];
            si[j] += x * pi[j];
            const double r = pr[j] * ar - pi[j] * ai;
            pi[j] = pr[j] * ai + pi[j] * ar;
            pr[j] = r;
        }
    for (int j = 0; k < count; ++k, ++j)
    {
        sr[j] += samples[k] * pr[j];
        si[j] += samples[k] * pi[j];
    }
    return std::hypot((sr[0] + sr[1]) + (sr[2] + sr[3]), (si[0] + si[1]) + (si[2] + si[3]));
}

namespace
{
// The per-bin passes below are compiled twice where the compiler can dispatch at run time: for
// AVX2 and for the base instruction set, chosen when the program loads. Both round alike: AVX2
// only widens the vectors (FMA is not enabled, so no multiply-add is fused). ThreadSanitizer
// instruments the dispatch function, which runs before its runtime exists: one version there.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RYX_PER_BIN_PASS __attribute__((target_clones("avx2", "default")))
#else
#define RYX_PER_BIN_PASS
#endif

// Squared magnitudes of `count` bins into `powers`; returns the largest. They are not negative,
// so their bit patterns order like their values and the maximum is an integer maximum, which
// vectorises.
RYX_PER_BIN_PASS float squaredMagnitudes(const std::complex<float>* bins, float* powers, int count) noexcept
{
    const float* interleaved = reinterpret_cast<const float*>(bins);
    std::uint32_t peakBits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float re = interleaved[2 * k];
        const float im = interleaved[2 * k + 1];
        const float power = re * re + im * im;
        powers[k] = power;
        const std::uint32_t bits = floatmath::bitsOf(power);
        peakBits = bits > peakBits ? bits : peakBits;
    }
    return floatmath::floatOf(peakBits);
}

// Square roots in place. std::sqrt may set errno, which keeps a loop calling it from
// vectorising; the SSE2 instruction gives the same correctly rounded results four at a time.
void squareRoots(float* values, int count) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(values + k, _mm_sqrt_ps(_mm_loadu_ps(values + k)));
#endif
    for (; k < count; ++k)
        values[k] = std::sqrt(values[k]);
}

// scale * ln(magnitude + floor) into the real parts of `bins`, imaginary parts 0; values out of
// the vectorised logarithm's range go through std::log.
RYX_PER_BIN_PASS void logMagnitudes(const float* magnitudes, float floor, float scale,
                                    std::complex<float>* bins, int count) noexcept
{
    float* out = reinterpret_cast<float*>(bins);
    std::uint32_t outOfRange = 0; // an integer reduction vectorises, a bool one does not
    for (int k = 0; k < count; ++k)
    {
        const float v = magnitudes[k] + floor;
        outOfRange |= ~floatmath::maskOf(floatmath::logInRange(v));
        out[2 * k] = floatmath::logApprox(v) * scale;
        out[2 * k + 1] = 0.0f;
    }
    if (outOfRange == 0)
        return;
    for (int k = 0; k < count; ++k)
    {
        const float v = magnitudes[k] + floor;
        if (!floatmath::logInRange(v))
            out[2 * k] = std::log(v) * scale;
    }
}

// bins[k] = e^(re) (cos im, sin im). When any value is out of the vectorised functions' ranges,
// all bins go through the std:: functions.
RYX_PER_BIN_PASS void complexExponentials(std::complex<float>* bins, int count) noexcept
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

    // A kernel far from unit scale is converted at a power-of-two scale near 1 (exact, and its
    // result is rescaled below): the float squared magnitudes of taps below about 1e-19 would
    // underflow, above 1e19 overflow. Kernels within 2^-30 .. 2^30 are converted as they are.
    double largest = 0.0;
    for (int i = 0; i < length; ++i)
        largest = std::max(largest, std::abs(kernel[i]));
    int exponent = 0;
    if (largest > 0.0 && std::isfinite(largest) && (largest < 0x1p-30 || largest > 0x1p30))
        std::frexp(largest, &exponent);
    const double toUnit = std::ldexp(1.0, -exponent);
    for (int i = 0; i < length; ++i)
        padded[i] = static_cast<float>(kernel[i] * toUnit);
    fft.forward(padded, bins);
    std::fill(padded, padded + length, 0.0f);

    // Magnitudes into the time buffer.
    const float peak = std::sqrt(squaredMagnitudes(bins, time, binCount));
    squareRoots(time, binCount);
    const float floor = (peak > 0.0f ? peak : 1e-12f) * 1e-7f;

    // Real cepstrum, folded onto positive quefrencies: the causal (minimum-phase) counterpart.
    // The inverse transform is unscaled; its 1 / M and the folding's factor 2 are applied to the
    // logarithms before it (exact for the power-of-two sizes the filters use), and the two
    // unfolded quefrencies 0 and M / 2 are halved after it.
    const float invM = 1.0f / static_cast<float>(m);
    logMagnitudes(time, floor, 2.0f * invM, bins, binCount);
    fft.inverseOverwriting(bins, time);
    time[0] *= 0.5f;
    time[half] *= 0.5f;
    std::fill(time + half + 1, time + m, 0.0f);

    fft.forward(time, bins);
    complexExponentials(bins, binCount);
    fft.inverseOverwriting(bins, time);
    const double scale = 1.0 / m;
    for (int i = 0; i < length; ++i)
        kernel[i] = static_cast<double>(time[i]) * scale;

    const double measured = singleBinMagnitude(kernel, length, sampleRate, referenceHz);
    // Without energy at the reference frequency the kernel keeps the input's scale.
    const double gain = measured > 1e-12 ? reference / measured : std::ldexp(1.0, exponent);
    if (measured > 1e-12 || exponent != 0)
        for (int i = 0; i < length; ++i)
            kernel[i] *= gain;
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

#undef RYX_PER_BIN_PASS
