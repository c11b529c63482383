/*
 * Paces rendered editor frames by processed audio and passes their images to one writer per
 * enabled format. The atomic frameCount is the clock: writeFrames() derives the next due sample
 * from it and catches up when a block spans several frames. createWriters() has to run first for
 * video to be written, and releaseWriters() ends the run, joining the writers' results with the
 * framesFailed latch set by a frame that came too late.
 */
#include <ryx_loudness/processor/LoudnessCaptureFrames.h>

#include <iostream>

namespace ryx
{
void LoudnessCaptureFrames::createWriters(const juce::File& folder, const juce::String& name)
{
    if (!writeVideo.load() || !writerFactory)
        return;
    // A repeated call only fills gaps: a format that already has a writer keeps it, so its stream
    // is not restarted.
    for (int format = 0; format < kNumFormats; ++format)
        if (formatEnabled[static_cast<std::size_t>(format)].load() && !hasWriter(format))
            writers[static_cast<std::size_t>(format)] = writerFactory(folder, name, format);
}

bool LoudnessCaptureFrames::hasWriter(int format) const noexcept
{
    return format >= 0 && format < kNumFormats && writers[static_cast<std::size_t>(format)] != nullptr;
}

void LoudnessCaptureFrames::writeFrames(FrameSource& source, std::uint64_t processedSamples,
                                        double sampleRate, const juce::File& screenshotFile)
{
    const auto nextFrameSample = [this, sampleRate]
    {
        // Computed from the count, not by adding a step, so truncation does not build up: at 22050
        // Hz frame 1 is due at sample 367 and frame 2 at 735.
        return static_cast<std::uint64_t>(static_cast<double>(frameCount.load()) * sampleRate /
                                          kFramesPerSecond);
    };

    while (processedSamples >= nextFrameSample())
    {
        // The render's latency tail is no part of the video: it has one frame per 1/60 s of input.
        if (const auto total = totalFrameCount.load(); total > 0 && frameCount.load() >= total)
            break;
        const bool screenshot = screenshotRequested.load();
        const bool wanted = framesWanted.load() || screenshot;
        const bool writing = writeVideo.load() || screenshot;
        if (wanted && !source.waitForCaptureFrame(kFrameTimeoutSeconds))
        {
            std::cerr << "Capture frame " << frameCount.load() << " was not rendered within "
                      << kFrameTimeoutSeconds << " s; the capture stops writing frames.\n"
                      << std::flush;
            // The latch makes hasFailed() and releaseWriters() report the loss, while the two
            // cleared flags spare later frames another full timeout; frames are still counted.
            framesFailed.store(true);
            framesWanted.store(false);
            screenshotRequested.store(false);
        }
        else if (wanted)
        {
            for (int format = 0; writing && format < kNumFormats; ++format)
            {
                if (!formatEnabled[static_cast<std::size_t>(format)].load())
                    continue;
                const auto image = source.getCaptureFrame(format);
                if (writeVideo.load() && hasWriter(format))
                    writers[static_cast<std::size_t>(format)]->writeFrame(image);
                // The exchange clears the request at the first enabled format, so the later
                // formats write no screenshot.
                if (screenshotRequested.exchange(false))
                    writeScreenshot(image, screenshotFile);
            }
        }
        frameCount.fetch_add(1);
        // At rate 0 every frame is due at sample 0, so the loop would not end without this break.
        if (sampleRate <= 0.0)
            break;
    }
}

void LoudnessCaptureFrames::writeScreenshot(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid() || !file.getParentDirectory().createDirectory())
        return;
    // FileOutputStream appends to an existing file, so an old screenshot has to go first.
    file.deleteFile();
    juce::FileOutputStream stream(file, 16384);
    if (!stream.openedOk())
        return;
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

bool LoudnessCaptureFrames::releaseWriters()
{
    bool ok = !framesFailed.load();
    for (auto& writer : writers)
    {
        // finish() stands before ok so that it runs for each writer even after an earlier failure.
        if (writer != nullptr)
            ok = writer->finish() && ok;
        writer.reset();
    }
    return ok;
}

bool LoudnessCaptureFrames::hasFailed() const
{
    if (framesFailed.load())
        return true;
    for (const auto& writer : writers)
        if (writer != nullptr && writer->hasFailed())
            return true;
    return false;
}

void LoudnessCaptureFrames::setBackgroundDirectory(const juce::String& folder)
{
    const std::lock_guard<std::mutex> lock(backgroundMutex);
    backgroundDirectory = folder;
}

juce::String LoudnessCaptureFrames::getBackgroundDirectory() const
{
    const std::lock_guard<std::mutex> lock(backgroundMutex);
    return backgroundDirectory;
}
} // namespace ryx
