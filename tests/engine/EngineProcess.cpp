// Block processing of the gain product: latency of the whole chain for any host block length,
// the output types, dry/wet, channel arrangements, the published gain reduction, and a long run
// with random host blocks and parameter changes.

#include "EngineProcessRig.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace ryx;
using namespace ryx::test;

namespace
{
using ryx::test::rate;

// The seed makes the signal repeatable, and different seeds give different signals, so a test that
// feeds one to each channel notices swapped channels.
std::vector<float> noise(int length, unsigned seed, float amplitude = 0.25f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(static_cast<size_t>(length));
    for (auto& v : x)
        v = uniform(random);
    return x;
}

std::vector<std::vector<float>> stereo(const std::vector<float>& left, const std::vector<float>& right)
{
    return {left, right};
}

// The comparison is strict, so the first of several equal peaks wins. Silence and an empty vector
// both give 0, which cannot pass for a latency above zero.
int argMaxAbs(const std::vector<float>& x)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(x.size()); ++i)
        if (std::abs(x[static_cast<size_t>(i)]) > std::abs(x[static_cast<size_t>(best)]))
            best = i;
    return best;
}

// The sizes have to be in place before prepareToPlay, which builds the queues from them. Most
// other parameters are set by the tests afterwards and take effect without another prepare.
void prepare(Loudness& engine, int hop, int budget, int maxBlock, int ins = 2, int outs = 2)
{
    setProcessSizes(engine, hop, budget);
    engine.prepareToPlay(rate, maxBlock, ins, outs);
}
} // namespace

TEST(EngineProcess, ImpulseAtTheReportedLatencyForAnyHostBlock)
{
    struct Row
    {
        int hop, budget, block, phaseMode;
    };
    // Host blocks shorter than, equal to, longer than and not dividing the hop; linear phase
    // (the FIR filter's latency is half its length) and minimum phase (no filter latency).
    const Row rows[] = {{480, 0, 100, 1},  {480, 0, 480, 1},    {480, 0, 1000, 1},   {480, 0, 4096, 1},
                        {480, 1000, 1, 1}, {480, 1000, 333, 0}, {512, 1536, 700, 1}, {512, 1536, 4096, 0}};
    for (const auto& row : rows)
    {
        // Every combination gets a fresh engine, so no audio or parameter is carried over from the
        // run before.
        for (const bool bypass : {false, true})
        {
            Loudness engine;
            engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, row.phaseMode);
            prepare(engine, row.hop, row.budget, row.block);
            engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, bypass);
            const int latency = engine.getLatencySamples();
            int prefill = 0;
            {
                // The scope ends the lock before any audio is streamed through the engine.
                const std::lock_guard<std::mutex> lock(engine.getDspMutex());
                const auto& dsp = engine.getDspState();
                EXPECT_EQ(dsp.contourLatency > 0, row.phaseMode == 1)
                    << "the product's FIR filter is in the chain";
                // For hop 512 and budget 1536 the pre-fill is 2048; minimum phase adds nothing, so
                // the latency is 2048 too, while linear phase adds the filter's delay to it.
                EXPECT_EQ(latency, dsp.outputPrefill + dsp.contourLatency);
                prefill = dsp.outputPrefill;
            }
            // Long enough for the impulse to leave the chain and for at least 4096 further samples
            // of the response.
            std::vector<float> impulse(static_cast<size_t>(latency + 3 * row.hop + 4096), 0.0f);
            impulse[0] = 1.0f;
            const auto out = streamThrough(engine, stereo(impulse, impulse), 2, fixedBlocks(row.block));
            for (int c = 0; c < 2; ++c)
            {
                const auto& y = out[static_cast<size_t>(c)];
                const auto where = [&]
                { return testing::Message() << row.hop << "/" << row.budget << "/" << row.block; };
                // A linear-phase response is symmetric with its peak at the centre, which lands on
                // the latency. A minimum-phase response starts there but may peak later, so only
                // its first sample is checked.
                if (bypass)
                    EXPECT_EQ(y, delayed(impulse, latency))
                        << "bypass is the input delayed, bit-exact; " << where();
                else if (row.phaseMode == 1)
                    EXPECT_EQ(argMaxAbs(y), latency) << where();
                else
                    EXPECT_NE(y[static_cast<size_t>(latency)], 0.0f)
                        << "a causal filter starts at once; " << where();
                // The silence is checked up to the pre-fill and not up to the latency, because a
                // linear-phase filter already puts out the first half of its response before the
                // peak.
                for (int i = 0; i < prefill; ++i)
                    ASSERT_EQ(y[static_cast<size_t>(i)], 0.0f) << "the pre-fill is silent, sample " << i;
            }
        }
    }
}

