// The capture run's sequence: the window with the editor, the offline render, the output file,
// the measurements and the end of the video writers.

#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/standalone/PluginVideoWriter.h>

#include <RyxProduct.h>

#include <cmath>
#include <iostream>
#include <limits>

#include <sys/stat.h>

namespace ryx
{
namespace capture_render
{
/** How long the editor may take to show its first frame (ms). */
constexpr int kFirstFrameTimeoutMs = 30000;

/** Whether two paths name one file: the same path, or the same existing file. */
bool sameFile(const juce::File& a, const juce::File& b)
{
    // Equal paths match even when nothing exists there yet; the stat calls below succeed only for
    // existing files.
    if (a == b)
        return true;
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // Device and inode number together identify a file, so a symbolic or hard link to it matches
    // too. When either stat fails, the answer is false.
    return ::stat(a.getFullPathName().toRawUTF8(), &sa) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

/** 10^(x / 20); 0 for values that are not finite (minus infinity: nothing measured). */
double linear(float db)
{
    // -20 dB gives 0.1 and 0 dB gives 1; NaN gives 0 as minus infinity does.
    return std::isfinite(db) ? std::pow(10.0, static_cast<double>(db) / 20.0) : 0.0;
}
} // namespace capture_render

// The result is false in every case, so a caller can report and fail in one statement: "return
// failWith(...)" or "ok = failWith(...)".
bool LoudnessCapture::failWith(const juce::String& message)
{
    lastError = message;
    std::cerr << message << "\n" << std::flush;
    return false;
}

// Failures up to the opening of the window return 1 at once. Later ones are collected in ok, so
// that the window is closed and the writers are released whatever went wrong.
int LoudnessCapture::run()
{
    const juce::String name(getCaptureName());
    if (!PluginVideoWriter::isValidCaptureName(name))
    {
        failWith("Capture name refused (only letters, digits, '.', '_' and '-' are allowed): " + name);
        return 1;
    }
    const auto input = PluginCommandLine::resolvePath(inputPath);
    // renderOffline deletes an existing output file and writeMeasurements truncates its own, so a
    // path that names the input would destroy it. Empty paths are skipped.
    for (const auto* path : {&outputPath, &measurementsPath, &exportPath})
    {
        if (!path->empty() && !inputPath.empty() &&
            capture_render::sameFile(PluginCommandLine::resolvePath(*path), input))
        {
            failWith("Capture output refused: it names the input file " + input.getFullPathName());
            return 1;
        }
    }

    auto& frames = getCaptureFrames();
    frames.setWriterFactory([](const juce::File& folder, const juce::String& captureName, int format)
                            { return std::make_unique<PluginVideoWriter>(folder, captureName, format); });

    auto& engine = getEngine();
    // The reset comes first because it would undo the limiter mode set below; the script step for
    // time 0 follows both.
    engine.resetParams(true, true, true);
    engine.setInt(PLUGIN_PARAM_INT_LIMITER_MODE,
                  hasIntParameter(PLUGIN_PARAM_INT_LIMITER_MODE) && !arguments.hasOption("--nolimiting") ? 1
                                                                                                         : 0);
    applyScript(0.0f, false);
    refreshValues();

    if (!openWindow())
    {
        failWith("Capture run: the editor could not be created.");
        return 1;
    }

    bool ok = true;
    // Only a run that wants pictures waits for the editor; without them the render starts straight
    // away.
    const bool wantFrames = frames.framesWanted.load() || frames.screenshotRequested.load();
    if (wantFrames && !captureEditor->waitUntilRendering(capture_render::kFirstFrameTimeoutMs))
        ok = failWith("Capture run: the editor did not start rendering within " +
                      juce::String(capture_render::kFirstFrameTimeoutMs / 1000) + " s.");

    if (ok)
        ok = renderOffline(inputPath.c_str(), outputPath.c_str());

    closeWindow();

    // Checked only after a good render, as a failed one has already given its reason. The loop
    // goes on after a missing writer, so each enabled format without one gets its own message.
    if (ok && frames.framesWanted.load() && frames.writeVideo.load())
        for (int format = 0; format < LoudnessCaptureFrames::kNumFormats; ++format)
            if (frames.formatEnabled[static_cast<std::size_t>(format)].load() && !frames.hasWriter(format))
                ok = failWith("Capture run: no video writer for format " + juce::String(format) + ".");
    // Runs after a failure too, so the writers are released on this path as well.
    if (!frames.releaseWriters())
        ok = failWith("Capture run: the video is incomplete.");
    // renderOffline ignores the result of writeMeasurements; this flag carries a failed table into
    // the exit code.
    if (measurementsFailed)
        ok = false;
    return ok ? 0 : 1;
}

bool LoudnessCapture::openWindow()
{
    auto& engine = getEngine();
    captureEditor = dynamic_cast<LoudnessAudioProcessorEditor*>(createEditor());
    if (captureEditor == nullptr)
        return false;
    const int w = captureEditor->getWidth();
    const int h = captureEditor->getHeight();
    setResizable(true, false);
    // Equal minimum and maximum fix the window's size in mini mode; otherwise the editor's first
    // size is only the lower limit.
    if (engine.getBool(PLUGIN_PARAM_BOOL_MINI_MODE))
        setResizeLimits(w, h, w, h);
    else
        setResizeLimits(w, h, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    setBounds(50, 50, w, h);
    // The window owns the editor from here on and captureEditor merely points to it. With false
    // the window does not follow the content's size, so the next call sets it explicitly.
    setContentOwned(captureEditor, false);
    setContentComponentSize(w, h);
    if constexpr (RyxProduct::miniMode)
        captureEditor->updateWindowTitleBar();
    setVisible(true);
    // Shown, but off-screen.
    setTopLeftPosition(-getWidth(), -getHeight());
    return true;
}

void LoudnessCapture::closeWindow()
{
    setVisible(false);
    // Deletes the owned editor, which is why captureEditor is cleared right after.
    clearContentComponent();
    captureEditor = nullptr;
    removeFromDesktop();
}

bool LoudnessCapture::renderOffline(const char* inputFile, const char* outputFile)
{
    measurementsWritten = false;
    const std::string inputText(inputFile != nullptr ? inputFile : "");
    const std::string outputText(outputFile != nullptr ? outputFile : "");
    const auto input = PluginCommandLine::resolvePath(inputText);
    std::unique_ptr<juce::AudioFormatReader> reader(inputText.empty() ? nullptr
                                                                      : formatManager.createReaderFor(input));
    if (reader == nullptr)
        return failWith("Capture run: cannot read the input file: " + input.getFullPathName());

    const int channels = static_cast<int>(reader->numChannels);
    const auto length = reader->lengthInSamples;
    const double rate = reader->sampleRate;
    const auto layout = reader->getChannelLayout();
    // Taken in 64 bits, because the looped length can exceed an int. The limit of half the int
    // range leaves room for the latency and block rounding added below: at 48000 Hz it is reached
    // after about 6.2 hours.
    const auto total = static_cast<juce::int64>(std::max(loopCount, 1)) * length;
    if (channels <= 0 || rate <= 0.0 || total >= std::numeric_limits<int>::max() / 2)
        return failWith("Capture run: the input file cannot be rendered: " + input.getFullPathName());
    const int loops = std::max(loopCount, 1);
    const int n = static_cast<int>(length);
    const int t = loops * n;
    inputBuffer.setSize(channels, t);
    inputBuffer.clear();
    // Each pass reads the file from its start into the next stretch: with n = 1000 and three
    // loops, at 0, 1000 and 2000.
    for (int k = 0; k < loops; ++k)
        reader->read(&inputBuffer, k * n, n, 0, true, true);
    reader.reset();

    if (!outputText.empty())
    {
        const auto output = PluginCommandLine::resolvePath(outputText);
        // A FileOutputStream appends to an existing file, so the old one has to go first.
        if (output.exists() && !output.deleteFile())
            return failWith("Capture run: cannot replace the output file: " + output.getFullPathName());
        auto stream = std::make_unique<juce::FileOutputStream>(output, 16384);
        if (!stream->openedOk())
            return failWith("Capture run: cannot write the output file: " + output.getFullPathName());
        juce::WavAudioFormat wav;
        // Passed without giving up ownership: if no writer is made, the local pointer still closes
        // the stream on return.
        writer.reset(wav.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), 32, {}, 0));
        if (writer == nullptr)
            return failWith("Capture run: no WAV writer for the output file: " + output.getFullPathName());
        stream.release(); // the writer owns it now
    }

