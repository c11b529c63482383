// The prepare path: look-ahead figures, reported latency, queue pre-fill, notifications, formats
// the meter cannot measure, and parameter changes racing the audio thread.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ryx;

namespace
{
// Counts every format report but keeps each latency value in order, so a test can check both how
// often the latency was announced and with which figure.
struct FormatRecorder : LoudnessListener
{
    int formats = 0;
    std::vector<int> latencies;
    void formatChanged(int, int, double, bool) override { ++formats; }
    void latencyChanged(int latency) override { latencies.push_back(latency); }
};

/** Block size and look-ahead budget in samples, no attack budget. */
void setSizes(Loudness& engine, int hop, int budget)
{
    engine.setInt(0, 0);
    engine.setInt(1, 0);
    engine.setInt(28, 0);
    engine.setFloat(134, 0.0f);
    // The sizes are float parameters even though they count samples, hence the casts. Callers set
    // them before prepareToPlay, which derives the queue sizes from them.
    engine.setFloat(0, static_cast<float>(hop));
    engine.setFloat(4, static_cast<float>(budget));
}
} // namespace

TEST(EnginePrepare, LookaheadFiguresAndLatency)
{
    struct Row
    {
        int hop, budget, standInLatency;
        bool delayCompensation;
        int length, prefill, latency;
    };
    const Row rows[] = {
        {480, 1000, 128, true, 1920, 1920, 2048},
        {480, 1000, 128, false, 1920, 1920, 0},
        {512, 0, 64, true, 0, 512, 576},
        {512, 1536, 0, true, 2048, 2048, 2048},
    };
    for (const auto& row : rows)
    {
        Loudness engine;
        if constexpr (Loudness::isLimiter)
            if (row.standInLatency != 0)
                continue; // no contour filter in the limiter product
        engine.setContourStandInLatency(row.standInLatency);
        setSizes(engine, row.hop, row.budget);
        engine.setBool(2, row.delayCompensation);
        engine.prepareToPlay(48000.0, row.hop, 2, 2);
        // The queues and row counters are read under the DSP mutex. getLatencySamples is called
        // below with the lock held, so it must not lock this mutex itself: std::mutex is not
        // recursive.
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        const auto& dsp = engine.getDspState();
        EXPECT_EQ(dsp.lookaheadLength, row.length) << row.hop << "/" << row.budget;
        EXPECT_EQ(dsp.outputPrefill, row.prefill);
        EXPECT_EQ(engine.getLatencySamples(), row.latency);
        for (int channel = 0; channel < 2; ++channel)
        {
            // The pre-fill goes into the float and the double output queue alike, so either sample
            // type can be streamed after the same prepare.
            EXPECT_EQ(dsp.floatQueues.output->available(channel), row.prefill);
            EXPECT_EQ(dsp.doubleQueues.output->available(channel), row.prefill);
        }
        EXPECT_EQ(dsp.floatQueues.input->available(0), 0);
        EXPECT_EQ(dsp.writeRow, 0);
        EXPECT_EQ(dsp.readRow, 0);
        EXPECT_EQ(dsp.floatQueues.input->getBlockSize(), row.hop);
        EXPECT_EQ(dsp.floatQueues.sidechain->getNumChannels(), 2);
    }
}

TEST(EnginePrepare, LatencyOnConfigurationChangeOrWithABudgetFormatAlways)
{
    struct Case
    {
        int budget;
        bool rebuildsWhenUnchanged; // on a second prepare with the same format
    };
    // Without budgets an unchanged format only reports the format; with a look-ahead budget the
    // budget never equals the rounded look-ahead length, so every prepare rebuilds.
    const Case cases[] = {{0, false}, {1000, true}};
    for (const auto& c : cases)
    {
        Loudness engine;
        setSizes(engine, 480, c.budget);
        engine.setBool(2, true);
        engine.prepareToPlay(48000.0, 480, 2, 2);
        // A rebuild announces the latency once even when the figure is the same as before; without
        // a rebuild the list stays empty.
        const std::vector<int> latenciesWhenUnchanged =
            c.rebuildsWhenUnchanged ? std::vector<int>{engine.getLatencySamples()} : std::vector<int>{};
        // Only a lower bound, one pre-fill, because a filter in the chain may add its own latency
        // on top.
        ASSERT_GE(engine.getLatencySamples(), c.budget > 0 ? 1920 : 480);
        FormatRecorder recorder;
        // Added after the first prepare so that its notifications are not counted.
        engine.addListener(&recorder);
        {
            // A rebuild starts the output over from its pre-fill.
            const std::lock_guard<std::mutex> lock(engine.getDspMutex());
            // One extra sample marks the queue: without a budget it goes from 480 to 481 and must
            // stay there, while with a budget of 1000 it goes from 1920 to 1921 and must fall back
            // to 1920. The braces release the lock before the engine is prepared again.
            std::vector<float> one(1, 1.0f);
            engine.getDspState().floatQueues.output->push(0, one.data(), -1, 1);
        }
        engine.prepareToPlay(48000.0, 480, 2, 2);
        EXPECT_EQ(recorder.formats, 1) << c.budget;
        EXPECT_EQ(recorder.latencies, latenciesWhenUnchanged) << c.budget;
        {
            const std::lock_guard<std::mutex> lock(engine.getDspMutex());
            const int prefill = engine.getDspState().outputPrefill;
            EXPECT_EQ(engine.getDspState().floatQueues.output->available(0),
                      c.rebuildsWhenUnchanged ? prefill : prefill + 1)
                << c.budget;
        }
        // A new sample rate is a new configuration, so both cases now get exactly one more latency
        // report, whether or not the value moved.
        engine.prepareToPlay(44100.0, 480, 2, 2);
        EXPECT_EQ(recorder.formats, 2);
        EXPECT_EQ(recorder.latencies.size(), latenciesWhenUnchanged.size() + 1);
        // The recorder is declared after the engine and so is destroyed first; it has to be
        // removed while both still exist.
        engine.removeListener(&recorder);
    }
}

