// Real FFT wrapper: against a direct DFT, both layouts, round trips, alignment and sizes.

#include <ryx_loudness/framework/PluginRealFft.h>

#include "RealFftTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using ryx::PluginAlignedBuffer;
using ryx::PluginRealFft;
using Complex = std::complex<double>;

std::vector<double> randomSignal(int n, unsigned seed)
{
    return ryx::test::randomSignal<double>(n, seed);
}
using ryx::test::directDft;

// The parameter is the transform length n, which has to be even.
class RealFftSizes : public ::testing::TestWithParam<int>
{
};

// One signal goes through both layouts in turn. The bins are checked against the reference, and
// each inverse must lead back to the signal.
TEST_P(RealFftSizes, MatchesDirectDftInBothLayoutsAndRoundTrips)
{
    const int n = GetParam();
    PluginRealFft fft;
    ASSERT_TRUE(fft.prepare(n));
    EXPECT_EQ(fft.getSize(), n);
    // A real signal has conjugate-symmetric bins, so 0 to n/2 are enough: n = 8 gives 5.
    EXPECT_EQ(fft.getBinCount(), n / 2 + 1);

    const auto x = randomSignal(n, static_cast<unsigned>(n));
    const auto expected = directDft(x);
    // The allowed error grows with the length because each bin sums n terms: 6.4e-8 for n = 64.
    const double tol = 1e-9 * n;

    PluginAlignedBuffer<double> time(static_cast<std::size_t>(n));
    PluginAlignedBuffer<Complex> bins(static_cast<std::size_t>(n / 2 + 1));
    std::copy(x.begin(), x.end(), time.data());
    fft.forward(time.data(), bins.data());
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(bins[k].real(), expected[k].real(), tol) << "bin " << k;
        EXPECT_NEAR(bins[k].imag(), expected[k].imag(), tol) << "bin " << k;
    }
    // The packed transform below reads the same array again, so a changed input would spoil that
    // part too.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(time[i], x[i]) << "forward changed its input";

    PluginAlignedBuffer<double> back(static_cast<std::size_t>(n));
    fft.inverse(bins.data(), back.data());
    // The inverse is not normalised: forward and inverse together multiply by n, hence the
    // division.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(back[i] / n, x[i], 1e-12) << i;
    // Bin 1 exists even for n = 2, which has bins 0 and 1.
    EXPECT_NEAR(bins[1 % (n / 2 + 1)].real(), expected[1 % (n / 2 + 1)].real(), tol)
        << "inverse changed its input";

    // Packed layout, transformed in place.
    fft.forwardPacked(time.data(), time.data());
    // Bins 0 and n/2 are purely real, so the packed layout keeps the real part of bin n/2 in slot
    // 1, where the imaginary part of bin 0 would be. For n = 8 the order is re0, re4, re1, im1,
    // re2, im2, re3, im3, which fits in n values and allows work in place.
    EXPECT_NEAR(time[0], expected[0].real(), tol);
    EXPECT_NEAR(time[1], expected[n / 2].real(), tol);
    // Empty for n = 2, where slots 0 and 1 already hold the whole spectrum.
    for (int k = 1; k < n / 2; ++k)
    {
        EXPECT_NEAR(time[2 * k], expected[k].real(), tol) << "bin " << k;
        EXPECT_NEAR(time[2 * k + 1], expected[k].imag(), tol) << "bin " << k;
    }
    fft.inversePacked(time.data(), time.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(time[i] / n, x[i], 1e-12) << i;
}

// 2 is the smallest valid size; 100 and 2880 bring in factors other than two.
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RealFftSizes, ::testing::Values(2, 4, 8, 64, 100, 512, 2048, 2880));

TEST(PluginRealFft, UnalignedArraysGiveTheSameResult)
{
    const int n = 256;
    PluginRealFft fft;
    ASSERT_TRUE(fft.prepare(n));
    const auto x = randomSignal(n, 7);

    PluginAlignedBuffer<double> alignedTime(n);
    PluginAlignedBuffer<Complex> alignedBins(n / 2 + 1);
    std::copy(x.begin(), x.end(), alignedTime.data());
    fft.forward(alignedTime.data(), alignedBins.data());

    // One double past a 64-byte boundary: off FFTW's SIMD alignment.
    std::vector<double> timeStore(n + 1);
    // 129 complex bins take 258 doubles, and the shift by one needs one more: n + 3 = 259.
    std::vector<double> binStore(n + 3);
    double* time = timeStore.data() + 1;
    // std::complex<double> is laid out as two doubles, real part first, so the shifted array can
    // be viewed as bins.
    auto* bins = reinterpret_cast<Complex*>(binStore.data() + 1);
    std::copy(x.begin(), x.end(), time);
    fft.forward(time, bins);
    // Compared exactly: the alignment of the arrays must not change even the last bit of the
    // spectrum.
    for (int k = 0; k <= n / 2; ++k)
        EXPECT_EQ(bins[k], alignedBins[k]) << k;

    fft.inverse(bins, time);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(time[i] / n, x[i], 1e-12);
}