    auto& frames = getCaptureFrames();
    // 60 frames per second of input, a started frame counting in full: at 48000 Hz, 72000 samples
    // give 90 frames and 72001 give 91. Latency and padding do not count.
    frames.totalFrameCount.store(
        static_cast<std::uint32_t>(std::ceil(static_cast<float>(t) / static_cast<float>(rate) * 60.0f)));

    auto& engine = getEngine();
    // At least 1, since the rounding below divides by it and the loop advances by it.
    const int blockSize = std::max(1, engine.getBlocksize());
    engine.setChannelSet(layout);
    engine.prepareToPlay(rate, blockSize, channels, channels);
    engine.prepare(channels, channels, rate, false);
    setPlayConfigDetails(channels, channels, rate, blockSize);
    prepareToPlay(rate, blockSize);
    // Read after the prepare calls, as latency can depend on the rate and block size.
    const int latency = std::max(0, engine.getLatencySamples());

    int size = t + latency;
    // Rounds up to whole blocks, so that each copy of blockSize samples stays inside the buffers.
    // With t = 1000, latency 100 and blocks of 512, 1100 becomes 1536.
    size = (size + blockSize - 1) / blockSize * blockSize;
    // Keeps the samples and clears the added end; that silence pushes the delayed tail out of the
    // processor.
    inputBuffer.setSize(channels, size, true, true, false);
    outputBuffer.makeCopyOf(inputBuffer);

