// Single-bin DFT, minimum-phase conversion, the FFT workspace and the decaying frame copy.

#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginRealFft.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <tuple>
#include <vector>

namespace
{
using ryx::makeMinimumPhase;
using ryx::PluginFftWorkspace;
using ryx::singleBinMagnitude;

TEST(SingleBinMagnitude, CosineOnItsFrequencyAndDegenerateInputs)
{
    std::vector<double> x(4800);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::cos(2 * M_PI * 1000.0 * double(i) / 48000.0);
    // The 4800 samples hold 100 whole cycles of 1 kHz, so the unnormalised magnitude is N / 2 =
    // 2400. At 2 kHz the sum runs over whole cycles as well and cancels to zero.
    EXPECT_NEAR(singleBinMagnitude(x.data(), 4800, 48000.0, 1000.0), 2400.0, 1e-6);
    EXPECT_NEAR(singleBinMagnitude(x.data(), 4800, 48000.0, 2000.0), 0.0, 1e-6);
    EXPECT_EQ(singleBinMagnitude(x.data(), 0, 48000.0, 1000.0), 0.0);
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, 0.0, 1000.0), 0.0);
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, -48000.0, 1000.0), 0.0);
    // NaN fails every ordered comparison, so a plain "rate <= 0" check would let it through; it
    // must still give 0.
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, std::nan(""), 1000.0), 0.0);
    const double dc[3]{1.0, 2.0, -0.5};
    // At 0 Hz the phase factor is 1 for each sample, so the result is the absolute sum: 1 + 2 -
    // 0.5 = 2.5.
    EXPECT_NEAR(singleBinMagnitude(dc, 3, 44100.0, 0.0), 2.5, 1e-15);
}

// A linear-phase low-pass: windowed sinc, energy centred on its middle tap.
std::vector<double> linearPhaseLowPass(int length, double cutoff)
{
    // The cutoff is a fraction of the sample rate. An odd length puts a tap exactly on the centre
    // (tap 127 of 255), where the sinc would be 0 / 0 and its limit, 2 * cutoff, is used.
    std::vector<double> h(static_cast<std::size_t>(length));
    const double c = (length - 1) / 2.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i - c;
        const double sinc = t == 0.0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * t) / (M_PI * t);
        h[static_cast<std::size_t>(i)] = sinc * (0.54 - 0.46 * std::cos(2 * M_PI * i / (length - 1)));
    }
    return h;
}

// Sums the squared taps over the half-open range from `from` up to but not including `to`.
double energy(const std::vector<double>& h, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i)
        e += h[i] * h[i];
    return e;
}

TEST(MakeMinimumPhase, KeepsMagnitudeAndReferenceGainAndMovesEnergyToTheFront)
{
    const double fs = 48000.0;
    const int length = 255;
    for (double cutoff : {0.05, 0.2})
    {
        const auto original = linearPhaseLowPass(length, cutoff);
        auto kernel = original;
        PluginFftWorkspace ws;
        // The transform is far longer than the 255 taps because the inverse transform of a log
        // magnitude decays slowly; on a short grid its tail would wrap round and disturb the
        // result.
        ASSERT_TRUE(ws.prepare(length, 4096));
        ASSERT_TRUE(makeMinimumPhase(ws, kernel.data(), length, fs, 1000.0));

        // The conversion rescales its result to the original's gain at the reference frequency, so
        // this one point is held much tighter than the rest of the response.
        EXPECT_NEAR(singleBinMagnitude(kernel.data(), length, fs, 1000.0),
                    singleBinMagnitude(original.data(), length, fs, 1000.0), 1e-12);

        for (double f = 50.0; f < fs / 2; f *= 1.25)
        {
            const double before = singleBinMagnitude(original.data(), length, fs, f);
            const double after = singleBinMagnitude(kernel.data(), length, fs, f);
            // In the stop band both magnitudes are tiny and a ratio in decibels says little, so
            // points at or below 1e-3 are left out.
            if (before > 1e-3)
            {
                EXPECT_NEAR(20 * std::log10(after / before), 0.0, 0.05) << "cutoff " << cutoff << " f " << f;
            }
        }

        // Equal magnitudes mean equal total energy, so only its place in time may change. The
        // first quarter, 63 of 255 taps, holds under 5 % before the conversion and over 95 % after
        // it.
        const double total = energy(original, 0, length);
        EXPECT_NEAR(energy(kernel, 0, length), total, total * 1e-3);
        EXPECT_LT(energy(original, 0, length / 4), 0.05 * total);
        EXPECT_GT(energy(kernel, 0, length / 4), 0.95 * total);
        // The largest tap sits near the start instead of the middle.
        const auto peakAt = std::max_element(kernel.begin(), kernel.end(),
                                             [](double a, double b) { return std::abs(a) < std::abs(b); });
        EXPECT_LT(peakAt - kernel.begin(), length / 8);
    }
}

