// Loading into the audio-file player: the formats read, the padding to whole engine blocks, the
// analysis pass and its parameters, failures that leave the player empty, closing.

#include "standalone/AudioFileTestSupport.h"

#include <support/TestArtefacts.h>

#include <gtest/gtest.h>

#include <chrono>

namespace ryx
{
namespace
{
using test::PlayerRig;

// A load error is compared by prefix because the message goes on with the path of the file, which
// the tests look for separately.
constexpr const char* readError = "Error: Failed to read file (unsupported file type?)";

// Each case is written to disk, loaded and compared with the generator that wrote it. The engine
// block is 512 samples, so 4800 samples (9.375 blocks) are held as 10 blocks or 5120, while 1024
// fill two blocks exactly and get no padding.
TEST(LoudnessAudioFileLoading, WavAiffFlacAndOggLoadPaddedToWholeBlocks)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        int length;
        // Length of the sample buffer after rounding up to a multiple of 512. It differs from the
        // length the player reports, which stays that of the file.
        int paddedLength;
        float tolerance; // of the samples read against the signal written (negative: not compared)
    };
    // The lengths sit around block borders: an exact multiple, one sample over (1025 gives 1536,
    // 513 gives 1024) and zero, which must load as a valid file without samples. Ogg is lossy, so
    // its samples are not compared one by one.
    const Case cases[] = {
        {"tone.wav", 44100.0, 2, 4800, 5120, 1.0e-6f},      {"exact.flac", 48000.0, 1, 1024, 1024, 1.0e-6f},
        {"one-more.flac", 48000.0, 2, 1025, 1536, 1.0e-6f}, {"tone.ogg", 48000.0, 2, 9000, 9216, -1.0f},
        {"tone.aiff", 96000.0, 2, 513, 1024, 1.0e-6f},      {"empty.wav", 48000.0, 2, 0, 0, 1.0e-6f},
    };
    const test::ScopedTempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps the rate, channels and parameters set by one load out of
        // the next.
        PlayerRig rig;
        auto& engine = rig.engine();
        // The signal is a function of channel and sample index at the file's own rate. The same
        // object writes the file and later serves as the reference.
        const auto signal = test::twoTones(c.rate);
        const auto file = test::writeAudioFile(folder.get(), c.name, c.rate, c.channels, c.length, signal);
        ASSERT_TRUE(file.existsAsFile());

        const auto result = rig.processor->loadAudioFiles({file.getFullPathName()});
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
        auto& player = rig.player();
        EXPECT_EQ(player.getFileState(), AudioFileState::loaded);
        // The load is synchronous up to the end of the analysis: the state is already ANALYZED
        // when loadAudioFiles returns, with no waiting here.
        EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
        EXPECT_EQ(player.getFileLength(), c.length);
        EXPECT_EQ(player.getFileChannels(), c.channels);
        EXPECT_DOUBLE_EQ(player.getFileSampleRate(), c.rate);
        ASSERT_EQ(player.getSamples().getNumChannels(), c.channels);
        // Fatal on a mismatch, as the channel check before it, because the loops below index the
        // buffer up to paddedLength in each channel.
        ASSERT_EQ(player.getSamples().getNumSamples(), c.paddedLength);
        ASSERT_EQ(player.getFileList().size(), 1u);
        EXPECT_EQ(player.getFileList()[0], file.getFullPathName());

