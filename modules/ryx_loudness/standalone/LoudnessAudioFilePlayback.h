#pragma once

// The per-processor state of audio-file playback: converters and channel map, the fade state
// and the processor it belongs to.

#include <ryx_loudness/engine/LoudnessAudioFilePlaybackState.h>
#include <ryx_loudness/framework/StateMachine.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
class LoudnessAudioFilePlayback : public LoudnessAudioFilePlaybackState
{
public:
    /** Fade state 0 (idle); `owner` is the processor that plays through this state. */
    explicit LoudnessAudioFilePlayback(juce::AudioProcessor& owner) noexcept
        : owner(owner)
    {
        fadeState.setState(AudioFadeState::idle);
    }

    juce::AudioProcessor& getOwner() const noexcept { return owner; }

    /** Fade in, fade out or idle. Any thread. */
    StateMachine<AudioFadeState> fadeState;

private:
    juce::AudioProcessor& owner;
};
} // namespace ryx