TEST(MakeMinimumPhase, MinimumPhaseKernelStaysAsItIs)
{
    // 1 - 0.5 z^-1 has its zero inside the unit circle: already minimum phase.
    std::vector<double> kernel{1.0, -0.5, 0.0, 0.0, 0.0};
    PluginFftWorkspace ws;
    // The workspace is prepared for five taps and later serves a three-tap kernel as well: the
    // prepared length is an upper limit, not an exact match.
    ASSERT_TRUE(ws.prepare(5, 1024));
    ASSERT_TRUE(makeMinimumPhase(ws, kernel.data(), 5, 48000.0, 1000.0));
    EXPECT_NEAR(kernel[0], 1.0, 1e-4);
    EXPECT_NEAR(kernel[1], -0.5, 1e-4);
    for (int i = 2; i < 5; ++i)
        EXPECT_NEAR(kernel[static_cast<std::size_t>(i)], 0.0, 1e-4);

    // Its mirror 0.5 - z^-1 (zero outside the circle) becomes the same kernel scaled to keep
    // the reference gain.
    std::vector<double> mirror{-0.5, 1.0, 0.0};
    ASSERT_TRUE(makeMinimumPhase(ws, mirror.data(), 3, 48000.0, 1000.0));
    // The first tap turns from -0.5 to a positive value: the conversion sees magnitudes only, so
    // the sign of the input is lost, and a minimum-phase result starts with the exponential of a
    // real number.
    EXPECT_NEAR(mirror[0], 1.0, 1e-4);
    EXPECT_NEAR(mirror[1], -0.5, 1e-4);
}

TEST(MakeMinimumPhase, RefusesUnfitWorkspacesAndSurvivesSilentKernels)
{
    std::vector<double> kernel{0.25, 0.5, 0.25};
    const auto copy = kernel;
    PluginFftWorkspace unprepared;
    EXPECT_FALSE(makeMinimumPhase(unprepared, kernel.data(), 3, 48000.0, 1000.0));
    EXPECT_EQ(kernel, copy);

    PluginFftWorkspace small;
    // This workspace is validly prepared but holds two taps, one fewer than the kernel. The
    // refusal must come before any write, hence the comparison with the copy.
    ASSERT_TRUE(small.prepare(2, 2));
    EXPECT_FALSE(makeMinimumPhase(small, kernel.data(), 3, 48000.0, 1000.0));
    EXPECT_EQ(kernel, copy);

    PluginFftWorkspace ws;
    ASSERT_TRUE(ws.prepare(16, 64));
    // All magnitudes are zero here, so without a floor the logarithm would be minus infinity and
    // the taps would turn into NaN.
    std::vector<double> silent(16, 0.0);
    ASSERT_TRUE(makeMinimumPhase(ws, silent.data(), 16, 48000.0, 1000.0));
    for (double v : silent)
    {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LT(std::abs(v), 1e-12);
    }
}