TEST(EngineProcess, PhaseModeChangeRebuildsTheFilterAndTheLatency)
{
    Loudness engine;
    prepare(engine, 512, 0, 512);
    const int minimumPhase = engine.getLatencySamples();
    // Changed on a prepared engine with no further prepare: the latency read on the next line must
    // already include the new filter.
    engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, 1);
    const int linearPhase = engine.getLatencySamples();
    EXPECT_EQ(minimumPhase, 512);
    EXPECT_GT(linearPhase, minimumPhase);
    std::vector<float> impulse(static_cast<size_t>(linearPhase + 2048), 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(argMaxAbs(streamThrough<float>(engine, {impulse}, 1, fixedBlocks(512))[0]), linearPhase);
}

TEST(EngineProcess, EveryBypassIsTheInputDelayedBitExact)
{
    const auto x = noise(20000, 1);
    const auto x2 = noise(20000, 2);
    struct Row
    {
        int outputType;
        bool bypassParam, hostBypass;
    };
    // Each row uses one of three ways into bypass: the output type, the parameter, and the host's
    // flag, the last one with output type 2 to show that the flag wins over it.
    for (const Row row : {Row{1, false, false}, Row{0, true, false}, Row{2, false, true}})
    {
        Loudness engine;
        prepare(engine, 480, 0, 512);
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, row.outputType);
        engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, row.bypassParam);
        const int latency = engine.getLatencySamples();
        // A marker value: a block that filters writes its gain into this parameter, so finding 77
        // afterwards proves that none did.
        engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, 77.0f);
        const auto out = streamThrough(engine, stereo(x, x2), 2, fixedBlocks(512), {}, row.hostBypass);
        EXPECT_EQ(out[0], delayed(x, latency)) << row.outputType;
        EXPECT_EQ(out[1], delayed(x2, latency));
        EXPECT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), 77.0f) << "bypass publishes no gain";
    }

    // The double path alike.
    Loudness engine;
    // Host blocks of 300 do not divide the hop of 480, so the queues hold a changing remainder
    // from block to block.
    prepare(engine, 480, 0, 300);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
    // Every float is exactly representable as a double, so the exact comparison holds here as
    // well.
    std::vector<double> xd(x.begin(), x.end());
    const auto out = streamThrough<double>(engine, {xd}, 1, fixedBlocks(300));
    EXPECT_EQ(out[0], delayed(xd, engine.getLatencySamples()));
}

TEST(EngineProcess, SwitchingToBypassPlaysTheCurrentInput)
{
    // The filter's own delay line runs while the filter's output is used, so the first bypassed
    // hop already carries the input of exactly one latency before.
    Loudness engine;
    engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, 1);
    prepare(engine, 256, 0, 256);
    const int latency = engine.getLatencySamples();
    // With no look-ahead budget the pre-fill is a single hop.
    const int prefill = 256;
    // 16384 is a multiple of the host block, so a block starts exactly there; otherwise the
    // comparison in the callback would never be true and the switch would not happen.
    const int switchAt = 256 * 64;
    const auto x = noise(switchAt + 2 * latency + 4096, 12);
    const auto out = streamThrough<float>(engine, {x}, 1, fixedBlocks(256),
                                          [&](int start)
                                          {
                                              if (start == switchAt)
                                                  engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
                                          });
    const auto dry = delayed(x, latency);
    // The first hop processed after the switch leaves the output queue one pre-fill later, so the
    // comparison starts at 16384 + 256 = 16640. What comes before was rendered by the filter.
    for (size_t i = static_cast<size_t>(switchAt + prefill); i < x.size(); ++i)
        ASSERT_EQ(out[0][i], dry[i]) << i;
}

