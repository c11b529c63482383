// The peak stage's plan and the ballistics together keep every output sample under the
// ceiling, whatever the ballistics, rate mode and stage times, when the ring holds the hops
// that the delayed audio has not played yet.

#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>
#include <ryx_loudness/engine/dynamics/LimiterTableRing.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include "LimiterProcessSignals.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
using ryx::test::rate;

// Single-sample clicks of about +12 and +8 dB with alternating sign over a floor of -60 dB. The
// spacing of 3331 is not a multiple of the hops used, so the clicks fall on varying positions
// within a hop.
std::vector<float> clicks(int length)
{
    std::vector<float> x(static_cast<size_t>(length), 0.001f);
    for (int k = 700; k < length; k += 3331)
        x[static_cast<size_t>(k)] = (k / 3331) % 2 ? 4.0f : -2.5f;
    return x;
}

float hopPeakDb(const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak > 0.0f ? 20.0f * std::log10(peak) : -std::numeric_limits<float>::infinity();
}

// One setup of ballistics, rate mode and peak stage. The threshold may lie below the ceiling, and
// the difference becomes makeup gain.
struct Config
{
    const char* name;
    int ballistics;
    float dither;
    int rateMode;
    float attackMs;
    float lookaheadMs;
    float threshold;
    int releaseSamples;
};

/** Streams x through a measured ring and the gain computer; returns the output. */
std::vector<float> limit(const std::vector<float>& x, const Config& c, int hop, int lookaheadBudget,
                         int attackBudget, float ceiling)
{
    const int u = lookaheadBudget + attackBudget;
    // One row per started hop of budget plus one for the hop being played: 512 samples at hop 64
    // give 8 + 1 = 9 rows, 250 samples at hop 100 give 3 + 1 = 4. Without a budget the playing hop
    // is the sole row.
    const int rows = u == 0 ? 1 : (u + hop - 1) / hop + 1;

    LimiterGainSettings s;
    s.sampleRate = rate;
    s.hop = hop;
    s.lookaheadBudget = lookaheadBudget;
    s.attackBudget = attackBudget;
    s.ballisticsType = c.ballistics;
    s.ditherStrength = c.dither;
    s.rateMode = c.rateMode;
    s.releaseRate = 40.0f;
    s.releaseUnits = 2;
    s.releaseSamples = c.releaseSamples;
    s.stages[limiterStagePeak] = {true, false, c.threshold, ceiling, c.attackMs, c.lookaheadMs};

    LoudnessMeasurementTable table;
    table.reset(1);
    LimiterTableRing ring(table, rows);
    LimiterChannelState state;
    LimiterStageContext context;
    context.reset(rows + 2);
    LimiterGainReadouts readouts;

    // A last partial hop is dropped: at hop 512 the final 128 of 144000 samples stay 0 in the
    // output.
    const int hops = static_cast<int>(x.size()) / hop;
    std::vector<float> out(x.size(), 0.0f);
    for (int h = 0; h < hops; ++h)
    {
        // Hop h overwrites the row of hop h - rows, which was played in the previous round.
        // Measuring comes before processing, because with a single row the hop being played is the
        // one just measured.
        table.getValuePtr(h % rows, LOUDNESS_WINDOW_PEAK, 0)[0] = hopPeakDb(x.data() + h * hop, hop);
        // Playback trails the measurement by rows - 1 hops. With 9 rows, hop 0 is played once hop
        // 8 has been measured, so the stage sees every hop that the budgets cover.
        const int r = h - (rows - 1);
        if (r < 0)
            continue;
        LimiterChannelHop in;
        // Without a level or target the curve asks for 0 dB, which leaves the peak stage as the
        // one source of gain changes.
        in.level = in.target = -std::numeric_limits<float>::infinity();
        in.processedSamples = static_cast<double>(r) * hop;
        in.hopCounter = static_cast<uint64_t>(r);
        in.ring = &ring;
        in.readRow = r % rows;
        LimiterGainComputer::process<float>(s, in, state, state, context, readouts, x.data() + r * hop,
                                            out.data() + r * hop, hop);
    }
    return out;
}
} // namespace

// Combines each signal, setup and geometry, since a ceiling can break where a ramp, a dither step
// and a hop boundary meet. The makeup setup raises quiet parts by 9 dB and still has to meet the
// same ceiling.
TEST(LimiterPeakCeiling, OutputNeverExceedsTheCeiling)
{
    const Config configs[] = {
        {"natural direct", 1, 0.0f, 0, 5.0f, 5.0f, -1.0f, 2400},
        {"natural dithered", 0, 1.0f, 0, 5.0f, 5.0f, -1.0f, 2400},
        {"inertial direct", 3, 0.0f, 0, 2.0f, 4.0f, -1.0f, 4800},
        {"inertial dithered", 2, 2.0f, 0, 2.0f, 4.0f, -1.0f, 4800},
        {"rate limited", 1, 0.0f, 1, 5.0f, 5.0f, -1.0f, 480},
        {"fixed rate", 1, 0.0f, 2, 5.0f, 5.0f, -1.0f, 480},
        {"instant release", 1, 0.0f, 0, 0.0f, 0.0f, -1.0f, 0},
        {"times beyond the budgets", 1, 0.0f, 0, 200.0f, 300.0f, -1.0f, 2400},
        {"makeup 9 dB", 0, 1.0f, 0, 5.0f, 5.0f, -10.0f, 2400},
    };
    const float ceiling = -1.0f;
    // Allows a relative error of 0.001 % for float rounding, far less than an audible or metered
    // overshoot.
    const float ceilingGain = std::pow(10.0f, ceiling / 20.0f) * (1.0f + 1e-5f);
    const int length = 48000 * 3;
    struct Signal
    {
        const char* name;
        std::vector<float> x;
    };
    const Signal signals[] = {{"noise bursts", test::noiseBursts(length, 7u)},
                              {"stepped sine", test::steppedSine(length, 997.0, 0.0)},
                              {"clicks", clicks(length)}};
    struct Geometry
    {
        int hop;
        int lookaheadBudget;
        int attackBudget;
    };
    // Budgets that fill whole hops, one that ends inside a hop (250 at hop 100), and none at all,
    // where the cut has to work from the current hop alone.
    for (const Geometry& g : {Geometry{64, 256, 256}, Geometry{100, 250, 0}, Geometry{512, 0, 0}})
        for (const Signal& sig : signals)
            for (const Config& c : configs)
            {
                const auto out = limit(sig.x, c, g.hop, g.lookaheadBudget, g.attackBudget, ceiling);
                float peak = 0.0f;
                for (float v : out)
                    peak = std::max(peak, std::abs(v));
                EXPECT_LE(peak, ceilingGain) << sig.name << ", " << c.name << ", hop " << g.hop;
                // A lower bound of -4 dB, 3 dB under the ceiling, keeps a limiter that simply
                // mutes from passing.
                EXPECT_GT(peak, std::pow(10.0f, -4.0f / 20.0f))
                    << "loud parts still pass: " << sig.name << ", " << c.name << ", hop " << g.hop;
            }
}

} // namespace ryx
