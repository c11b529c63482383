#pragma once

// The audio-file player of one processor: loads a file completely into memory, prepares the
// engine for it and analyses it, plays it into the processor's chain with ramps, and in the
// standalone programs optimises and exports it.

#include <ryx_loudness/framework/LoudnessInterfaces.h>
#include <ryx_loudness/framework/StateMachine.h>
#include <ryx_loudness/player/LoudnessAudioFilePlayback.h>
#include <ryx_loudness/player/LoudnessAudioFileState.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ryx
{
class LoudnessAudioFileExportDialog;
class PluginProgressWindow;

/**
    Holds at most one file. File states: Empty, Loading (the loader reads or analyses), Loaded
    (samples and analysis valid), Optimizing. While the player is not Empty the processor
    ignores the host's prepare calls, so the engine stays prepared for the file (its rate and
    channel count). The service bundle holds the engine and its look-and-feel manager; the
    processor sets both, and `fadesEnabled`, when it builds the player.

    Every operation receives the processor's playback state. Loading, closing, optimising and
    exporting run on the message thread (the processor holds its audio-file mutex around them);
    their long tasks run behind a modal progress window on its thread, or on the calling thread
    under "--test", in capture runs and without a display. The audio thread only renders
    (renderPlayback).
*/
class LoudnessAudioFile : public LoudnessInterfacesEngine,
                          public LoudnessAudioFileState,
                          public StateMachine<AudioFadeState>::StateMachineListener
{
public:
    LoudnessAudioFile();
    ~LoudnessAudioFile() override;

    LoudnessAudioFile(const LoudnessAudioFile&) = delete;
    LoudnessAudioFile& operator=(const LoudnessAudioFile&) = delete;

    //==============================================================================================
    // Loading

    /** Closes the held file, then loads and analyses the first of `files`; with
        `updateFileList` the list becomes `files` (an empty list asks for one file in a chooser)
        and the first entry is loaded. Without it the first of `files` is loaded and the list is
        left as it is. Loaded on success. On failure (unreadable, too long, too large, cancelled)
        the message says why and names the file, and the player is Empty again with the
        parameters of before the load. Message thread. */
    juce::Result loadFiles(LoudnessAudioFilePlayback& playback, const juce::StringArray& files,
                           bool updateFileList);

    /** Takes the reference of the "Reference distribution" model from the file at `path`:
        loads and analyses it like loadFiles (the list is left as it is) and, in the limiter
        product, gives each loudness type the file's analysed Source values inside that type's
        target range, as fractions of it. A file held before is loaded again afterwards (its
        prediction then follows the new reference); otherwise the reference file stays loaded.
        A file that cannot be loaded leaves the references as they were and the message says
        why and names it. Message thread. */
    juce::Result loadReference(LoudnessAudioFilePlayback& playback, const juce::String& path);

    /** Unloads the file: resets `playback` (nothing when null), Empty, restores `showStats`,
        `liveMonitoring`, `histogramHold` and `rasterType` as they were before the load and
        frees the samples. Nothing when Empty. Message thread. */
    void close(LoudnessAudioFilePlayback* playback);
    void close(LoudnessAudioFilePlayback& playback) { close(&playback); }

    /** Rebuilds the channel map and converters of `playback` from the file's layout and rate
        to `playbackSet` at the processor's current sample rate. Message thread or the loader's
        task thread; never the audio thread. */
    void preparePlayback(LoudnessAudioFilePlayback& playback,
                         std::optional<juce::AudioChannelSet> playbackSet);

    /** Names the window that holds the processor's editor after the file (null: the product's
        name). Nothing in a plug-in without such a window. Message thread. */
    static void setWindowTitle(LoudnessAudioFilePlayback& playback, const char* name);
    /** The title for a file name: names of more than 75 characters are cut to their first 72
        and "..."; null gives the product's full name. */
    static juce::String makeWindowTitle(const char* name);

    /** Refuses files whose samples would take more than this many bytes (default: half the
        machine's memory). */
    void setMemoryLimit(juce::int64 bytes) noexcept { memoryLimit = bytes; }
    juce::int64 getMemoryLimit() const noexcept { return memoryLimit; }
    static juce::int64 getDefaultMemoryLimit();
    /** Longest file the player indexes: samples per channel, padding included. */
    static constexpr int maxLength = std::numeric_limits<int>::max();

    //==============================================================================================
    // Playback control (message thread or a progress window's task thread)

    /** Plays from `position` (file samples; -1 keeps the current one), with a rising ramp
        unless the file plays or fades already. */
    void startPlayback(LoudnessAudioFilePlayback& playback, int position);
    /** Stops: a falling ramp, the non-realtime flag off, then waits the ramp's 150 ms. Nothing
        when neither playing nor fading. */
    void stopPlayback(LoudnessAudioFilePlayback& playback);
    /** Moves the play position to `position` rounded down to a whole engine block; a playing
        file falls first and rises again at the new position. */
    void seek(LoudnessAudioFilePlayback& playback, int position);
    /** Starts a falling ramp from the level reached (a rising ramp is mirrored). */
    void beginFadeOut(LoudnessAudioFilePlayback& playback);
    /** Stops and rewinds: position 0, fade idle, no converters until the next preparation.
        Nothing when Empty. */
    void resetPlayback(LoudnessAudioFilePlayback& playback);
    /** Ramp length in file samples: trunc(0.15 x the file's rate). */
    int getFadeLength() const noexcept;

    /** Audio thread: replaces the channels of `destination` (the main input of a block) by the
        file from the play position, converted to the playback rate, mapped to the playback
        layout and ramped; silence where the file has ended or while the player is being
        changed. Without a Loaded (or Optimizing) file `destination` stays as it is. Advances
        the play position. Never allocates or waits. */
    template <typename Sample>
    void renderPlayback(LoudnessAudioFilePlayback& playback, juce::AudioBuffer<Sample>& destination) noexcept;

    //==============================================================================================
    // Optimisation and export (standalone programs; message thread)

    /** Runs the engine's offline optimisation over the loaded file. True when it committed
        (optimisation state 5); false (state 3) when it failed or was cancelled, or at once
        when the player is neither Loaded nor Optimizing. */
    bool optimize(LoudnessAudioFilePlayback& playback);

    /** Renders the loaded file through a copy of the product's chain and writes it as a
        32-bit float WAV file at the file's rate and channel count, without the processing
        latency. The target is `targetPath` when given; else, with `askForTarget`, a save
        chooser for a single listed file or the batch export for any other number (both through
        the current LoudnessAudioFileDialogs); else none. A batch
        exports the held file and then loads, analyses and optimises every further listed file
        and exports it into the export folder under the file-name pattern. Never overwrites an
        input file. False, with getLastError saying why, when nothing or not everything was
        written. */
    bool exportFile(LoudnessAudioFilePlayback& playback, const char* targetPath, bool askForTarget);

    /** Batch names: the file name of a path (after its last '/' or '\') without its last
        extension ("C:\a\b.c\track" gives "track", "take.1.wav" "take.1"), and the pattern with
        every "%filename%" replaced by it, followed by ".wav". */
    static juce::String getBatchBaseName(const juce::String& path);
    static juce::String getBatchFileName(const juce::String& pattern, const juce::String& path);

    /** Why the last optimize or exportFile failed (empty after a success). */
    const juce::String& getLastError() const noexcept { return lastError; }
    /** True exactly while an export task runs. Any thread. */
    bool isExporting() const noexcept { return exporting.load(); }

    //==============================================================================================
    // The held file
    /** The path of the held file (invalid when Empty). */
    const juce::File& getFile() const noexcept { return file; }
    double getFileSampleRate() const noexcept { return sampleRate; }
    int getFileChannels() const noexcept { return numChannels; }
    /** Samples per channel, without the padding. */
    juce::int64 getFileLength() const noexcept { return lengthInSamples; }
    /** The file's channel layout as its reader reports it. */
    const std::optional<juce::AudioChannelSet>& getFileChannelSet() const noexcept { return channelSet; }
    /** The samples, padded with silence to a whole number of engine blocks. */
    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }
    /** Paths chosen for loading or batch export; the first is the one loaded. */
    const std::vector<juce::String>& getFileList() const noexcept { return fileList; }

    /** Playback starts and stops with ramps (the processor sets it when it builds the player). */
    bool fadesEnabled = false;

protected:
    /** Shows the batch export dialog modally through the current LoudnessAudioFileDialogs and
        returns how it ended (1 OK, 0 otherwise); 0 without a display. */
    virtual int runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog> dialog,
                               LoudnessAudioFilePlayback& playback);

