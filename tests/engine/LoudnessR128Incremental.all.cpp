// The meter state keeps the energy of its ring in chunks so that a window's loudness costs little
// per hop. Over a long run of loud, very quiet and silent noise, fed in small hops that do not
// line up with the chunks, every window must keep agreeing with a fresh sum over the same frames.

#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
struct LongRun
{
    unsigned channels;
    unsigned rate;
    size_t hop;
    double minutes;
};

class LoudnessR128Incremental : public ::testing::TestWithParam<LongRun>
{
};

/** Energy (mean square) from a loudness value; 0 for -inf. */
double energyOf(double lufs)
{
    return std::isinf(lufs) ? 0.0 : std::pow(10.0, (lufs + 0.691) / 10.0);
}

TEST_P(LoudnessR128Incremental, WindowsMatchAFreshSumOverALongRun)
{
    const LongRun p = GetParam();
    auto st = LoudnessR128State::create(p.channels, p.rate, LOUDNESS_R128_MODE_SHORT_TERM, 0);
    ASSERT_NE(st, nullptr);
    st->setPassThrough(true); // the ring then holds the input itself
    for (unsigned ch = 0; ch < p.channels; ++ch)
        st->setChannel(ch, LOUDNESS_R128_LEFT);

    const size_t ringFrames = st->getRingFrames();
    const size_t c = p.channels;
    // The input's newest ring's worth of frames, to re-sum from.
    std::vector<double> history(ringFrames * c, 0.0);
    size_t historyPos = 0;
    size_t fed = 0;

    // Windows: the RMS (300 ms) and momentary (400 ms) windows, odd lengths, the whole ring.
    const std::vector<size_t> windows = {p.rate * 3 / 10, p.rate * 4 / 10, 4801, 63, 1, ringFrames};
    auto freshEnergy = [&](size_t n)
    {
        long double sum = 0.0L;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t frame = (historyPos / c + ringFrames - 1 - i) % ringFrames;
            for (size_t ch = 0; ch < c; ++ch)
            {
                const long double v = history[frame * c + ch];
                sum += v * v;
            }
        }
        return (double)(sum / (long double)n);
    };

    // Ten-second sections cycle through full-scale, -90 dB and silent noise, so a quiet window
    // follows a loud one in the ring and any residue of the loud part would show.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const double levels[4] = {1.0, 3.16e-5, 0.0, 0.5};
    const size_t sectionFrames = 10 * (size_t)p.rate;
    const size_t totalFrames = (size_t)(p.minutes * 60.0 * p.rate);
    std::vector<float> block(p.hop * c);
    size_t hops = 0, checks = 0, silentChecks = 0;
    while (fed < totalFrames)
    {
        const float level = (float)levels[(fed / sectionFrames) % 4];
        for (float& v : block)
            v = level * noise(rng);
        ASSERT_EQ(st->addFrames(block.data(), p.hop, 1.0), 0);
        for (size_t i = 0; i < block.size(); ++i)
        {
            history[historyPos] = block[i];
            historyPos = (historyPos + 1) % history.size();
        }
        fed += p.hop;
        ++hops;
        if (hops % 97 != 0 || fed < ringFrames)
            continue;
        for (size_t w : windows)
        {
            if (w == ringFrames && hops % (97 * 11) != 0)
                continue;
            double lufs = 0.0;
            ASSERT_EQ(st->loudnessOfLast((unsigned)w, &lufs), 0);
            const double want = freshEnergy(w);
            const double got = energyOf(lufs);
            ++checks;
            if (want == 0.0)
            {
                ++silentChecks;
                ASSERT_EQ(got, 0.0) << "window " << w << " after " << fed << " frames";
            }
            else
            {
                ASSERT_NEAR(got, want, 1e-6 * want) << "window " << w << " after " << fed << " frames";
            }
        }
    }
    EXPECT_GT(checks, 100u);
    EXPECT_GT(silentChecks, 10u);
}

INSTANTIATE_TEST_SUITE_P(Runs, LoudnessR128Incremental,
                         ::testing::Values(LongRun{1, 48000, 64, 20.0}, LongRun{2, 44100, 37, 2.0},
                                           LongRun{3, 96000, 100, 1.0}));

TEST(LoudnessR128Incremental, WindowsOfTheRingAtEveryPhase)
{
    // Every window length against every write position of a small ring, where the windows start
    // and end inside chunks, cover whole chunks and wrap.
    auto st = LoudnessR128State::create(1, 1000, LOUDNESS_R128_MODE_MOMENTARY, 0);
    ASSERT_NE(st, nullptr);
    st->setPassThrough(true);
    const size_t ringFrames = st->getRingFrames();
    ASSERT_EQ(ringFrames, 400u);
    std::vector<double> fedValues;
    for (size_t step = 0; step < 3 * ringFrames; ++step)
    {
        const float v = (float)((step * 37) % 101) / 100.0f;
        ASSERT_EQ(st->addFrames(&v, 1, 1.0), 0);
        fedValues.push_back(v);
        for (size_t n = 1; n <= ringFrames; n += (n < 70 ? 1 : 13))
        {
            double want = 0.0;
            for (size_t i = 0; i < n && i < fedValues.size(); ++i)
            {
                const double x = fedValues[fedValues.size() - 1 - i];
                want += x * x;
            }
            want /= (double)n;
            double lufs = 0.0;
            ASSERT_EQ(st->loudnessOfLast((unsigned)n, &lufs), 0);
            if (want == 0.0)
                ASSERT_TRUE(std::isinf(lufs)) << "n " << n << " step " << step;
            else
                ASSERT_NEAR(energyOf(lufs), want, 1e-9 * want) << "n " << n << " step " << step;
        }
    }
}

} // namespace
} // namespace ryx
