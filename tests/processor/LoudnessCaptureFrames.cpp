// Capture frames: one frame per 1/60 s of processed audio up to the run's frame count, writers
// per enabled format, the screenshot of the first enabled format, a frame that never comes, and
// nothing outside a capture run.

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessCaptureFrames.h>

#include "processor/ProcessorTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Calls the frame capture with sample positions and a fake source, and checks the frames, waits
// and writes as plain counts. The source answers each wait at once, and the counting writers, made
// through the capture's writer factory, only tally per format. Writers exist only after
// createWriters, and releaseWriters then tells whether the run went well. The last test goes
// through a whole processor instead.
class FakeSource final : public LoudnessCaptureFrames::FrameSource
{
public:
    bool isRendering() const override { return true; }
    bool waitForCaptureFrame(double timeoutSeconds) override
    {
        ++waits;
        lastTimeout = timeoutSeconds;
        return rendered;
    }
    juce::Image getCaptureFrame(int format) override
    {
        ++images[format];
        return juce::Image(juce::Image::RGB, 8, 8, true);
    }
    // False plays a frame that timed out, without the test having to wait for it.
    bool rendered = true;
    double lastTimeout = 0.0;
    int waits = 0;
    int images[LoudnessCaptureFrames::kNumFormats] = {};
};

// Kept apart from the writers, which belong to the capture, so the tests can still read the
// counts.
struct Writes
{
    int frames[LoudnessCaptureFrames::kNumFormats] = {};
};

class CountingWriter final : public LoudnessCaptureFrames::FrameWriter
{
public:
    CountingWriter(Writes& writes, int format)
        : writes(writes)
        , format(format)
    {
    }
    void writeFrame(const juce::Image&) override { ++writes.frames[format]; }

private:
    // Only referred to, so the tallies must stay alive for as long as frames are written.
    Writes& writes;
    int format;
};

void useCountingWriters(LoudnessCaptureFrames& capture, Writes& writes)
{
    capture.setWriterFactory([&writes](const juce::File&, const juce::String&, int format)
                             { return std::make_unique<CountingWriter>(writes, format); });
}
} // namespace

TEST(LoudnessCaptureFrames, OneFramePerSixtiethOfASecond)
{
    LoudnessCaptureFrames capture;
    Writes writes;
    useCountingWriters(capture, writes);
    capture.framesWanted = true;
    capture.formatEnabled[2] = true;
    capture.createWriters({}, "intro");
    // Format 0 is on without being enabled here, and format 2 was switched on above.
    EXPECT_TRUE(capture.hasWriter(0));
    EXPECT_FALSE(capture.hasWriter(1));
    EXPECT_TRUE(capture.hasWriter(2));

    FakeSource source;
    // The number is the position reached, not a block length. A frame lasts 48000 / 60 = 800
    // samples and the first is due at 0, so 1024 covers the frames at 0 and 800.
    capture.writeFrames(source, 1024, 48000.0, {});
    EXPECT_EQ(capture.frameCount.load(), 2u);
    EXPECT_EQ(source.waits, 2);
    EXPECT_EQ(writes.frames[0], 2);
    EXPECT_EQ(writes.frames[2], 2);
    EXPECT_EQ(writes.frames[1], 0);

    // One sample short of 2 * 800, where the third frame falls due, so nothing is added until
    // 1600.
    capture.writeFrames(source, 1599, 48000.0, {});
    EXPECT_EQ(capture.frameCount.load(), 2u);
    capture.writeFrames(source, 1600, 48000.0, {});
    EXPECT_EQ(capture.frameCount.load(), 3u);
    EXPECT_EQ(source.lastTimeout, LoudnessCaptureFrames::kFrameTimeoutSeconds);
    EXPECT_TRUE(capture.releaseWriters());
}

TEST(LoudnessCaptureFrames, TheLatencyTailAddsNoFrames)
{
    // 10 s at 48 kHz are 600 frames, however far the render runs past them.
    LoudnessCaptureFrames capture;
    capture.framesWanted = true;
    capture.totalFrameCount = 600;
    FakeSource source;
    // By position alone 484096 / 800 would give 606 frames; the total holds it at 600.
    capture.writeFrames(source, 480000 + 4096, 48000.0, {});
    EXPECT_EQ(capture.frameCount.load(), 600u);
    EXPECT_EQ(source.waits, 600);
}

TEST(LoudnessCaptureFrames, AFrameThatNeverComesStopsTheFramesAndFailsTheRun)
{
    LoudnessCaptureFrames capture;
    Writes writes;
    useCountingWriters(capture, writes);
    capture.framesWanted = true;
    capture.createWriters({}, "intro");
    FakeSource source;
    source.rendered = false;
    // Six frames are due by 4000 samples (0, 800 and so on up to 4000), so a single wait shows
    // that the loop stopped at the first failure.
    capture.writeFrames(source, 4000, 48000.0, {});
    // One wait, nothing written, no further waits: frames are no longer wanted.
    EXPECT_EQ(source.waits, 1);
    EXPECT_EQ(writes.frames[0], 0);
    EXPECT_FALSE(capture.framesWanted.load());
    EXPECT_TRUE(capture.hasFailed());
    EXPECT_FALSE(capture.releaseWriters());
}

TEST(LoudnessCaptureFrames, ScreenshotTakesTheFirstEnabledFormatOnce)
{
    const test::ScopedTempFolder folder;
    // Nothing here creates the subfolder, so writing the screenshot has to.
    const auto file = folder.get().getChildFile("agents").getChildFile("Shot.png");
    LoudnessCaptureFrames capture;
    capture.writeVideo = false;
    // Format 0 is on by default and would otherwise be the first enabled one; now that is 3, ahead
    // of 4.
    capture.formatEnabled[0] = false;
    capture.formatEnabled[3] = true;
    capture.formatEnabled[4] = true;
    capture.screenshotRequested = true;

    FakeSource source;
    // Position 0 is enough, as the first frame is due there.
    capture.writeFrames(source, 0, 48000.0, file);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(capture.screenshotRequested.load());
    EXPECT_EQ(source.images[3], 1);
    EXPECT_EQ(capture.frameCount.load(), 1u);
}

TEST(LoudnessCaptureFrames, NoFramesOutsideACaptureRun)
{
    // Replaces the command line before the processor is made, so the arguments of the test program
    // cannot turn this into a capture run.
    const ScopedCommandLineForTesting commandLine({});
    const auto processor = test::makeProcessor(false);
    Writes writes;
    useCountingWriters(processor->getCaptureFrames(), writes);
    // Frames are wanted and 1024 samples would make two due, so the zero count comes from the run
    // mode alone.
    processor->getCaptureFrames().framesWanted = true;
    processor->prepareToPlay(48000.0, 1024);
    juce::AudioBuffer<float> buffer(test::blockChannels(*processor), 1024);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_FALSE(processor->getCaptureFrames().hasWriter(0));
    EXPECT_EQ(processor->getCaptureFrames().frameCount.load(), 0u);
}
} // namespace ryx
