// The FIR contour filter in the gain product: design figures, convolution, kernel synthesis on
// the two-level grid, parameter tracking, cross-fades and calibration playback.

#include "LoudnessContourFIRTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ryx
{
namespace
{
using test::FirRig;
using test::noise;

std::vector<double> sine(std::size_t n, double hz, double rate, double amplitude)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
    return x;
}

struct DesignCase
{
    double rate;
    int kernelLength, fftSize, blockLength, latency;
    double tableRate;
};

TEST(GainFirDesign, LengthsLatencyAndFftSizeFollowTheRate)
{
    const DesignCase cases[] = {
        {48000.0, 8193, 32768, 24576, 4096, 48000.0},
        {44100.0, 7681, 16384, 8704, 3840, 44100.0},
        {96000.0, 13825, 32768, 18944, 6912, 192000.0},
        {48000.01, 6913, 16384, 9472, 3456, 192000.0}, // not within 0.001 Hz: resampled from 192 kHz
    };
    for (const auto& c : cases)
    {
        FirRig rig;
        rig.prepare(2, c.rate, 512);
        EXPECT_EQ(rig.fir.getTableRate(), c.tableRate) << c.rate;
        EXPECT_EQ(rig.fir.getKernelLength(), c.kernelLength) << c.rate;
        EXPECT_EQ(rig.fir.getFftSize(), c.fftSize) << c.rate;
        EXPECT_EQ(rig.fir.getBlockLength(), c.blockLength) << c.rate;
        EXPECT_EQ(rig.fir.getLatency(), c.latency) << c.rate;
        EXPECT_EQ(rig.fir.getResponseLength(), c.fftSize / 2 + 1) << c.rate;
    }
    FirRig minimum;
    minimum.prepare(2, 48000.0, 512, 0);
    EXPECT_EQ(minimum.fir.getLatency(), 0);
    EXPECT_EQ(minimum.fir.getKernelLength(), 8193);
}

TEST(GainFirDesign, PreparingAgainAtTheSameRatesKeepsTheLoadedKernels)
{
    // The filter is the only user of its tables: without them kept across its release, every
    // new design (a size or phase change) would load and centre every kernel again.
    FirRig rig;
    rig.prepare(2, 48000.0, 512);
    const std::weak_ptr<const void> first = rig.fir.keepAcrossPrepare();
    ASSERT_FALSE(first.expired());
    const auto expected = rig.appliedKernel();

    rig.prepare(2, 48000.0, 256, 0);
    rig.prepare(1, 48000.0, 1024, 1);
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(first.lock(), rig.fir.keepAcrossPrepare());
    EXPECT_EQ(rig.appliedKernel(), expected) << "the kept tables give the same kernels";

    // Other rates take other tables, and the old ones go with the last filter using them.
    rig.prepare(2, 44100.0, 512);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(rig.fir.getKernelLength(), 7681);
}

TEST(GainFirDesign, KernelsShareOneCentreAndBothSlotsStartEqual)
{
    FirRig rig;
    rig.prepare(2, 48000.0, 512);
    // ISO kernels have 7681 taps at 48 kHz: centred in the 8193-tap frame at offset 256.
    const auto& iso = rig.fir.getContourState(3).kernels[0];
    ASSERT_EQ(iso.size(), 121u);
    const auto& diagonal = iso[5 * 11 + 5];
    EXPECT_EQ(diagonal[4096], 1.0);
    EXPECT_EQ(diagonal[255], 0.0);
    EXPECT_NE(iso[0 * 11 + 10][256], 0.0);
    EXPECT_EQ(iso[0 * 11 + 10][255], 0.0);
    EXPECT_EQ(rig.fir.getFlatState().kernels[0][0][4096], 1.0);
    EXPECT_TRUE(rig.fir.getContourState(0).kernels[0].size() == 1 &&
                rig.fir.getContourState(0).gains[0][0] == 0.0);

    for (int c = 0; c < 2; ++c)
    {
        const auto& ch = rig.fir.getChannel(c);
        EXPECT_EQ(ch.activeSlot, 0);
        EXPECT_FALSE(ch.pending);
        const auto n = static_cast<std::ptrdiff_t>(ch.slots[0].spectrum.size());
        ASSERT_GT(n, 0);
        ASSERT_EQ(ch.slots[1].spectrum.size(), ch.slots[0].spectrum.size());
        EXPECT_TRUE(std::equal(ch.slots[0].spectrum.data(), ch.slots[0].spectrum.data() + n,
                               ch.slots[1].spectrum.data()));
        EXPECT_TRUE(std::equal(ch.slots[0].spectrum.data(), ch.slots[0].spectrum.data() + n,
                               rig.fir.getChannel(0).slots[0].spectrum.data()));
    }
}

TEST(GainFirRender, LevelDifferenceZeroDelaysTheInputByTheLatency)
{
    FirRig rig; // mode 0, Quelvano gain 0: the flat kernel
    rig.prepare(2, 48000.0, 2048);
    const auto x = noise(20000, 1);
    const auto y = rig.run(x, 2048);
    const int latency = rig.fir.getLatency();
    ASSERT_EQ(latency, 4096);
    for (int i = 0; i < latency; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], 0.0, 1e-12) << i;
    for (std::size_t i = static_cast<std::size_t>(latency); i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i - static_cast<std::size_t>(latency)], 1e-9) << i;
}