TEST(EngineProcess, InputGainScalesTheInputAndTheSidechain)
{
    const auto x = noise(8000, 13);
    for (const float gainDb : {-std::numeric_limits<float>::infinity(), -6.0f, 0.0f, 6.0f})
    {
        Loudness engine;
        prepare(engine, 256, 0, 256, 1, 1);
        // In bypass the chain adds nothing but delay, so the output shows the input gain alone.
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
        engine.setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, gainDb);
        // The decibel value is an amplitude gain: -6 dB gives about 0.501 and 6 dB about 1.995,
        // while minus infinity must mute completely.
        const float gain = std::isinf(gainDb) ? 0.0f : std::pow(10.0f, gainDb * 0.05f);
        const auto y = streamThrough<float>(engine, {x}, 1, fixedBlocks(256))[0];
        const auto dry = delayed(x, engine.getLatencySamples());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_FLOAT_EQ(y[i], gain * dry[i]) << gainDb << " dB, sample " << i;
    }
}

TEST(EngineProcess, TheMeterMeasuresTheSidechain)
{
    // Silent main input with a loud sidechain: the rows are measured, the output is silent; a
    // sidechain buffer without channels counts as silence.
    for (const bool withSidechain : {true, false})
    {
        Loudness engine;
        prepare(engine, 480, 0, 480, 1, 1);
        engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, true);
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
        const auto loud = noise(480, 14, 0.5f);
        // Without a sidechain the buffer has zero channels but keeps its 480 samples, so the block
        // length stays valid.
        juce::AudioBuffer<float> in(1, 480), side(withSidechain ? 1 : 0, 480), out(1, 480);
        in.clear();
        float largest = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            if (withSidechain)
                side.copyFrom(0, 0, loud.data(), 480);
            engine.process(1, 1, in, side, out, block * 480, false);
            // The largest magnitude over all blocks is kept, so a single sample of the sidechain
            // leaking into the output would fail the test.
            largest = std::max(largest, out.getMagnitude(0, 0, 480));
        }
        EXPECT_EQ(largest, 0.0f);
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        const float* momentary = engine.getDspState().measurements.findValuePtr(0, 0, 0);
        ASSERT_NE(momentary, nullptr);
        EXPECT_EQ(std::isfinite(momentary[0]), withSidechain);
    }
}

TEST(EngineProcess, DeltaOfAnIdentityChainIsSilence)
{
    Loudness engine;
    engine.setContourStandInLatency(0);
    prepare(engine, 256, 0, 1000);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    const auto x = noise(12000, 3);
    const auto out = streamThrough(engine, stereo(x, x), 2, fixedBlocks(1000));
    for (const auto& y : out)
        for (const float v : y)
            ASSERT_EQ(v, 0.0f);
}

// Checks the relation between the output types: if delta is the processed signal minus the dry
// one, then normal minus delta must give the dry input back, for whatever the filter does.
template <typename T> void normalMinusDeltaIsTheDelayedInput(int phaseMode)
{
    const auto source = noise(24000, 4);
    const std::vector<T> x(source.begin(), source.end());
    // Renders the same input through a new engine for each output type, so both runs start from
    // the same state and differ in nothing else.
    auto run = [&](int outputType)
    {
        Loudness engine;
        engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, phaseMode);
        prepare(engine, 480, 0, 700);
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, outputType);
        return std::make_pair(streamThrough<T>(engine, {x}, 1, fixedBlocks(700))[0],
                              engine.getLatencySamples());
    };
    const auto [normal, latency] = run(0);
    const auto delta = run(2).first;
    const auto dry = delayed(x, latency);
    double worst = 0.0;
    // The differences are taken in double, so the bound covers the rounding inside the engine and
    // not that of the test.
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(normal[i]) - delta[i] - dry[i]));
    EXPECT_LT(worst, 1e-6) << "phase mode " << phaseMode;
}

TEST(EngineProcess, NormalMinusDeltaIsTheDelayedInput)
{
    // Linear phase: the dry line delays by the filter's latency.
    normalMinusDeltaIsTheDelayedInput<float>(1);
    // Minimum phase adds no filter latency, so here the dry signal needs no delay beyond that of
    // the queues.
    normalMinusDeltaIsTheDelayedInput<float>(0);
    normalMinusDeltaIsTheDelayedInput<double>(1);
}

