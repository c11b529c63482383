#pragma once

// The processor's side of a scripted capture run: the capture settings, one frame writer per
// enabled capture format, and the per-block hand-over of rendered editor frames at 60 frames
// per second of processed audio.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ryx
{
class LoudnessCaptureFrames
{
public:
    static constexpr int kNumFormats = 5;
    static constexpr double kFramesPerSecond = 60.0;

    /** What renders the frames: the first open editor. */
    class FrameSource
    {
    public:
        virtual ~FrameSource() = default;
        /** Whether the editor renders (has its OpenGL context attached). */
        virtual bool isRendering() const = 0;
        /** Blocks until the editor has rendered a new frame. */
        virtual void waitForCaptureFrame() = 0;
        /** The newest frame of a capture format 0..4. */
        virtual juce::Image getCaptureFrame(int format) = 0;
    };

    /** Where the frames of one format go (the video encoder). */
    class FrameWriter
    {
    public:
        virtual ~FrameWriter() = default;
        virtual void writeFrame(const juce::Image& frame) = 0;
    };

    using WriterFactory = std::function<std::unique_ptr<FrameWriter>(const juce::File& folder,
                                                                     const juce::String& name, int format)>;

    // Capture settings, set by the capture run from its options. Any thread.
    std::atomic<bool> framesWanted{false};
    std::atomic<bool> writeVideo{true};
    std::array<std::atomic<bool>, kNumFormats> formatEnabled{{{true}, {false}, {false}, {false}, {false}}};
    std::atomic<bool> screenshotRequested{false};
    std::atomic<std::uint32_t> frameCount{0};

    /** The capture run supplies its encoder through this factory; without one no writer is made. */
    void setWriterFactory(WriterFactory factory) { writerFactory = std::move(factory); }

    /** While the write-video flag is set: a writer for every enabled format that has none. */
    void createWriters(const juce::File& folder, const juce::String& name);
    bool hasWriter(int format) const noexcept;

    /** Hands over every frame due by `processedSamples` at `sampleRate` (one per 1/60 s):
        waits for the source's frame when frames are wanted, passes each enabled format's
        image to its writer and, on a screenshot request, writes the first enabled format's
        image as PNG to `screenshotFile` and clears the request. Counts each frame. */
    void writeFrames(FrameSource& source, std::uint64_t processedSamples, double sampleRate,
                     const juce::File& screenshotFile);

    /** Ends every writer (an encoder is waited for). */
    void releaseWriters();

private:
    static void writeScreenshot(const juce::Image& image, const juce::File& file);

    WriterFactory writerFactory;
    std::array<std::unique_ptr<FrameWriter>, kNumFormats> writers;
};
} // namespace ryx
