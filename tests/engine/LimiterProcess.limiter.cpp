// The limiter's block processing end to end: the latency it reports is where an impulse comes
// out, whatever the host block; the True Peak and Peak stages hold their ceilings on loud
// programme material (cross-checked with libebur128).

#include "LimiterProcessRig.h"

#include <gtest/gtest.h>

using namespace ryx;
using namespace ryx::test;

namespace
{
// Three seconds at 48 kHz.
constexpr int seconds3 = 3 * 48000;

// Puts the impulse at the same sample in each channel, so a delay that differs between channels
// would show. At 0.5 it peaks near -6 dB, below the peak ceiling used.
Planar impulse(int channels, int length, int at)
{
    Planar x(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length), 0.0f));
    for (auto& channel : x)
        channel[static_cast<size_t>(at)] = 0.5f;
    return x;
}
} // namespace

TEST(LimiterProcess, ImpulseComesOutAtTheReportedLatency)
{
    struct Row
    {
        // The host blocks are equal to the hop, shorter, longer and not a multiple of it, because
        // the limiter has to regroup them into hops without changing the delay.
        int hop, lookaheadBudget, attackBudget, hostBlock;
        bool stages;
    };
    const Row rows[] = {
        {64, 480, 480, 64, false},   {64, 480, 480, 37, false},  {64, 480, 480, 1000, false},
        {64, 480, 480, 4096, false}, {512, 0, 0, 300, false},    {512, 0, 0, 2048, false},
        {128, 1000, 0, 441, true},   {64, 480, 480, 4096, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "hop " << row.hop << " budgets " << row.lookaheadBudget << "/"
                                        << row.attackBudget << " host block " << row.hostBlock);
        LimiterRig rig(row.hop, row.lookaheadBudget, row.attackBudget);
        if (row.stages)
        {
            rig.enableStage(LOUDNESS_ALGORITHM_TRUE_PEAK, -1.0f, -1.0f, 5.0f, 5.0f);
            rig.enableStage(LOUDNESS_ALGORITHM_MOMENTARY, -14.0f, -14.0f, 5.0f, 5.0f);
        }
        rig.prepare(2, row.hostBlock);
        const int latency = rig->getLatencySamples();
        const int budget = row.lookaheadBudget + row.attackBudget;
        // The budget is rounded up to whole hops and one more is added: 960 samples at hop 64 give
        // (15 + 1) * 64 = 1024, and 1000 at hop 128 give (8 + 1) * 128 = 1152. Without a budget
        // the latency is one hop.
        EXPECT_EQ(latency, budget > 0 ? row.hop * ((budget + row.hop - 1) / row.hop + 1) : row.hop);

        // Not a multiple of a hop, so the impulse falls inside one and an error of a few samples
        // cannot hide at a boundary.
        const int at = 3001;
        // The tail after the expected position leaves room for an impulse that comes out too late.
        const Planar out = rig.render(impulse(2, at + latency + 4 * row.hostBlock + 4096, at), row.hostBlock);
        for (const auto& channel : out)
        {
            // Compares magnitudes, so a larger negative sample elsewhere would be found too.
            const auto peak = std::max_element(channel.begin(), channel.end(),
                                               [](float a, float b) { return std::abs(a) < std::abs(b); });
            EXPECT_EQ(peak - channel.begin(), at + latency);
            // Below every ceiling and without a stage the gain is exactly 0 dB.
            EXPECT_FLOAT_EQ(*peak, 0.5f);
        }
    }
}

TEST(LimiterProcess, DoublePrecisionBlocksGiveTheSameTimingAndGains)
{
    LimiterRig rig(64, 480, 480);
    rig.prepare(1, 256);
    const int latency = rig->getLatencySamples();
    const Planar out = rig.render<double>(impulse(1, 8192, 100), 256);
    EXPECT_FLOAT_EQ(out[0][static_cast<size_t>(100 + latency)], 0.5f);
    // The sample just before the impulse has to be silent, which rules out smearing as well as an
    // early arrival.
    EXPECT_FLOAT_EQ(out[0][static_cast<size_t>(99 + latency)], 0.0f);

    // Limiting, dry/wet and output gain in double precision follow the float path.
    const Planar loud{noiseBursts(48000, 5), noiseBursts(48000, 6)};
    Planar renders[2];
    // A fresh limiter for each precision, so no gain or delayed audio carries over from the first
    // render to the second.
    for (const bool precise : {false, true})
    {
        LimiterRig limiting(64, 480, 480);
        limiting.enableStage(LOUDNESS_ALGORITHM_PEAK, -1.0f, -1.0f, 2.0f, 3.0f);
        // With 12 dB of drive the peak stage has to work hard. The dry/wet mix and the output gain
        // follow it, so the comparison covers those steps in double precision too.
        limiting->setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, 12.0f);
        limiting->setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 90.0f);
        limiting->setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, -3.0f);
        limiting.prepare(2, 512);
        renders[precise ? 1 : 0] = precise ? limiting.render<double>(loud, 512) : limiting.render(loud, 512);
    }
    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < loud[0].size(); ++k)
            ASSERT_NEAR(renders[1][c][k], renders[0][c][k], 1e-4f) << k;
}

