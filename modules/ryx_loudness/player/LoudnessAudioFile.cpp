// The audio-file player: loading with its analysis pass, closing, playback preparation and the
// window title.

#include <ryx_loudness/player/LoudnessAudioFile.h>

#include <RyxProduct.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginProgressWindow.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace ryx
{
namespace
{
// Brings one file into memory in stages and opens it to the renderer at the end. loadFiles closes
// the held file, saves four engine settings and runs runLoader behind the progress window.
// runLoader sets the engine and the playback to the file's own format, fills the buffer through
// readSamples and measures it through analyse. After a successful analysis the state becomes
// Loaded and rendering is allowed; close takes both back and restores the settings. The stages
// share the engine, the file state and the sample buffer, so rendering has to be switched off
// before the buffer changes.
constexpr const char* audioFileReadError = "Error: Failed to read file (unsupported file type?)";

/** File samples the renderer feeds its converters at a time, and room for their output on top
    of what that input converts to (the converters may release held samples in bursts). */
constexpr int playbackConverterInput = 1024;
constexpr int playbackConverterRoom = 2048;

/** The engine's hop, at least one sample. */
int audioFileBlockOf(const Loudness& engine)
{
    // The result serves as a divisor and as a loop step, so an engine reporting 0 must not pass
    // through: runLoader would divide by zero and the read loop would never advance.
    return std::max(1, engine.getBlocksize());
}
} // namespace

LoudnessAudioFile::LoudnessAudioFile()
    : memoryLimit(getDefaultMemoryLimit())
{
}

LoudnessAudioFile::~LoudnessAudioFile() = default;

juce::int64 LoudnessAudioFile::getDefaultMemoryLimit()
{
    // The floor of 1024 MB keeps the limit at 512 MB or more, even when the system reports little
    // or no memory.
    const auto megabytes = std::max(1024, juce::SystemStats::getMemorySizeInMegabytes());
    // Widened before multiplying, because the byte count leaves the int range: 16384 MB gives
    // 17179869184 bytes, halved to 8589934592.
    return static_cast<juce::int64>(megabytes) * 1024 * 1024 / 2;
}

//==================================================================================================
juce::Result LoudnessAudioFile::loadFiles(LoudnessAudioFilePlayback& playback, const juce::StringArray& files,
                                          bool updateFileList)
{
    // Must precede the saving of the settings below. Closing puts back the values from before the
    // previous load; saving first would record the hold and raster type that analyse had forced.
    close(&playback);
    // Taken before the loader gives the engine the file's layout, so that it can be put back
    // whatever the result.
    const auto engineSet = loudness->getChannelSet();
    PluginProgressWindow progress("loading audio source ...");

    savedHistogramHold = loudness->getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD);
    savedShowStats = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_STATS);
    savedLiveMonitoring = loudness->getBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING);
    savedRasterType = loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE);

    // The manager outlives a single load, so the formats are registered once; a second
    // registration would add duplicates.
    if (formatManager.getNumKnownFormats() == 0)
        formatManager.registerBasicFormats();

    juce::String path;
    if (updateFileList)
    {
        if (files.isEmpty())
        {
            juce::File chosen;
            // Without a display no chooser can open. The chosen file then stays invalid and the
            // load ends like a cancelled choice.
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            {
                auto pattern = formatManager.getWildcardForAllFormats();
                if (pattern.trim().isEmpty())
                    pattern = "*";
                juce::FileChooser chooser("Select an audio file", {}, pattern);
                if (chooser.browseForFileToOpen())
                    chosen = chooser.getResult();
            }
            if (chosen == juce::File())
            {
                close(&playback);
                return juce::Result::fail("No audio file chosen");
            }
            fileList = {chosen.getFullPathName()};
        }
        else
        {
            // All given paths are kept, although only the first is loaded here; the batch export
            // works through the others.
            fileList.assign(files.begin(), files.end());
        }
        path = fileList.front();
    }
    else
    {
        if (files.isEmpty())
            return juce::Result::fail("No audio file given");
        path = files[0];
    }

    setWindowTitle(playback, getFileNameFromPath(path).toRawUTF8());
    applyNormalLook(progress.getDialog());

    juce::String error;
    // The task may run on the progress window's thread. It captures locals by reference, which
    // holds because run hands back the task's result before this function goes on.
    const bool loaded =
        progress.run([&] { return runLoader(playback, progress, path, updateFileList, error); });

    // Whatever the result: playback follows the device's layout again, and so does the engine.
    preparePlayback(playback, engineSet);
    loudness->setChannelSet(engineSet);

    if (loaded)
        return juce::Result::ok();
    setWindowTitle(playback, nullptr);
    // A failed or cancelled load never leaves the player in Loading (the host's prepare calls
    // would be ignored until something closed it).
    close(&playback);
    return juce::Result::fail(error);
}

