// Spectrum analyser: sizes, windows, normalisation and the magnitudes of known signals.

#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using ryx::PluginSpectrumAnalyzer;
using ryx::PluginWindowType;

// prepare() takes the window type as a plain int.
int typeOf(PluginWindowType t)
{
    return static_cast<int>(t);
}

TEST(PluginSpectrumAnalyzer, PreparedSizesPaddingAndBinCounts)
{
    struct Case
    {
        int n, padded, bins;
    };
    // The bin count is n / 2 + 1 of the requested size, not of the padded one: 100 samples give 51
    // bins although the input buffer holds 128 values.
    for (const Case& c : {Case{2048, 2048, 1025}, Case{100, 128, 51}, Case{2, 32, 2}, Case{4096, 4096, 2049}})
    {
        PluginSpectrumAnalyzer a;
        ASSERT_TRUE(a.prepare(c.n, typeOf(PluginWindowType::hann), 6.0)) << c.n;
        EXPECT_EQ(a.getFftSize(), c.n);
        EXPECT_EQ(a.getPaddedSize(), c.padded) << c.n;
        EXPECT_EQ(a.getBinCount(), c.bins) << c.n;
        // Both buffers must start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.getInputBuffer()) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.getOutputBuffer()) % 64, 0u);
        for (int i = 0; i < c.padded; ++i)
            ASSERT_EQ(a.getInputBuffer()[i], 0.0);
    }
}

TEST(PluginSpectrumAnalyzer, InvalidSizeLeavesItReleasedAndInert)
{
    PluginSpectrumAnalyzer a;
    ASSERT_TRUE(a.prepare(64, 1, 6.0));
    // The analyser was prepared for 64 samples just before, so this shows that a refused size
    // (zero, negative or odd) also discards the earlier set-up instead of keeping it.
    for (int bad : {0, -64, 7})
    {
        EXPECT_FALSE(a.prepare(bad, 1, 6.0));
        EXPECT_FALSE(a.isPrepared());
        EXPECT_EQ(a.getBinCount(), 0);
        EXPECT_EQ(a.getWindow(), nullptr);
    }
    std::vector<float> frame(64, 0.5f);
    // With nothing prepared the call returns without touching the frame, so the input value is
    // still there. Releasing repeatedly is allowed too.
    a.computeMagnitudes(frame.data());
    EXPECT_EQ(frame[0], 0.5f);
    a.release();
    a.release();
}

TEST(PluginSpectrumAnalyzer, ConstantSignalGivesUnitDcNormalisedAndNRaw)
{
    const int n = 256;
    PluginSpectrumAnalyzer a;
    ASSERT_TRUE(a.prepare(n, typeOf(PluginWindowType::rectangular), 6.0));
    // The rectangular type keeps no table, so a null window does not by itself mean that the
    // analyser is unprepared. Its sum is still n, one per sample.
    EXPECT_EQ(a.getWindow(), nullptr);
    EXPECT_EQ(a.getWindowSum(), double(n));

    std::vector<float> frame(n, 1.0f);
    a.computeMagnitudes(frame.data());
    EXPECT_NEAR(frame[0], 1.0f, 1e-6f);
    for (int k = 1; k < a.getBinCount(); ++k)
        EXPECT_NEAR(frame[k], 0.0f, 1e-6f) << k;

    std::vector<double> packed(n, 1.0);
    // The transform runs in place on the packed buffer. With the last argument of
    // fftToMagnitudes() false nothing is divided out, so the DC bin holds the plain sum of 256
    // ones, 256, where computeMagnitudes() gave 1.
    a.getFft().forwardPacked(packed.data(), packed.data());
    std::vector<float> raw(a.getBinCount());
    a.fftToMagnitudes(packed.data(), raw.data(), false);
    EXPECT_NEAR(raw[0], float(n), 1e-3f);
}

TEST(PluginSpectrumAnalyzer, KaiserBetaZeroIsRectangular)
{
    PluginSpectrumAnalyzer a;
    // With beta 0 each weight is I0(0) / I0(0) = 1. Unlike the rectangular type, Kaiser still has
    // a table, which is why the pointer must not be null here.
    ASSERT_TRUE(a.prepare(128, typeOf(PluginWindowType::kaiser), 0.0));
    ASSERT_NE(a.getWindow(), nullptr);
    EXPECT_DOUBLE_EQ(a.getWindowSum(), 128.0);
    for (int i = 0; i < 128; ++i)
        EXPECT_DOUBLE_EQ(a.getWindow()[i], 1.0) << i;
}

