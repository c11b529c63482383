// Single-precision real FFT: against a direct DFT in double, round trips, unchanged input,
// alignment, sizes and concurrent planning beside the double-precision transform.

#include <ryx_loudness/framework/PluginRealFft.h>
#include <ryx_loudness/framework/PluginRealFftFloat.h>

#include "RealFftTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using ryx::PluginAlignedBuffer;
using ryx::PluginRealFftFloat;

std::vector<float> randomFloatSignal(int n, unsigned seed)
{
    return ryx::test::randomSignal<float>(n, seed);
}
using ryx::test::directDft;

// The parameter is the transform length n; each value runs the whole test with its own signal.
class RealFftFloatSizes : public ::testing::TestWithParam<int>
{
};

// The float spectrum is judged against a directly summed DFT of the same samples, then taken back
// to the time domain. Input and bins are checked for changes on the way.
TEST_P(RealFftFloatSizes, MatchesDirectDftWithinFloatRoundingAndRoundTrips)
{
    const int n = GetParam();
    PluginRealFftFloat fft;
    ASSERT_TRUE(fft.prepare(n));
    EXPECT_EQ(fft.getSize(), n);
    EXPECT_EQ(fft.getBinCount(), n / 2 + 1);

    const auto x = randomFloatSignal(n, static_cast<unsigned>(n));
    const auto expected = directDft(x);
    // Float rounding of an FFT grows like eps * sqrt(n) * log2(n) relative to |x| * sqrt(n).
    const double tol = 1e-6 * std::sqrt(double(n)) * std::log2(double(n) + 1.0);

    PluginAlignedBuffer<float> time(static_cast<std::size_t>(n));
    PluginAlignedBuffer<std::complex<float>> bins(static_cast<std::size_t>(n / 2 + 1));
    std::copy(x.begin(), x.end(), time.data());
    fft.forward(time.data(), bins.data());
    // For n = 64 the tolerance is 1e-6 * 8 * 6.02, about 4.8e-5.
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(bins[k].real(), expected[std::size_t(k)].real(), tol) << "bin " << k;
        EXPECT_NEAR(bins[k].imag(), expected[std::size_t(k)].imag(), tol) << "bin " << k;
    }
    // Bins 0 and n/2 of a real signal have no imaginary part. Exactly zero is required here, not
    // merely a value within the tolerance.
    EXPECT_EQ(bins[0].imag(), 0.0f);
    EXPECT_EQ(bins[n / 2].imag(), 0.0f);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(time[i], x[std::size_t(i)]) << "forward changed its input";

    // Copied by value before the inverse runs, so that a later change to the bins can be noticed
    // exactly.
    const std::complex<float> firstBin = bins[1 % (n / 2 + 1)];
    PluginAlignedBuffer<float> back(static_cast<std::size_t>(n));
    fft.inverse(bins.data(), back.data());
    EXPECT_EQ(bins[1 % (n / 2 + 1)], firstBin) << "inverse changed its input";
    // Division by n undoes the unnormalised inverse. The samples themselves do not grow with n, so
    // the bound lacks the sqrt(n) used for the bins: about 1.3e-5 for n = 8192.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(back[i] / float(n), x[std::size_t(i)], 1e-6 * std::log2(double(n) + 1.0)) << i;
}

// Starts at the smallest valid size; 100 is the one length that is not a power of two.
INSTANTIATE_TEST_SUITE_P(Sizes, RealFftFloatSizes, ::testing::Values(2, 4, 8, 64, 100, 512, 4096, 8192));

TEST(PluginRealFftFloat, UnalignedArraysGiveTheSameResult)
{
    const int n = 256;
    PluginRealFftFloat fft;
    ASSERT_TRUE(fft.prepare(n));
    const auto x = randomFloatSignal(n, 7);

    PluginAlignedBuffer<float> alignedTime(n);
    PluginAlignedBuffer<std::complex<float>> alignedBins(n / 2 + 1);
    std::copy(x.begin(), x.end(), alignedTime.data());
    fft.forward(alignedTime.data(), alignedBins.data());

    // One float past a 64-byte boundary: off FFTW's SIMD alignment.
    PluginAlignedBuffer<float> timeStore(n + 1);
    // 129 bins take 258 floats, plus one for the shift: n + 3 = 259.
    PluginAlignedBuffer<float> binStore(n + 3);
    float* time = timeStore.data() + 1;
    // std::complex<float> is laid out as two floats, so a shift by one float puts the bins at half
    // an element from the boundary.
    auto* bins = reinterpret_cast<std::complex<float>*>(binStore.data() + 1);
    std::copy(x.begin(), x.end(), time);
    fft.forward(time, bins);
    // No tolerance: aligned and shifted arrays must give identical bins.
    for (int k = 0; k <= n / 2; ++k)
        EXPECT_EQ(bins[k], alignedBins[k]) << k;

    // The reference for the inverse. Both outputs carry the same factor n, so they are compared
    // without dividing.
    PluginAlignedBuffer<float> alignedBack(n);
    fft.inverse(alignedBins.data(), alignedBack.data());
    // Writes over the shifted input signal, which is no longer needed once its bins exist.
    fft.inverse(bins, time);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(time[i], alignedBack[i]) << i;
}