// The inverse that may destroy its bins is compared with the one that keeps them, for arrays on
// and off the boundary.
TEST(PluginRealFft, OverwritingInverseMatchesTheInverseAtEveryAlignment)
{
    for (int n : {2, 64, 100, 2048, 2880})
        for (bool aligned : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << n << (aligned ? " aligned" : " unaligned"));
            PluginRealFft fft;
            ASSERT_TRUE(fft.prepare(n));
            const auto x = randomSignal(n, static_cast<unsigned>(n) + 11);
            // One double past a 64-byte boundary is off FFTW's SIMD alignment.
            const int skew = aligned ? 0 : 1;
            PluginAlignedBuffer<double> timeStore(static_cast<std::size_t>(n + 1));
            // The bins need n + 2 doubles; the skew adds at most one, so n + 4 is enough for both
            // cases.
            PluginAlignedBuffer<double> binStore(static_cast<std::size_t>(n + 4));
            double* time = timeStore.data() + skew;
            auto* bins = reinterpret_cast<Complex*>(binStore.data() + skew);
            std::copy(x.begin(), x.end(), time);
            fft.forward(time, bins);
            std::vector<double> kept(static_cast<std::size_t>(n));
            // Has to run before the overwriting inverse, after which the bins can no longer be
            // relied on.
            fft.inverse(bins, kept.data());

            PluginRealFft moved(std::move(fft)); // the plans move with the object
            moved.inverseOverwriting(bins, time);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR(time[i] / n, x[static_cast<std::size_t>(i)], 1e-12) << i;
                // Both results are still scaled by n, so the tolerance is scaled as well: 1e-10
                // for n = 100.
                ASSERT_NEAR(time[i], kept[static_cast<std::size_t>(i)], 1e-12 * n) << i;
            }
        }
}

TEST(PluginRealFft, RejectsOddAndNonPositiveSizes)
{
    PluginRealFft fft;
    ASSERT_TRUE(fft.prepare(64));
    // The last value is 67108866, which is even and positive, so it must be refused for its size
    // alone. The first failure also has to drop the plans made for 64, not keep the old size.
    for (int bad : {0, 1, -8, 3, 101, (1 << 26) + 2})
    {
        EXPECT_FALSE(fft.prepare(bad)) << bad;
        EXPECT_FALSE(fft.isPrepared());
        EXPECT_EQ(fft.getSize(), 0);
        EXPECT_EQ(fft.getBinCount(), 0);
    }
    double in[4]{1, 2, 3, 4};
    double out[4]{9, 9, 9, 9};
    // The nines are markers: a call without plans must return before it writes to the output.
    fft.forwardPacked(in, out); // unprepared: no effect
    EXPECT_EQ(out[0], 9.0);
    // Releasing twice, here with nothing prepared, must do no harm.
    fft.release();
    fft.release();
}

TEST(PluginRealFft, MovedObjectKeepsItsPlans)
{
    PluginRealFft a;
    ASSERT_TRUE(a.prepare(16));
    PluginRealFft b(std::move(a));
    // The source must give up its plans, or both objects would own and destroy the same ones.
    EXPECT_FALSE(a.isPrepared());
    ASSERT_EQ(b.getSize(), 16);
    PluginAlignedBuffer<double> x(16);
    // The other 15 samples are expected to be zero from the buffer's construction. An impulse at
    // index 0 then gives 1 + 0i in each bin.
    x[0] = 1.0;
    b.forwardPacked(x.data(), x.data());
    // Even slots hold the real parts of bins 0 to 7; the odd slots are not looked at.
    for (int i = 0; i < 16; i += 2)
        EXPECT_DOUBLE_EQ(x[i], 1.0) << "impulse has a flat spectrum";
}

// FFTW's planner is not thread-safe, so prepare has to guard it, and so does the destruction of
// plans at the end of each round.
TEST(PluginRealFft, PlansCanBeMadeFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock; they are read after the joins.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &ok]
            {
                for (int round = 0; round < 20; ++round)
                {
                    PluginRealFft fft;
                    // Sizes run from 16 to 2048, shifted per thread: thread 3 in round 6 gets (3 +
                    // 6) % 8 = 1, so 1 << 5 = 32.
                    ok[static_cast<std::size_t>(t)] += fft.prepare(1 << (4 + (t + round) % 8)) ? 1 : 0;
                }
            });
    for (auto& th : threads)
        th.join();
    for (int count : ok)
        EXPECT_EQ(count, 20);
}
} // namespace
