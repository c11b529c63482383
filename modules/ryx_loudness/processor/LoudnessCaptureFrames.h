#pragma once

// The processor's side of a scripted capture run: the capture settings, one frame writer per
// enabled capture format, and the per-block hand-over of rendered editor frames at 60 frames
// per second of processed audio.

#include <juce_graphics/juce_graphics.h>

#include <mutex>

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
    /** How long a frame may take to render before the video stops (seconds). */
    static constexpr double kFrameTimeoutSeconds = 10.0;

    /** What renders the frames: the first open editor. */
    class FrameSource
    {
    public:
        virtual ~FrameSource() = default;
        /** Whether the editor renders (has its OpenGL context attached). */
        virtual bool isRendering() const = 0;
        /** Blocks until the editor has rendered a new frame, at most `timeoutSeconds`; false
            when the frame did not come in time (its images are then not to be used). */
        virtual bool waitForCaptureFrame(double timeoutSeconds) = 0;
        /** The newest frame of a capture format 0..4. */
        virtual juce::Image getCaptureFrame(int format) = 0;
    };

    /** Where the frames of one format go (the video encoder). */
    class FrameWriter
    {
    public:
        virtual ~FrameWriter() = default;
        virtual void writeFrame(const juce::Image& frame) = 0;
        /** Ends the stream and waits (bounded) for whatever finishes it; true when every frame
            reached the file. Called once before the writer is destroyed. */
        virtual bool finish() { return !hasFailed(); }
        /** Whether the writer gave up (its own message said why). */
        virtual bool hasFailed() const { return false; }
    };

    using WriterFactory = std::function<std::unique_ptr<FrameWriter>(const juce::File& folder,
                                                                     const juce::String& name, int format)>;

    // Capture settings, set by the capture run from its options. Any thread.
    std::atomic<bool> framesWanted{false};
    std::atomic<bool> writeVideo{true};
    std::array<std::atomic<bool>, kNumFormats> formatEnabled{{{true}, {false}, {false}, {false}, {false}}};
    std::atomic<bool> screenshotRequested{false};
    std::atomic<std::uint32_t> frameCount{0};
    /** Frames of the whole render (for the fades of the composed formats). */
    std::atomic<std::uint32_t> totalFrameCount{0};
    /** The background sequence: frames in it (0: none) and its folder. */
    std::atomic<int> backgroundFrameCount{0};
    void setBackgroundDirectory(const juce::String& folder);
    juce::String getBackgroundDirectory() const;

    /** The capture run supplies its encoder through this factory; without one no writer is made. */
    void setWriterFactory(WriterFactory factory) { writerFactory = std::move(factory); }

    /** While the write-video flag is set: a writer for every enabled format that has none. */
    void createWriters(const juce::File& folder, const juce::String& name);
    bool hasWriter(int format) const noexcept;

    /** Hands over every frame due by `processedSamples` at `sampleRate` (one per 1/60 s):
        waits (bounded) for the source's frame when frames are wanted, passes each enabled
        format's image to its writer and, on a screenshot request, writes the first enabled
        format's image as PNG to `screenshotFile` and clears the request. Counts each frame,
        up to totalFrameCount when that is set.
        A frame that does not come in time stops the frames with a message: nothing more is
        waited for or written, and hasFailed() reports it. */
    void writeFrames(FrameSource& source, std::uint64_t processedSamples, double sampleRate,
                     const juce::File& screenshotFile);

    /** Ends every writer (an encoder is waited for, bounded) and destroys it; true when no
        writer and no frame failed. */
    bool releaseWriters();

    /** Whether a frame did not render in time or a writer gave up. */
    bool hasFailed() const;

private:
    static void writeScreenshot(const juce::Image& image, const juce::File& file);

    WriterFactory writerFactory;
    std::array<std::unique_ptr<FrameWriter>, kNumFormats> writers;
    std::atomic<bool> framesFailed{false};
    mutable std::mutex backgroundMutex;
    juce::String backgroundDirectory;
};
} // namespace ryx