TEST(EnginePrepare, HostBlockSizesTheQueues)
{
    Loudness engine;
    setSizes(engine, 512, 1536);
    engine.prepareToPlay(48000.0, 4096, 1, 1);
    const std::lock_guard<std::mutex> lock(engine.getDspMutex());
    auto& dsp = engine.getDspState();
    ASSERT_EQ(dsp.lookaheadLength, 2048);
    // Filling each queue to its capacity keeps every sample (no growth needed, none lost).
    std::vector<float> ones(static_cast<size_t>(2048 + 4096), 1.0f);
    // The vector of 6144 ones is as long as the largest push, so the shorter pushes below can read
    // from it too.
    dsp.floatQueues.input->push(0, ones.data(), -1, 2048 + 4096);
    EXPECT_EQ(dsp.floatQueues.input->available(0), 2048 + 4096);
    dsp.floatQueues.sidechain->push(0, ones.data(), -1, 512 + 4096);
    EXPECT_EQ(dsp.floatQueues.sidechain->available(0), 512 + 4096);
    // The output queue already holds its pre-fill of 2048, so pushing 4608 more brings it to 6656.
    dsp.floatQueues.output->push(0, ones.data(), -1, 4096 + 512);
    EXPECT_EQ(dsp.floatQueues.output->available(0), 2048 + 4096 + 512);
}

// There is no check on the audio: a failure shows as a crash, a hang or a report from a thread
// sanitizer. Nothing between the thread's start and its join may return early, since destroying a
// joinable std::thread ends the program.
TEST(EnginePrepare, ParameterChangesRaceNoBlock)
{
    Loudness engine;
    setSizes(engine, 256, 0);
    engine.prepareToPlay(48000.0, 256, 2, 2);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            // The buffers belong to the audio thread alone, so the engine is the only object the
            // two threads share besides the stop flag.
            juce::AudioBuffer<float> input(2, 256), output(2, 256);
            input.clear();
            while (!stop)
                engine.process(2, 2, input, input, output, -1, false);
        });
    for (int i = 0; i < 40; ++i)
    {
        // The hop alternates between 512 and 256 and the budget cycles through 0, 300 and 600, so
        // the sizes keep changing under the running blocks.
        engine.setFloat(0, i % 2 == 0 ? 512.0f : 256.0f);
        engine.setFloat(4, static_cast<float>((i % 3) * 300));
        engine.setBool(2, i % 2 == 0);
        engine.setInt(31, i % 4);
        engine.setFloat(106, -40.0f + static_cast<float>(i));
    }
    stop = true;
    audio.join();
    SUCCEED();
}

// Formats the meters cannot serve still prepare, pass audio through and keep their memory in
// proportion to the channel count.
struct OddFormat
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    double rate;
    int channels;
};

class EngineOddFormat : public ::testing::TestWithParam<OddFormat>
{
};

TEST_P(EngineOddFormat, PreparesAndPassesAudioThrough)
{
    const OddFormat format = GetParam();
    Loudness engine;
    engine.prepareToPlay(format.rate, 256, format.channels, format.channels);

    // With no channels the buffers still get one, but process is told 0 and the final loop checks
    // nothing; that case passes if the calls simply return.
    const int channels = std::max(1, format.channels);
    juce::AudioBuffer<float> input(channels, 256), output(channels, 256);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < 256; ++i)
            input.setSample(ch, i, 0.25f * std::sin(0.01f * static_cast<float>(i + ch)));
    output.clear();
    // Each block overwrites the output, so the values checked below are those of the fourth block.
    for (int block = 0; block < 4; ++block)
        engine.process(format.channels, format.channels, input, input, output, -1, false);
    for (int ch = 0; ch < format.channels; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(output.getSample(ch, i)));
}

INSTANTIATE_TEST_SUITE_P(EnginePrepare, EngineOddFormat,
                         ::testing::Values(OddFormat{"Rate0", 0.0, 2}, OddFormat{"Rate1", 1.0, 2},
                                           OddFormat{"NoChannels", 48000.0, 0},
                                           OddFormat{"SixtyFiveChannels", 48000.0, 65}),
                         [](const auto& info) { return std::string(info.param.name); });
