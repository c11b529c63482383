// The audio side of the processor: prepare, float and double blocks with a play head driving
// the playback state and the tempo, layouts and channel counts.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/framework/PluginRunMode.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Runs short blocks through prepared processors and checks what the engine reports afterwards:
// playback state, tempo, sample rate, latency and channel set. In the play-head tests a fake head
// stands in for the host's transport, so each case sets the head, processes one block and then
// reads the result. Two tests load files through the processor, and others query or change the bus
// layout. Each test makes its own processor and calls prepareToPlay before the first block it
// processes.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The sample type selects the float or double overload of processBlock. The buffer is cleared
// because juce::AudioBuffer does not initialise the samples it allocates.
template <typename Sample> void processOneBlock(LoudnessAudioProcessor& processor, int samples = kBlock)
{
    juce::AudioBuffer<Sample> buffer(test::blockChannels(processor), samples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

struct PlayCase
{
    const char* name;
    bool hasPosition;
    bool playing;
    juce::int64 time;
    bool nonRealtime;
    int expectedState;
};

// Playing alone is not enough: without a time in samples the expected state is still stopped. The
// last two rows differ only in the non-realtime flag, which turns playing into playing a file.
const PlayCase kPlayCases[] = {
    {"no position", false, false, test::FakePlayHead::noTime, false, LoudnessPlaybackState::PLAYBACK_STOPPED},
    {"stopped", true, false, 1000, false, LoudnessPlaybackState::PLAYBACK_STOPPED},
    {"playing without time", true, true, test::FakePlayHead::noTime, false,
     LoudnessPlaybackState::PLAYBACK_STOPPED},
    {"playing", true, true, 96000, false, LoudnessPlaybackState::PLAYBACK_PLAYING},
    {"playing a file", true, true, 96000, true, LoudnessPlaybackState::PLAYBACK_PLAYING_FILE},
};

// Writes 4800 stereo frames at 44100 Hz, about 0.11 seconds. That rate differs from kRate, so a
// test can tell whether the engine follows the file or the host.
juce::File writeTestWav(const juce::File& folder)
{
    const auto file = folder.getChildFile("tone.wav");
    juce::AudioBuffer<float> tone(2, 4800);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample(ch, i, 0.1f * std::sin(0.05f * static_cast<float>(i)));
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when destroyed, which happens on
    // return, before a caller can open the file.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    return file;
}
} // namespace

TEST(LoudnessAudioProcessorBlock, PlayHeadDrivesThePlaybackStateForBothSampleTypes)
{
    const auto processor = test::makeProcessor(false);
    test::FakePlayHead head;
    processor->setPlayHead(&head);
    processor->prepareToPlay(kRate, kBlock);
    for (const auto& c : kPlayCases)
    {
        for (const bool useDouble : {false, true})
        {
            SCOPED_TRACE(juce::String(c.name) + (useDouble ? " (double)" : " (float)"));
            head.hasPosition = c.hasPosition;
            head.playing = c.playing;
            head.timeInSamples = c.time;
            processor->setNonRealtime(c.nonRealtime);
            // Resetting to unknown keeps a state left by the previous block from passing as a new
            // result; the first three cases all expect stopped, so a block that set nothing would
            // go unnoticed.
            processor->getEngine().setPlaybackState(LoudnessPlaybackState::PLAYBACK_UNKNOWN);
            if (useDouble)
                processOneBlock<double>(*processor);
            else
                processOneBlock<float>(*processor);
            EXPECT_EQ(processor->getEngine().getPlaybackState(), c.expectedState);
        }
    }
    // The last case left the engine at playing a file, so reading stopped here proves that a block
    // without any play head updates the state too.
    processor->setPlayHead(nullptr);
    processOneBlock<float>(*processor);
    EXPECT_EQ(processor->getEngine().getPlaybackState(), LoudnessPlaybackState::PLAYBACK_STOPPED);
}

TEST(LoudnessAudioProcessorBlock, TempoComesFromTheHostOnlyWhenAskedAndReported)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    test::FakePlayHead head;
    processor->setPlayHead(&head);
    processor->prepareToPlay(kRate, kBlock);
    // This is the tempo the engine falls back to, chosen apart from the 133 the head reports so
    // that the two sources cannot be confused.
    engine.setFloat(PLUGIN_PARAM_FLOAT_BPM, 90.0f);

    struct TempoCase
    {
        bool hostBpm;
        double reported;
        float expected;
    };
    // Only the first case takes the host's 133. A reported 0 counts as no tempo even with the
    // option on, and with the option off 133 is ignored, so both give 90. The order matters: a 133
    // kept from the first case would fail the second.
    for (const auto& c :
         {TempoCase{true, 133.0, 133.0f}, TempoCase{true, 0.0, 90.0f}, TempoCase{false, 133.0, 90.0f}})
    {
        SCOPED_TRACE(juce::String(c.hostBpm ? "hostBPM on, " : "hostBPM off, ") + juce::String(c.reported));
        engine.setBool(PLUGIN_PARAM_BOOL_HOST_BPM, c.hostBpm);
        head.bpm = c.reported;
        processOneBlock<float>(*processor);
        EXPECT_FLOAT_EQ(engine.getPendingBpm(), c.expected);
        EXPECT_FLOAT_EQ(processor->getHostBpm(), c.expected);
    }
}