juce::Result LoudnessAudioFile::loadReference(LoudnessAudioFilePlayback& playback, const juce::String& path)
{
    // Remembered before loading, since loadFiles closes the player and close clears the file
    // member.
    const auto held = getFileState() == AudioFileState::empty ? juce::File() : file;
    const auto result = loadFiles(playback, juce::StringArray(path), false);
    if (result.wasOk())
    {
        // The histograms hold the reference file's analysis only until the held file is loaded
        // again below, so the references have to be taken at this point.
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->withLimiterHistory(
            [this](auto& history)
            {
                auto& histograms = history.getLevelHistograms();
                histograms.giveReferences(loudness->getDistribution());
                // The prediction shown for the reference file follows the new reference too.
                histograms.updateAll(loudness->getDistribution());
            });
    }
    // Nothing to restore when no file was held, or when the reference is the held file and is now
    // loaded. If loading that same file failed, the file member is empty, the comparison is false
    // and a reload is tried.
    if (held == juce::File() || held == file)
        return result;
    const auto restored = loadFiles(playback, juce::StringArray(held.getFullPathName()), false);
    // A failed reference load is reported even if the held file came back. If the reference
    // succeeded but the held file could not be reloaded, that second failure is returned instead.
    return result.failed() || restored.wasOk() ? result : restored;
}

bool LoudnessAudioFile::runLoader(LoudnessAudioFilePlayback& playback, PluginProgressWindow& progress,
                                  const juce::String& path, bool updateFileList, juce::String& error)
{
    stopPlayback(playback);
    playback.playPosition.store(0);
    // readSamples resizes and fills the buffer without the render mutex, so this flag is what
    // keeps the renderer away from it during the load.
    setRenderable(false);
    fileState.setState(AudioFileState::loading);
    loudness->notifyStateChanged();

    if constexpr (Loudness::isLimiter)
    {
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->withLimiterHistory(
            [](auto& history)
            {
                auto& histograms = history.getLevelHistograms();
                // Every role counts during the analysis and starts from zero, so the values
                // describe this file alone. The end of the loader narrows the counting to the
                // output role.
                for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
                    histograms.setRoleActive(role, true);
                histograms.resetAll();
            });
    }

    // An absolute path is taken as it is; a relative one is resolved against the working
    // directory.
    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    std::unique_ptr<juce::AudioFormatReader> reader(
        source.existsAsFile() ? formatManager.createReaderFor(source) : nullptr);
    const auto refuse = [&](const juce::String& status, const juce::String& detail)
    {
        // A channel count of 0 makes the preparePlayback call that follows in loadFiles mark the
        // playback as not ready.
        numChannels = 0;
        sampleRate = 0.0;
        // Built from the local source, because the file member is not set yet on the first refusal
        // and close clears it on the others.
        error = detail + ": " + source.getFullPathName();
        progress.setStatusMessage(status);
        // With a window the message stays until the user dismisses it; without one nobody can.
        if (progress.hasWindow())
            while (!progress.shouldExit())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loudness->setIdle();
        close(&playback);
        finishLoader();
        return false;
    };
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (reader == nullptr || reader->numChannels <= 0 || !(reader->sampleRate > 0.0))
        return refuse(audioFileReadError, audioFileReadError);

    numChannels = static_cast<int>(reader->numChannels);
    sampleRate = reader->sampleRate;
    const auto length = std::max<juce::int64>(0, reader->lengthInSamples);
    const auto layout = reader->getChannelLayout();
    // A layout that does not name exactly one speaker per channel is dropped, and playback and
    // engine then get no layout rather than a mismatched one.
    channelSet = layout.size() == numChannels ? std::optional<juce::AudioChannelSet>(layout) : std::nullopt;

    // The clamp only makes the cast to int valid. A longer file is still refused below, where the
    // padded size is computed from the unclamped length.
    lengthInSamples = static_cast<int>(std::min<juce::int64>(length, maxLength));
    file = source;

    // During the load, playback and engine both use the file's own layout, so the analysis sees
    // the channels unmapped; loadFiles switches both back afterwards.
    preparePlayback(playback, channelSet);
    loudness->setChannelSet(channelSet);
    loudness->prepareToPlay(sampleRate, loudness->getBlocksize(), numChannels, numChannels);
    loudness->prepare(numChannels, numChannels, sampleRate, true);

    // The samples end on a whole engine block. The padded length must fit the player's sample
    // index and the samples the memory limit; both are checked before anything is allocated.
    const juce::int64 block = audioFileBlockOf(*loudness);
    // With blocks of 512, 1000 samples give 999 / 512 + 1 = 2 blocks, so 1024, and 1024 samples
    // stay 1024. The empty file is handled apart, since the formula would give it one block.
    const juce::int64 padded = length == 0 ? 0 : ((length - 1) / block + 1) * block;
    if (padded > maxLength)
        return refuse("Error: Audio file too long", "Error: Audio file too long (" + juce::String(length) +
                                                        " samples per channel, at most " +
                                                        juce::String(maxLength / block * block) + ")");
    // Computed in 64 bits: 1024 padded samples in 2 channels take 8192 bytes.
    const auto bytes = padded * numChannels * static_cast<juce::int64>(sizeof(float));
    if (bytes > memoryLimit)
        return refuse("Error: Audio file too large",
                      "Error: Audio file too large (" + juce::File::descriptionOfSizeInBytes(bytes) +
                          " of samples, at most " + juce::File::descriptionOfSizeInBytes(memoryLimit) + ")");

    progress.setStatusMessage("reading audio samples ...");
    bool result = readSamples(*reader, progress, static_cast<int>(padded), error);
    if (result)
    {
        progress.setStatusMessage(Loudness::isLimiter ? "analyzing loudness ..." : "analyzing spectrum ...");
        result = analyse(playback, progress, updateFileList, error);
    }
    finishLoader();

    if constexpr (Loudness::isLimiter)
    {
        // The prediction of the analysed Source values, then only the output keeps counting
        // while the file plays.
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->withLimiterHistory(
            [this](auto& history)
            {
                auto& histograms = history.getLevelHistograms();
                histograms.updateAll(loudness->getDistribution());
                for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
                    histograms.setRoleActive(role, role == LoudnessLimiterHistory::outputRole);
            });
    }
    return result;
}

