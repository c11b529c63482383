// Single-bin DFT, minimum-phase conversion, the FFT workspace and the decaying frame copy.

#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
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
    EXPECT_NEAR(singleBinMagnitude(x.data(), 4800, 48000.0, 1000.0), 2400.0, 1e-6);
    EXPECT_NEAR(singleBinMagnitude(x.data(), 4800, 48000.0, 2000.0), 0.0, 1e-6);
    EXPECT_EQ(singleBinMagnitude(x.data(), 0, 48000.0, 1000.0), 0.0);
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, 0.0, 1000.0), 0.0);
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, -48000.0, 1000.0), 0.0);
    EXPECT_EQ(singleBinMagnitude(x.data(), 4800, std::nan(""), 1000.0), 0.0);
    const double dc[3]{1.0, 2.0, -0.5};
    EXPECT_NEAR(singleBinMagnitude(dc, 3, 44100.0, 0.0), 2.5, 1e-15);
}

// A linear-phase low-pass: windowed sinc, energy centred on its middle tap.
std::vector<double> linearPhaseLowPass(int length, double cutoff)
{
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
        ASSERT_TRUE(ws.prepare(length, 4096));
        ASSERT_TRUE(makeMinimumPhase(ws, kernel.data(), length, fs, 1000.0));

        EXPECT_NEAR(singleBinMagnitude(kernel.data(), length, fs, 1000.0),
                    singleBinMagnitude(original.data(), length, fs, 1000.0), 1e-12);

        for (double f = 50.0; f < fs / 2; f *= 1.25)
        {
            const double before = singleBinMagnitude(original.data(), length, fs, f);
            const double after = singleBinMagnitude(kernel.data(), length, fs, f);
            if (before > 1e-3)
            {
                EXPECT_NEAR(20 * std::log10(after / before), 0.0, 0.05) << "cutoff " << cutoff << " f " << f;
            }
        }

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
    ASSERT_TRUE(small.prepare(2, 2));
    EXPECT_FALSE(makeMinimumPhase(small, kernel.data(), 3, 48000.0, 1000.0));
    EXPECT_EQ(kernel, copy);

    PluginFftWorkspace ws;
    ASSERT_TRUE(ws.prepare(16, 64));
    std::vector<double> silent(16, 0.0);
    ASSERT_TRUE(makeMinimumPhase(ws, silent.data(), 16, 48000.0, 1000.0));
    for (double v : silent)
    {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LT(std::abs(v), 1e-12);
    }
}

TEST(PluginFftWorkspace, PrepareChecksSizesAndReleaseClears)
{
    PluginFftWorkspace ws;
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
    for (int i = 0; i < 20; ++i)
        ryx::copySpectrumFrameWithDecay(&v, &v, 1);
    EXPECT_NEAR(20 * std::log10(v / 1e-7f), -20.0, 1e-3);
}
} // namespace
