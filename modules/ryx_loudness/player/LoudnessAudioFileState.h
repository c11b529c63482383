#pragma once

// The file state of the audio-file player: empty, loading, loaded or optimising.

#include <ryx_loudness/framework/StateMachine.h>

namespace ryx
{
/** Holds the player's file state machine, starting Empty. Its listeners hear every change on
    the thread that made it. */
class LoudnessAudioFileState
{
public:
    LoudnessAudioFileState() { fileState.setState(AudioFileState::empty); }
    virtual ~LoudnessAudioFileState() = default;

    /** The current state. Any thread. */
    AudioFileState getFileState() const { return fileState.getState(); }
    StateMachine<AudioFileState>& getFileStateMachine() noexcept { return fileState; }

protected:
    StateMachine<AudioFileState> fileState;
};
} // namespace ryx
