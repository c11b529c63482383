// Playback control of the loaded file: seeking to whole blocks, the ramps and their mirroring,
// start, stop and reset.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ryx
{
namespace
{
using test::PlayerRig;

/** Counts the engine's state-change notifications. */
struct PlaybackStateCounter : LoudnessListener
{
    // Tests read the count straight after a player call, so a notification must arrive before that
    // call returns to be counted.
    void stateChanged() override { ++count; }
    int count = 0;
};

/** A rig at 44.1 kHz holding a 48 kHz stereo file of one second. */
struct PlaybackLoadedRig : PlayerRig
{
    // The device rate differs from the file's on purpose: it makes playback need resamplers and
    // shows which of the two rates a length is counted in.
    PlaybackLoadedRig()
        : PlayerRig(44100.0)
    {
        const auto file =
            test::writeAudioFile(folder.get(), "second.wav", 48000.0, 2, 48000, test::twoTones(48000.0));
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failed load is reported and the test goes on.
        const auto result = processor->loadAudioFiles({file.getFullPathName()});
        EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
    }

    AudioFadeState fade() { return playback().fadeState.getState(); }

    // Members are constructed before the constructor body runs, so the folder exists when the file
    // is written into it.
    test::ScopedTempFolder folder;
};

TEST(LoudnessAudioFilePlaybackControl, SeekRoundsDownToWholeEngineBlocks)
{
    PlaybackLoadedRig rig;
    // The stored positions in the table hold for this block size alone.
    ASSERT_EQ(rig.engine().getBlocksize(), 512);
    // Rounding goes down: 1000 is 1.95 blocks and gives 512, 511 gives 0, and 47999, the last
    // sample, gives 93 x 512 = 47616.
    const std::pair<int, int> cases[] = {{1000, 512}, {511, 0}, {1024, 1024}, {0, 0}, {47999, 47616}};
    for (const auto& [position, stored] : cases)
    {
        // 7 is an arbitrary mark, so the -1 below can only come from the seek.
        rig.playback().syncedPosition = rig.playback().publishedPosition = 7;
        rig.player().seek(rig.playback(), position);
        EXPECT_EQ(rig.playback().playPosition.load(), stored) << position;
        EXPECT_EQ(rig.playback().syncedPosition, -1);
        EXPECT_EQ(rig.playback().publishedPosition, -1);
        EXPECT_EQ(rig.fade(), AudioFadeState::idle) << "nothing plays: no ramp";
    }
}

TEST(LoudnessAudioFilePlaybackControl, TheFallStartsAtTheLevelTheRiseReached)
{
    PlaybackLoadedRig rig;
    auto& player = rig.player();
    auto& playback = rig.playback();
    // At the device's 44.1 kHz it would be 6615, so ramps are counted in samples of the file.
    ASSERT_EQ(player.getFadeLength(), 7200) << "0.15 s at 48 kHz";

    playback.fadeState.setState(AudioFadeState::fadeIn);
    playback.fadeCounter = 1000;
    player.beginFadeOut(playback);
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeOut);
    // The counter runs upwards in both directions. After 1000 samples the rise is at 1000/7200 of
    // full level; a fall has that level at 7200 - 1000 = 6200, so the turn makes no step.
    EXPECT_EQ(playback.fadeCounter, 6200);

    // Mirroring again would set the counter back to 1000 and make the level jump up to 6200/7200.
    player.beginFadeOut(playback);
    EXPECT_EQ(playback.fadeCounter, 6200) << "a running fall goes on";

    playback.fadeState.setState(AudioFadeState::idle);
    // Idle means full level, so the fall must start at 0 and ignore this leftover count.
    playback.fadeCounter = 123;
    player.beginFadeOut(playback);
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeOut);
    EXPECT_EQ(playback.fadeCounter, 0);

    // A seek while the file plays falls first.
    playback.fadeState.setState(AudioFadeState::idle);
    // Raising the flag alone makes the file count as playing, without the rise that startPlayback
    // would begin.
    rig.processor->setNonRealtime(true);
    player.seek(playback, 2048);
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeOut);
    rig.processor->setNonRealtime(false);

    player.fadesEnabled = false;
    playback.fadeState.setState(AudioFadeState::fadeIn);
    playback.fadeCounter = 1000;
    player.beginFadeOut(playback);
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeIn) << "no ramps: nothing changes";
    EXPECT_EQ(playback.fadeCounter, 1000);
}

TEST(LoudnessAudioFilePlaybackControl, StartStopAndReset)
{
    PlaybackLoadedRig rig;
    auto& player = rig.player();
    auto& playback = rig.playback();
    PlaybackStateCounter states;
    rig.engine().addListener(&states);

    // Stopping while nothing plays returns at once and tells nobody.
    player.stopPlayback(playback);
    EXPECT_EQ(states.count, 0);

    player.seek(playback, 4096);
    // No state change has been counted before this start: neither the idle stop nor the seek
    // notifies.
    player.startPlayback(playback, -1);
    EXPECT_EQ(playback.playPosition.load(), 4096) << "-1 keeps the position";
    EXPECT_EQ(playback.syncedPosition, -1);
    EXPECT_TRUE(rig.processor->isNonRealtime());
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeIn);
    EXPECT_EQ(playback.fadeCounter, 0);
    EXPECT_EQ(states.count, 1);

    // Stop: the fall, the flag off, and the caller waits the ramp's 150 ms.
    const auto start = std::chrono::steady_clock::now();
    // Nothing renders here, so the fall cannot advance: the stop waits a fixed time and does not
    // depend on the renderer finishing the ramp.
    player.stopPlayback(playback);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_FALSE(rig.processor->isNonRealtime());
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeOut);
    EXPECT_EQ(playback.fadeCounter, 7200) << "mirrored from a rise that had not begun";
    EXPECT_EQ(states.count, 2);

    // Starting during the fall plays again without a new rise.
    player.startPlayback(playback, 1000);
    EXPECT_EQ(playback.playPosition.load(), 512);
    EXPECT_TRUE(rig.processor->isNonRealtime());
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeOut);

    // One resampler for each of the two channels, since 48 kHz plays at 44.1 kHz. Without them the
    // zero after the reset would prove nothing.
    ASSERT_EQ(playback.getResamplerCount(), 2);
    player.resetPlayback(playback);
    EXPECT_FALSE(rig.processor->isNonRealtime());
    EXPECT_EQ(rig.fade(), AudioFadeState::idle);
    EXPECT_EQ(playback.playPosition.load(), 0);
    EXPECT_EQ(playback.getResamplerCount(), 0);

    // Without a file a reset changes nothing.
    rig.processor->closeAudioFile();
    // Position and fade state are set to values a reset would change, so an unwanted reset would
    // show.
    playback.playPosition.store(2048);
    playback.fadeState.setState(AudioFadeState::fadeIn);
    player.resetPlayback(playback);
    EXPECT_EQ(playback.playPosition.load(), 2048);
    EXPECT_EQ(rig.fade(), AudioFadeState::fadeIn);
    // The counter is destroyed before the rig, so the engine must let go of it first.
    rig.engine().removeListener(&states);
}
} // namespace
} // namespace ryx