TEST(MakeMinimumPhase, TinyKernelsConvertLikeTheirScaledUpCopies)
{
    // The conversion does not depend on the kernel's scale: the floor follows the peak. Taps
    // of 1e-20 or 1e-32 have squared magnitudes below the range of float, and 1e20 above it.
    constexpr int length = 64;
    // The taps are 1, 1, 0.25, -0.125, 0.0625 and so on: no symmetry, and a tail that has died
    // away long before tap 63.
    std::vector<double> unit(length, 0.0);
    unit[0] = 1.0;
    unit[1] = 1.0;
    for (int i = 2; i < length; ++i)
        unit[static_cast<std::size_t>(i)] = std::pow(0.5, i) * (i % 2 == 0 ? 1.0 : -1.0);
    for (const double scale : {1e-20, 1e-32, 1e20})
    {
        auto reference = unit;
        auto tiny = unit;
        for (double& v : tiny)
            v *= scale;
        PluginFftWorkspace ws;
        ASSERT_TRUE(ws.prepare(length, 256));
        ASSERT_TRUE(makeMinimumPhase(ws, reference.data(), length, 48000.0, 1000.0));
        // Both conversions share one workspace, so the second must not depend on what the first
        // left in it.
        ASSERT_TRUE(makeMinimumPhase(ws, tiny.data(), length, 48000.0, 1000.0));
        const double peak =
            std::abs(*std::max_element(reference.begin(), reference.end(),
                                       [](double a, double b) { return std::abs(a) < std::abs(b); }));
        // Dividing by the scale brings the taps back to the reference's range, and one tolerance
        // relative to its peak then fits all scales.
        for (int i = 0; i < length; ++i)
            EXPECT_NEAR(tiny[static_cast<std::size_t>(i)] / scale, reference[static_cast<std::size_t>(i)],
                        1e-4 * peak)
                << "scale " << scale << " tap " << i;
    }
}

// The conversion's steps carried out in long double with a plain radix-2 FFT: the reference
// the single-precision conversion is held to.
class LongDoubleFft
{
public:
    using Complex = std::complex<long double>;

    // The size must be a power of two. Half a turn of twiddles is enough, because the butterflies
    // use indices below size / 2.
    explicit LongDoubleFft(int size)
        : n(size)
        , twiddles(static_cast<std::size_t>(size / 2))
    {
        // Written out as a long double literal because M_PI is only a double and would limit the
        // precision of the whole reference.
        const long double pi = 3.141592653589793238462643383279502884L;
        for (int j = 0; j < size / 2; ++j)
            twiddles[static_cast<std::size_t>(j)] = std::polar(1.0L, -2.0L * pi * j / size);
    }

    /** In place; `inverse` conjugates the twiddles (unscaled). */
    void transform(std::vector<Complex>& x, bool inverse) const
    {
        const auto size = static_cast<std::size_t>(n);
        // Puts the input into bit-reversed order. j counts along with i, but with the carry
        // running from the top bit down: for size 8 it takes the values 4, 2, 6, 1 while i goes 1,
        // 2, 3, 4.
        for (std::size_t i = 1, j = 0; i < size; ++i)
        {
            std::size_t bit = size >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j |= bit;
            // Each pair is met twice, once from either side; swapping only when i < j keeps the
            // second meeting from undoing the first.
            if (i < j)
                std::swap(x[i], x[j]);
        }
        // Joins neighbouring blocks into blocks of twice the length. The table is built for the
        // full size, so a shorter block steps through it by `stride`: with size 8 and length 4, k
        // = 1 reads entry 2, a quarter turn.
        for (std::size_t length = 2; length <= size; length <<= 1)
        {
            const std::size_t stride = size / length;
            for (std::size_t start = 0; start < size; start += length)
                for (std::size_t k = 0; k < length / 2; ++k)
                {
                    Complex w = twiddles[k * stride];
                    if (inverse)
                        w = std::conj(w);
                    // Both inputs are read before either output is stored, as the outputs go to
                    // the same two places.
                    const Complex a = x[start + k];
                    const Complex b = x[start + k + length / 2] * w;
                    x[start + k] = a + b;
                    x[start + k + length / 2] = a - b;
                }
        }
    }

private:
    int n;
    std::vector<Complex> twiddles;
};

// Sums the DFT at one frequency directly. The angle is computed anew from k for each tap, so no
// rounding builds up as it would by multiplying a rotating phase.
long double singleBinMagnitudeLong(const std::vector<long double>& x, double rate, double hz)
{
    const long double w = 2.0L * 3.141592653589793238462643383279502884L * hz / rate;
    std::complex<long double> sum = 0.0L;
    for (std::size_t k = 0; k < x.size(); ++k)
        sum += x[k] * std::polar(1.0L, -w * static_cast<long double>(k));
    return std::abs(sum);
}

