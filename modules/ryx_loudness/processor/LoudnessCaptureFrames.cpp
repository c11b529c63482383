#include <ryx_loudness/processor/LoudnessCaptureFrames.h>

namespace ryx
{
void LoudnessCaptureFrames::createWriters(const juce::File& folder, const juce::String& name)
{
    if (!writeVideo.load() || !writerFactory)
        return;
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
        return static_cast<std::uint64_t>(static_cast<double>(frameCount.load()) * sampleRate /
                                          kFramesPerSecond);
    };

    while (processedSamples >= nextFrameSample())
    {
        const bool screenshot = screenshotRequested.load();
        const bool wanted = framesWanted.load() || screenshot;
        const bool writing = writeVideo.load() || screenshot;
        if (wanted)
        {
            source.waitForCaptureFrame();
            for (int format = 0; writing && format < kNumFormats; ++format)
            {
                if (!formatEnabled[static_cast<std::size_t>(format)].load())
                    continue;
                const auto image = source.getCaptureFrame(format);
                if (writeVideo.load() && hasWriter(format))
                    writers[static_cast<std::size_t>(format)]->writeFrame(image);
                if (screenshotRequested.exchange(false))
                    writeScreenshot(image, screenshotFile);
            }
        }
        frameCount.fetch_add(1);
        if (sampleRate <= 0.0)
            break;
    }
}

void LoudnessCaptureFrames::writeScreenshot(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid() || !file.getParentDirectory().createDirectory())
        return;
    file.deleteFile();
    juce::FileOutputStream stream(file, 16384);
    if (!stream.openedOk())
        return;
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

void LoudnessCaptureFrames::releaseWriters()
{
    for (auto& writer : writers)
        writer.reset();
}
} // namespace ryx
