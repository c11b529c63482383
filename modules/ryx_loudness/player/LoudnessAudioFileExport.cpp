// Optimisation and export of the loaded file: the optimisation task, the export through a copy
// of the product's chain into a 32-bit float WAV file, and the batch export.

#include <ryx_loudness/player/LoudnessAudioFile.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginProgressWindow.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>
#include <ryx_loudness/player/LoudnessAudioFileDialogs.h>
#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>

#include <algorithm>
#include <filesystem>

namespace ryx
{
namespace
{
constexpr const char* exportPlaceholder = "%filename%";

/** Whether two paths name the same file (also through links, once both exist). */
bool isSameAudioFile(const juce::File& a, const juce::File& b)
{
    // Equal paths count as the same file even when nothing exists there yet; the comparison below
    // needs both on disk.
    if (a == b)
        return true;
    // With an error code the comparison returns false on a failed lookup instead of throwing.
    std::error_code error;
    return a.existsAsFile() && b.existsAsFile() &&
           std::filesystem::equivalent(a.getFullPathName().toStdString(), b.getFullPathName().toStdString(),
                                       error);
}

/** A path relative to the current folder, or absolute. */
juce::File fileOfPath(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}
} // namespace

// Records the reason and returns false, so a caller can leave with it in one statement.
bool LoudnessAudioFile::fail(const juce::String& message)
{
    lastError = message;
    return false;
}

//==================================================================================================
bool LoudnessAudioFile::optimize(LoudnessAudioFilePlayback& playback)
{
    lastError = {};
    const auto state = getFileState();
    if (state != AudioFileState::loaded && state != AudioFileState::optimizing)
        return fail("Error: No audio file is loaded");

    PluginProgressWindow progress("optimizing audio file ...");
    applyNormalLook(progress.getDialog());
    const bool optimized = progress.run(
        [&]
        {
            // Stopping waits for the falling ramp, so the jump to position 0 comes after the sound
            // has faded.
            stopPlayback(playback);
            playback.playPosition.store(0);
            fileState.setState(AudioFileState::optimizing);
            loudness->notifyStateChanged();
            progress.setStatusMessage("optimizing loudness ...");
            // The callback passes the result of reportProgress on to the engine, which is how a
            // cancel reaches the running optimisation.
            const bool result = loudness->startOptimizing(
                true, true, [&progress](float fraction) { return progress.reportProgress(fraction); });
            // Both branches return the file to Loaded, so a failed or cancelled run leaves it
            // ready for playback and export.
            if (result)
            {
                loudness->setOptimized();
                fileState.setState(AudioFileState::loaded);
            }
            else
            {
                fileState.setState(AudioFileState::loaded);
                loudness->finishOptimizing();
            }
            {
                // The inner scope releases the history mutex before the notification below; a
                // listener that locks it on this thread would otherwise deadlock.
                const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
                loudness->getHistory().reset(true, false);
            }
            loudness->notifyStateChanged();
            loudness->setParamContext(0, -1);
            return result;
        });
    // The task yields only true or false; the window's exit flag tells a cancel from a failure.
    if (!optimized)
        lastError =
            progress.shouldExit() ? "Optimisation cancelled" : "Error: The optimisation did not complete";
    return optimized;
}

//==================================================================================================
bool LoudnessAudioFile::exportFile(LoudnessAudioFilePlayback& playback, const char* targetPath,
                                   bool askForTarget)
{
    lastError = {};
    // Remembered so that playback and engine can be put back to this layout after the export.
    const auto engineSet = loudness->getChannelSet();

    juce::File target;
    // An empty path counts as none, like null.
    if (targetPath != nullptr && *targetPath != 0)
    {
        target = fileOfPath(juce::String::fromUTF8(targetPath));
    }
    else if (askForTarget && fileList.size() == 1)
    {
        target = LoudnessAudioFileDialogs::current().chooseExportTarget();
        if (target == juce::File())
            return fail("Export cancelled");
    }
    else if (askForTarget)
    {
        // Taken for an empty list or several files. runBatch comes back to this method once per
        // file with an explicit path, so the recursion is one level deep.
        return runBatch(playback);
    }
    if (target == juce::File())
        return fail("Error: No export target given");

    // The copy of the chain is built and destroyed here, on the message thread.
    auto chain = std::make_unique<Loudness>();
    {
        // Only the PluginState part of the engine is copied. The assignment replaces all its
        // values at once, so the chain's former ones are kept first and handed to
        // notifyChangedSince for comparison. The tempo is passed on separately.
        const PluginState before = *chain;
        static_cast<PluginState&>(*chain) = static_cast<const PluginState&>(*loudness);
        chain->notifyChangedSince(before, false);
        chain->setBpm(loudness->getBpm());
    }

    PluginProgressWindow progress("saving audio file ...");
    applyNormalLook(progress.getDialog());
    exporting.store(true);
    const bool exported = progress.run([&] { return runExport(*chain, progress, target); });
    exporting.store(false);
    chain.reset();

    // Reached after a failed or cancelled export too.
    preparePlayback(playback, engineSet);
    loudness->setChannelSet(engineSet);
    return exported;
}

bool LoudnessAudioFile::runExport(Loudness& chain, PluginProgressWindow& progress, const juce::File& target)
{
    const auto state = getFileState();
    if ((state != AudioFileState::loaded && state != AudioFileState::optimizing) || numChannels <= 0)
        return fail("Error: No audio file is loaded");
    // The held file is checked besides the list, because it need not be in it: a load without
    // updateFileList leaves the list alone.
    if (isSameAudioFile(target, file) || std::any_of(fileList.begin(), fileList.end(),
                                                     [&target](const juce::String& path)
                                                     { return isSameAudioFile(target, fileOfPath(path)); }))
        return fail("Error: Refusing to overwrite an input file: " + target.getFullPathName());
    if (!target.getParentDirectory().createDirectory())
        return fail("Error: Failed to create the export folder: " +
                    target.getParentDirectory().getFullPathName());

    progress.setStatusMessage("rendering audio ...");
    // The chain runs at the file's own layout, rate and channel count, whatever the playback uses.
    chain.setChannelSet(channelSet);
    chain.prepareToPlay(sampleRate, chain.getBlocksize(), numChannels, numChannels);
    int delay = 0;
    {
        // The chain's latency in samples, read after the preparation above. The render loop runs
        // this much longer to flush the tail and drops as much at the start.
        const std::lock_guard<std::mutex> lock(chain.getDspMutex());
        delay = chain.getDspState().outputPrefill + chain.getDspState().contourLatency;
    }

    // Written next to the target and moved over it once complete.
    juce::TemporaryFile temporary(target);
    // An early return from here on leaves an existing target untouched: TemporaryFile deletes its
    // file when it goes out of scope. It is declared before the stream and the writer, so both
    // have closed the file by then.
    auto stream = temporary.getFile().createOutputStream();
    const juce::String writeError = "Error: Failed to write audio file: " + target.getFullPathName();
    if (stream == nullptr)
        return fail(writeError);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    // Layouts the WAV format cannot describe are written with a plain channel count. At 32 bits
    // this writer stores floating point.
    if (channelSet.has_value() && wav.isChannelLayoutSupported(*channelSet))
        writer.reset(wav.createWriterFor(stream.get(), sampleRate, *channelSet, 32, {}, 0));
    else
        writer.reset(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels), 32, {}, 0));
    // Without a writer the stream still belongs to the unique_ptr, so it may be released only
    // after this check.
    if (writer == nullptr)
        return fail(writeError);
    stream.release(); // the writer owns it now

    // A block size of 0 would keep the loop below from advancing.
    const int block = std::max(1, chain.getBlocksize());
    juce::AudioBuffer<float> input(numChannels, block);
    juce::AudioBuffer<float> output(numChannels, block);
    // 64 bits wide, so that adding the delay cannot overflow for a file near the maximum length.
    const juce::int64 length = lengthInSamples;
    const juce::int64 total = length + delay;
    // With 1000 file samples, a delay of 300 and blocks of 512, total is 1300. Position 0 writes
    // 212 samples from offset 300, position 512 writes 512, and position 1024 processes 276
    // samples of silence and writes all 276: 1000 in all.
    for (juce::int64 position = 0; position < total; position += block)
    {
        if (!progress.reportProgress(
                static_cast<float>(static_cast<double>(position) / static_cast<double>(total))))
            return fail("Export cancelled");
        const int count = static_cast<int>(std::min<juce::int64>(block, total - position));
        // Falls to 0 once the position has passed the file's end; the rest of the block then stays
        // silent.
        const int fromFile = static_cast<int>(std::clamp<juce::int64>(length - position, 0, count));
        // Clears what the previous block left, which would otherwise follow the file's last
        // samples.
        input.clear();
        for (int c = 0; c < numChannels && fromFile > 0; ++c)
            input.copyFrom(c, 0, samples, c, static_cast<int>(position), fromFile);
        // These buffers only refer to the memory of input and output, cut to count samples for a
        // short last block.
        juce::AudioBuffer<float> in(input.getArrayOfWritePointers(), numChannels, count);
        juce::AudioBuffer<float> out(output.getArrayOfWritePointers(), numChannels, count);
        out.clear();
        chain.process(numChannels, numChannels, in, in, out, position, false);

        // Output sample i is input sample i - delay: keep exactly the file's length of it.
        const auto first = std::max<juce::int64>(position, delay);
        // A block that lies wholly inside the delay gives last <= first and writes nothing: with a
        // delay of 600, the first 512 samples are skipped.
        const auto last = std::min<juce::int64>(position + count, length + delay);
        if (last > first && !writer->writeFromAudioSampleBuffer(out, static_cast<int>(first - position),
                                                                static_cast<int>(last - first)))
            return fail(writeError);
    }
    // Destroying the writer completes the WAV header and closes the file, which has to happen
    // before it is moved over the target.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail(writeError);
    return true;
}

