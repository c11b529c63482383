// The FIR contour filter in the contour product: design figures, one-level synthesis with the
// signed weight and the makeup gains, linking of the non-level-dependent types, reported gain.

#include "LoudnessContourFIRTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::FirRig;

TEST(ContourFirDesign, LengthsLatencyAndFftSizeFollowTheRate)
{
    struct Case
    {
        double rate;
        int kernelLength, fftSize, latency;
    };
    const Case cases[] = {
        {48000.0, 4097, 16384, 2048}, {44100.0, 3585, 8192, 1792}, {96000.0, 7809, 16384, 3904}};
    for (const auto& c : cases)
    {
        FirRig rig;
        rig.prepare(2, c.rate, 512);
        EXPECT_EQ(rig.fir.getKernelLength(), c.kernelLength) << c.rate;
        EXPECT_EQ(rig.fir.getFftSize(), c.fftSize) << c.rate;
        EXPECT_EQ(rig.fir.getBlockLength(), c.fftSize - c.kernelLength + 1) << c.rate;
        EXPECT_EQ(rig.fir.getLatency(), c.latency) << c.rate;
    }
    FirRig minimum;
    minimum.prepare(2, 48000.0, 512, 0);
    EXPECT_EQ(minimum.fir.getLatency(), 0);
    // Both sets are loaded for every type; the flat type is the 257-tap impulse, centred.
    const auto& flat = minimum.fir.getContourState(0);
    ASSERT_EQ(flat.kernels[1].size(), 1u);
    EXPECT_EQ(flat.kernels[0][0][2048], 1.0);
    EXPECT_EQ(minimum.fir.getContourState(3).kernels[1].size(), 11u);
}

TEST(ContourFirSynthesis, WeightSelectsTheSetAndMixesTheFlatKernel)
{
    FirRig rig;
    rig.prepare(1, 22050.0, 256);
    const int n = rig.fir.getKernelLength();
    const auto& iso = rig.fir.getContourState(3);
    const auto& flat = rig.fir.getFlatState().kernels[0][0];
    std::vector<double> taps(static_cast<std::size_t>(n));
    const double g = std::pow(10.0, -3.0 / 20.0);

    struct Case
    {
        float level, weight;
        int set, i0, i1;
        double fraction;
    };
    const Case cases[] = {
        {45.0f, 0.5f, 0, 2, 3, 0.5},  // 0.5 x (0.5 K[2] + 0.5 K[3]) + 0.5 flat
        {45.0f, -0.3f, 1, 2, 3, 0.5}, // set 1 with 0.3, flat with 0.7
        {130.0f, 1.0f, 0, 10, 10, 0.0},
        {19.0f, 1.0f, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases)
    {
        LoudnessContourFIR::KernelParams p;
        p.type = 3;
        p.level = c.level;
        p.weight = c.weight;
        p.gain = -3.0f;
        rig.fir.synthesiseKernelTaps(p, taps.data(), false);
        const double w = std::abs(c.weight);
        const auto& k = iso.kernels[static_cast<std::size_t>(c.set)];
        for (int i = 0; i < n; i += 11)
        {
            const auto t = static_cast<std::size_t>(i);
            const double contour = (1.0 - c.fraction) * k[static_cast<std::size_t>(c.i0)][t] +
                                   c.fraction * k[static_cast<std::size_t>(c.i1)][t];
            ASSERT_NEAR(taps[t], g * (w * contour + (1.0 - w) * flat[t]), 1e-12)
                << c.level << " " << c.weight;
        }
    }

    // A weight below 0.001 leaves the flat kernel alone, whatever the type.
    LoudnessContourFIR::KernelParams tiny;
    tiny.type = 7;
    tiny.level = 60.0f;
    tiny.weight = 0.0005f;
    rig.fir.synthesiseKernelTaps(tiny, taps.data(), false);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(taps[static_cast<std::size_t>(i)], flat[static_cast<std::size_t>(i)]);

    // Makeup applies each kernel's gain value.
    LoudnessContourFIR::KernelParams makeup;
    makeup.type = 7;
    makeup.level = 60.0f;
    makeup.weight = 1.0f;
    makeup.makeup = true;
    rig.fir.synthesiseKernelTaps(makeup, taps.data(), false);
    const double expected = std::pow(10.0, rig.fir.getContourState(7).gains[0][0] / 20.0);
    EXPECT_NEAR(taps[static_cast<std::size_t>(n / 2)],
                expected * rig.fir.getContourState(7).kernels[0][0][n / 2], 1e-12);
}

TEST(ContourFirTracking, FixedWeightingsLinkTheChannelsAndGainIsTheAppliedGain)
{
    FirRig rig;
    rig.in.loudnessContourType = 7; // A-weighting: not level-dependent, so linked
    rig.in.outputGain = -4.0f;
    const juce::Array<int> types{juce::AudioChannelSet::left, juce::AudioChannelSet::LFE};
    rig.prepare(2, 22050.0, 256, 1, &types);
    EXPECT_FALSE(rig.fir.getChannel(1).appliedParams.flat); // linked: LFE is not flat
    EXPECT_FLOAT_EQ(rig.fir.getGainDb(), -2.0f);            // the LFE channel counts in the divisor

    rig.in.loudnessContourType = 3; // level-dependent, unlinked: LFE becomes flat
    std::vector<double> x(256, 0.0), y(256);
    rig.fir.processChannel(1, x.data(), y.data(), 256, 1.0);
    EXPECT_TRUE(rig.fir.getChannel(1).appliedParams.flat);
    EXPECT_EQ(rig.fir.getChannel(1).activeSlot, 1); // faded to the new kernel in its own call
    EXPECT_EQ(rig.fir.getChannel(0).activeSlot, 0); // channel 0 waits for its own call
    EXPECT_FALSE(rig.fir.getChannel(0).pending);
}

TEST(ContourFirRender, WeightedKernelFiltersLikeItsResponse)
{
    FirRig rig;
    rig.in.loudnessContourType = 7;
    rig.prepare(1, 48000.0, 4096);
    const double rate = 48000.0;
    for (double hz : {100.0, 1000.0})
    {
        std::vector<double> x(48000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
        const auto y = rig.run(x, 4096);
        double peak = 0.0;
        for (std::size_t i = 24000; i < y.size(); ++i)
            peak = std::max(peak, std::abs(y[i]));
        const double expected = hz == 1000.0 ? 0.0 : -19.1; // IEC 61672 A-weighting at 100 Hz
        EXPECT_NEAR(20.0 * std::log10(peak), expected, 0.3) << hz;
    }
}
} // namespace
} // namespace ryx