// Rebuilds a kernel from its magnitudes alone: transform, take the logarithm, go back to time,
// fold the negative times onto the positive ones, transform, exponentiate and go back again. m
// must be a power of two no smaller than the kernel, because the taps are copied into a buffer of
// m points.
std::vector<double> referenceMinimumPhase(const std::vector<double>& kernel, int m, double rate, double hz)
{
    using Complex = LongDoubleFft::Complex;
    const LongDoubleFft fft(m);
    const auto size = static_cast<std::size_t>(m);
    const std::size_t half = size / 2;
    const std::vector<long double> original(kernel.begin(), kernel.end());

    std::vector<Complex> x(size);
    for (std::size_t i = 0; i < kernel.size(); ++i)
        x[i] = static_cast<long double>(kernel[i]);
    fft.transform(x, false);
    long double peak = 0.0L;
    for (std::size_t k = 0; k <= half; ++k)
        peak = std::max(peak, std::abs(x[k]));
    // The floor lies 140 dB below the peak and keeps the logarithm finite where the response is
    // zero. A silent kernel has no peak, so a tiny constant takes its place.
    const long double floor = (peak > 0.0L ? peak : 1e-12L) * 1e-7L;
    std::vector<Complex> logMagnitude(size);
    // Writes each value to bin k and to its mirror, with size 8 for instance to 3 and 5. The
    // modulo sends bin 0 to itself. This symmetry makes the inverse transform real, which is why
    // only real parts are read below.
    for (std::size_t k = 0; k <= half; ++k)
        logMagnitude[k] = logMagnitude[(size - k) % size] = std::log(std::abs(x[k]) + floor);
    fft.transform(logMagnitude, true);

    std::vector<Complex> folded(size);
    // Index 0 and the middle index are their own mirrors and keep weight 1. The indices between
    // them are doubled to take in their mirrored half, which stays zero. Dividing by m makes up
    // for the unscaled inverse transform.
    folded[0] = logMagnitude[0].real() / m;
    for (std::size_t i = 1; i < half; ++i)
        folded[i] = 2.0L * logMagnitude[i].real() / m;
    folded[half] = logMagnitude[half].real() / m;
    fft.transform(folded, false);
    // The exponential turns the folded log spectrum into a spectrum whose magnitude is the
    // original one plus the floor, now with the minimum phase belonging to it.
    for (auto& bin : folded)
        bin = std::exp(bin);
    fft.transform(folded, true);

    std::vector<long double> result(kernel.size());
    // Only as many taps as the kernel had are kept; the rest of the m points is dropped.
    for (std::size_t i = 0; i < kernel.size(); ++i)
        result[i] = folded[i].real() / m;
    // The floor and the cut tail shift the level slightly, so the gain at the reference frequency
    // is measured and restored. For a practically silent result this is skipped, as the division
    // would blow up.
    const long double measured = singleBinMagnitudeLong(result, rate, hz);
    if (measured > 1e-12L)
    {
        const long double gain = singleBinMagnitudeLong(original, rate, hz) / measured;
        for (auto& v : result)
            v *= gain;
    }
    return std::vector<double>(result.begin(), result.end());
}

// A linear-phase kernel of odd `length` by frequency sampling: the zero-phase response
// `response(hz)` on a grid of 2 (length - 1) points, centred and Hann-windowed.
template <typename Response> std::vector<double> frequencySampled(int length, double rate, Response response)
{
    // With this grid the bins run from 0 Hz to half the sample rate in length - 1 steps: 1025 taps
    // give 2048 points and 1025 bins.
    const int grid = 2 * (length - 1);
    ryx::PluginRealFft fft;
    fft.prepare(grid);
    std::vector<std::complex<double>> bins(static_cast<std::size_t>(grid / 2 + 1));
    for (int k = 0; k <= grid / 2; ++k)
        bins[static_cast<std::size_t>(k)] = response(rate * k / grid);
    std::vector<double> impulse(static_cast<std::size_t>(grid));
    fft.inverse(bins.data(), impulse.data());
    std::vector<double> h(static_cast<std::size_t>(length));
    const int centre = (length - 1) / 2;
    for (int n = 0; n < length; ++n)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (length - 1));
        // Moves time zero from index 0 to the middle tap, with negative times read from the end of
        // the grid. For 1025 taps, tap 512 reads index 0 and tap 0 reads 1536. The division by
        // `grid` undoes the unscaled inverse.
        h[static_cast<std::size_t>(n)] =
            impulse[static_cast<std::size_t>((n - centre + grid) % grid)] / grid * window;
    }
    return h;
}

