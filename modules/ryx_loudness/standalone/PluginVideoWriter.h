#pragma once

// The video writer of a capture run: streams the frames of one capture format as raw 24-bit
// RGB into an external "ffmpeg" encoder through a pipe; the encoder writes the video file
// "tmp.<captureName><suffix>.mkv" in the capture run's video folder.
//
// The encoder is started with posix_spawnp and an argument vector (never through a shell),
// found on PATH; the capture name and the folder only ever become argument-vector entries.
// Every wait is bounded: a pipe that accepts nothing for writeTimeoutMs, or an encoder that has
// not finished finishTimeoutMs after the end of the stream, stops the video with a message.

#include <ryx_loudness/processor/LoudnessCaptureFrames.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ryx
{
/** One writer is used by one thread (the capture run's block path, the message thread). */
class PluginVideoWriter : public LoudnessCaptureFrames::FrameWriter
{
public:
    /** `folder`: the video folder; an invalid File (unset or relative "RYX_TEMP_RUN") means the
        current working directory. `format`: the capture format 0..4. Starts nothing. */
    PluginVideoWriter(const juce::File& folder, const juce::String& captureName, int format);
    /** finish() when it has not run. */
    ~PluginVideoWriter() override;

    PluginVideoWriter(const PluginVideoWriter&) = delete;
    PluginVideoWriter& operator=(const PluginVideoWriter&) = delete;

    /** Sends one frame; the first frame starts the encoder at its size (odd sizes padded to
        even). A frame of another size, a failed start, a failed write or an encoder that
        stopped reading stops the video with a message on the standard error stream; later
        frames are then dropped. */
    void writeFrame(const juce::Image& frame) override;
    /** Closes the stream and waits for the encoder (at most finishTimeoutMs; then it is
        killed). True when every frame reached an encoder that exited with 0. */
    bool finish() override;
    bool hasFailed() const override { return failed; }

    /** Starts the encoder for frames of width x height (already even). False with a message
        when the folder is missing, the name is not allowed or the process cannot be started. */
    bool startEncoder(int width, int height);

    /** "-720p", "-rda-landscape", "-rda-square", "-rda-vertical"; "" for 0; "-unknown" else. */
    static const char* getFormatSuffix(int format) noexcept;
    /** Only [A-Za-z0-9._-] (the empty name too): anything else could change the file's path. */
    static bool isValidCaptureName(const juce::String& name);
    /** "tmp." + name + suffix + ".mkv" in the folder (the working directory for an invalid one). */
    static juce::File getVideoFile(const juce::File& folder, const juce::String& name, int format);
    /** The encoder's argument vector for frames of width x height into `video`. */
    static std::vector<std::string> getEncoderArguments(int width, int height, const juce::File& video);
    /** Rows top to bottom, pixels left to right, red, green, blue: RGB images as they are,
        ARGB un-premultiplied, single-channel as grey, other formats black. The image sits at
        the top left of a width x height frame (at least the image's size) whose rest is black.
        `out` is resized to width x height x 3. */
    static void convertToRgb24(const juce::Image& image, int width, int height,
                               std::vector<std::uint8_t>& out);

    int writeTimeoutMs = 30000;
    int finishTimeoutMs = 120000;

private:
    bool writeAll(const std::uint8_t* data, std::size_t size);
    void fail(const juce::String& message);
    /** Closes the pipe, waits at most `timeoutMs` for the encoder, kills it after that; the
        encoder's exit status, or -1 when it had to be killed. */
    int stopEncoder(int timeoutMs);

    juce::File folder;
    juce::String captureName;
    int format = 0;
    int pipeWrite = -1;
    pid_t process = -1;
    std::vector<std::uint8_t> rgb;
    bool started = false;
    bool failed = false;
    bool finished = false;
    int frameWidth = 0; // pixels of the first frame
    int frameHeight = 0;
    int encoderWidth = 0; // even sizes sent to the encoder
    int encoderHeight = 0;
};
} // namespace ryx
