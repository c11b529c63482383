#pragma once

// The audio-file player of one processor: holds the file loaded for playback and analysis.

#include <ryx_loudness/engine/LoudnessInterfaces.h>
#include <ryx_loudness/framework/StateMachine.h>
#include <ryx_loudness/standalone/LoudnessAudioFilePlayback.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace ryx
{
/**
    Holds at most one file. The file state is 0 (empty) until a load succeeds, then 2 (loaded);
    while it is not 0 the processor ignores the host's prepare calls. The service bundle holds
    the engine and its look-and-feel manager. Message thread unless noted.
*/
class LoudnessAudioFile : public LoudnessInterfacesEngine
{
public:
    LoudnessAudioFile();
    ~LoudnessAudioFile() override = default;

    LoudnessAudioFile(const LoudnessAudioFile&) = delete;
    LoudnessAudioFile& operator=(const LoudnessAudioFile&) = delete;

    /** Empty, loading, loaded or optimising. Any thread. */
    AudioFileState getFileState() const { return fileState.getState(); }
    StateMachine<AudioFileState>& getFileStateMachine() noexcept { return fileState; }

    /** Opens the first of `paths` that is a readable audio file and prepares `playback` for
        it. A failure names the file and the reason and leaves the player empty. `load` false
        only checks the files. */
    juce::Result loadFiles(LoudnessAudioFilePlayback& playback, const juce::StringArray& paths, bool load);

    /** With a file loaded: ends playback for `playback` (fade idle, realtime mode again) and
        empties the player. */
    void close(LoudnessAudioFilePlayback& playback);

    /** Re-prepares `playback` for the loaded file at its owner's sample rate for `channelSet`. */
    void preparePlayback(LoudnessAudioFilePlayback& playback,
                         std::optional<juce::AudioChannelSet> channelSet);

    /** The loaded file (empty when none). */
    const juce::File& getFile() const noexcept { return file; }
    double getFileSampleRate() const noexcept { return fileSampleRate; }
    int getFileChannels() const noexcept { return fileChannels; }
    juce::int64 getFileLength() const noexcept { return fileLength; }

private:
    juce::AudioFormatManager formats;
    StateMachine<AudioFileState> fileState;
    juce::File file;
    double fileSampleRate = 0.0;
    int fileChannels = 0;
    juce::int64 fileLength = 0;
};
} // namespace ryx
