#pragma once

// The per-processor state of audio-file playback: converters and channel map, the fade state,
// the play position and the renderer's buffers, and the processor it belongs to.

#include <ryx_loudness/engine/LoudnessAudioFilePlaybackState.h>
#include <ryx_loudness/framework/StateMachine.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ryx
{
/**
    What one processor plays of the file its player holds. The player's operations change it on
    the message thread (or a progress window's task thread) under the player's render lock; the
    audio thread reads and advances it while it renders, under the same lock taken without
    waiting. The play position and the fade state may be read from any thread.
*/
class LoudnessAudioFilePlayback : public LoudnessAudioFilePlaybackState
{
public:
    /** Fade state 0 (idle); `owner` is the processor that plays through this state: its
        non-realtime flag says whether the file plays, its sample rate is the playback rate. */
    explicit LoudnessAudioFilePlayback(juce::AudioProcessor& owner) noexcept
        : owner(owner)
    {
        fadeState.setState(AudioFadeState::idle);
    }

    juce::AudioProcessor& getOwner() const noexcept { return owner; }

    /** Fade in, fade out or idle. Any thread. */
    StateMachine<AudioFadeState> fadeState;
    /** File samples of the current ramp already done (0 .. the ramp length). */
    int fadeCounter = 0;
    /** The sample of the loaded file (at the file's rate) that plays next. Any thread. */
    std::atomic<int> playPosition{0};
    /** The play position the renderer last took up, and the one it last published; both -1
        after every start, seek and reset, which makes the renderer take up the play position
        anew (after a running fall, for a seek). */
    juce::int64 syncedPosition = -1;
    juce::int64 publishedPosition = -1;

    //==============================================================================================
    // The renderer's own state (render lock)
    /** Next file sample fed to the converters. */
    juce::int64 readPosition = 0;
    /** File samples (ramped) waiting for the converters: per file channel, inputPending samples
        from inputOffset on. */
    juce::AudioBuffer<double> converterInput;
    int inputOffset = 0;
    int inputPending = 0;
    /** Converted samples at the playback rate not yet played: convertedAvailable samples from
        convertedOffset on. */
    juce::AudioBuffer<double> converted;
    int convertedOffset = 0;
    int convertedAvailable = 0;
    /** The buffers and converters fit the loaded file and the playback rate. */
    bool renderReady = false;

private:
    juce::AudioProcessor& owner;
};
} // namespace ryx