bool LoudnessAudioFile::readSamples(juce::AudioFormatReader& reader, PluginProgressWindow& progress,
                                    int padded, juce::String& error)
{
    const int block = audioFileBlockOf(*loudness);
    const juce::int64 length = lengthInSamples;
    // The contents are left undefined here. The loop writes the file's samples and the clear at
    // the end writes the padding, so together they must cover the whole buffer.
    samples.setSize(numChannels, padded, false, false, false);

    std::vector<float*> destination(static_cast<size_t>(numChannels));
    for (juce::int64 p = 0; p < length; p += block)
    {
        // The division is reached only when the length is above 0, as an empty file skips the
        // loop. A false return means the user cancelled.
        if (!progress.reportProgress(
                static_cast<float>(static_cast<double>(p) / static_cast<double>(length))))
        {
            loudness->setIdle();
            loudness->notifyStateChanged();
            error = "Loading cancelled: " + file.getFullPathName();
            return false;
        }
        // The last read is shorter: 1000 samples in blocks of 512 are read as 512 and 488, leaving
        // 24 to be cleared.
        const int count = static_cast<int>(std::min<juce::int64>(block, length - p));
        for (int c = 0; c < numChannels; ++c)
            destination[static_cast<size_t>(c)] = samples.getWritePointer(c, static_cast<int>(p));
        if (!reader.read(destination.data(), numChannels, p, count))
        {
            loudness->setIdle();
            error = "Error: Failed to read audio samples: " + file.getFullPathName();
            return false;
        }
    }
    for (int c = 0; c < numChannels; ++c)
        samples.clear(c, lengthInSamples, samples.getNumSamples() - lengthInSamples);
    return true;
}

bool LoudnessAudioFile::analyse(LoudnessAudioFilePlayback& playback, PluginProgressWindow& progress,
                                bool updateFileList, juce::String& error)
{
    {
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->getHistory().reset(true, true);
    }
    // Forced for the analysis and left on while the file is held; close restores the user's hold
    // and raster type.
    loudness->setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, true);
    loudness->setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    loudness->setAnalyzing();
    loudness->notifyStateChanged();

    if (!loudness->analyzeFile(samples,
                               [&progress](float fraction) { return progress.reportProgress(fraction); }))
    {
        // The state is still Loading after a failure here; loadFiles then closes the player, which
        // empties it and frees the samples.
        resetPlayback(playback);
        loudness->setAnalyzed();
        error = (progress.shouldExit() ? "Analysis cancelled: " : "Error: Failed to analyse the file: ") +
                file.getFullPathName();
        return false;
    }
    loudness->setAnalyzed();
    if constexpr (Loudness::isLimiter)
        if (updateFileList)
            loudness->updateSourceRanges(LOUDNESS_WINDOW_AUTO);
    loudness->setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    fileState.setState(AudioFileState::loaded);
    // Comes last, so the renderer gets access only once samples and analysis are complete.
    setRenderable(true);
    return true;
}