TEST(GainFirRender, ConvolutionEqualsDirectConvolutionForAnyCallPattern)
{
    for (int phase : {1, 0})
    {
        FirRig rig;
        rig.in.quelvano = -12.0f; // a row 12 dB below the column: a real contour kernel
        rig.prepare(1, 44100.0, 512, phase);
        const auto x = noise(20000, 2);
        const auto reference = test::directConvolution(x, rig.appliedKernel());

        std::vector<double> silentOut(x.size());
        FirRig whole, split, silent;
        for (FirRig* r : {&whole, &split, &silent})
        {
            r->in.quelvano = -12.0f;
            r->prepare(1, 44100.0, 512, phase);
        }
        const auto one = whole.run(x, static_cast<int>(x.size())); // longer than one FFT block
        std::vector<double> pieces(x.size());
        const int sizes[] = {1, 7, 500, 8704, 3, 9000, 1777};
        std::size_t at = 0, firstWritten = 0;
        for (int i = 0; at < x.size(); ++i)
        {
            const int n = std::min<int>(sizes[i % 7], static_cast<int>(x.size() - at));
            split.fir.processChannel(0, x.data() + at, pieces.data() + at, n, 1.0);
            // A null destination must advance the state exactly like a real one.
            if (at < 10000)
                firstWritten = at + static_cast<std::size_t>(n);
            silent.fir.processChannel(0, x.data() + at, at < 10000 ? nullptr : silentOut.data() + at, n, 1.0);
            at += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR(one[i], reference[i], 1e-9) << "phase " << phase << " at " << i;
            ASSERT_NEAR(pieces[i], reference[i], 1e-9) << "phase " << phase << " at " << i;
            if (i >= firstWritten)
            {
                ASSERT_NEAR(silentOut[i], reference[i], 1e-9) << "phase " << phase << " at " << i;
            }
        }
    }
}

TEST(GainFirRender, LevelMovesThatKeepTheKernelChangeNoOutputBeforeOrAfterANewKernel)
{
    // Without a level difference every level keeps the flat kernel, so a filter whose level
    // moves in every call (fading each time to a slot with the same kernel) gives what a
    // filter with a held level gives; so it does once both take a real kernel, fading to it
    // from the same running state. Both channels, linked (type 5) and not, in both phase modes.
    for (int phase : {0, 1})
        for (int type : {0, 5})
        {
            FirRig moving, held;
            for (FirRig* r : {&moving, &held})
            {
                r->in.loudnessType = type;
                r->prepare(2, 22050.0, 256, phase);
            }
            const auto x = noise(256, 4);
            std::vector<double> a(256), b(256);
            for (int call = 0; call < 100; ++call)
            {
                // The level rests for forty calls first: the moving filter's fades (long ones in
                // linear phase) have then all run out, and both take the new kernel in the same
                // call.
                moving.in.referenceSPL = call < 20 ? 83.0f + static_cast<float>(call % 7) : 83.0f;
                for (FirRig* r : {&moving, &held})
                    r->in.quelvano = call < 60 ? 0.0f : 6.0f;
                for (int c = 0; c < 2; ++c)
                {
                    moving.fir.processChannel(c, x.data(), a.data(), 256, 1.0);
                    held.fir.processChannel(c, x.data(), b.data(), 256, 1.0);
                    for (std::size_t i = 0; i < a.size(); ++i)
                        ASSERT_NEAR(a[i], b[i], 1e-12) << "phase " << phase << " type " << type << " call "
                                                       << call << " channel " << c << " at " << i;
                }
            }
            EXPECT_EQ(moving.fir.getChannel(0).appliedParams.difference, 6.0f);
        }
}

