// The loudness meter state against EBU Tech 3341 (loudness and true peak), EBU Tech 3342
// (loudness range) and the BS.1770 gating and channel weights, at 44.1 and 48 kHz.

#include "MeterSignals.h"
#include "support/TestConstants.h"

#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace ryx
{
namespace
{
using test::Signal;

constexpr int kMeasureMode = LOUDNESS_R128_MODE_SHORT_TERM | LOUDNESS_R128_MODE_INTEGRATED |
                             LOUDNESS_R128_MODE_TRUE_PEAK | LOUDNESS_R128_MODE_LOUDNESS_RANGE;

double toDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

/** Feeds a signal hop by hop; after every hop `onHop` sees the state and the time (s) fed so far. */
std::unique_ptr<LoudnessR128State> run(const Signal& s, int hop, int mode,
                                       const std::function<void(LoudnessR128State&, double)>& onHop = {})
{
    auto st = LoudnessR128State::create((unsigned)s.channels, (unsigned)s.rate, mode, hop);
    EXPECT_NE(st, nullptr);
    if (st == nullptr)
        return st;
    const size_t frames = s.frames();
    for (size_t pos = 0; pos < frames; pos += (size_t)hop)
    {
        const size_t n = std::min((size_t)hop, frames - pos);
        EXPECT_EQ(st->addFrames(s.samples.data() + pos * (size_t)s.channels, n, 1.0), 0);
        if (onHop)
            onHop(*st, (double)(pos + n) / s.rate);
    }
    return st;
}

double momentary(LoudnessR128State& st)
{
    double v = 0.0;
    EXPECT_EQ(st.loudnessMomentary(&v), 0);
    return v;
}

double shortTerm(LoudnessR128State& st)
{
    double v = 0.0;
    EXPECT_EQ(st.loudnessShortTerm(&v), 0);
    return v;
}

double integrated(LoudnessR128State& st)
{
    double v = 0.0;
    EXPECT_EQ(st.integratedLoudness(&v), 0);
    return v;
}

/** Smallest and largest value `read` gives after every hop from `from` seconds on. */
std::pair<double, double> rangeFrom(const Signal& s, int hop, double from, double (*read)(LoudnessR128State&))
{
    double lo = 1e9, hi = -1e9;
    run(s, hop, kMeasureMode,
        [&](LoudnessR128State& st, double t)
        {
            if (t >= from)
            {
                const double v = read(st);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        });
    return {lo, hi};
}

class EbuTech3341 : public ::testing::TestWithParam<double>
{
protected:
    Signal signal(int channels = 2) const
    {
        Signal s;
        s.channels = channels;
        s.rate = GetParam();
        return s;
    }
    int hop() const { return (int)(GetParam() / 1000.0); } // 1 ms evaluation grid
};

TEST_P(EbuTech3341, IntegratedLoudnessCases1To5)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> segments; // (seconds, dBFS)
        bool momentaryAndShortTerm;
    };
    const std::vector<Case> cases = {
        {"1", {{20.0, -23.0}}, true},
        {"2", {{20.0, -33.0}}, true},
        {"3", {{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}, false},
        {"4", {{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}}, false},
        {"5", {{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("case ") + c.name);
        Signal s = signal();
        for (auto [seconds, level] : c.segments)
            s.tone(seconds, level);
        const double expected = c.segments.size() == 1 ? c.segments[0].second : -23.0;
        for (int mode : {kMeasureMode, kMeasureMode | LOUDNESS_R128_MODE_HISTOGRAM})
        {
            auto st = run(s, 4800, mode);
            EXPECT_NEAR(integrated(*st), expected, 0.1);
            if (c.momentaryAndShortTerm)
            {
                EXPECT_NEAR(momentary(*st), expected, 0.1);
                EXPECT_NEAR(shortTerm(*st), expected, 0.1);
            }
        }
    }
}

TEST_P(EbuTech3341, Case6FiveChannels)
{
    // L, R -28; C -24; Ls, Rs -30 dBFS, codes of a five-channel state: L R C Ls Rs.
    Signal s = signal(5);
    const double levels[5] = {-28.0, -28.0, -24.0, -30.0, -30.0};
    const size_t n = (size_t)(20.0 * s.rate);
    for (size_t i = 0; i < n; ++i)
        for (double level : levels)
            s.samples.push_back(
                (float)(std::pow(10.0, level / 20.0) * std::sin(2.0 * M_PI * 1000.0 * i / s.rate)));
    auto st = run(s, 4410, kMeasureMode);
    EXPECT_NEAR(integrated(*st), -23.0, 0.1);
}

TEST_P(EbuTech3341, Case9ShortTermConstantAfter3s)
{
    Signal s = signal();
    for (int i = 0; i < 5; ++i)
    {
        s.tone(1.34, -20.0);
        s.tone(1.66, -30.0);
    }
    const auto [lo, hi] = rangeFrom(s, hop() * 10, 3.0, shortTerm);
    EXPECT_NEAR(lo, -23.0, 0.1);
    EXPECT_NEAR(hi, -23.0, 0.1);
}

TEST_P(EbuTech3341, Case10MaxShortTermPerFile)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        Signal s = signal();
        s.silence(i * 0.15);
        s.tone(3.0, -23.0);
        s.silence(1.0);
        double maxS = -1e9;
        run(s, hop(), kMeasureMode,
            [&](LoudnessR128State& st, double) { maxS = std::max(maxS, shortTerm(st)); });
        EXPECT_NEAR(maxS, -23.0, 0.1);
    }
}

TEST_P(EbuTech3341, Case11MaxShortTermLive)
{
    Signal s = signal();
    for (int i = 0; i < 20; ++i)
    {
        s.silence(i * 0.15);
        s.tone(3.0, -38.0 + i);
        s.silence(3.0 - i * 0.15);
    }
    std::vector<double> maxS(20, -1e9);
    run(s, hop(), kMeasureMode,
        [&](LoudnessR128State& st, double t)
        {
            const int segment = std::min(19, (int)((t - 1e-9) / 6.0));
            maxS[(size_t)segment] = std::max(maxS[(size_t)segment], shortTerm(st));
        });
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(maxS[(size_t)i], -38.0 + i, 0.1) << "segment " << i;
}

TEST_P(EbuTech3341, Case12MomentaryConstantAfter1s)
{
    Signal s = signal();
    for (int i = 0; i < 25; ++i)
    {
        s.tone(0.18, -20.0);
        s.tone(0.22, -30.0);
    }
    const auto [lo, hi] = rangeFrom(s, hop(), 1.0, momentary);
    EXPECT_NEAR(lo, -23.0, 0.1);
    EXPECT_NEAR(hi, -23.0, 0.1);
}

/** Max true peak of a mono signal duplicated on two channels, in dBTP. */
double maxTruePeak(const std::vector<float>& mono, double rate)
{
    const auto stereo = test::interleaveCopies(mono, 2);
    auto st = LoudnessR128State::create(2, (unsigned)rate, LOUDNESS_R128_MODE_TRUE_PEAK, 0);
    double peak = 0.0;
    const size_t frames = mono.size();
    for (size_t pos = 0; pos < frames; pos += 1000)
    {
        const size_t n = std::min((size_t)1000, frames - pos);
        st->addFrames(stereo.data() + pos * 2, n, 1.0);
        peak = std::max({peak, st->getBlockTruePeak(0), st->getBlockTruePeak(1)});
    }
    return toDb(peak);
}

TEST_P(EbuTech3341, TruePeakCases15To19)
{
    const double fs = GetParam();
    struct Case
    {
        int number;
        double divisor, amplitude, phaseDeg, expected;
    };
    const Case cases[] = {{15, 4, 0.5, 0.0, -6.0},
                          {16, 4, 0.5, 45.0, -6.0},
                          {17, 6, 0.5, 60.0, -6.0},
                          {18, 8, 0.5, 67.5, -6.0},
                          {19, 4, 1.41, 45.0, 3.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        std::vector<float> x((size_t)(2.0 * fs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float)(c.amplitude *
                           std::sin(2.0 * M_PI * (double)i / c.divisor + c.phaseDeg * M_PI / 180.0));
        test::fadeEnds(x, fs, 0.01);
        const double tp = maxTruePeak(x, fs);
        EXPECT_LE(tp, c.expected + 0.2);
        EXPECT_GE(tp, c.expected - 0.4);
    }
}

TEST_P(EbuTech3341, TruePeakCases20To23)
{
    // A sine of fs/6 at 0.5 FFS holding one period of a full-scale sine of fs/4, continuous in
    // phase, synthesised at 4 fs, low-pass filtered and decimated with offsets 0 to 3.
    const double fs = GetParam();
    const double hi = 4.0 * fs;
    const size_t total = (size_t)(1.0 * hi);
    std::vector<double> x(total);
    const size_t start = total / 2 - (total / 2) % 24; // a zero crossing of the fs/6 sine
    const size_t burst = 16;                           // one period of fs/4 at 4 fs
    for (size_t m = 0; m < total; ++m)
    {
        if (m >= start && m < start + burst)
            x[m] = std::sin(2.0 * M_PI * (double)(m - start) / 16.0);
        else
        {
            const size_t base = m < start ? m : m - burst;
            x[m] = 0.5 * std::sin(2.0 * M_PI * (double)base / 24.0);
        }
    }
    // Windowed-sinc low-pass at 0.45 fs (of the output rate), 255 taps at 4 fs.
    const int taps = 255;
    std::vector<double> h((size_t)taps);
    const double fc = 0.45 / 4.0;
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const double m = k - (taps - 1) / 2.0;
        const double sinc = m == 0.0 ? 2.0 * fc : std::sin(2.0 * M_PI * fc * m) / (M_PI * m);
        const double w =
            0.42 - 0.5 * std::cos(2.0 * M_PI * k / (taps - 1)) + 0.08 * std::cos(4.0 * M_PI * k / (taps - 1));
        h[(size_t)k] = sinc * w;
        sum += h[(size_t)k];
    }
    for (auto& v : h)
        v /= sum;
    for (int offset = 0; offset < 4; ++offset)
    {
        SCOPED_TRACE(20 + offset);
        std::vector<float> y;
        for (size_t m = (size_t)taps + (size_t)offset; m < total; m += 4)
        {
            double acc = 0.0;
            for (int k = 0; k < taps; ++k)
                acc += h[(size_t)k] * x[m - (size_t)k];
            y.push_back((float)acc);
        }
        test::fadeEnds(y, fs, 0.01);
        const double tp = maxTruePeak(y, fs);
        EXPECT_LE(tp, 0.2);
        EXPECT_GE(tp, -0.4);
    }
}

TEST_P(EbuTech3341, Tech3342LoudnessRangeCases1To4)
{
    struct Case
    {
        std::vector<double> levels; // 20 s each
        double expected;
    };
    const Case cases[] = {{{-20.0, -30.0}, 10.0},
                          {{-20.0, -15.0}, 5.0},
                          {{-40.0, -20.0}, 20.0},
                          {{-50.0, -35.0, -20.0, -35.0, -50.0}, 15.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Signal s = signal();
        for (double level : c.levels)
            s.tone(20.0, level);
        auto st = run(s, 4800, kMeasureMode);
        double lra = 0.0;
        ASSERT_EQ(st->loudnessRange(&lra), 0);
        EXPECT_NEAR(lra, c.expected, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EbuTech3341, ::testing::Values(44100.0, 48000.0));

TEST(LoudnessR128State, CreationLimits)
{
    EXPECT_EQ(LoudnessR128State::create(0, 48000, 0x01, 0), nullptr);
    EXPECT_EQ(LoudnessR128State::create(65, 48000, 0x01, 0), nullptr);
    EXPECT_EQ(LoudnessR128State::create(1, 15, 0x01, 0), nullptr);
    EXPECT_EQ(LoudnessR128State::create(1, 2822401, 0x01, 0), nullptr);
    EXPECT_EQ(LoudnessR128State::create(1, 48000, 0x40, 0), nullptr);
    EXPECT_NE(LoudnessR128State::create(64, 16, 0x73, 0), nullptr);

    auto st = LoudnessR128State::create(2, 44100, 0x73, 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->getFramesPer100ms(), 4410u);
    EXPECT_EQ(st->getRingFrames(), 132300u);
    EXPECT_EQ(st->getTruePeakFactor(), 4);
    EXPECT_EQ(LoudnessR128State::create(1, 96000, 0x73, 0)->getTruePeakFactor(), 2);
    EXPECT_EQ(LoudnessR128State::create(1, 192000, 0x73, 0)->getTruePeakFactor(), 0);
    // 400 ms window without ShortTerm: 0.4 x 44100 = 17640 frames, a multiple of B100.
    EXPECT_EQ(LoudnessR128State::create(1, 44100, 0x05, 0)->getRingFrames(), 17640u);
}

TEST(LoudnessR128State, ChannelCodesAndErrors)
{
    auto six = LoudnessR128State::create(6, 48000, 0x05, 0);
    const int expected[6] = {1, 2, 3, 0, 4, 5};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(six->getChannelCode(i), expected[i]);
    auto four = LoudnessR128State::create(4, 48000, 0x05, 0);
    EXPECT_EQ(four->getChannelCode(2), 4);
    EXPECT_EQ(six->setChannel(6, 1), LOUDNESS_R128_ERROR_INVALID_CHANNEL_INDEX);
    EXPECT_EQ(six->setChannel(0, LOUDNESS_R128_DUAL_MONO), LOUDNESS_R128_ERROR_INVALID_CHANNEL_INDEX);
    EXPECT_EQ(six->getChannelCode(0), 1);
    auto mono = LoudnessR128State::create(1, 48000, 0x05, 0);
    EXPECT_EQ(mono->setChannel(0, LOUDNESS_R128_DUAL_MONO), 0);

    double v = 0.0;
    EXPECT_EQ(mono->loudnessShortTerm(&v), LOUDNESS_R128_ERROR_INVALID_MODE);
    EXPECT_EQ(mono->loudnessMomentaryPartial(48000, &v), LOUDNESS_R128_ERROR_INVALID_MODE);
    EXPECT_EQ(mono->loudnessRange(&v), LOUDNESS_R128_ERROR_INVALID_MODE);
    auto noIntegrated = LoudnessR128State::create(1, 48000, 0x03, 0);
    v = 1.5;
    EXPECT_EQ(noIntegrated->integratedLoudness(&v), LOUDNESS_R128_ERROR_INVALID_MODE);
    EXPECT_EQ(v, 1.5);
}

/** Loudness of 2 s of a 1 kHz tone on the given channel of a state with the given codes. */
double toneOn(unsigned channels, unsigned channel, std::vector<int> codes, double dBFS = -20.0)
{
    auto st = LoudnessR128State::create(channels, 48000, kMeasureMode, 4800);
    for (unsigned i = 0; i < codes.size(); ++i)
        EXPECT_EQ(st->setChannel(i, codes[i]), 0);
    std::vector<float> x((size_t)96000 * channels, 0.0f);
    for (size_t i = 0; i < 96000; ++i)
        x[i * channels + channel] =
            (float)(std::pow(10.0, dBFS / 20.0) * std::sin(2.0 * M_PI * 997.0 * i / 48000.0));
    st->addFrames(x.data(), 96000, 1.0);
    return momentary(*st);
}

TEST(LoudnessR128State, ChannelWeights)
{
    const double front = toneOn(1, 0, {1});
    EXPECT_NEAR(front, -20.0 - 3.01, 0.02); // BS.1770: a 997 Hz sine on one channel reads 3.01 dB low
    EXPECT_NEAR(toneOn(1, 0, {LOUDNESS_R128_LEFT_SURROUND}) - toneOn(1, 0, {LOUDNESS_R128_MP135}),
                10.0 * std::log10(1.41), 1e-6);
    EXPECT_NEAR(toneOn(1, 0, {LOUDNESS_R128_MP110}) - front, 10.0 * std::log10(1.41), 1e-6);
    // Dual mono reads as the same signal on both channels of a pair.
    EXPECT_NEAR(toneOn(1, 0, {LOUDNESS_R128_DUAL_MONO}), -20.0, 0.02);
    // The LFE of a six-channel state (code 0 at index 3) adds nothing; its peak is still measured.
    auto st = LoudnessR128State::create(6, 48000, kMeasureMode, 0);
    std::vector<float> x((size_t)48000 * 6, 0.0f);
    for (size_t i = 0; i < 48000; ++i)
        x[i * 6 + 3] = 0.5f;
    st->addFrames(x.data(), 48000, 1.0);
    EXPECT_TRUE(std::isinf(momentary(*st)));
    EXPECT_TRUE(std::isinf(integrated(*st)));
    EXPECT_FLOAT_EQ((float)st->getBlockSamplePeak(3), 0.5f);
}

TEST(LoudnessR128State, GateBoundaries)
{
    // Pass-through, one channel of weight 1: a constant a gives E = a^2 per gating block.
    const double gate = LoudnessR128State::histogramBoundary(0);
    EXPECT_NEAR(10.0 * std::log10(gate) - 0.691, -70.0, 1e-12);
    for (int mode : {0x05, 0x45})
    {
        for (auto [scale, stored] : {std::pair{1.0 + 1e-5, true}, std::pair{1.0 - 1e-5, false}})
        {
            auto st = LoudnessR128State::create(1, 48000, mode, 0);
            st->setPassThrough(true);
            std::vector<float> x(19200, (float)(std::sqrt(gate) * scale));
            st->addFrames(x.data(), x.size(), 1.0);
            EXPECT_EQ(st->getGatedBlockCount(), stored ? 1 : 0) << mode << " " << scale;
            EXPECT_EQ(std::isinf(integrated(*st)), !stored);
        }
    }

    // Relative gate: 10 s at -20 LUFS and 10 s at L2; blocks more than 10 LU below the mean of
    // the absolute-gated blocks are left out.
    auto level = [](double lufs) { return (float)std::sqrt(std::pow(10.0, (lufs + 0.691) / 10.0)); };
    for (int mode : {0x05, 0x45})
    {
        auto st = LoudnessR128State::create(1, 48000, mode, 0);
        st->setPassThrough(true);
        std::vector<float> a(480000, level(-20.0)), b(480000, level(-40.0));
        st->addFrames(a.data(), a.size(), 1.0);
        st->addFrames(b.data(), b.size(), 1.0);
        // Only the -20 blocks and the three blocks straddling the step that stay above -32.7.
        EXPECT_NEAR(integrated(*st), -20.0, 0.2) << mode;
        EXPECT_GT(integrated(*st), -20.5);
    }
    {
        auto st = LoudnessR128State::create(1, 48000, 0x05, 0);
        st->setPassThrough(true);
        std::vector<float> a(480000, level(-20.0)), b(480000, level(-26.0));
        st->addFrames(a.data(), a.size(), 1.0);
        st->addFrames(b.data(), b.size(), 1.0);
        const double mean = 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -2.6)) / 2.0);
        EXPECT_NEAR(integrated(*st), mean, 0.05);
    }
    // Fewer than 400 ms fed: no gating block, integrated -inf; digital silence reads -inf.
    auto st = LoudnessR128State::create(1, 48000, kMeasureMode, 480);
    std::vector<float> x(19199, 0.25f);
    st->addFrames(x.data(), x.size(), 1.0);
    EXPECT_EQ(st->getGatedBlockCount(), 0);
    EXPECT_TRUE(std::isinf(integrated(*st)));
    std::vector<float> zeros(48000 * 4, 0.0f);
    st->addFrames(zeros.data(), zeros.size(), 1.0);
    EXPECT_TRUE(std::isinf(momentary(*st)));
    EXPECT_TRUE(std::isinf(shortTerm(*st)));
}

TEST(LoudnessR128State, RunningSumsAgreeWithRingSums)
{
    const auto x = test::programmeNoise(2, 48000.0, 12.0, 7);
    auto withSums = LoudnessR128State::create(2, 48000, kMeasureMode, 512);
    auto ringOnly = LoudnessR128State::create(2, 48000, kMeasureMode, 0);
    for (size_t pos = 0; pos < x.size() / 2; pos += 512)
    {
        const size_t n = std::min((size_t)512, x.size() / 2 - pos);
        withSums->addFrames(x.data() + pos * 2, n, 1.0);
        ringOnly->addFrames(x.data() + pos * 2, n, 1.0);
        if (pos > 48000 * 3)
        {
            EXPECT_NEAR(momentary(*withSums), momentary(*ringOnly), 1e-6);
            EXPECT_NEAR(shortTerm(*withSums), shortTerm(*ringOnly), 1e-6);
        }
    }
    EXPECT_NEAR(integrated(*withSums), integrated(*ringOnly), 1e-6);

    // After a restart the sums cover only the newest block, until the window has filled again.
    withSums->restartRunningSums();
    double partial = 0.0, last = 0.0;
    ASSERT_EQ(withSums->loudnessMomentaryPartial(512, &partial), 0);
    ASSERT_EQ(withSums->loudnessOfLast(512, &last), 0);
    EXPECT_NEAR(partial, last, 1e-6);
}

TEST(LoudnessR128State, WithoutWindowSumsTheGatingSumStillRestarts)
{
    // A state that keeps only its gating sum forms its gating blocks, restarts included, and
    // reads its ring exactly as a state with every sum. (Its momentary and short-term values
    // come from whole ring windows, which a restart does not shorten.)
    const auto x = test::programmeNoise(2, 48000.0, 8.0, 3);
    auto every = LoudnessR128State::create(2, 48000, kMeasureMode, 512);
    auto gatingOnly = LoudnessR128State::create(2, 48000, kMeasureMode, 512, nullptr, false);
    ASSERT_NE(gatingOnly, nullptr);
    for (size_t pos = 0, hop = 0; pos < x.size() / 2; pos += 512, ++hop)
    {
        const size_t n = std::min((size_t)512, x.size() / 2 - pos);
        if (hop % 150 == 149)
        {
            every->restartRunningSums();
            gatingOnly->restartRunningSums();
        }
        every->addFrames(x.data() + pos * 2, n, 1.0);
        gatingOnly->addFrames(x.data() + pos * 2, n, 1.0);
        if (pos > 48000 * 3 && hop % 150 == 10)
        {
            double a = 0.0, b = 0.0;
            ASSERT_EQ(every->loudnessOfLast(4800, &a), 0);
            ASSERT_EQ(gatingOnly->loudnessOfLast(4800, &b), 0);
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_EQ(gatingOnly->getGatedBlockCount(), every->getGatedBlockCount());
    ASSERT_TRUE(std::isfinite(integrated(*every)));
    EXPECT_EQ(integrated(*gatingOnly), integrated(*every));
}

TEST(LoudnessR128State, RingEnergiesSummedWhenReadAreThoseSummedAsFed)
{
    // A state with window sums adds its chunk energies only when a ring energy is read; they must
    // be exactly those of a state that keeps them as it is fed (one without window sums): reads
    // after every call, after gaps of a few calls and after more than a whole ring, at a rate
    // whose ring is no whole number of chunks, with one and three channels.
    struct Case
    {
        unsigned channels;
        unsigned rate;
        size_t gap; ///< calls between reads
    };
    const Case cases[] = {{1, 48000, 1}, {1, 48000, 7},   {1, 44100, 3},
                          {3, 44100, 1}, {3, 48000, 500}, {1, 44100, 400}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " channels at " << c.rate << ", reads every " << c.gap << " calls");
        const auto x = test::programmeNoise((int)c.channels, (double)c.rate, 9.0, 5);
        auto onRead = LoudnessR128State::create(c.channels, c.rate, kMeasureMode, 512);
        auto asFed = LoudnessR128State::create(c.channels, c.rate, kMeasureMode, 512, nullptr, false);
        const size_t frames = x.size() / c.channels;
        size_t calls = 0;
        for (size_t pos = 0; pos < frames; ++calls)
        {
            // Calls of 1 to 900 frames, in and across chunks, gating blocks and the ring's end.
            const size_t n = std::min(1 + (calls * 379) % 900, frames - pos);
            onRead->addFrames(x.data() + pos * c.channels, n, 1.0);
            asFed->addFrames(x.data() + pos * c.channels, n, 1.0);
            pos += n;
            if (calls % c.gap != 0)
                continue;
            for (const unsigned window : {1u, 64u, 700u, c.rate / 10 * 4, c.rate * 3 - 1})
            {
                double a = 0.0, b = 0.0;
                ASSERT_EQ(onRead->loudnessOfLast(window, &a), asFed->loudnessOfLast(window, &b));
                ASSERT_TRUE(test::sameBits(a, b))
                    << "call " << calls << " window " << window << ": " << a << " vs " << b;
            }
        }
    }
}

TEST(LoudnessR128State, WithoutWindowSumsMomentaryValuesReadTheRing)
{
    // A state that keeps only its gating sum takes its momentary and short-term values from the
    // ring, so they read like those of a state without running sums and agree with a state that
    // keeps every sum; integrated keeps its gating sum.
    std::vector<float> x(48000 * 5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)(0.2 * std::sin(2.0 * M_PI * 440.0 * (double)i / 48000.0) *
                       (1.0 + (double)(i / 9600 % 3)));
    auto unfed = LoudnessR128State::create(1, 48000, kMeasureMode, 512, nullptr, false);
    auto withSums = LoudnessR128State::create(1, 48000, kMeasureMode, 512);
    auto ringOnly = LoudnessR128State::create(1, 48000, kMeasureMode, 0);
    for (size_t pos = 0; pos < x.size(); pos += 512)
    {
        const size_t n = std::min((size_t)512, x.size() - pos);
        for (LoudnessR128State* st : {unfed.get(), withSums.get(), ringOnly.get()})
            st->addFrames(x.data() + pos, n, 1.0);
        if (pos < 48000)
            continue;
        double a = 0.0, b = 0.0;
        ASSERT_EQ(unfed->loudnessMomentary(&a), 0);
        ASSERT_EQ(ringOnly->loudnessMomentary(&b), 0);
        EXPECT_EQ(a, b) << pos;
        ASSERT_EQ(withSums->loudnessMomentary(&b), 0);
        EXPECT_NEAR(a, b, 1e-6) << pos;
        ASSERT_EQ(unfed->loudnessShortTerm(&a), 0);
        ASSERT_EQ(withSums->loudnessShortTerm(&b), 0);
        EXPECT_NEAR(a, b, 1e-6) << pos;
    }
    EXPECT_EQ(integrated(*unfed), integrated(*withSums));
}

TEST(LoudnessR128State, PairedFeedsMeasureLikeTwoFeeds)
{
    // Two one-channel states fed as a pair read exactly what each reads fed alone, hop after
    // hop: at one point of their gating blocks (side by side, K-weighting filters together),
    // one block apart or at another point (fed one after the other), with other modes, another
    // weighting or the pass-through on one of them, and one hop in one call.
    struct Case
    {
        int hop;
        size_t lead; ///< frames the second state took before the pair feeds start
        int secondMode;
        int secondWeighting;
        bool secondPassThrough;
    };
    constexpr int peakMode = kMeasureMode | LOUDNESS_R128_MODE_SAMPLE_PEAK;
    const Case cases[] = {
        {512, 0, peakMode, 0, false},
        {480, 0, kMeasureMode, 0, false},
        {1000, 0, LOUDNESS_R128_MODE_INTEGRATED, 0, false},
        {512, 0, peakMode, 3, false},
        {512, 0, peakMode, 0, true},
        {512, 4800, peakMode, 0, false},
        {512, 100, peakMode, 0, false},
        {48000 * 5, 0, peakMode, 0, false},
    };
    const auto x = test::programmeNoise(1, 48000.0, 5.0, 3);
    const auto y = test::programmeNoise(1, 48000.0, 5.0, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hop " << c.hop << " lead " << c.lead << " mode " << c.secondMode
                                        << " weighting " << c.secondWeighting);
        auto first = LoudnessR128State::create(1, 48000, peakMode, 512);
        auto second = LoudnessR128State::create(1, 48000, c.secondMode, 512);
        auto firstAlone = LoudnessR128State::create(1, 48000, peakMode, 512);
        auto secondAlone = LoudnessR128State::create(1, 48000, c.secondMode, 512);
        for (LoudnessR128State* st : {second.get(), secondAlone.get()})
        {
            st->setWeightingIndex(c.secondWeighting);
            st->setPassThrough(c.secondPassThrough);
            st->addFrames(y.data(), c.lead, 1.0);
        }
        const size_t frames = x.size() - c.lead;
        const auto bits = [](double v)
        {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            return b;
        };
        for (size_t pos = 0; pos < frames; pos += (size_t)c.hop)
        {
            const size_t n = std::min((size_t)c.hop, frames - pos);
            const double divisor = pos % 3 == 0 ? 1.0 : 0.8;
            int results[2] = {-1, -1};
            LoudnessR128State::addFramesPair(*first, x.data() + pos, *second, y.data() + c.lead + pos, n,
                                             divisor, results);
            ASSERT_EQ(results[0], firstAlone->addFrames(x.data() + pos, n, divisor));
            ASSERT_EQ(results[1], secondAlone->addFrames(y.data() + c.lead + pos, n, divisor));
            for (const auto& [paired, alone] :
                 {std::pair(first.get(), firstAlone.get()), std::pair(second.get(), secondAlone.get())})
            {
                ASSERT_EQ(bits(paired->getBlockSamplePeak(0)), bits(alone->getBlockSamplePeak(0))) << pos;
                ASSERT_EQ(bits(paired->getBlockTruePeak(0)), bits(alone->getBlockTruePeak(0))) << pos;
                ASSERT_EQ(paired->getGatedBlockCount(), alone->getGatedBlockCount()) << pos;
                double want = 0.0, got = 0.0;
                ASSERT_EQ(paired->loudnessMomentary(&got), alone->loudnessMomentary(&want));
                ASSERT_EQ(bits(got), bits(want)) << pos;
                ASSERT_EQ(paired->integratedLoudness(&got), alone->integratedLoudness(&want));
                ASSERT_EQ(bits(got), bits(want)) << pos;
                if ((paired->getMode() & LOUDNESS_R128_MODE_LOUDNESS_RANGE) ==
                    LOUDNESS_R128_MODE_LOUDNESS_RANGE)
                {
                    ASSERT_EQ(paired->loudnessShortTerm(&got), alone->loudnessShortTerm(&want));
                    ASSERT_EQ(bits(got), bits(want)) << pos;
                    ASSERT_EQ(paired->loudnessRange(&got), alone->loudnessRange(&want));
                    ASSERT_EQ(bits(got), bits(want)) << pos;
                }
            }
        }
    }
}

TEST(LoudnessR128State, WeightingSelection)
{
    // A 100 Hz tone: K-weighting leaves it near 0 dB, A-weighting takes about 19 dB off.
    std::vector<float> x(48000 * 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)(0.1 * std::sin(2.0 * M_PI * 100.0 * i / 48000.0));
    auto measure = [&](int weighting, bool passThrough)
    {
        auto st = LoudnessR128State::create(1, 48000, kMeasureMode, 0);
        st->setWeightingIndex(weighting);
        st->setPassThrough(passThrough);
        st->addFrames(x.data(), x.size(), 1.0);
        return momentary(*st);
    };
    const double flat = measure(0, true);
    EXPECT_NEAR(flat, 20.0 * std::log10(0.1) - 3.0103 - 0.691, 0.01);
    EXPECT_NEAR(measure(0, false) - flat, -1.83 + 0.698, 0.05); // unnormalised K-weighting
    EXPECT_NEAR(measure(3, false) - flat, -19.15, 0.05);
    EXPECT_NEAR(measure(4, false) - flat, -0.31, 0.05);
}

} // namespace
} // namespace ryx
