// The capture run's offline render as the processor sees it: the play state of the rendered
// blocks, and the playing file once the script has started the player.

#include "standalone/AudioFileTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <gtest/gtest.h>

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
} // namespace ryx