TEST(GainFirRender, FloatAndDoubleEntriesAgreeAndDivisorScales)
{
    FirRig a, b;
    for (FirRig* r : {&a, &b})
    {
        r->in.quelvano = 6.0f;
        r->prepare(1, 48000.0, 1024);
    }
    const auto x = noise(4096, 3);
    std::vector<float> xf(x.begin(), x.end()), yf(x.size());
    std::vector<double> yd(x.size());
    for (std::size_t at = 0; at < x.size(); at += 1024)
    {
        a.fir.processChannel(0, xf.data() + at, yf.data() + at, 1024, 2.0);
        b.fir.processChannel(0, x.data() + at, yd.data() + at, 1024, 1.0);
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(yf[i], 0.5 * yd[i], 1e-5);
}

struct SynthesisCase
{
    float level, difference;
    // Expected interpolation: up to four (row, column, weight) cells, or none for the flat kernel.
    std::vector<std::tuple<int, int, double>> cells;
};

TEST(GainFirSynthesis, InterpolatesTheGridAndKeepsPairsInsideIt)
{
    FirRig rig;
    rig.prepare(1, 22050.0, 256);
    const int n = rig.fir.getKernelLength();
    const auto& grid = rig.fir.getContourState(3).kernels[0];
    const auto& flat = rig.fir.getFlatState().kernels[0][0];
    const SynthesisCase cases[] = {
        {60.0f, 0.0f, {}},                                                        // no difference: flat
        {60.0f, 10.0f, {{5, 4, 1.0}}},                                            // row 70, column 60
        {25.0f, 10.0f, {{1, 0, 0.25}, {1, 1, 0.25}, {2, 0, 0.25}, {2, 1, 0.25}}}, // row 35, column 25
        {115.0f, 10.0f, {{10, 9, 1.0}}}, // shifted: row 120, column 110
        {60.0f, 150.0f, {{10, 0, 1.0}}}, // limited to 100 dB
    };
    std::vector<double> taps(static_cast<std::size_t>(n));
    for (const auto& c : cases)
    {
        LoudnessContourFIR::KernelParams p;
        p.type = 3;
        p.level = c.level;
        p.difference = c.difference;
        p.gain = -6.0f;
        rig.fir.synthesiseKernelTaps(p, taps.data(), false);
        const double g = std::pow(10.0, -6.0 / 20.0);
        for (int i = 0; i < n; i += 13)
        {
            double expected = 0.0;
            if (c.cells.empty())
                expected = flat[static_cast<std::size_t>(i)];
            for (const auto& [row, column, w] : c.cells)
                expected +=
                    w * grid[static_cast<std::size_t>(row * 11 + column)][static_cast<std::size_t>(i)];
            ASSERT_NEAR(taps[static_cast<std::size_t>(i)], g * expected, 1e-12)
                << c.level << " " << c.difference << " " << i;
        }
    }

    // A difference of 1 dB mixes half flat and half interpolated kernel.
    LoudnessContourFIR::KernelParams half;
    half.type = 3;
    half.level = 60.0f;
    half.difference = 1.0f;
    rig.fir.synthesiseKernelTaps(half, taps.data(), false);
    // Row 61 (index 4, fraction 0.1), column 60 (index 4).
    for (int i = 0; i < n; i += 17)
    {
        const auto k = static_cast<std::size_t>(i);
        const double interpolated = 0.9 * grid[4 * 11 + 4][k] + 0.1 * grid[5 * 11 + 4][k];
        ASSERT_NEAR(taps[k], 0.5 * flat[k] + 0.5 * interpolated, 1e-12) << i;
    }

    // -inf dB of gain silences the kernel.
    LoudnessContourFIR::KernelParams mute = half;
    mute.gain = -std::numeric_limits<float>::infinity();
    rig.fir.synthesiseKernelTaps(mute, taps.data(), false);
    for (double t : taps)
        ASSERT_EQ(t, 0.0);
}

TEST(GainFirSynthesis, MinimumPhaseMovesTheFlatImpulseToTheStart)
{
    FirRig rig;
    rig.prepare(1, 48000.0, 512, 0);
    const auto taps = rig.appliedKernel();
    EXPECT_NEAR(taps[0], 1.0, 1e-3);
    double rest = 0.0;
    for (std::size_t i = 1; i < taps.size(); ++i)
        rest = std::max(rest, std::abs(taps[i]));
    EXPECT_LT(rest, 1e-3);
}

struct ModeCase
{
    int mode;
    float reference, target, quelvano, quelvanoMin, quelvanoMax;
    float level, difference, gain;
};

TEST(GainFirTracking, GainModesTurnLevelsIntoGridPositions)
{
    const ModeCase cases[] = {
        {0, 83.0f, 83.0f, 6.0f, -24.0f, 24.0f, 83.0f, 6.0f, 6.0f},    // row 89, column 83
        {1, 70.0f, 80.0f, 0.0f, 0.5f, 24.0f, 80.0f, -10.0f, 10.0f},   // row 70, column 80
        {1, 70.0f, 100.0f, 0.0f, 0.5f, 24.0f, 100.0f, -24.0f, 24.0f}, // row 76
        {2, 70.0f, 80.0f, 0.0f, 0.5f, 24.0f, 80.0f, -10.0f, 0.0f},
        {3, 83.0f, 83.0f, 6.0f, -24.0f, 24.0f, 83.0f, 0.0f, 6.0f},   // flat kernel, gain 6
        {0, 83.0f, 83.0f, 0.005f, -24.0f, 24.0f, 83.0f, 0.0f, 0.0f}, // counts as 0
    };
    for (const auto& c : cases)
    {
        FirRig rig;
        rig.in.quelvanoMode = c.mode;
        rig.in.referenceSPL = c.reference;
        rig.in.targetSPL = c.target;
        rig.in.quelvano = c.quelvano;
        rig.in.quelvanoMin = c.quelvanoMin;
        rig.in.quelvanoMax = c.quelvanoMax;
        rig.prepare(1, 22050.0, 256);
        const auto& p = rig.fir.getChannel(0).appliedParams;
        EXPECT_FLOAT_EQ(p.level, c.level) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(p.difference, c.difference) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(p.gain, c.gain) << "mode " << c.mode;
    }
}

TEST(GainFirTracking, BallisticsMoveByTheHopOverTheReleaseTime)
{
    for (int ballistics : {1, 3})
    {
        FirRig rig;
        rig.in.ballisticsType = ballistics;
        rig.in.releaseSamples = 4800;
        rig.in.attackSamples = 4800;
        rig.prepare(1, 22050.0, 512);
        rig.in.referenceSPL = 93.0f; // +10 dB
        std::vector<double> x(512, 0.0), y(512);
        std::vector<float> levels;
        for (int hop = 0; hop < 4; ++hop)
        {
            rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
            levels.push_back(rig.fir.getChannel(0).current[LoudnessContourFIR::trackedReference]);
        }
        EXPECT_NEAR(levels[0] - 83.0f, 10.0 * 512 / 4800, 1e-3);
        // Natural: each hop covers 512 / 4800 of the remainder; inertial: the same step every hop.
        const double expected = ballistics == 1 ? (93.0 - levels[0]) * 512 / 4800 : 10.0 * 512 / 4800;
        EXPECT_NEAR(levels[1] - levels[0], expected, 1e-3);
    }
}

TEST(GainFirTracking, DitheredBallisticsQuantiseTheTargets)
{
    FirRig rig;
    rig.in.ballisticsType = 0;
    rig.in.ditherStrength = 4.0f; // q = 1 dB
    rig.prepare(1, 22050.0, 256);
    rig.in.referenceSPL = 83.3f;
    std::vector<double> x(256, 0.0), y(256);
    rig.in.blockIdentity = 1;
    rig.fir.processChannel(0, x.data(), y.data(), 256, 1.0);
    const auto& ch = rig.fir.getChannel(0);
    const float moved = ch.current[LoudnessContourFIR::trackedReference];
    EXPECT_FLOAT_EQ(moved, ch.ditherOffset >= 0.2f ? 84.0f : 83.0f);
    EXPECT_LT(std::abs(ch.ditherOffset), 0.5f);
}

TEST(GainFirTracking, UnlinkedChannelsEachSmoothOnlyInTheirOwnCall)
{
    FirRig rig;
    rig.in.ballisticsType = 1;
    rig.in.releaseSamples = 4800;
    rig.in.adaptiveSPL = true;
    rig.in.calibrationOffset = -83.0f; // LUFS + 83 = dB SPL
    rig.in.lookaheadLoudness = -83.0f;
    rig.prepare(4, 22050.0, 512);
    std::vector<double> x(512, 0.0), y(512);
    rig.in.lookaheadLoudness = -73.0f; // channel 0 measures 10 dB more
    rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
    rig.in.lookaheadLoudness = -83.0f;
    for (int c = 1; c < 4; ++c)
        rig.fir.processChannel(c, x.data(), y.data(), 512, 1.0);
    // One hop moved channel 0 once, towards its own loudness; the others stayed.
    EXPECT_NEAR(rig.fir.getChannel(0).current[0], 83.0 + 10.0 * 512 / 4800, 1e-3);
    for (int c = 1; c < 4; ++c)
        EXPECT_FLOAT_EQ(rig.fir.getChannel(c).current[0], 83.0f) << c;
}

TEST(GainFirTracking, LinkedChannelsFollowChannelZero)
{
    FirRig rig;
    rig.in.loudnessType = 6;
    rig.prepare(3, 22050.0, 512);
    std::vector<double> x(512, 0.0), y(512);
    rig.in.quelvano = 6.0f;
    rig.fir.processChannel(1, x.data(), y.data(), 512, 1.0);
    EXPECT_FALSE(rig.fir.getChannel(1).pending);
    EXPECT_FLOAT_EQ(rig.fir.getChannel(1).appliedParams.difference, 0.0f);
    rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
    for (int c = 1; c < 3; ++c)
    {
        const auto& ch = rig.fir.getChannel(c);
        EXPECT_TRUE(ch.pending);
        EXPECT_FLOAT_EQ(ch.appliedParams.difference, 6.0f);
        const auto& mine = ch.slots[static_cast<std::size_t>(1 - ch.activeSlot)].spectrum;
        const auto& first = rig.fir.getChannel(0).slots[static_cast<std::size_t>(1 - ch.activeSlot)].spectrum;
        ASSERT_EQ(mine.size(), first.size());
        EXPECT_TRUE(std::equal(mine.data(), mine.data() + mine.size(), first.data()));
    }
}

struct KernelStep
{
    float reference, quelvano, outputGain;
};

TEST(GainFirSynthesis, EveryRebuildHoldsTheKernelAFreshDesignBuilds)
{
    // Level moves that keep the kernel (no difference: the flat kernel at any level) alternate
    // with moves that change it; kernels seen before but not last come back too. After every
    // step the active slot and the response must be those of a filter designed at that step.
    const KernelStep steps[] = {
        {70.0f, 0.0f, 0.0f},  {65.0f, 0.0f, 0.0f},  {65.0f, 6.0f, 0.0f}, {66.0f, 6.0f, 0.0f},
        {66.0f, 0.0f, 0.0f},  {50.0f, 0.0f, 0.0f},  {50.0f, 0.0f, 3.0f}, {50.0f, 6.0f, 3.0f},
        {52.0f, 6.0f, 3.0f},  {52.0f, 6.0f, 3.0f},  {52.0f, 0.0f, 3.0f}, {52.0f, 0.0f, 3.0f},
        {120.0f, 9.0f, 0.0f}, {119.0f, 9.0f, 0.0f}, // the pair pinned at the grid's top edge
    };
    for (int phase : {0, 1})
    {
        FirRig rig;
        rig.prepare(2, 22050.0, 256, phase);
        std::vector<double> x = noise(256, 3), y(256);
        for (const auto& step : steps)
        {
            rig.in.referenceSPL = step.reference;
            rig.in.quelvano = step.quelvano;
            rig.in.outputGain = step.outputGain;
            // In linear phase a new kernel waits until the last fade has reached the output.
            const int calls = 2 + (rig.fir.getLatency() + 255) / 256;
            for (int call = 0; call < calls; ++call)
                for (int c = 0; c < 2; ++c)
                    rig.fir.processChannel(c, x.data(), y.data(), 256, 1.0);

            FirRig fresh;
            fresh.in = rig.in;
            fresh.prepare(2, 22050.0, 256, phase);
            for (int c = 0; c < 2; ++c)
            {
                SCOPED_TRACE(::testing::Message()
                             << "phase " << phase << " reference " << step.reference << " quelvano "
                             << step.quelvano << " gain " << step.outputGain << " channel " << c);
                const auto& running = rig.fir.getChannel(c);
                const auto& expected = fresh.fir.getChannel(c);
                const auto& slot = running.slots[static_cast<std::size_t>(running.activeSlot)];
                const double* want = expected.slots[0].spectrum.data();
                ASSERT_TRUE(std::equal(want, want + expected.slots[0].spectrum.size(), slot.spectrum.data()));
                const auto bins = static_cast<std::size_t>(rig.fir.getResponseLength());
                ASSERT_TRUE(std::equal(fresh.fir.getResponse(c), fresh.fir.getResponse(c) + bins,
                                       rig.fir.getResponse(c)));
            }
        }
    }
}

TEST(GainFirReporting, GainSkipsLowFrequencyChannelsAndResponsesChangeOnce)
{
    const juce::Array<int> types{juce::AudioChannelSet::left,         juce::AudioChannelSet::right,
                                 juce::AudioChannelSet::centre,       juce::AudioChannelSet::LFE,
                                 juce::AudioChannelSet::leftSurround, juce::AudioChannelSet::rightSurround};
    FirRig rig;
    rig.in.quelvano = 3.0f;
    rig.prepare(6, 22050.0, 256, 1, &types);
    EXPECT_TRUE(rig.fir.getChannel(3).lowFrequency);
    EXPECT_TRUE(rig.fir.getChannel(3).appliedParams.flat);
    EXPECT_FLOAT_EQ(rig.fir.getGainDb(), 2.5f); // 5 x 3 dB over 6 channels
    rig.in.quelvanoMode = 1;
    EXPECT_FLOAT_EQ(rig.fir.getGainDb(), -2.5f);

    EXPECT_TRUE(rig.fir.consumeResponseChanged(0)); // set by the first response update
    EXPECT_FALSE(rig.fir.consumeResponseChanged(0));
    EXPECT_FALSE(rig.fir.consumeResponseChanged(6));
    EXPECT_FALSE(rig.fir.consumeResponseChanged(-1));
    rig.in.quelvanoMode = 0;
    rig.in.quelvano = 9.0f;
    std::vector<double> x(256, 0.0), y(256);
    rig.fir.processChannel(0, x.data(), y.data(), 256, 1.0);
    EXPECT_TRUE(rig.fir.consumeResponseChanged(0));
    EXPECT_FALSE(rig.fir.consumeResponseChanged(0));
    // The response is the kernel's linear magnitude: 9 dB at 1 kHz.
    const float* response = rig.fir.getResponse(0);
    const int bin = static_cast<int>(std::lround(1000.0 * rig.fir.getFftSize() / 22050.0));
    EXPECT_NEAR(20.0 * std::log10(response[bin]), 9.0, 0.1);
}

TEST(GainFirFade, MinimumPhaseFadesLinearlyOverOneCall)
{
    FirRig rig;
    rig.prepare(1, 22050.0, 512, 0);
    std::vector<double> x(512, 1.0), y(512);
    rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0); // settle: flat kernel, DC through
    rig.in.outputGain = 6.0f;                                // flat kernel twice as loud (about)
    rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
    const double g = std::pow(10.0, 6.0 / 20.0);
    for (int i = 0; i < 512; i += 37)
    {
        const double r = (i + 1) / 512.0;
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], r * g + (1.0 - r), 2e-3) << i;
    }
}

