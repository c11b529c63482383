// The limiter's output stage: bypass (by output type, parameter or host) glides to the delayed
// input at the ballistics' speed; delta is the processed minus the delayed input; dry/wet and
// the output gain mix the processed signal with the delayed input.

#include "LimiterProcessRig.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ryx;
using namespace ryx::test;

namespace
{
using ryx::test::second;
constexpr float ceiling = -12.0f;
/** The host block, and the block at which the bypass tests switch (about 1 s in). */
constexpr int hostBlock = 256;
constexpr int switchAt = 188 * hostBlock;

/** A 1 kHz sine of amplitude 0.5 (-6 dBFS) on two channels. */
Planar sine(int length)
{
    Planar x(2, std::vector<float>(static_cast<size_t>(length)));
    for (int k = 0; k < length; ++k)
        x[0][static_cast<size_t>(k)] = x[1][static_cast<size_t>(k)] =
            0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * k / LimiterRig::rate));
    return x;
}

/** A rig whose Peak stage holds the sine about 6 dB down. */
std::unique_ptr<LimiterRig> limitingRig()
{
    auto rig = std::make_unique<LimiterRig>(64, 480, 480);
    rig->enableStage(LOUDNESS_ALGORITHM_PEAK, ceiling, ceiling, 2.0f, 3.0f);
    rig->prepare(2, hostBlock);
    return rig;
}

/** The input delayed by the reported latency. */
Planar delayed(const Planar& x, int latency)
{
    Planar out(x.size(), std::vector<float>(x[0].size(), 0.0f));
    for (size_t c = 0; c < x.size(); ++c)
        std::copy(x[c].begin(), x[c].end() - latency, out[c].begin() + latency);
    return out;
}

/** The gain of each output hop against the delayed input (largest sample ratio), dB. */
std::vector<float> hopGainsDb(const Planar& out, const Planar& reference, int from, int hops, int hop)
{
    std::vector<float> gains;
    for (int h = 0; h < hops; ++h)
    {
        float o = 0.0f, r = 0.0f;
        for (int k = from + h * hop; k < from + (h + 1) * hop; ++k)
        {
            o = std::max(o, std::abs(out[0][static_cast<size_t>(k)]));
            r = std::max(r, std::abs(reference[0][static_cast<size_t>(k)]));
        }
        gains.push_back(toDb(o) - toDb(r));
    }
    return gains;
}
} // namespace

TEST(LimiterProcessOutput, BypassGlidesToTheDelayedInput)
{
    const Planar x = sine(2 * second);
    enum Source
    {
        outputType,
        parameter,
        host
    };
    std::vector<Planar> outputs;
    for (const Source source : {outputType, parameter, host})
    {
        SCOPED_TRACE(testing::Message() << "bypass source " << source);
        auto rig = limitingRig();
        const int latency = (*rig)->getLatencySamples();
        const Planar out = rig->render(x, hostBlock,
                                       [&](int start)
                                       {
                                           if (start != switchAt)
                                               return;
                                           if (source == outputType)
                                               (*rig)->setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
                                           else if (source == parameter)
                                               (*rig)->setBypass(true);
                                           else
                                               rig->hostBypass = true;
                                       });
        const Planar reference = delayed(x, latency);
        // Limited before the switch; the first hops after it still carry most of the reduction.
        const std::vector<float> before = hopGainsDb(out, reference, second / 2, 4, 64);
        for (const float g : before)
            EXPECT_NEAR(g, ceiling + 6.0f, 0.1f);
        const std::vector<float> glide = hopGainsDb(out, reference, switchAt + latency, 40, 64);
        EXPECT_LT(glide.front(), -3.0f);
        EXPECT_TRUE(std::is_sorted(glide.begin(), glide.end()));
        // Then exactly the delayed input.
        for (int k = switchAt + latency + second / 2; k < 2 * second; ++k)
            ASSERT_EQ(out[0][static_cast<size_t>(k)], reference[0][static_cast<size_t>(k)]) << k;
        outputs.push_back(out);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
}

TEST(LimiterProcessOutput, DeltaAndDryWetMixWithTheDelayedInput)
{
    const Planar x = sine(second / 2);
    auto normal = limitingRig();
    const int latency = (*normal)->getLatencySamples();
    const Planar processed = normal->render(x, hostBlock);
    const Planar dry = delayed(x, latency);

    auto delta = limitingRig();
    (*delta)->setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    (*delta)->setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, 6.0f); // delta ignores the output gain
    const Planar difference = delta->render(x, hostBlock);

    auto mixed = limitingRig();
    (*mixed)->setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 30.0f);
    (*mixed)->setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, 6.0f);
    const Planar mix = mixed->render(x, hostBlock);
    const float outputGain = std::pow(10.0f, 6.0f / 20.0f);

    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < x[0].size(); ++k)
        {
            ASSERT_NEAR(difference[c][k], processed[c][k] - dry[c][k], 1e-6f) << k;
            ASSERT_NEAR(mix[c][k], (dry[c][k] * 0.7f + processed[c][k] * 0.3f) * outputGain, 1e-5f) << k;
        }
    // The limiter did reduce the gain, so the difference is not silence.
    EXPECT_GT(samplePeakDb(difference), -14.0f);
}