// Both ends of the range are compared exactly, because there only one of the two signals may be
// used. The midpoint is a sum of two rounded products and gets a tolerance.
TEST(EngineProcess, DryWetMixesTheFilterOutputWithTheDelayedInput)
{
    const auto x = noise(24000, 5);
    // Each mix runs through its own engine, so the wet, dry and half outputs line up sample for
    // sample and can be combined below.
    auto run = [&](float dryWet)
    {
        Loudness engine;
        engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, 1); // the dry line delays by the filter's latency
        prepare(engine, 480, 0, 480);
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, dryWet);
        return std::make_pair(streamThrough<float>(engine, {x}, 1, fixedBlocks(480))[0],
                              engine.getLatencySamples());
    };
    const auto [wet, latency] = run(100.0f);
    EXPECT_EQ(run(99.95f).first, wet) << "within 0.1 % of full wet the output is the filter's";
    EXPECT_EQ(run(0.0f).first, delayed(x, latency)) << "dry is the delayed input, bit-exact";
    const auto half = run(50.0f).first;
    const auto dry = delayed(x, latency);
    // At 50 % both signals weigh 0.5. Were the dry signal not delayed by the filter's latency, the
    // two would be shifted against each other and the sum would not match.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(half[i], 0.5f * wet[i] + 0.5f * dry[i], 1e-6f) << i;
}

TEST(EngineProcess, MutedSoloedAndDisabledChannels)
{
    const auto x = noise(12000, 6);
    struct Row
    {
        LoudnessChannelArrangements::ChannelState left, right;
        bool leftSilent, rightSilent, leftDry, rightDry;
    };
    using S = LoudnessChannelArrangements::ChannelState;
    // A default state on the right shows how the left channel's state reaches its neighbour:
    // soloing the left silences the right, while muting or disabling the left leaves the right
    // processed as usual.
    const Row rows[] = {
        {S{0, true, false, true}, S{}, true, false, false, false},   // left muted
        {S{0, true, true, false}, S{}, false, true, false, false},   // left soloed: right silenced
        {S{0, false, false, false}, S{}, false, false, true, false}, // left disabled: delayed input
    };
    for (const auto& row : rows)
    {
        Loudness engine;
        prepare(engine, 480, 0, 480);
        engine.setOverride({row.left, row.right});
        const int latency = engine.getLatencySamples();
        const auto out = streamThrough(engine, stereo(x, x), 2, fixedBlocks(480));
        const auto dry = delayed(x, latency);
        const bool silent[2] = {row.leftSilent, row.rightSilent};
        const bool isDry[2] = {row.leftDry, row.rightDry};
        for (int c = 0; c < 2; ++c)
        {
            const auto& y = out[static_cast<size_t>(c)];
            if (silent[c])
                EXPECT_EQ(y, std::vector<float>(y.size(), 0.0f)) << c;
            else if (isDry[c])
                EXPECT_EQ(y, dry) << c;
            else
                EXPECT_GT(std::abs(y[static_cast<size_t>(latency) + 100]), 0.0f) << c;
        }
    }
}

TEST(EngineProcess, ExtraOutputChannelsAreZeroed)
{
    Loudness engine;
    prepare(engine, 256, 0, 512, 1, 3);
    juce::AudioBuffer<float> in(1, 512);
    juce::AudioBuffer<float> out(3, 512);
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
            in.setSample(0, i, 0.5f);
        // The output is filled with 0.75 before each block, so a channel the engine leaves
        // untouched is told apart from one it clears.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 512; ++i)
                out.setSample(c, i, 0.75f);
        engine.process(1, 3, in, in, out, block * 512, false);
        // Starts at channel 1, as channel 0 has an input of its own and carries the signal.
        for (int c = 1; c < 3; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(out.getSample(c, i), 0.0f) << "channel " << c << " block " << block;
    }
}