// Shaped like a loudness contour: low lift, presence dip, high lift.
double contourResponse(double hz)
{
    // Clamping to 1 Hz keeps the DC bin away from a division by zero and from log(0); the response
    // there is close to 4.
    const double f = std::max(hz, 1.0);
    return 1.0 + 3.0 / (1.0 + std::pow(f / 100.0, 2.0)) + 0.5 / (1.0 + std::pow(8000.0 / f, 2.0)) -
           0.2 * std::exp(-std::pow(std::log(f / 3000.0), 2.0));
}

std::vector<double> contourKernel(int length)
{
    return frequencySampled(length, 48000.0, contourResponse);
}

// The contour with two narrow notches, at 3 kHz (depth 1e-6 of the response there) and
// 11 kHz (1e-5): after windowing they reach down to about 1e-5 of the kernel's peak, a few
// decades above the 1e-7 floor, where float rounding of the magnitudes weighs most.
std::vector<double> notchedKernel(int length)
{
    return frequencySampled(length, 48000.0,
                            [](double hz)
                            {
                                double r = contourResponse(hz);
                                for (const auto& [centre, depth, width] :
                                     {std::tuple<double, double, double>{3000.0, 1e-6, 300.0},
                                      std::tuple<double, double, double>{11000.0, 1e-5, 1500.0}})
                                {
                                    const double d = (hz - centre) / width;
                                    // The factor equals `depth` at the centre and tends to 1 far
                                    // away. One `width` off the centre it is about one half, so
                                    // 3300 Hz is halved by the first notch.
                                    r *= (d * d + depth) / (d * d + 1.0);
                                }
                                return r;
                            });
}

// Returns the magnitudes of bins 0 to m / 2 of the kernel padded with zeros to m points. The
// kernel must not be longer than m.
std::vector<double> magnitudes(const std::vector<double>& kernel, int m)
{
    ryx::PluginRealFft fft;
    fft.prepare(m);
    std::vector<double> time(static_cast<std::size_t>(m));
    std::copy(kernel.begin(), kernel.end(), time.begin());
    std::vector<std::complex<double>> bins(static_cast<std::size_t>(m / 2 + 1));
    fft.forward(time.data(), bins.data());
    std::vector<double> result(bins.size());
    for (std::size_t k = 0; k < bins.size(); ++k)
        result[k] = std::abs(bins[k]);
    return result;
}

// A single tap has the same magnitude at all frequencies, so its minimum-phase form is an impulse
// at tap 0 and the whole delay must vanish.
std::vector<double> delayedImpulse(int length)
{
    std::vector<double> h(static_cast<std::size_t>(length));
    h[static_cast<std::size_t>(length / 2)] = 1.0;
    return h;
}