        // The engine runs at the file's rate and channel count; the analysis holds its histograms.
        EXPECT_FLOAT_EQ(engine.getSampleRate(), static_cast<float>(c.rate));
        EXPECT_EQ(engine.getInputChannelCount(), c.channels);
        EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD));
        // Hold on and raster type 1 are the values a load puts in place. Other tests start from
        // the opposite values to see whether they are put back.
        EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 1);

        const auto& samples = player.getSamples();
        // One maximum over the channels, so a failure reports the largest deviation once and not
        // thousands of samples.
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // A negative tolerance ends this loop before its first sample, while the padding loop
            // below still runs for that case.
            for (int i = 0; i < c.length && c.tolerance >= 0.0f; ++i)
                worst = std::max(worst, std::abs(samples.getSample(ch, i) - signal(ch, i)));
            // Padding is compared exactly, also for the lossy format, since it is added after
            // decoding and owes nothing to the codec.
            for (int i = c.length; i < c.paddedLength; ++i)
                ASSERT_EQ(samples.getSample(ch, i), 0.0f) << "padding at " << i;
        }
        // A 24-bit step is 2^-23, about 1.2e-7, so 1e-6 leaves room for rounding but not for a
        // wrong sample. With an empty file worst stays 0 and passes. The lossy case has to show
        // merely that a signal of plausible level was decoded.
        if (c.tolerance >= 0.0f)
            EXPECT_LE(worst, c.tolerance) << "24-bit samples";
        else
            EXPECT_GT(samples.getMagnitude(0, 0, c.length), 0.2f) << "the decoded tone";
    }
}

// Four ways to be unreadable share one outcome: text under an audio name, a file of zero bytes, a
// header cut short and a path that does not exist. Each must return the same error, leave no
// samples and leave the engine's parameters as they were.
TEST(LoudnessAudioFileLoading, UnreadableFilesFailAtOnceAndLeaveThePlayerEmpty)
{
    const test::ScopedTempFolder folder;
    const auto garbage = folder.get().getChildFile("noise.wav");
    ASSERT_TRUE(garbage.replaceWithText("this is no audio"));
    const auto emptyFile = folder.get().getChildFile("empty.flac");
    ASSERT_TRUE(emptyFile.create());
    // A WAV file cut inside its header.
    const auto whole =
        test::writeAudioFile(folder.get(), "whole.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(whole.loadFileAsData(bytes));
    const auto truncated = folder.get().getChildFile("truncated.wav");
    // The smallest PCM WAV header takes 44 bytes, so 30 bytes keep the RIFF mark at the front but
    // cannot reach any sample data.
    ASSERT_TRUE(truncated.replaceWithData(bytes.getData(), 30));
    // This path is only named; no file is created for it.
    const auto missing = folder.get().getChildFile("missing.wav");

    for (const auto& file : {garbage, emptyFile, truncated, missing})
    {
        SCOPED_TRACE(file.getFileName());
        PlayerRig rig;
        auto& engine = rig.engine();
        // Both parameters get the opposite of what a successful load sets (true and 1), so a
        // failed load that left its own values behind would show below.
        engine.setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, false);
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
        // Confirms that the engine took the value; otherwise the check after the load would say
        // nothing about restoring.
        ASSERT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 0);

        // The steady clock is used because a change of the system time must not alter the measured
        // span.
        const auto start = std::chrono::steady_clock::now();
        const auto result = rig.processor->loadAudioFiles({file.getFullPathName()});
        const auto elapsed = std::chrono::steady_clock::now() - start;

        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().startsWith(readError)) << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        // Without a window there is no Cancel to wait for: the load returns on its own. The bound
        // only catches a wait that never ends; a loaded machine may take longer than the
        // fraction of a second this takes on a quiet one.
        EXPECT_LT(elapsed, std::chrono::seconds(20)) << "no Cancel to wait for without a window";
        EXPECT_EQ(rig.player().getFileState(), AudioFileState::empty);
        // IDLE and not ANALYZED: a failed load must not look like a finished analysis of nothing.
        EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_IDLE);
        EXPECT_EQ(rig.player().getSamples().getNumSamples(), 0);
        EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD));
        EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 0);
    }
}