TEST(LoudnessAudioProcessorBlock, DoubleBlocksAndBypassedBlocksStayFinite)
{
    const auto processor = test::makeProcessor(false);
    processor->prepareToPlay(kRate, kBlock);

    juce::AudioBuffer<double> buffer(test::blockChannels(*processor), kBlock);
    buffer.clear();
    // A single impulse in an otherwise silent buffer gives the processing something to work on.
    buffer.setSample(0, 10, 0.5);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    // The same buffer is passed on, so the bypassed call receives the output of the normal one.
    processor->processBlockBypassed(buffer, midi);
    // The first two channels are the stereo main output; further channels belong to the sidechain
    // input. The assertion stops at the first bad sample instead of reporting up to 1024.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
}

TEST(LoudnessAudioProcessorBlock, PrepareSetsTheMainChannelSetAndLatency)
{
    const auto processor = test::makeProcessor(false);
    processor->prepareToPlay(kRate, kBlock);
    const auto set = processor->getEngine().getChannelSet();
    // Must be fatal, since the optional is dereferenced on the next line.
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, juce::AudioChannelSet::stereo());
    // The latency told to the host has to match the engine's, because hosts use it to align
    // tracks.
    EXPECT_EQ(processor->getLatencySamples(), processor->getEngine().getLatencySamples());
    EXPECT_FLOAT_EQ(processor->getEngine().getSampleRate(), static_cast<float>(kRate));
}

TEST(LoudnessAudioProcessorBlock, PrepareIsIgnoredWhileAFileIsLoaded)
{
    const ScopedCommandLineForTesting testMode({"--test"}); // no progress window
    const test::ScopedTempFolder folder;
    const auto processor = test::makeProcessor(false);
    // Preparing at 48000 first makes the later 44100 a real change caused by loading the file.
    processor->prepareToPlay(kRate, kBlock);

    const auto loaded = processor->loadAudioFiles({writeTestWav(folder.get()).getFullPathName()});
    ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_EQ(processor->getAudioFile().getFileState(), AudioFileState::loaded);
    // The engine runs at the file's rate while the file is held, whatever the host asks.
    const int loadedBlock = processor->getEngine().getHostMaxBlockSize();
    EXPECT_FLOAT_EQ(processor->getEngine().getSampleRate(), 44100.0f);
    // Both the rate and the block size differ from the current ones, so the checks below would
    // catch either being applied.
    processor->prepareToPlay(96000.0, 256);
    EXPECT_FLOAT_EQ(processor->getEngine().getSampleRate(), 44100.0f);
    EXPECT_EQ(processor->getEngine().getHostMaxBlockSize(), loadedBlock);

    processor->closeAudioFile();
    EXPECT_EQ(processor->getAudioFile().getFileState(), AudioFileState::empty);
    // Repeats the refused request; its success now shows that only the held file stood in the way.
    processor->prepareToPlay(96000.0, 256);
    EXPECT_FLOAT_EQ(processor->getEngine().getSampleRate(), 96000.0f);
}