TEST(EngineProcess, SwitchingToDryNeverPlaysStaleAudio)
{
    // Loud input mixed with the dry line, then silence at full wet (the dry line unused) for
    // longer than the latency, then the dry line mixed in again: the output must stay silent.
    for (const bool delta : {false, true})
    {
        Loudness engine;
        engine.setInt(PLUGIN_PARAM_INT_PHASE_MODE, 1); // a dry line as long as the filter's latency
        prepare(engine, 256, 0, 256);
        const int latency = engine.getLatencySamples();
        const int loud = 8192;
        // The silence lasts two latencies, so all loud samples have left the chain by then. The
        // callback compares with block starts, so 2 x latency has to be a multiple of 256 for the
        // switch to fire.
        const int switchAt = loud + 2 * latency;
        const int total = switchAt + 8192;
        auto x = noise(total, 7, 0.9f);
        std::fill(x.begin() + loud, x.end(), 0.0f);
        // The dry line can be used in two ways, by the delta output or by a partial mix, and each
        // is switched on and off through its own parameter.
        const auto useDry = [&](bool on)
        {
            if (delta)
                engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, on ? 2 : 0);
            else
                engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, on ? 50.0f : 100.0f);
        };
        useDry(true);
        const auto out = streamThrough<float>(engine, {x}, 1, fixedBlocks(256),
                                              [&](int start)
                                              {
                                                  if (start == loud)
                                                      useDry(false);
                                                  if (start == switchAt)
                                                      useDry(true);
                                              });
        float after = 0.0f;
        // Old noise of up to 0.9 left in the dry line would show up here at once, far above the
        // bound of 1e-6.
        for (int i = switchAt; i < total; ++i)
            after = std::max(after, std::abs(out[0][static_cast<size_t>(i)]));
        EXPECT_LT(after, 1e-6f) << (delta ? "delta" : "dry/wet");
    }
}

TEST(EngineProcess, GainReductionIsPublishedEveryBlockThatFilters)
{
    Loudness engine;
    prepare(engine, 256, 0, 256);
    engine.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, 6.0f);
    const auto x = noise(256, 8);
    juce::AudioBuffer<float> in(2, 256);
    juce::AudioBuffer<float> out(2, 256);
    int published = 0;
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 2; ++c)
            in.copyFrom(c, 0, x.data(), 256);
        // Reset before each block to a value no gain would take, so a block that publishes nothing
        // is caught even if the gain has not changed.
        engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -1000.0f);
        engine.process(2, 2, in, in, out, block * 256, false);
        const float gain = engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION);
        ASSERT_NE(gain, -1000.0f) << "block " << block;
        // The parameter and the atomic have to carry the same figure, as they are two views of one
        // gain.
        EXPECT_EQ(gain, engine.contourGainDb.load());
        // Adds 1 for each block with a gain other than zero. Single blocks may publish 0, so only
        // the sum is checked at the end.
        published += gain != 0.0f;
    }
    EXPECT_GT(published, 0) << "a +6 dB gain moves the contour gain";
    EXPECT_GT(engine.contourGainDb.load(), 1.0f);
}

TEST(EngineProcess, OutputPeaksArePublished)
{
    Loudness engine;
    prepare(engine, 256, 0, 256);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
    std::vector<float> loud(256 * 40, 0.5f);
    // The first 20 blocks peak at 0.5, about -6.02 dB, and the last 20 at 0.125, about -18.06 dB.
    // The latest peak must follow the quiet part while the windowed one still reports the loud
    // part.
    std::fill(loud.begin() + 256 * 20, loud.end(), 0.125f);
    streamThrough<float>(engine, {loud, loud}, 2, fixedBlocks(256));
    EXPECT_NEAR(engine.latestOutputPeak.load(), 20.0f * std::log10(0.125f), 1e-4f);
    EXPECT_NEAR(engine.windowedOutputPeak.load(), 20.0f * std::log10(0.5f), 1e-4f)
        << "the window still holds the loud part";

    // A block the output queue cannot fill (no prepared output channels) is cleared, peaks -inf.
    Loudness none;
    prepare(none, 256, 0, 256, 1, 0);
    juce::AudioBuffer<float> in(1, 256), out(1, 256);
    in.clear();
    out.clear();
    // A stray sample in the buffer shows that the block was actively cleared, and a peak of zero
    // amplitude is minus infinity in decibels.
    out.setSample(0, 3, 0.9f);
    none.process(1, 0, in, in, out, 0, false);
    EXPECT_EQ(out.getSample(0, 3), 0.0f);
    EXPECT_EQ(none.latestOutputPeak.load(), -std::numeric_limits<float>::infinity());
}

TEST(EngineProcess, ZeroLengthBlockChangesNothing)
{
    Loudness engine;
    prepare(engine, 256, 0, 256);
    juce::AudioBuffer<float> in(2, 0);
    juce::AudioBuffer<float> out(2, 0);
    engine.process(2, 2, in, in, out, 0, false);
    const std::lock_guard<std::mutex> lock(engine.getDspMutex());
    // The output queue still holds just its pre-fill of one hop and the input queue is empty, so
    // the call neither consumed nor produced a sample.
    EXPECT_EQ(engine.getDspState().floatQueues.output->available(0), 256);
    EXPECT_EQ(engine.getDspState().floatQueues.input->available(0), 0);
}