/** A WAV header announcing `dataBytes` of 8-bit mono samples, followed by only a few. */
juce::File writeOversizedWav(const juce::File& folder, juce::uint32 dataBytes)
{
    // The stream writes integers in little-endian order, as WAV needs, so the header can be put
    // together field by field.
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size counts what follows its own 8 bytes: 36 bytes of header and 16 of samples, 52
    // in all. It fits the 60 bytes really written, so the data chunk alone announces too much.
    out.writeInt(static_cast<int>(36 + 16));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);  // PCM
    out.writeShort(1);  // mono
    out.writeInt(8000); // rate
    out.writeInt(8000); // bytes per second
    out.writeShort(1);  // block align
    out.writeShort(8);  // bits
    out.write("data", 4);
    // The cast keeps the bit pattern: 0xfffffff0 does not fit a positive int, but the same four
    // bytes are written and read back as 4294967280.
    out.writeInt(static_cast<int>(dataBytes));
    // Unsigned 8-bit samples rest at 128, so these 16 bytes are silence.
    for (int i = 0; i < 16; ++i)
        out.writeByte(static_cast<char>(128));
    const auto file = folder.getChildFile("oversized.wav");
    file.replaceWithData(out.getData(), out.getDataSize());
    return file;
}

// Two separate limits are tried, the number of samples an int can index and the configured number
// of bytes. Each has its own message and leaves the player empty.
TEST(LoudnessAudioFileLoading, FilesBeyondTheIndexOrTheMemoryLimitAreRefusedBeforeAllocation)
{
    const test::ScopedTempFolder folder;
    {
        SCOPED_TRACE("longer than the player indexes");
        PlayerRig rig;
        // At one byte per mono sample the header promises 4294967280 samples, about twice the
        // largest int (2147483647). The refusal must come from the header, since the file itself
        // holds 16 samples.
        const auto file = writeOversizedWav(folder.get(), 0xfffffff0u);
        const auto result = rig.processor->loadAudioFiles({file.getFullPathName()});
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().startsWith("Error: Audio file too long"))
            << result.getErrorMessage();
        EXPECT_EQ(rig.player().getFileState(), AudioFileState::empty);
        EXPECT_EQ(rig.player().getSamples().getNumSamples(), 0);
    }
    {
        SCOPED_TRACE("more than the memory limit");
        PlayerRig rig;
        // 460800 samples are 900 full blocks, so padding adds nothing and the samples need exactly
        // 3686400 bytes as 32-bit floats, whatever the bit depth of the file.
        constexpr int length = 512 * 900; // whole blocks: the samples take length x 2 x 4 bytes
        const auto file =
            test::writeAudioFile(folder.get(), "long.wav", 48000.0, 2, length, test::twoTones(48000.0));
        // One byte below the need (3686399) is the tightest limit that must refuse.
        rig.player().setMemoryLimit(length * 2 * 4 - 1);
        const auto result = rig.processor->loadAudioFiles({file.getFullPathName()});
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().startsWith("Error: Audio file too large"))
            << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        EXPECT_EQ(rig.player().getFileState(), AudioFileState::empty);

        // The limit is inclusive. The same rig is used again, which also shows that a refused load
        // does not stop the next one.
        rig.player().setMemoryLimit(length * 2 * 4);
        EXPECT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk())
            << "exactly at the limit";
    }
}