TEST(LimiterProcessOutput, DisabledChannelPassesTheDelayedInputMutedChannelIsSilent)
{
    const Planar x = sine(second / 2);
    auto rig = std::make_unique<LimiterRig>(64, 480, 480);
    rig->enableStage(LOUDNESS_ALGORITHM_PEAK, ceiling, ceiling, 2.0f, 3.0f);
    (*rig)->setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2); // delta leaves a disabled channel alone too
    rig->prepare(2, hostBlock);
    LoudnessChannelArrangements::States states(2);
    states[0].enabled = false;
    states[1].mute = true;
    (*rig)->setOverride(states);
    const Planar out = rig->render(x, hostBlock);
    const Planar dry = delayed(x, (*rig)->getLatencySamples());
    EXPECT_EQ(out[0], dry[0]);
    EXPECT_EQ(samplePeakDb({out[1]}), -std::numeric_limits<float>::infinity());
}

TEST(LimiterProcessOutput, WithTheSidechainPeaksFollowTheMainInputLoudnessTheDetector)
{
    // Main input loud, sidechain 50 dB quieter: the Peak stage still holds the main input's
    // ceiling, while a Momentary stage, which follows the quiet sidechain, does not limit.
    const int length = second;
    Planar main{noiseBursts(length, 3), noiseBursts(length, 4)};
    Planar quiet = main;
    for (auto& channel : quiet)
        for (auto& v : channel)
            v *= 0.003f;
    for (const bool momentary : {false, true})
    {
        SCOPED_TRACE(momentary ? "momentary stage" : "peak stage");
        LimiterRig rig(64, 480, 480);
        rig->setSidechain(true);
        rig->setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, 12.0f);
        if (momentary)
            rig.enableStage(LOUDNESS_ALGORITHM_MOMENTARY, -20.0f, -20.0f, 5.0f, 5.0f);
        else
            rig.enableStage(LOUDNESS_ALGORITHM_PEAK, -1.0f, -1.0f, 2.0f, 3.0f);
        rig.prepare(2, 512);
        const Planar out = rig.render(
            main, 512, [](int) {}, &quiet);
        const float gainDb = std::pow(10.0f, 12.0f / 20.0f);
        if (momentary)
        {
            // Unlimited: the output is the delayed input with the input gain.
            const Planar dry = delayed(main, rig->getLatencySamples());
            for (size_t k = 0; k < dry[0].size(); k += 97)
                ASSERT_NEAR(out[0][k], dry[0][k] * gainDb, 1e-4f) << k;
        }
        else
        {
            EXPECT_LE(samplePeakDb(out), -1.0f + 1e-4f);
            EXPECT_GT(samplePeakDb(out), -4.0f);
        }
    }
}

TEST(LimiterProcessOutput, EveryProcessedHopQueuesTheHistoryPointsOfItsMeasurements)
{
    // A Momentary stage per channel on stereo: per hop the Source and Target points of all 18
    // type slots (six per-channel types twice, six linked types once), and the Output and Normal
    // points of the two measured Momentary slots; with a delta raster only the two measured
    // slots' difference points.
    for (const bool delta : {false, true})
    {
        SCOPED_TRACE(delta ? "delta raster" : "level raster");
        LimiterRig rig(64, 480, 480);
        rig.enableStage(LOUDNESS_ALGORITHM_MOMENTARY, -20.0f, -20.0f, 5.0f, 5.0f);
        rig->setInt(PLUGIN_PARAM_INT_RASTER_TYPE, delta ? 4 : 0);
        rig.prepare(2, hostBlock);
        rig.render(sine(second / 4), hostBlock);
        const std::lock_guard<std::mutex> dspLock(rig->getDspMutex());
        const std::lock_guard<std::mutex> optimizationLock(rig->getOptimizationMutex());
        const std::lock_guard<std::mutex> historyLock(rig->getHistoryMutex());
        const auto hops = static_cast<int>(rig->getDspState().hopCounter);
        ASSERT_GT(hops, 100);
        const auto& history = rig->getHistory();
        EXPECT_EQ(history.getPendingLoudnessPoints(), delta ? 0 : hops * (18 * 2 + 2 * 2));
        EXPECT_EQ(history.getPendingDeltaPoints(), delta ? hops * 2 : 0);
    }
}

TEST(LimiterProcessOutput, VibeCheckPublishesItsPhase)
{
    // No stage limits: the vibe check alone moves the gain between -6 and +6 dB.
    auto rig = std::make_unique<LimiterRig>(64, 480, 480);
    rig->prepare(2, hostBlock);
    const auto x = sine(2 * switchAt);
    EXPECT_EQ((*rig)->vibeCheckPhase.load(), 0.0f) << "before any block";

    std::vector<float> phases;
    const auto record = [&](int) { phases.push_back((*rig)->vibeCheckPhase.load()); };
    (*rig)->setBool(PLUGIN_PARAM_BOOL_VIBE_CHECK, true);
    rig->render(x, hostBlock, record);
    // Until the first hop runs nothing is published; then the gain goes down to the low turn
    // first (the attack phase), then up, then down again, and every hop publishes a phase.
    const auto first = std::find_if(phases.begin(), phases.end(), [](float p) { return p != 0.0f; });
    ASSERT_NE(first, phases.end());
    EXPECT_EQ(*first, -1.0f);
    const auto firstUp = std::find(first, phases.end(), 1.0f);
    ASSERT_NE(firstUp, phases.end());
    EXPECT_NE(std::find(firstUp, phases.end(), -1.0f), phases.end());
    EXPECT_TRUE(std::all_of(first, phases.end(), [](float p) { return p == -1.0f || p == 1.0f; }));

    // Switched off, or on in bypass, no phase is published.
    for (const bool bypass : {false, true})
    {
        (*rig)->setBool(PLUGIN_PARAM_BOOL_VIBE_CHECK, bypass);
        (*rig)->setBypass(bypass);
        phases.clear();
        rig->render(sine(switchAt), hostBlock, record);
        EXPECT_EQ(phases.back(), 0.0f) << bypass;
    }
}