TEST(LoudnessAudioProcessorBlock, AnUnreadableFileIsRefusedAndLeavesThePlayerEmpty)
{
    // Without "--test" a window would show the error until someone pressed Cancel.
    const ScopedCommandLineForTesting testMode({"--test"});
    const test::ScopedTempFolder folder;
    // The extension is that of a WAV file but the content is plain text, so the refusal has to
    // come from reading the file, not from its name.
    const auto garbage = folder.get().getChildFile("noise.wav");
    ASSERT_TRUE(garbage.replaceWithText("this is no audio"));
    const auto processor = test::makeProcessor(false);
    const auto result = processor->loadAudioFiles({garbage.getFullPathName()});
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(garbage.getFullPathName()));
    EXPECT_EQ(processor->getAudioFile().getFileState(), AudioFileState::empty);
}

TEST(LoudnessAudioProcessorBlock, LayoutsNeedEqualMainInputAndOutput)
{
    const auto processor = test::makeProcessor(false);
    juce::AudioProcessor::BusesLayout layout;
    // The mono sidechain does not match the 5.1 main bus and the layout is still accepted: only
    // the main input and output must be equal.
    layout.inputBuses = {juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::mono()};
    layout.outputBuses = {juce::AudioChannelSet::create5point1()};
    EXPECT_TRUE(processor->checkBusesLayoutSupported(layout));
    layout.inputBuses = {juce::AudioChannelSet::stereo()};
    layout.outputBuses = {juce::AudioChannelSet::mono()};
    EXPECT_FALSE(processor->checkBusesLayoutSupported(layout));
    // Equal sets are not sufficient either, as two disabled main buses are refused.
    layout.inputBuses = {juce::AudioChannelSet::disabled()};
    layout.outputBuses = {juce::AudioChannelSet::disabled()};
    EXPECT_FALSE(processor->checkBusesLayoutSupported(layout));
}

TEST(LoudnessAudioProcessorBlock, MonoLayoutProcessesOneChannel)
{
    const auto processor = test::makeProcessor(false);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = {juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()};
    layout.outputBuses = {juce::AudioChannelSet::mono()};
    // The layout has to be set before prepareToPlay, which passes the main channel set on to the
    // engine. The sidechain needs its own entry because a layout must list every bus.
    ASSERT_TRUE(processor->setBusesLayout(layout));
    processor->prepareToPlay(kRate, kBlock);
    // The input buses hold two channels in total, one main and one sidechain, so a result of 1
    // shows that the sidechain is not counted.
    EXPECT_EQ(processor->getEngine().getInputChannelCount(), 1);
    processOneBlock<float>(*processor);
    ASSERT_TRUE(processor->getEngine().getChannelSet().has_value());
    EXPECT_EQ(*processor->getEngine().getChannelSet(), juce::AudioChannelSet::mono());
}

TEST(LoudnessAudioProcessorBlock, SidechainSwitchWithoutSidechainBusIsHarmless)
{
    // The standalone build has one input bus, so the switch below asks for a sidechain that does
    // not exist. No output is compared; the test passes when blocks of both sample types return
    // without a crash.
    const auto processor = test::makeProcessor(true);
    processor->prepareToPlay(kRate, kBlock);
    processor->getEngine().setBool(PLUGIN_PARAM_BOOL_SIDECHAIN, true);
    processOneBlock<float>(*processor);
    processOneBlock<double>(*processor);
    SUCCEED();
}
} // namespace ryx