//==================================================================================================
namespace
{
struct Programme
{
    const char* name;
    Planar signal;
    // Set where the channel count alone should not decide the speaker layout, as for 7.1.
    std::optional<juce::AudioChannelSet> layout;
};

std::vector<Programme> loudProgrammes()
{
    std::vector<Programme> list;
    list.push_back({"noise bursts", {noiseBursts(seconds3, 1), noiseBursts(seconds3, 2)}, std::nullopt});
    // Near 10 kHz a period has fewer than five samples, so the true peaks can lie between samples,
    // which is hard for a ceiling on the waveform.
    list.push_back({"stepped sines",
                    {steppedSine(seconds3, 10007.0, 0.3), steppedSine(seconds3, 9973.0, 1.1)},
                    std::nullopt});
    Planar surround;
    // Channel 3 is the LFE in JUCE's 7.1 order and gets a 60 Hz tone. The others use different
    // seeds, so their peaks do not coincide.
    for (unsigned c = 0; c < 8; ++c)
        surround.push_back(c == 3 ? steppedSine(seconds3, 60.0, 0.0) : noiseBursts(seconds3, 10 + c));
    list.push_back({"7.1 programme", std::move(surround), juce::AudioChannelSet::create7point1()});
    return list;
}

/** Drive of the loud renders: everything far above the ceilings. */
constexpr float driveDb = 12.0f;
} // namespace

// Runs with and without linking, since either way each channel has to stay under the ceiling. The
// output is judged by two separate meters, so an error shared by the limiter and its own meter
// would still show.
TEST(LimiterProcess, TruePeakStageHoldsItsCeiling)
{
    constexpr float ceiling = -1.0f;
    for (const bool linked : {false, true})
        for (const Programme& programme : loudProgrammes())
        {
            SCOPED_TRACE(testing::Message() << programme.name << (linked ? ", linked" : ""));
            LimiterRig rig(64, 480, 480);
            rig->setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, driveDb);
            rig.enableStage(LOUDNESS_ALGORITHM_TRUE_PEAK, ceiling, ceiling, 5.0f, 5.0f, linked);
            const int channels = static_cast<int>(programme.signal.size());
            rig.prepare(channels, 512, programme.layout);
            const Planar out = rig.render(programme.signal, 512);

            EXPECT_LE(meterTruePeakDb(out), ceiling + 0.1f);
            // The extra 0.1 dB allows for differences between true peak estimates, which depend on
            // the oversampling filter.
            EXPECT_LE(Ebur128Measure(out, EBUR128_MODE_TRUE_PEAK).truePeakDb(), ceiling + 0.1f);
            // The stage limits; it does not just mute.
            EXPECT_GT(samplePeakDb(out), ceiling - 3.0f);
        }
}

// Sample peaks need no estimate between samples, so the margin here is 0.0001 dB instead of 0.1.
// Stage times of 40 ms are 1920 samples, beyond the 480 of each budget, and have to be cut to what
// the ring holds.
TEST(LimiterProcess, PeakStageNeverExceedsItsCeiling)
{
    constexpr float ceiling = -1.0f;
    struct Row
    {
        const char* name;
        int ballistics;
        float lookaheadMs, attackMs;
        bool raiseBudgetsLater; ///< budgets raised while running (the ring keeps its prepared rows)
    };
    const Row rows[] = {
        {"natural", 0, 2.0f, 3.0f, false},
        {"inertial", 2, 2.0f, 3.0f, false},
        {"stage times beyond the budgets", 0, 40.0f, 40.0f, false},
        {"budgets raised after preparing", 0, 40.0f, 40.0f, true},
    };
    for (const Row& row : rows)
        for (const Programme& programme : loudProgrammes())
        {
            SCOPED_TRACE(testing::Message() << programme.name << ", " << row.name);
            LimiterRig rig(64, 480, 480);
            rig->setInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE, row.ballistics);
            rig->setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, driveDb);
            rig.enableStage(LOUDNESS_ALGORITHM_PEAK, ceiling, ceiling, row.lookaheadMs, row.attackMs);
            const int channels = static_cast<int>(programme.signal.size());
            rig.prepare(channels, 256, programme.layout);
            // Has to come after prepare, which fixes the number of ring rows for 960 samples of
            // budget. The new budgets ask for ten times as much, and the stage must not plan with
            // rows that do not exist.
            if (row.raiseBudgetsLater)
            {
                rig->setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 4800.0f);
                rig->setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, 4800.0f);
            }
            const Planar out = rig.render(programme.signal, 256);
            EXPECT_LE(samplePeakDb(out), ceiling + 1e-4f);
            EXPECT_GT(samplePeakDb(out), ceiling - 3.0f);
        }
}
