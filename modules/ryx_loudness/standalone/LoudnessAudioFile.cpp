/*
 * Opens an audio file, keeps its format data and sets up a playback object to match. Loading tries
 * the paths in order, stores the details of the first usable file and then prepares playback from
 * them; closing undoes both. The file state guards the rest: while it is empty, closing and
 * preparing return at once, so it has to be set to loaded before playback is prepared.
 */
#include <ryx_loudness/standalone/LoudnessAudioFile.h>

#include <memory>

namespace ryx
{
LoudnessAudioFile::LoudnessAudioFile()
{
    formats.registerBasicFormats();
    fileState.setState(AudioFileState::empty);
}

juce::Result LoudnessAudioFile::loadFiles(LoudnessAudioFilePlayback& playback, const juce::StringArray& paths,
                                          bool load)
{
    if (paths.isEmpty())
        return juce::Result::fail("No audio file given");
    // Reasons are gathered per path and reported only if no path is usable; one good file hides
    // the failures before it.
    juce::StringArray problems;
    for (const auto& path : paths)
    {
        const juce::File candidate(path);
        if (!candidate.existsAsFile())
        {
            problems.add("Audio file does not exist: " + candidate.getFullPathName());
            continue;
        }
        // The reader is needed only for the header data and is freed when this pass ends.
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(candidate));
        if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        {
            problems.add("Not a readable audio file: " + candidate.getFullPathName());
            continue;
        }
        // A check-only call stops before any member or the playback object is touched.
        if (!load)
            return juce::Result::ok();

        fileState.setState(AudioFileState::loading);
        file = candidate;
        fileSampleRate = reader->sampleRate;
        fileChannels = static_cast<int>(reader->numChannels);
        fileLength = reader->lengthInSamples;
        // The whole-file analysis of the loaded file starts here once it is available.
        fileState.setState(AudioFileState::loaded);
        preparePlayback(playback, playback.getPlaybackSet());
        return juce::Result::ok();
    }
    return juce::Result::fail(problems.joinIntoString("\n"));
}

void LoudnessAudioFile::close(LoudnessAudioFilePlayback& playback)
{
    if (getFileState() == AudioFileState::empty)
        return;
    // Playback is reset before the file details are cleared, and the state turns empty last.
    playback.fadeState.setState(AudioFadeState::idle);
    playback.getOwner().setNonRealtime(false);
    playback.samplesConsumed = 0;
    playback.samplesProduced = 0;
    file = juce::File();
    fileSampleRate = 0.0;
    fileChannels = 0;
    fileLength = 0;
    fileState.setState(AudioFileState::empty);
}

void LoudnessAudioFile::preparePlayback(LoudnessAudioFilePlayback& playback,
                                        std::optional<juce::AudioChannelSet> channelSet)
{
    if (getFileState() == AudioFileState::empty)
        return;
    // The layout follows from the channel count alone, so 2 channels give stereo. An empty set is
    // passed as no layout, and the count itself is handed over in both cases.
    const auto fileSet = juce::AudioChannelSet::canonicalChannelSet(fileChannels);
    playback.prepare(channelSet, playback.getOwner().getSampleRate(),
                     fileSet.size() > 0 ? std::optional<juce::AudioChannelSet>(fileSet) : std::nullopt,
                     fileSampleRate, fileChannels);
}
} // namespace ryx