TEST(EngineProcess, AdaptiveSplOffLeavesTheRowsUnmeasured)
{
    // Both runs get the same audio and settings apart from this switch, so it alone explains
    // whether the values become finite.
    for (const bool adaptive : {false, true})
    {
        Loudness engine;
        prepare(engine, 480, 0, 480);
        engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, adaptive);
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
        const auto x = noise(48000, 9);
        streamThrough(engine, stereo(x, x), 2, fixedBlocks(480));
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        const float* momentary = engine.getDspState().measurements.findValuePtr(0, 0, 0);
        ASSERT_NE(momentary, nullptr);
        EXPECT_EQ(std::isfinite(momentary[0]), adaptive);
        // The published look-ahead figure has to follow the rows: not finite as long as nothing is
        // measured.
        EXPECT_EQ(std::isfinite(engine.lookaheadLoudness.load()), adaptive);
    }
}

TEST(EngineProcess, RandomBlocksAndParameterChangesStayClean)
{
    // A 200 Hz sine at -12 dBFS in random host blocks of 1 to 4096 samples with random
    // parameter changes between them. Bound: no sample step larger than 0.5 (the signal's own
    // steps are below 0.007; output type, dry/wet and gain switches step by at most the signal
    // amplitude times the gain difference, 0.25 x 2).
    Loudness engine;
    setProcessSizes(engine, 128, 1000, 500);
    engine.prepareToPlay(rate, 4096, 2, 2);
    engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, true);
    // One generator supplies the block lengths, the choice of parameter and the values, so the run
    // is repeatable, but one more or one fewer draw changes everything after it.
    std::mt19937 random(11);
    const int total = static_cast<int>(rate) * 8;
    std::vector<float> x(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        x[static_cast<size_t>(i)] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 200.0 * i / rate));
    std::uniform_int_distribution<int> blocks(1, 4096);
    std::uniform_int_distribution<int> choice(0, 7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto out = streamThrough(
        engine, stereo(x, x), 2, [&] { return blocks(random); },
        [&](int)
        {
            // The draw runs from 0 to 7, so two values in eight fall to the default and leave the
            // parameters alone for that block.
            switch (choice(random))
            {
                case 0:
                    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 100.0f * unit(random));
                    break;
                case 1:
                    engine.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, -6.0f + 12.0f * unit(random));
                    break;
                case 2:
                    // A second draw of 0 to 7 plus 1 covers the modes 1 to 8.
                    engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, choice(random) + 1);
                    break;
                case 3:
                    engine.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, choice(random) % 4);
                    break;
                case 4:
                    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_SPL, 70.0f + 20.0f * unit(random));
                    break;
                case 5:
                    engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, unit(random) < 0.5f);
                    break;
                default:
                    break;
            }
        });
    const int latency = engine.getLatencySamples();
    for (int c = 0; c < 2; ++c)
    {
        const auto& y = out[static_cast<size_t>(c)];
        float largestStep = 0.0f;
        for (int i = 0; i < total; ++i)
        {
            const float v = y[static_cast<size_t>(i)];
            ASSERT_TRUE(std::isfinite(v)) << i;
            // The smallest normal float is about 1.2e-38; anything nonzero below it is a denormal,
            // which can slow down processing considerably on many processors. Zero itself is
            // allowed.
            ASSERT_FALSE(v != 0.0f && std::abs(v) < std::numeric_limits<float>::min()) << "denormal at " << i;
            if (i > 0)
                largestStep = std::max(largestStep, std::abs(v - y[static_cast<size_t>(i - 1)]));
        }
        EXPECT_LT(largestStep, 0.5f);
        float tail = 0.0f;
        // Silence would pass every check above, so the signal must also be heard. The first 48000
        // samples after the latency are skipped to let the chain settle, and 0.05 lies well below
        // the sine's amplitude of 0.25 to allow for the random gains.
        for (int i = latency + 48000; i < total; ++i)
            tail = std::max(tail, std::abs(y[static_cast<size_t>(i)]));
        EXPECT_GT(tail, 0.05f) << "the signal comes through";
    }
}
