#pragma once

// Whether the host transport runs, and whether the audio-file player plays while it does.

#include <atomic>

namespace ryx
{
/** One atomic state: 0 not yet set, 1 stopped, 2 playing, 3 playing while the audio-file player
    plays or fades. The audio thread writes it once per block; any thread reads it. */
class LoudnessPlaybackState
{
public:
    enum : int
    {
        PLAYBACK_UNKNOWN = 0,
        PLAYBACK_STOPPED = 1,
        PLAYBACK_PLAYING = 2,
        PLAYBACK_PLAYING_FILE = 3
    };

    virtual ~LoudnessPlaybackState() = default;

    virtual int getState() const { return playbackState.load(std::memory_order_acquire); }
    /** Stores the state atomically; when it differs from the old value calls
        playbackStateChangedFrom(old, new) on the calling thread. */
    virtual void setState(int state)
    {
        const int old = getState();
        playbackState.store(state, std::memory_order_release);
        const int now = getState();
        if (old != now)
            playbackStateChangedFrom(old, now);
    }
    virtual bool isPlaying() const
    {
        const int s = getState();
        return s == PLAYBACK_PLAYING || s == PLAYBACK_PLAYING_FILE;
    }
    virtual bool isPlayingFile() const { return getState() == PLAYBACK_PLAYING_FILE; }
    virtual bool isStopped() const { return getState() == PLAYBACK_STOPPED; }
    virtual bool isUnknown() const { return getState() == PLAYBACK_UNKNOWN; }

protected:
    /** A stored state differs from the one before; the engine tells its listeners. */
    virtual void playbackStateChangedFrom(int oldState, int newState) { (void)oldState, (void)newState; }

private:
    std::atomic<int> playbackState{PLAYBACK_UNKNOWN};
};
} // namespace ryx