TEST(PluginSpectrumAnalyzer, WindowShapes)
{
    const int n = 65; // odd: the centre sample is the peak
    struct Case
    {
        PluginWindowType type;
        double (*raw)(int i, int n);
    };
    const Case cases[] = {
        {PluginWindowType::hann, [](int i, int n) { return 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)); }},
        {PluginWindowType::hamming,
         [](int i, int n) { return 0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1)); }},
        {PluginWindowType::blackman, [](int i, int n)
         { return 0.42 - 0.5 * std::cos(2 * M_PI * i / (n - 1)) + 0.08 * std::cos(4 * M_PI * i / (n - 1)); }},
    };
    for (const Case& c : cases)
    {
        PluginSpectrumAnalyzer a;
        ASSERT_TRUE(a.prepare(n + 1, typeOf(c.type), 6.0));
        const double* w = a.getWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(a.getWindowSum(), n + 1, 1e-9) << "normalised to sum N";
        // The expected weight is the raw shape times the window length over the raw sum, so the
        // weights average one.
        double rawSum = 0;
        for (int i = 0; i <= n; ++i)
            rawSum += c.raw(i, n + 1);
        for (int i = 0; i <= n; ++i)
            EXPECT_NEAR(w[i], c.raw(i, n + 1) * (n + 1) / rawSum, 1e-7) << typeOf(c.type) << " " << i;
    }

    // Kaiser: symmetric, 1 at the centre, 1 / I0(beta) at both ends, not normalised.
    PluginSpectrumAnalyzer k;
    ASSERT_TRUE(k.prepare(64, typeOf(PluginWindowType::kaiser), 6.0));
    const double* w = k.getWindow();
    EXPECT_NEAR(w[0], 1.0 / ryx::besselI0(6.0), 1e-15);
    EXPECT_NEAR(w[63], w[0], 1e-15);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(w[i], w[63 - i], 1e-12);
    // With 64 samples none falls on the centre. Samples 31 and 32 lie on either side of it, so the
    // weight is just below 1 and is only bounded from below.
    EXPECT_GT(w[31], 0.99);
    double sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += w[i];
    // As the Kaiser table is not scaled to sum N, the reported sum has to be that of the actual
    // weights.
    EXPECT_DOUBLE_EQ(k.getWindowSum(), sum);
}

TEST(PluginSpectrumAnalyzer, BesselI0MatchesItsPowerSeries)
{
    // The function is even, so the negative arguments must give the same values as the positive
    // ones.
    for (double x : {0.0, 0.5, 1.0, 3.0, 3.7499, 3.75, 5.0, 6.0, 10.0, 20.0, -2.0, -8.0})
    {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 200; ++k)
        {
            // Each term follows from the one before by the factor (x/2)^2 / k^2, which avoids
            // large factorials. For x = 2 the terms are 1, 1, 1/4, 1/36 and so on.
            term *= (x / 2) * (x / 2) / (double(k) * k);
            sum += term;
        }
        // Dividing by the series makes the tolerance relative. An absolute one would not suit both
        // I0(0) = 1 and I0(20), which is about 4e7.
        EXPECT_NEAR(ryx::besselI0(x) / sum, 1.0, 2e-7) << x;
    }
}

TEST(PluginSpectrumAnalyzer, FullScaleSineOnABinCentreReadsAboutOne)
{
    const int n = 1024;
    const int bin = 100;
    for (auto type : {PluginWindowType::rectangular, PluginWindowType::hann, PluginWindowType::hamming,
                      PluginWindowType::blackman, PluginWindowType::kaiser})
    {
        PluginSpectrumAnalyzer a;
        ASSERT_TRUE(a.prepare(n, typeOf(type), 6.0));
        std::vector<float> frame(n);
        // Exactly 100 cycles fit into the 1024 samples, so the tone sits on bin 100 and does not
        // leak even without a window.
        for (int i = 0; i < n; ++i)
            frame[i] = float(std::sin(2 * M_PI * bin * i / n));
        std::vector<float> out(a.getBinCount());
        a.computeMagnitudes(frame.data(), out.data());
        // A real sine of amplitude 1 splits into two halves at the positive and negative
        // frequency. The one-sided magnitude doubles the half it keeps, which gives 1 again.
        EXPECT_NEAR(out[bin], 1.0f, 0.01f) << typeOf(type);
        EXPECT_LT(out[bin + 20], 0.01f) << typeOf(type);

        // The in-place and double entries give the same magnitudes.
        std::vector<double> asDouble(frame.begin(), frame.end());
        std::vector<float> fromDouble(a.getBinCount());
        a.computeMagnitudes(asDouble.data(), fromDouble.data());
        // This call overwrites the frame with magnitudes, so it has to come after the double copy
        // and the separate-output call, which both need the samples.
        a.computeMagnitudes(frame.data());
        for (int k = 0; k < a.getBinCount(); ++k)
        {
            ASSERT_EQ(frame[k], out[k]) << k;
            ASSERT_EQ(fromDouble[k], out[k]) << k;
        }
    }
}

TEST(PluginSpectrumAnalyzer, NyquistAndDcAreNotDoubled)
{
    const int n = 64;
    PluginSpectrumAnalyzer a;
    ASSERT_TRUE(a.prepare(n, 0, 6.0));
    std::vector<float> frame(n);
    // The signal is a constant 0.25 plus an alternating 0.5, which is the Nyquist frequency, bin
    // 32. Neither bin has a mirrored partner; doubling them would read 0.5 and 1.0.
    for (int i = 0; i < n; ++i)
        frame[i] = 0.25f + (i % 2 == 0 ? 0.5f : -0.5f);
    a.computeMagnitudes(frame.data());
    EXPECT_NEAR(frame[0], 0.25f, 1e-6f);
    EXPECT_NEAR(frame[n / 2], 0.5f, 1e-6f);
}
} // namespace