TEST(MakeMinimumPhase, SinglePrecisionResultMatchesALongDoubleReferenceOfTheSameSteps)
{
    const double fs = 48000.0;
    struct Case
    {
        const char* name;
        int length;
        int fftSize;
        std::vector<double> (*make)(int length);
        double kernelTolerance;   // of the reference kernel's largest tap
        double spectrumTolerance; // of the original's largest magnitude
    };
    // Float rounding through four transforms of up to 2^16 points, the logarithm and the
    // exponential; it grows where the log magnitude comes near the floor. (Measured: impulse
    // 1e-13; contour 1.4e-7 kernel, 6.6e-7 spectrum; notches 4e-6 kernel, 6e-7 spectrum.)
    const Case cases[]{
        {"impulse at L/2, product size", 8193, 65536, delayedImpulse, 1e-7, 1e-7},
        {"contour, product size", 8193, 65536, contourKernel, 1e-6, 2e-6},
        {"contour, small", 1025, 4096, contourKernel, 1e-6, 2e-6},
        {"deep notches, product size", 8193, 65536, notchedKernel, 1e-5, 1e-5},
        {"deep notches, small", 1025, 4096, notchedKernel, 1e-5, 1e-5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto original = c.make(c.length);
        // The reference uses the same FFT size as the workspace. The wrap-round in time depends on
        // that size, so with another one the two would differ by more than rounding.
        const auto expected = referenceMinimumPhase(original, c.fftSize, fs, 1000.0);
        auto kernel = original;
        PluginFftWorkspace ws;
        ASSERT_TRUE(ws.prepare(c.length, c.fftSize));
        ASSERT_TRUE(makeMinimumPhase(ws, kernel.data(), c.length, fs, 1000.0));

        double largest = 0.0;
        double worst = 0.0;
        for (std::size_t i = 0; i < kernel.size(); ++i)
        {
            largest = std::max(largest, std::abs(expected[i]));
            worst = std::max(worst, std::abs(kernel[i] - expected[i]));
        }
        EXPECT_LE(worst, c.kernelTolerance * largest);

        // The magnitude response is kept wherever it lies well above the floor.
        const auto before = magnitudes(original, c.fftSize);
        const auto after = magnitudes(kernel, c.fftSize);
        const double peak = *std::max_element(before.begin(), before.end());
        double worstBin = 0.0;
        for (std::size_t k = 0; k < before.size(); ++k)
            if (before[k] >= 1e-4 * peak)
                worstBin = std::max(worstBin, std::abs(after[k] - before[k]));
        EXPECT_LE(worstBin, c.spectrumTolerance * peak);
    }
}

TEST(PluginFftWorkspace, PrepareChecksSizesAndReleaseClears)
{
    PluginFftWorkspace ws;
    // Refused are an empty kernel, a kernel longer than the transform and an odd transform size.
    EXPECT_FALSE(ws.prepare(0, 64));
    EXPECT_FALSE(ws.prepare(65, 64));
    EXPECT_FALSE(ws.prepare(8, 63));
    EXPECT_FALSE(ws.isPrepared());
    ASSERT_TRUE(ws.prepare(33, 128));
    EXPECT_EQ(ws.getKernelLength(), 33);
    EXPECT_EQ(ws.getFftSize(), 128);
    EXPECT_EQ(ws.getFft().getSize(), 128);
    for (void* p : {static_cast<void*>(ws.getTime()), static_cast<void*>(ws.getSpectrum()),
                    static_cast<void*>(ws.getScratch())})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    ws.release();
    EXPECT_EQ(ws.getKernelLength(), 0);
    EXPECT_EQ(ws.getFftSize(), 0);
    EXPECT_FALSE(ws.getFft().isPrepared());
}

TEST(CopySpectrumFrameWithDecay, KeepsLevelsAndFadesNearZeroValues)
{
    // Values of 1e-6 and above pass unchanged, 1e-6 itself included. Smaller positive ones are
    // multiplied by 10^(-0.05), about 0.89125, and negative ones become 0.
    const float source[5]{1e-3f, 1e-7f, -0.5f, 0.0f, 1e-6f};
    float destination[5]{};
    ryx::copySpectrumFrameWithDecay(destination, source, 5);
    EXPECT_EQ(destination[0], 1e-3f);
    EXPECT_NEAR(destination[1], 8.9125e-8f, 1e-11f);
    EXPECT_EQ(destination[2], 0.0f);
    EXPECT_EQ(destination[3], 0.0f);
    EXPECT_EQ(destination[4], 1e-6f);

    // Repeated copies fade by the factor 10^(-0.05) each: 20 copies make -20 dB in magnitude.
    float v = 1e-7f;
    // Source and destination are the same address here, so the copy also has to work in place.
    for (int i = 0; i < 20; ++i)
        ryx::copySpectrumFrameWithDecay(&v, &v, 1);
    EXPECT_NEAR(20 * std::log10(v / 1e-7f), -20.0, 1e-3);
}
} // namespace