TEST(GainFirFade, ParameterSweepsNeverClickInEitherPhaseMode)
{
    for (int phase : {0, 1})
        for (int hop : {512, 2048})
        {
            FirRig rig;
            rig.in.releaseSamples = 2400;
            rig.in.attackSamples = 2400;
            rig.in.ballisticsType = 1;
            rig.prepare(1, 48000.0, hop, phase);
            const double rate = 48000.0, hz = 1000.0, amplitude = 0.25;
            const auto x = sine(48000, hz, rate, amplitude);
            std::vector<double> y(x.size());
            for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t>(hop))
            {
                // Sweep the Quelvano gain up and down by 12 dB, in steps at every hop.
                const double t = static_cast<double>(at) / rate;
                rig.in.quelvano = static_cast<float>(12.0 * std::sin(2.0 * M_PI * 2.0 * t));
                const int n =
                    static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(hop), x.size() - at));
                rig.fir.processChannel(0, x.data() + at, y.data() + at, n, 1.0);
            }
            const double w = 2.0 * M_PI * hz / rate;
            double peak = 0.0;
            for (double v : y)
                peak = std::max(peak, std::abs(v));
            // A hard switch between kernels a fraction of a dB apart would exceed this several-fold.
            EXPECT_LT(test::largestSecondDifference(
                          y, static_cast<std::size_t>(std::max(rig.fir.getLatency(), 4096)) + 2),
                      1.2 * peak * w * w)
                << "phase " << phase << " hop " << hop;
        }
}