    juce::AudioBuffer<float> block(channels, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    // With an empty input and no latency the loop below has no pass, so the table is written here.
    if (size == 0 && !measurementsWritten)
        writeMeasurements();
    renderPlayHead.rate = rate;
    setPlayHead(&renderPlayHead);
    for (int position = 0; position < size; position += blockSize)
    {
        for (int c = 0; c < channels; ++c)
            block.copyFrom(c, 0, inputBuffer, c, position, blockSize);
        // Called with the time of the block's first sample (24000 at 48000 Hz is 0.5 s) before
        // that block is processed. False ends the render early: the later blocks of outputBuffer
        // keep the input samples, and the table write at the last block is not reached.
        if (!applyScript(static_cast<float>(position / rate), true))
            break;
        renderPlayHead.position = position;
        processBlock(block, midi);
        for (int c = 0; c < channels; ++c)
            outputBuffer.copyFrom(c, position, block, c, 0, blockSize);
        // True at the last block, once the engine has processed everything: with size 1536 and
        // blocks of 512, at position 1024.
        if (position + blockSize >= size && !measurementsWritten)
            writeMeasurements();
    }
    setPlayHead(nullptr);
    if (measurementsFile != nullptr)
        std::fclose(measurementsFile);
    measurementsFile = nullptr;

    if (writer != nullptr)
    {
        // Starting at the latency lines the output up with the input and gives it the same t
        // samples; size is at least t + latency, so the range exists.
        if (!writer->writeFromAudioSampleBuffer(outputBuffer, latency, t) || !writer->flush())
            return failWith("Capture run: writing the output file failed: " +
                            PluginCommandLine::resolvePath(outputText).getFullPathName());
    }
    return true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> LoudnessCapture::RenderPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying(true);
    info.setTimeInSamples(position);
    // The time in seconds is left unset while no rate is known, which also avoids a division by
    // zero.
    if (rate > 0.0)
        info.setTimeInSeconds(static_cast<double>(position) / rate);
    return info;
}

bool LoudnessCapture::writeMeasurements()
{
    auto& engine = getEngine();
    // Not a failure: without a path, or below state 5, nothing is written and measurementsFailed
    // stays as it was.
    if (measurementsPath.empty() || engine.getOptimizationState() < 5)
        return false;
    if (measurementsFile != nullptr)
        std::fclose(measurementsFile);
    const auto file = PluginCommandLine::resolvePath(measurementsPath);
    measurementsFile = std::fopen(file.getFullPathName().toRawUTF8(), "w");
    if (measurementsFile == nullptr)
    {
        measurementsFailed = true;
        return failWith("Capture run: cannot write the measurements file: " + file.getFullPathName());
    }
    bool written = true;
    {
        // The table that the block processing writes, one row per engine block.
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        const auto& table = engine.getDspState().measurements;
        const int type = engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
        for (int row = 0; row < table.getRows(); ++row)
        {
            // A row without values still gets its line, with zeros from linear(), so line numbers
            // keep matching the rows of the table. A first value of -20 dB is printed as 0.100000.
            const float* values = table.findValuePtr(row, type, 0);
            const float none = -std::numeric_limits<float>::infinity();
            const float a = values != nullptr ? values[0] : none;
            const float b = values != nullptr ? values[2] : none;
            const float c = values != nullptr ? values[3] : none;
            // The print stands before "&& written", so later rows are still attempted after a
            // failure, and one failed row keeps the result false.
            written = std::fprintf(measurementsFile, "%d,%f,%f,%f,%f,%f\n", row, capture_render::linear(a),
                                   capture_render::linear(b), capture_render::linear(c), 0.0, 0.0) > 0 &&
                      written;
        }
    }
    // fclose writes out buffered text and can be the first call to notice a full disk. It stands
    // first so that the file is closed even when a row has failed.
    written = std::fclose(measurementsFile) == 0 && written;
    measurementsFile = nullptr;
    if (!written)
    {
        measurementsFailed = true;
        return failWith("Capture run: writing the measurements file failed: " + file.getFullPathName());
    }
    return true;
}
} // namespace ryx
