// The capture run's offline render as the processor sees it (the play state of the rendered
// blocks, the playing file once the script has started the player) and the verbs that work on
// the audio-file player: the export and its dialogs.

#include "standalone/AudioFileTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/player/LoudnessAudioFileDialogs.h>
#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>
#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ryx
{
namespace
{
/** The playback states the engine is set to, in order, without repeats. */
struct PlaybackStateRecorder : LoudnessListener
{
    void playbackStateChanged(int, int newState) override { states.push_back(newState); }
    std::vector<int> states;
};

/** Answers the export's dialogs as a user would: the save chooser with `target`, the batch
    export dialog with Cancel. */
struct AnsweringDialogs : LoudnessAudioFileDialogs
{
    juce::File chooseExportTarget() override
    {
        ++choosers;
        return target;
    }
    int runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog>, const BatchWindow&) override
    {
        ++batchDialogs;
        return 0;
    }
    juce::File target;
    int choosers = 0;
    int batchDialogs = 0;
};
} // namespace

TEST(LoudnessCaptureRender, RenderedBlocksPlayAndAPlayingFileIsReportedAsSuch)
{
    struct Case
    {
        juce::StringArray script;
        std::vector<int> states; // from the first rendered block on
    };
    const Case cases[] = {
        {{}, {LoudnessPlaybackState::PLAYBACK_PLAYING}},
        // The player plays from 0.1 s on: from that block the blocks play the file.
        {{"--load=0", "--startPlayback=0,0.1"},
         {LoudnessPlaybackState::PLAYBACK_PLAYING, LoudnessPlaybackState::PLAYBACK_PLAYING_FILE}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script.joinIntoString(" "));
        const ScopedCommandLineForTesting testMode({"--test"});
        const test::ScopedWorkingDirectory folder;
        test::writeAudioFile(folder.get(), "in.wav", 48000.0, 2, 24000, test::twoTones(48000.0));
        auto arguments = c.script;
        arguments.addArray({"--inputPath=in.wav", "--novideo"});
        LoudnessCapture capture{PluginCommandLine(arguments)};
        auto& engine = capture.getEngine();
        // The capture run starts from a playing file (its constructor's state).
        ASSERT_EQ(engine.getPlaybackState(), LoudnessPlaybackState::PLAYBACK_PLAYING_FILE);
        engine.setPlaybackState(LoudnessPlaybackState::PLAYBACK_STOPPED);

        PlaybackStateRecorder recorder;
        engine.addListener(&recorder);
        EXPECT_TRUE(capture.renderOffline("in.wav", "")) << capture.getLastError();
        engine.removeListener(&recorder);
        EXPECT_EQ(recorder.states, c.states);
    }
}

TEST(LoudnessCaptureRender, ExportWithoutAPathAsksForTheTarget)
{
    struct Case
    {
        juce::StringArray script;
        int choosers;
        int batchDialogs;
        const char* written; // the file the export wrote, empty when none
    };
    const Case cases[] = {
        // One listed file: the save chooser picks the target.
        {{"--load=0", "--export=0"}, 1, 0, "chosen.wav"},
        // A path never opens a dialog.
        {{"--load=0", "--export=0", "--exportPath=given.wav"}, 0, 0, "given.wav"},
        // No listed file: the batch export's dialog (cancelled here, so nothing is written).
        {{"--export=0"}, 0, 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script.joinIntoString(" "));
        const ScopedCommandLineForTesting testMode({"--test"});
        const test::ScopedWorkingDirectory folder;
        test::writeAudioFile(folder.get(), "in.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
        AnsweringDialogs dialogs;
        dialogs.target = folder.get().getChildFile("chosen.wav");
        const LoudnessAudioFileDialogs::ScopedOverride answering(dialogs);

        auto arguments = c.script;
        arguments.addArray({"--inputPath=in.wav", "--novideo"});
        LoudnessCapture capture{PluginCommandLine(arguments)};
        ASSERT_TRUE(capture.applyScript(0.0f, true));
        EXPECT_EQ(dialogs.choosers, c.choosers);
        EXPECT_EQ(dialogs.batchDialogs, c.batchDialogs);
        const juce::String written(c.written);
        for (const auto* name : {"chosen.wav", "given.wav"})
        {
            EXPECT_EQ(folder.get().getChildFile(name).existsAsFile(), written == name) << name;
        }
        if (written.isNotEmpty())
        {
            EXPECT_EQ(test::readAudioFile(folder.get().getChildFile(written)).getNumSamples(), 4800);
        }
    }
}
TEST(LoudnessCaptureRender, TheReferenceVerbTakesTheReferenceAndKeepsTheLoadedInput)
{
    struct Case
    {
        juce::StringArray script;
        const char* held; // the file the player holds afterwards, empty when none
        bool noted;       // a note names the reference that could not be taken
    };
    const Case cases[] = {
        {{"--load=0", "--reference=0", "--referencePath=ref.wav"}, "in.wav", false},
        {{"--reference=0", "--referencePath=ref.wav", "--load=0"}, "in.wav", false},
        {{"--reference=0", "--referencePath=ref.wav"}, "ref.wav", false},
        {{"--load=0", "--reference=0", "--referencePath=missing.wav"}, "in.wav", true},
        // Without a path the verb does nothing.
        {{"--load=0", "--reference=0"}, "in.wav", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script.joinIntoString(" "));
        const ScopedCommandLineForTesting testMode({"--test"});
        const test::ScopedWorkingDirectory folder;
        test::writeAudioFile(folder.get(), "in.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
        test::writeAudioFile(folder.get(), "ref.wav", 44100.0, 1, 4410, test::twoTones(44100.0));
        auto arguments = c.script;
        arguments.addArray({"--inputPath=in.wav", "--novideo"});
        LoudnessCapture capture{PluginCommandLine(arguments)};
        ASSERT_TRUE(capture.applyScript(0.0f, true));

        auto& player = capture.getAudioFile();
        EXPECT_EQ(player.getFile().getFileName(), juce::String(c.held));
        EXPECT_EQ(player.getFileState(), AudioFileState::loaded);
        const auto& notes = capture.getArgumentNotes();
        const bool noted = std::any_of(notes.begin(), notes.end(),
                                       [](const std::string& note)
                                       { return note.find("missing.wav") != std::string::npos; });
        EXPECT_EQ(noted, c.noted);
    }
}
} // namespace ryx