// The parameters must come back to the user's values after one load and after two in a row,
// whether the file is closed through the player or through the processor.
TEST(LoudnessAudioFileLoading, CloseRestoresWhatTheLoadChangedAndASecondLoadStartsFromIt)
{
    const test::ScopedTempFolder folder;
    const auto first =
        test::writeAudioFile(folder.get(), "first.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
    // Rate, channel count and length all differ from the first file, so the second load has to set
    // the engine up anew.
    const auto second =
        test::writeAudioFile(folder.get(), "second.wav", 44100.0, 1, 2000, test::twoTones(44100.0));
    PlayerRig rig;
    auto& engine = rig.engine();
    // Hold and raster type start opposite to the values a load sets, so the checks after closing
    // cannot pass by accident.
    engine.setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, false);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_STATS, true);
    engine.setBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING, true);
    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
    ASSERT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 0);
    // Shared by both closes below, so the two ways of closing are held to the same result.
    const auto expectOriginals = [&engine]
    {
        EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD));
        EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_SHOW_STATS));
        EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING));
        EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 0);
    };

    // The list takes both paths of one call, in the order given.
    ASSERT_TRUE(rig.processor->loadAudioFiles({first.getFullPathName(), second.getFullPathName()}).wasOk());
    EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD));
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_RASTER_TYPE), 1);

    // Without updating the list a different file loads and the list stays.
    ASSERT_TRUE(rig.player().loadFiles(rig.playback(), {second.getFullPathName()}, false).wasOk());
    EXPECT_EQ(rig.player().getFile(), second);
    EXPECT_EQ(rig.player().getFileList(),
              (std::vector<juce::String>{first.getFullPathName(), second.getFullPathName()}));

    // Closing without a playback state leaves playback alone.
    rig.player().seek(rig.playback(), 1024);
    // The non-realtime flag is what marks the file as playing. It is raised by hand so that a
    // close that touched playback would be seen to lower it.
    rig.processor->setNonRealtime(true);
    rig.player().close(nullptr);
    EXPECT_EQ(rig.player().getFileState(), AudioFileState::empty);
    EXPECT_EQ(rig.player().getSamples().getNumSamples(), 0);
    EXPECT_EQ(rig.playback().playPosition.load(), 1024);
    EXPECT_TRUE(rig.processor->isNonRealtime());
    expectOriginals();
    // The close left the flag up, so it is lowered here before the next loads.
    rig.processor->setNonRealtime(false);

    // A load after a load restores the first load's originals before taking them again.
    ASSERT_TRUE(rig.processor->loadAudioFiles({first.getFullPathName()}).wasOk());
    // If this load noted the current values as originals without restoring first, it would keep
    // hold on and raster type 1 from the load before it, and the close would bring those back in
    // place of false and 0.
    ASSERT_TRUE(rig.processor->loadAudioFiles({second.getFullPathName()}).wasOk());
    rig.processor->closeAudioFile();
    expectOriginals();
}