private:
    bool runLoader(LoudnessAudioFilePlayback& playback, PluginProgressWindow& progress,
                   const juce::String& path, bool updateFileList, juce::String& error);
    bool readSamples(juce::AudioFormatReader& reader, PluginProgressWindow& progress, int padded,
                     juce::String& error);
    bool analyse(LoudnessAudioFilePlayback& playback, PluginProgressWindow& progress, bool updateFileList,
                 juce::String& error);
    void finishLoader();
    /** Gives a dialog the look and feel of the Normal role. */
    void applyNormalLook(juce::Component* component);
    void setRenderable(bool renderable);
    bool runExport(Loudness& chain, PluginProgressWindow& progress, const juce::File& target);
    bool runBatch(LoudnessAudioFilePlayback& playback);
    bool fail(const juce::String& message);

    /** One block of playback (render lock held, at most the converted buffer's length). */
    template <typename Sample>
    void renderChunk(LoudnessAudioFilePlayback& playback, Sample* const* channels, int numDestChannels,
                     int offset, int count) noexcept;
    /** Feeds the converters with the next ramped file samples and collects their output. */
    void refill(LoudnessAudioFilePlayback& playback) noexcept;
    void takeUpPlayPosition(LoudnessAudioFilePlayback& playback) noexcept;
    void beginFadeOutLocked(LoudnessAudioFilePlayback& playback);

    juce::AudioFormatManager formatManager;
    juce::AudioBuffer<float> samples;
    std::vector<juce::String> fileList;
    juce::File file;
    int numChannels = 0;
    int lengthInSamples = 0;
    double sampleRate = 0.0;
    std::optional<juce::AudioChannelSet> channelSet;
    bool savedHistogramHold = false;
    bool savedShowStats = false;
    bool savedLiveMonitoring = false;
    int savedRasterType = 0;
    std::atomic<bool> exporting{false};

    /** Guards the samples against the renderer and everything the renderer reads of a
        playback state; the audio thread only tries it. */
    std::mutex renderMutex;
    bool renderable = false;
    /** `renderable` for a renderer that could not take the lock. */
    std::atomic<bool> playable{false};

    juce::int64 memoryLimit;
    juce::String lastError;
};
} // namespace ryx