void LoudnessAudioFile::applyNormalLook(juce::Component* component)
{
    if (lookAndFeelManager != nullptr && component != nullptr)
        lookAndFeelManager->applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, component);
}

void LoudnessAudioFile::finishLoader()
{
    loudness->notifyStateChanged();
    loudness->setParamContext(0, -1);
}

void LoudnessAudioFile::setRenderable(bool value)
{
    // Taking the mutex waits for a block being rendered, so once this returns with false no
    // renderer is still using the samples.
    const std::lock_guard<std::mutex> lock(renderMutex);
    renderable = value;
    playable.store(value, std::memory_order_release);
}

//==================================================================================================
void LoudnessAudioFile::close(LoudnessAudioFilePlayback* playback)
{
    // Makes repeated closing harmless. Without it, a second close would write stale saved values
    // over settings the user has changed since.
    if (getFileState() == AudioFileState::empty)
        return;
    // Has to run before the state becomes Empty, because resetPlayback does nothing then.
    if (playback != nullptr)
        resetPlayback(*playback);
    setRenderable(false);
    fileState.setState(AudioFileState::empty);
    loudness->setBool(PLUGIN_PARAM_BOOL_SHOW_STATS, savedShowStats);
    loudness->setBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING, savedLiveMonitoring);
    loudness->setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, savedHistogramHold);
    loudness->setInt(PLUGIN_PARAM_INT_RASTER_TYPE, savedRasterType);
    samples = juce::AudioBuffer<float>();
    file = juce::File();
}

void LoudnessAudioFile::preparePlayback(LoudnessAudioFilePlayback& playback,
                                        std::optional<juce::AudioChannelSet> playbackSet)
{
    // Held throughout, as the converters, buffers and offsets must change together for the
    // renderer.
    const std::lock_guard<std::mutex> lock(renderMutex);
    const double playbackRate = playback.getOwner().getSampleRate();
    playback.prepare(std::move(playbackSet), playbackRate, channelSet, sampleRate, numChannels);

    const bool converting = playback.getResamplerCount() > 0;
    bool valid = numChannels > 0;
    // Once there are converters, each file channel needs a valid one. Without any, the loop is
    // skipped and having channels is enough.
    for (int c = 0; converting && c < numChannels; ++c)
        valid = valid && playback.getResampler(c) != nullptr && playback.getResampler(c)->isValid();
    const double ratio = converting ? playbackRate / sampleRate : 1.0;
    // From 44100 to 48000 Hz the ratio is about 1.088, so 1024 input samples give 1115 after
    // rounding up, and the room is 3163.
    const int room = static_cast<int>(std::ceil(playbackConverterInput * ratio)) + playbackConverterRoom;
    playback.converterInput.setSize(std::max(0, numChannels), playbackConverterInput);
    playback.converted.setSize(std::max(0, numChannels), room);
    // Samples left over from the previous converters would be at the wrong rate or layout, so both
    // queues start empty.
    playback.inputOffset = playback.inputPending = 0;
    playback.convertedOffset = playback.convertedAvailable = 0;
    playback.renderReady = valid;
}

//==================================================================================================
juce::String LoudnessAudioFile::makeWindowTitle(const char* name)
{
    if (name == nullptr)
        return RyxProduct::pluginName;
    const auto text = juce::String::fromUTF8(name);
    // Cutting to 72 and adding three dots keeps titles within 75 characters: a name of 75 stays
    // whole, one of 76 is cut.
    return text.length() > 75 ? text.substring(0, 72) + "..." : text;
}

void LoudnessAudioFile::setWindowTitle(LoudnessAudioFilePlayback& playback, const char* name)
{
    const auto title = makeWindowTitle(name);
    if (auto* editor = playback.getOwner().getActiveEditor())
        if (auto* window = editor->findParentComponentOfClass<juce::DocumentWindow>())
            window->setName(title);
}
} // namespace ryx