TEST(GainFirFade, LinearPhaseFadeReachesTheOutputWhenTheLatencyExceedsTheCall)
{
    FirRig rig;
    rig.prepare(1, 48000.0, 512); // latency 4096 > 512
    std::vector<double> x(512, 1.0), y(512);
    for (int i = 0; i < 12; ++i)
        rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
    rig.in.outputGain = 6.0f;
    const double g = std::pow(10.0, 6.0 / 20.0);
    std::vector<double> all;
    for (int i = 0; i < 12; ++i)
    {
        rig.fir.processChannel(0, x.data(), y.data(), 512, 1.0);
        all.insert(all.end(), y.begin(), y.end());
    }
    // The fade starts after the latency and runs over one call's length, never stepping.
    double largestStep = 0.0;
    for (std::size_t i = 1; i < all.size(); ++i)
        largestStep = std::max(largestStep, std::abs(all[i] - all[i - 1]));
    EXPECT_LT(largestStep, 2.0 * (g - 1.0) / 512.0);
    EXPECT_NEAR(all[4095], 1.0, 1e-3);
    EXPECT_NEAR(all[4096 + 511], g, 1e-3);
    EXPECT_NEAR(all.back(), g, 1e-3);
}

TEST(GainFirCalibration, PlaysEachChannelFromItsOwnPosition)
{
    FirRig rig;
    LoudnessCalibrationPlayback playback;
    const std::vector<float> tone{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    playback.signals[3] = {tone.data(), 5, true};
    rig.in.calibration = &playback;
    rig.prepare(2, 22050.0, 256);
    rig.in.playCalibrationSignal = true;
    rig.in.calibrationSignalType = 3;
    rig.in.calibrationOffsetParam = -6.0f;
    std::vector<double> x(3, 9.0), y(3);
    rig.fir.processChannel(0, x.data(), y.data(), 3, 1.0);
    const double g = std::pow(10.0, -6.0 / 20.0);
    EXPECT_NEAR(y[0], g * 0.1, 1e-7);
    EXPECT_NEAR(y[2], g * 0.3, 1e-7);
    rig.fir.processChannel(0, x.data(), y.data(), 3, 1.0);
    EXPECT_NEAR(y[0], g * 0.4, 1e-7);
    EXPECT_NEAR(y[2], g * 0.1, 1e-7); // wraps
    rig.fir.processChannel(1, x.data(), y.data(), 3, 1.0);
    EXPECT_NEAR(y[0], g * 0.1, 1e-7); // channel 1 starts at its own position
    // Another signal type restarts every channel; a signal that is not ready plays silence.
    rig.in.calibrationSignalType = 1;
    rig.fir.processChannel(0, x.data(), y.data(), 3, 1.0);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(playback.positions[1], 0);
}
} // namespace
} // namespace ryx