// A reference passes through the same player that holds the user's file. The four cases combine a
// held file or none with a reference that loads or fails, and check what the player holds
// afterwards.
TEST(LoudnessAudioFileLoading, AReferenceFileDisplacesNeitherTheHeldFileNorTheList)
{
    const test::ScopedTempFolder folder;
    const auto programme =
        test::writeAudioFile(folder.get(), "programme.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
    const auto reference =
        test::writeAudioFile(folder.get(), "reference.wav", 44100.0, 1, 3000, test::twoTones(44100.0));
    const auto missing = folder.get().getChildFile("missing.wav");
    // The list expected whenever the programme was loaded first: its own path alone, with no trace
    // of the reference.
    const std::vector<juce::String> list{programme.getFullPathName()};

    struct Case
    {
        bool held;         // a file is loaded before the reference
        juce::File source; // the reference asked for
        bool taken;
    };
    for (const auto& c : {Case{true, reference, true}, Case{true, missing, false},
                          Case{false, reference, true}, Case{false, missing, false}})
    {
        SCOPED_TRACE(c.source.getFileName() + (c.held ? " over a held file" : " alone"));
        PlayerRig rig;
        if (c.held)
        {
            ASSERT_TRUE(rig.processor->loadAudioFiles({programme.getFullPathName()}).wasOk());
        }
        const auto result = rig.player().loadReference(rig.playback(), c.source.getFullPathName());
        // The result speaks of the reference, not of the player's state: with a held file and a
        // missing reference the call fails although the player ends up loaded.
        EXPECT_EQ(result.wasOk(), c.taken) << result.getErrorMessage();
        if (!c.taken)
        {
            EXPECT_TRUE(result.getErrorMessage().contains(c.source.getFullPathName()))
                << result.getErrorMessage();
        }

        // The held file is loaded again (at its own rate and channels); without one the
        // reference stays, and a reference that failed leaves the player empty.
        const auto expected = c.held ? programme : c.taken ? reference : juce::File();
        EXPECT_EQ(rig.player().getFile(), expected);
        EXPECT_EQ(rig.player().getFileState(),
                  expected == juce::File() ? AudioFileState::empty : AudioFileState::loaded);
        if (c.held)
        {
            // The reference has 1 channel and 3000 samples, so 2 and 4800 show that the
            // programme's samples are back and not just its name.
            EXPECT_EQ(rig.player().getFileChannels(), 2);
            EXPECT_EQ(rig.player().getFileLength(), 4800);
            EXPECT_EQ(rig.player().getFileList(), list);
        }
    }
}

// With a window the failure stays on screen until the user dismisses it.
TEST(LoudnessAudioFileLoading, WithAWindowTheErrorWaitsForCancel)
{
    // The error window is a real component, so the test is skipped where none can be shown.
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    const test::ScopedTempFolder folder;
    const auto garbage = folder.get().getChildFile("noise.wav");
    ASSERT_TRUE(garbage.replaceWithText("this is no audio"));
    // Set before the processor is made and kept to the end of the test, so the load below runs
    // with a window, unlike the rigs of the other tests.
    const ScopedCommandLineForTesting interactive({"--interactive"});
    const auto processor = test::makeProcessor(test::buildsOfThisProduct().front());
    processor->prepareToPlay(48000.0, 512); // the theme colours come with the first prepare

    // Set from the timer callback while the load is still waiting, and read after the load has
    // returned.
    bool windowWasOpen = false;
    // The load blocks this function, so the dismissal must be scheduled beforehand and is
    // delivered by the message loop that runs while the window waits. The delay lets the load fail
    // first, so that the picture shows the error.
    juce::Timer::callAfterDelay(300,
                                [&windowWasOpen]
                                {
                                    if (auto* modal = juce::Component::getCurrentlyModalComponent())
                                    {
                                        windowWasOpen = true;
                                        test::writeComponentPng(*modal, "standalone/load-error-window");
                                        // Ending the modal state with 0 stands in for the user's
                                        // Cancel and releases the waiting load. The picture is
                                        // taken before it, while the window is still up.
                                        modal->exitModalState(0);
                                    }
                                });
    const auto result = processor->loadAudioFiles({garbage.getFullPathName()});
    // Stays false if the load returned without waiting or if no modal window was up when the timer
    // fired.
    EXPECT_TRUE(windowWasOpen);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().startsWith(readError));
    EXPECT_EQ(processor->getAudioFile().getFileState(), AudioFileState::empty);
}
// Cancel while the file is read or analysed: the load fails and nothing of it stays.
TEST(LoudnessAudioFileLoading, CancelInTheWindowEndsEmpty)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    const test::ScopedTempFolder folder;
    // Two minutes, 5760000 samples per channel, give reading and analysis enough work for the
    // timer to strike in the middle of it.
    const auto file =
        test::writeAudioFile(folder.get(), "long.wav", 48000.0, 2, 120 * 48000, test::twoTones(48000.0), 16);
    const ScopedCommandLineForTesting interactive({"--interactive"});
    const auto processor = test::makeProcessor(test::buildsOfThisProduct().front());
    processor->prepareToPlay(48000.0, 512);
    auto& engine = processor->getEngine();
    engine.setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, false);

    // Polls for the window, because the moment it opens is not known: ticks before that find no
    // modal component and do nothing. After the first hit the timer stops, so one Cancel is sent.
    struct CancelAtOnce : juce::Timer
    {
        void timerCallback() override
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
            {
                modal->exitModalState(0);
                stopTimer();
            }
        }
    } cancel;
    // Started before the load, which does not return until it is finished or cancelled.
    cancel.startTimer(5);
    const auto result = processor->loadAudioFiles({file.getFullPathName()});
    cancel.stopTimer();

    EXPECT_TRUE(result.failed());
    // Which of the two messages comes depends on how far the load was when the timer struck, so
    // both are accepted.
    EXPECT_TRUE(result.getErrorMessage().startsWith("Loading cancelled") ||
                result.getErrorMessage().startsWith("Analysis cancelled"))
        << result.getErrorMessage();
    EXPECT_EQ(processor->getAudioFile().getFileState(), AudioFileState::empty);
    EXPECT_EQ(processor->getAudioFile().getSamples().getNumSamples(), 0);
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD));
    // The exact state is left open; what matters is that no analysis is still running once the
    // load has returned.
    EXPECT_NE(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZING);
}
} // namespace
} // namespace ryx