//==================================================================================================
juce::String LoudnessAudioFile::getBatchBaseName(const juce::String& path)
{
    const auto name = getFileNameFromPath(path);
    // A dot in first place is no extension: ".wav" keeps its whole name, as does a name without a
    // dot.
    const int dot = name.lastIndexOfChar('.');
    return dot > 0 ? name.substring(0, dot) : name;
}

// For example "%filename%_out" and "take.1.wav" give "take.1_out.wav". The extension is added even
// when the pattern already ends in one.
juce::String LoudnessAudioFile::getBatchFileName(const juce::String& pattern, const juce::String& path)
{
    return pattern.replace(exportPlaceholder, getBatchBaseName(path)) + ".wav";
}

int LoudnessAudioFile::runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog> dialog,
                                      LoudnessAudioFilePlayback& playback)
{
    LoudnessAudioFileDialogs::BatchWindow window;
    if (lookAndFeelManager != nullptr)
        window.background = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    // Without an open editor centreAround stays null and the window is centred on the screen.
    if (auto* editor = playback.getOwner().getActiveEditor())
        window.centreAround = editor->getTopLevelComponent();
    return LoudnessAudioFileDialogs::current().runBatchDialog(std::move(dialog), window);
}

// Checks settings and targets first, then works through the list. The first entry is taken to be
// the held file; any failure ends the batch with the player Empty, while files already written
// stay.
bool LoudnessAudioFile::runBatch(LoudnessAudioFilePlayback& playback)
{
    auto dialog = std::make_unique<LoudnessAudioFileExportDialog>(*loudness);
    applyNormalLook(dialog.get());
    // The dialog is given away here, so the folder and the pattern are read from the engine
    // afterwards.
    if (runBatchDialog(std::move(dialog), playback) == 0)
        return fail("Batch export cancelled");

    const auto directory = loudness->getExportDirectory();
    const auto pattern = loudness->getExportPattern();
    if (directory.trim().isEmpty())
        return fail("Error: No export folder is set");
    if (!pattern.contains(exportPlaceholder))
        return fail("Error: The file-name pattern \"" + pattern +
                    "\" lacks %filename%: every file of the batch would get the same name");
    if (fileList.empty())
        return fail("Error: No audio files to export");

    // Every target is known before anything is written: none may be an input or another's.
    const auto folder = fileOfPath(directory);
    std::vector<juce::File> targets;
    for (const auto& path : fileList)
    {
        const auto target = folder.getChildFile(getBatchFileName(pattern, path));
        // Inputs from different folders can collide: "a/take.wav" and "b/take.wav" both become
        // "take.wav" under the pattern "%filename%".
        for (const auto& other : targets)
            if (other == target)
                return fail("Error: Two files of the batch would be written to " + target.getFullPathName());
        // Each target is compared with every input, not just its own, since an early export could
        // otherwise replace a file that is still to be loaded.
        for (const auto& input : fileList)
            if (isSameAudioFile(target, fileOfPath(input)))
                return fail("Error: Refusing to overwrite an input file: " + target.getFullPathName());
        targets.push_back(target);
    }

    for (size_t i = 0; i < fileList.size(); ++i)
    {
        bool done = true;
        // The held file is exported as it stands, without another optimisation.
        if (i > 0)
        {
            // The list must stay as it is here: updating it would shrink it to this one entry
            // while the loop is still walking it.
            const auto loaded = loadFiles(playback, {fileList[i]}, false);
            if (loaded.failed())
                done = fail(loaded.getErrorMessage());
            else
                done = optimize(playback);
        }
        done = done && exportFile(playback, targets[i].getFullPathName().toRawUTF8(), false);
        if (!done)
        {
            // Copied before the player is closed, so that the reason of the failure is what the
            // caller gets.
            const auto message = lastError;
            close(&playback);
            return fail(message);
        }
    }
    // The held file is the last of the list: it becomes the first, the one a further batch
    // starts from.
    std::rotate(fileList.begin(), fileList.end() - 1, fileList.end());
    // A list of a, b, c now reads c, a, b.
    return true;
}
} // namespace ryx