TEST(PluginRealFftFloat, RejectsInvalidSizesAndIgnoresCallsWhenUnprepared)
{
    PluginRealFftFloat fft;
    ASSERT_TRUE(fft.prepare(64));
    // Covers zero, odd and negative sizes, and with 67108866 an even one that is too large. A
    // refused size must leave the object unprepared, with size and bin count 0, and not fall back
    // to the 64 prepared before.
    for (int bad : {0, 1, -8, 3, 101, (1 << 26) + 2})
    {
        EXPECT_FALSE(fft.prepare(bad)) << bad;
        EXPECT_FALSE(fft.isPrepared());
        EXPECT_EQ(fft.getSize(), 0);
        EXPECT_EQ(fft.getBinCount(), 0);
    }
    float in[4]{1, 2, 3, 4};
    // Markers: four samples would give three bins, and none of them may be written without plans.
    std::complex<float> out[3]{{9, 9}, {9, 9}, {9, 9}};
    fft.forward(in, out);
    EXPECT_EQ(out[0], std::complex<float>(9, 9));
    // The other direction must be ignored as well, or the nines would replace the 1 in the first
    // sample.
    fft.inverse(out, in);
    EXPECT_EQ(in[0], 1.0f);
    // Release must be repeatable and accept an object that holds no plans.
    fft.release();
    fft.release();
}

TEST(PluginRealFftFloat, MovedObjectKeepsItsPlans)
{
    PluginRealFftFloat moved;
    ASSERT_TRUE(moved.prepare(16));
    PluginRealFftFloat target(std::move(moved));
    // Reads the moved-from object on purpose: it must report itself unprepared, since the plans
    // now belong to the target alone.
    EXPECT_FALSE(moved.isPrepared());
    ASSERT_EQ(target.getSize(), 16);
    PluginAlignedBuffer<float> impulse(16);
    // 16 / 2 + 1 = 9 bins.
    PluginAlignedBuffer<std::complex<float>> flat(9);
    // With the remaining samples at zero, each bin is the impulse times 1. The comparison is
    // exact, and a negative zero in the imaginary part would still count as equal.
    impulse[0] = 1.0f;
    target.forward(impulse.data(), flat.data());
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(flat[k], std::complex<float>(1.0f, 0.0f)) << "impulse has a flat spectrum";
}

// Planning in both precisions at once must neither fail nor disturb the other; FFTW planners need
// outside locking.
TEST(PluginRealFftFloat, PlansCanBeMadeFromSeveralThreadsBesideDoublePlans)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &ok]
            {
                for (int round = 0; round < 20; ++round)
                {
                    // In round 0 the eight threads ask for 16 to 2048, one size each; every later
                    // round moves each thread on to the next size and wraps to 16 after 2048.
                    const int size = 1 << (4 + (t + round) % 8);
                    bool prepared = false;
                    // Even threads plan in float, odd ones in double, four of each. The transform
                    // lives for one round, so plans are destroyed while other threads make theirs.
                    if (t % 2 == 0)
                    {
                        PluginRealFftFloat fft;
                        prepared = fft.prepare(size);
                    }
                    else
                    {
                        ryx::PluginRealFft fft;
                        prepared = fft.prepare(size);
                    }
                    // Each thread writes its own element, and the vector is not resized meanwhile.
                    ok[static_cast<std::size_t>(t)] += prepared ? 1 : 0;
                }
            });
    // The counts may be read once all threads have ended; the join makes their writes visible
    // here.
    for (auto& th : threads)
        th.join();
    for (int count : ok)
        EXPECT_EQ(count, 20);
}
} // namespace
