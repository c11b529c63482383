// Cross-check of the meter state against libebur128 on programme-like noise bursts.

#include "MeterSignals.h"

#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ryx
{
namespace
{
struct Ebur128Deleter
{
    // ebur128_destroy wants the address of the pointer because it also sets it to null; here that
    // is the local copy, which unique_ptr no longer needs.
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

/** Loudness range (EBU Tech 3342) of short-term loudness values: absolute gate -70 LUFS,
    relative gate 20 LU below their power mean, 10th to 95th percentile. */
double tech3342Range(const std::vector<double>& shortTerm)
{
    // Averaging has to happen on power, not on decibels, so each value past the absolute gate is
    // converted back. Silence at minus infinity fails the comparison and drops out.
    std::vector<double> e;
    for (double l : shortTerm)
        if (l >= -70.0)
            e.push_back(std::pow(10.0, (l + 0.691) / 10.0));
    double mean = 0.0;
    for (double v : e)
        mean += v;
    // At least one value must have passed the gate for the mean and the percentile positions to
    // exist.
    mean /= (double)e.size();
    // 20 LU below the mean is a factor of 10^(-20/10) = 0.01 in power, so the relative gate needs
    // no logarithm.
    std::vector<double> gated;
    for (double v : e)
        if (v >= mean * 0.01)
            gated.push_back(v);
    std::sort(gated.begin(), gated.end());
    const size_t n = gated.size();
    const auto lufs = [](double v) { return 10.0 * std::log10(v) - 0.691; };
    // Percentiles are taken at the nearest position without interpolation: 101 values would give
    // positions 95 and 10.
    return lufs(gated[(size_t)std::lround((double)(n - 1) * 0.95)]) -
           lufs(gated[(size_t)std::lround((double)(n - 1) * 0.10)]);
}

struct CrossCheckCase
{
    const char* name;
    int channels;
    double rate;
    uint64_t seed;
};

class Ebur128CrossCheck : public ::testing::TestWithParam<CrossCheckCase>
{
};

TEST_P(Ebur128CrossCheck, AgreesOnProgrammeNoise)
{
    const auto& c = GetParam();
    const auto x = test::programmeNoise(c.channels, c.rate, 40.0, c.seed);
    // Samples are interleaved, so a frame is one sample of every channel.
    const size_t frames = x.size() / (size_t)c.channels;

    std::unique_ptr<ebur128_state, Ebur128Deleter> ref(
        ebur128_init((unsigned)c.channels, (unsigned long)c.rate,
                     EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    ASSERT_NE(ref, nullptr);
    if (c.channels == 6)
    {
        // Spells out the channel order for the reference. The fourth channel is marked unused and
        // takes no part in its loudness, while its true peak is still compared at the end.
        const int map[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                            EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
        for (unsigned i = 0; i < 6; ++i)
            ASSERT_EQ(ebur128_set_channel(ref.get(), i, map[i]), EBUR128_SUCCESS);
    }
    // 10 ms per call: 480 frames at 48 kHz, 441 at 44.1 kHz, both without remainder.
    const int hop = (int)(c.rate / 100.0);
    auto ours =
        LoudnessR128State::create((unsigned)c.channels, (unsigned)c.rate,
                                  LOUDNESS_R128_MODE_SHORT_TERM | LOUDNESS_R128_MODE_INTEGRATED |
                                      LOUDNESS_R128_MODE_TRUE_PEAK | LOUDNESS_R128_MODE_LOUDNESS_RANGE,
                                  hop);
    ASSERT_NE(ours, nullptr);

    // Our meter is asked after every block, so the highest value is collected here; libebur128
    // keeps its own maximum over the whole run.
    std::vector<double> truePeak((size_t)c.channels, 0.0);
    std::vector<double> refShortTerm100ms;
    // 100 ms in frames, rounded to the nearest: 4800 or 4410, exactly ten hops, so the modulo test
    // below hits every tenth chunk.
    const size_t b100 = (size_t)((c.rate + 5.0) / 10.0);
    double worstShortTerm = 0.0;
    for (size_t pos = 0; pos < frames; pos += (size_t)hop)
    {
        const size_t n = std::min((size_t)hop, frames - pos);
        const float* chunk = x.data() + pos * (size_t)c.channels;
        ASSERT_EQ(ebur128_add_frames_float(ref.get(), chunk, n), EBUR128_SUCCESS);
        ASSERT_EQ(ours->addFrames(chunk, n, 1.0), 0);
        // The first value is taken when 30 blocks, or 3 s, have been added and the short-term
        // window is full for the first time.
        if ((pos + n) % b100 == 0 && pos + n >= 30 * b100)
        {
            double v = 0.0;
            ASSERT_EQ(ebur128_loudness_shortterm(ref.get(), &v), EBUR128_SUCCESS);
            refShortTerm100ms.push_back(v);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            truePeak[(size_t)ch] = std::max(truePeak[(size_t)ch], ours->getBlockTruePeak((unsigned)ch));
        // Tests the start of the chunk just added, so the first comparison comes one hop after 3
        // s, then every ten hops.
        if (pos >= (size_t)(3.0 * c.rate) && (pos / (size_t)hop) % 10 == 0)
        {
            double a = 0.0, b = 0.0;
            ASSERT_EQ(ebur128_loudness_shortterm(ref.get(), &a), EBUR128_SUCCESS);
            ASSERT_EQ(ours->loudnessShortTerm(&b), 0);
            // Near silence the reference may be minus infinity or very low, where a difference
            // says nothing; such moments are left out.
            if (std::isfinite(a) && a > -70.0)
                worstShortTerm = std::max(worstShortTerm, std::abs(a - b));
        }
    }
    EXPECT_LT(worstShortTerm, 0.1);

    double refIntegrated = 0.0, ourIntegrated = 0.0;
    ASSERT_EQ(ebur128_loudness_global(ref.get(), &refIntegrated), EBUR128_SUCCESS);
    ASSERT_EQ(ours->integratedLoudness(&ourIntegrated), 0);
    EXPECT_NEAR(ourIntegrated, refIntegrated, 0.1);

    // Loudness range from libebur128's short-term loudness every 100 ms, as Tech 3342 asks
    // (ebur128_loudness_range itself takes one short-term value per second, 2 s overlap, and
    // reads differently on material whose loudness changes within seconds).
    double ourRange = 0.0;
    ASSERT_EQ(ours->loudnessRange(&ourRange), 0);
    const double refRange = tech3342Range(refShortTerm100ms);
    EXPECT_GT(refRange, 1.0); // the material has a real loudness range
    EXPECT_NEAR(ourRange, refRange, 0.1);

    for (int ch = 0; ch < c.channels; ++ch)
    {
        double refPeak = 0.0;
        ASSERT_EQ(ebur128_true_peak(ref.get(), (unsigned)ch, &refPeak), EBUR128_SUCCESS);
        // Both peaks are linear, so they are compared in decibels, where the tolerance is the same
        // at any level.
        EXPECT_NEAR(20.0 * std::log10(truePeak[(size_t)ch]), 20.0 * std::log10(refPeak), 0.2)
            << "channel " << ch;
    }
}

// The lambda turns the case name into the test name suffix, so names may hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Material, Ebur128CrossCheck,
                         ::testing::Values(CrossCheckCase{"stereo48k", 2, 48000.0, 1},
                                           CrossCheckCase{"stereo44k", 2, 44100.0, 2},
                                           CrossCheckCase{"surround51", 6, 48000.0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ryx
