// The capture video writer: file names, the encoder's argument vector, the RGB24 frame format,
// and the encoder process through stub "ffmpeg" programs on PATH: what reaches it, odd sizes,
// a frame of another size, an encoder that stops reading, exits or is missing.

#include <ryx_loudness/standalone/PluginVideoWriter.h>

#include "standalone/StandaloneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ryx
{
namespace
{
/** A folder with one executable "ffmpeg" script, first on PATH while it lives. */
class StubEncoder
{
public:
    // "$DIR" is replaced by the real path while the script is written, because the shell that runs
    // it has no such variable. The old PATH stays behind the new folder, so the scripts still find
    // cat, head and sleep.
    explicit StubEncoder(const juce::String& body)
        : previousPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        auto script = folder.get().getChildFile("ffmpeg");
        // The line ending is given explicitly because JUCE writes CR LF by default. The system
        // would then look for an interpreter named "/bin/sh\r" and the script would not start.
        script.replaceWithText("#!/bin/sh\n" + body.replace("$DIR", folder.get().getFullPathName()) + "\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        ::setenv("PATH", (folder.get().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }
    // The destructor's body runs before the members are destroyed, so PATH stops naming the folder
    // before the folder object goes.
    ~StubEncoder() { ::setenv("PATH", previousPath.toRawUTF8(), 1); }

    // A copy would put PATH back a second time when it ends, perhaps while another stub is in use.
    StubEncoder(const StubEncoder&) = delete;
    StubEncoder& operator=(const StubEncoder&) = delete;

    juce::File file(const char* name) const { return folder.get().getChildFile(name); }

private:
    test::ScopedTempFolder folder;
    juce::String previousPath;
};

/** Records its arguments, one per line, and copies its input. */
const char* const kRecordingStub = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$DIR/args.txt\"\n"
                                   "cat > \"$DIR/frames.raw\"";

juce::Image solid(juce::Image::PixelFormat format, int width, int height, juce::Colour colour)
{
    juce::Image image(format, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}
} // namespace

TEST(PluginVideoWriter, FileNamesPerFormatInTheVideoFolder)
{
    const test::ScopedWorkingDirectory cwd;
    // Only names are worked out in this test, so the folder need not exist.
    const juce::File folder("/tmp/run");
    EXPECT_EQ(PluginVideoWriter::getVideoFile(folder, "demo", 0).getFullPathName(), "/tmp/run/tmp.demo.mkv");
    EXPECT_EQ(PluginVideoWriter::getVideoFile(folder, "demo", 3).getFullPathName(),
              "/tmp/run/tmp.demo-rda-square.mkv");
    const char* const suffixes[] = {"",        "-720p", "-rda-landscape", "-rda-square", "-rda-vertical",
                                    "-unknown"};
    // Runs one past the last known format: 5 and, below, -1 show that numbers outside 0 to 4 get a
    // suffix of their own instead of reading past a table.
    for (int format = 0; format < 6; ++format)
        EXPECT_STREQ(PluginVideoWriter::getFormatSuffix(format), suffixes[format]);
    EXPECT_STREQ(PluginVideoWriter::getFormatSuffix(-1), "-unknown");
    // No folder (unset or relative "RYX_TEMP_RUN"): the working directory.
    EXPECT_EQ(PluginVideoWriter::getVideoFile({}, "demo", 1), cwd.get().getChildFile("tmp.demo-720p.mkv"));
}

TEST(PluginVideoWriter, CaptureNamesAreLimitedToSafeCharacters)
{
    // The empty name and "..." are harmless because the name is set between "tmp." and ".mkv", so
    // it never forms a whole path element by itself.
    for (const char* name : {"demo", "", "Take_2.final-v3", "..."})
        EXPECT_TRUE(PluginVideoWriter::isValidCaptureName(name)) << name;
    // The bytes \xc3\xa9 are one accented letter in UTF-8, hence the explicit CharPointer_UTF8
    // below. The last name shows that a trailing line feed is refused although the hyphen before
    // it is allowed.
    for (const char* name : {"it's", "a/b", "a b", "$(id)", "x\"y", "a;b", "caf\xc3\xa9", "-\n"})
        EXPECT_FALSE(PluginVideoWriter::isValidCaptureName(juce::CharPointer_UTF8(name))) << name;
}

TEST(PluginVideoWriter, EncoderArgumentVector)
{
    const juce::File video("/tmp/run dir/tmp.demo-rda-square.mkv");
    // The encoder's command line, one argument per word; the path is one argument, blank and all.
    const juce::String commandLine =
        "ffmpeg -y -r 60 -f rawvideo -pixel_format rgb24 -video_size 1080x1080 -i - "
        "-c:v libx265 -crf 0 -pix_fmt yuv420p -r 60";
    std::vector<std::string> expected;
    for (const auto& word : juce::StringArray::fromTokens(commandLine, " ", ""))
        expected.push_back(word.toStdString());
    // Added after the split, because the blank in "run dir" would otherwise break the path into
    // two words.
    expected.push_back(video.getFullPathName().toStdString());
    EXPECT_EQ(PluginVideoWriter::getEncoderArguments(1080, 1080, video), expected);
    // A square frame cannot show which side comes first, so a wide one is used. Counting from
    // "ffmpeg" as 0, the size is word 9.
    const auto wide = PluginVideoWriter::getEncoderArguments(1920, 1080, video);
    EXPECT_EQ(wide[9], "1920x1080"); // width first
}

TEST(PluginVideoWriter, Rgb24Conversion)
{
    std::vector<std::uint8_t> out;
    juce::Image rgb(juce::Image::RGB, 2, 1, true);
    rgb.setPixelAt(0, 0, juce::Colours::red);
    // Written as a number because juce::Colours::green is only half bright (0xff008000) and would
    // not give 255.
    rgb.setPixelAt(1, 0, juce::Colour(0xff00ff00));
    PluginVideoWriter::convertToRgb24(rgb, 2, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));

    // ARGB is un-premultiplied: half-transparent red stays red.
    PluginVideoWriter::convertToRgb24(solid(juce::Image::ARGB, 1, 1, juce::Colour(0x80ff0000)), 1, 1, out);
    // JUCE stores ARGB colours multiplied by alpha: red 255 at alpha 128 is held as about 128 and
    // has to be scaled up again. Rounding may cost a step on the way, hence the tolerance.
    EXPECT_NEAR(out[0], 255, 2);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);

    juce::Image grey(juce::Image::SingleChannel, 2, 1, true);
    {
        // The inner block ends the pixel access before the image is converted, since an image type
        // may pass written pixels on only when its BitmapData is destroyed.
        const juce::Image::BitmapData data(grey, juce::Image::BitmapData::writeOnly);
        data.getPixelPointer(0, 0)[0] = 10;
        data.getPixelPointer(1, 0)[0] = 200;
    }
    PluginVideoWriter::convertToRgb24(grey, 2, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{10, 10, 10, 200, 200, 200}));

    // Padding to a larger frame is black; a null image is all black.
    PluginVideoWriter::convertToRgb24(solid(juce::Image::RGB, 1, 1, juce::Colours::white), 2, 2, out);
    // 2 x 2 pixels of 3 bytes make 12, and the image covers only the first pixel. `out` is reused
    // throughout this test, so the exact sizes also show that each call replaces the old content
    // instead of adding to it.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    PluginVideoWriter::convertToRgb24({}, 1, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(PluginVideoWriter, StreamsPaddedFramesToTheEncoderFromPath)
{
    const StubEncoder stub(kRecordingStub);
    const test::ScopedTempFolder videos;
    PluginVideoWriter writer(videos.get(), "demo", 2);
    // There is no call to startEncoder() here: the first frame starts the encoder and fixes the
    // video's size.
    writer.writeFrame(solid(juce::Image::RGB, 3, 3, juce::Colours::red));
    writer.writeFrame(solid(juce::Image::ARGB, 3, 3, juce::Colours::blue));
    // Must come before the stub's files are read, as the stub may still be copying its input until
    // the encoder has ended.
    EXPECT_TRUE(writer.finish());
    EXPECT_FALSE(writer.hasFailed());

    juce::StringArray args;
    args.addLines(stub.file("args.txt").loadFileAsString());
    args.removeEmptyStrings();
    // The full vector has 21 words. Without the program name each index drops by one, so the size
    // moves from 9 to 8 and the path from 20 to 19.
    ASSERT_EQ(args.size(), 20); // the program name is not among "$@"
    // The yuv420p output holds colour at half the width and height, which is why both sides have
    // to be even.
    EXPECT_EQ(args[8], "4x4");  // odd sizes padded to even
    EXPECT_EQ(args[19], videos.get().getChildFile("tmp.demo-rda-landscape.mkv").getFullPathName());

    juce::MemoryBlock frames;
    ASSERT_TRUE(stub.file("frames.raw").loadFileAsData(frames));
    // Two frames of 4 x 4 pixels with 3 bytes each: 2 * 48 = 96 bytes.
    ASSERT_EQ(frames.getSize(), 2u * 4 * 4 * 3);
    const auto* bytes = static_cast<const std::uint8_t*>(frames.getData());
    EXPECT_EQ(bytes[0], 255);             // red at the top left of frame 1
    // Byte 9 is column 3 of row 0, the first pixel to the right of the 3 pixel wide image.
    EXPECT_EQ(bytes[3 * 3], 0);           // the padding column is black
    // Frame 2 begins at byte 48, and its first pixel has its blue part two bytes on, at 50.
    EXPECT_EQ(bytes[4 * 4 * 3 + 2], 255); // blue in frame 2
}

TEST(PluginVideoWriter, AFrameOfAnotherSizeStopsTheVideo)
{
    const StubEncoder stub(kRecordingStub);
    const test::ScopedTempFolder videos;
    PluginVideoWriter writer(videos.get(), "demo", 0);
    writer.writeFrame(solid(juce::Image::RGB, 4, 2, juce::Colours::red));
    writer.writeFrame(solid(juce::Image::RGB, 8, 2, juce::Colours::red));
    // This frame has the right size again but must not reach the encoder either, because a failure
    // is final for the writer.
    writer.writeFrame(solid(juce::Image::RGB, 4, 2, juce::Colours::red));
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(writer.finish());
    // 24 bytes are the first frame alone.
    EXPECT_EQ(stub.file("frames.raw").getSize(), 4 * 2 * 3);
}

TEST(PluginVideoWriter, EncoderFailuresEndWithinTheirTimeOuts)
{
    struct Case
    {
        const char* label;
        const char* stub;
    };
    // The first stub keeps its input open without reading, so the pipe fills up and a write has to
    // time out. The second closes the pipe and returns an error code. The third takes every frame,
    // so only finish() can notice it. `exec` puts sleep in the shell's place, so ending the
    // encoder's process ends the sleep too.
    const Case cases[] = {
        {"stops reading", "head -c 100 > /dev/null\nexec sleep 30"},
        {"exits at once", "exit 3"},
        {"never finishes", "cat > /dev/null\nexec sleep 30"},
    };
    for (const auto& c : cases)
    {
        const StubEncoder stub(c.stub);
        const test::ScopedTempFolder videos;
        const auto start = juce::Time::getMillisecondCounter();
        {
            // The inner block lets the writer's destructor run before the time is taken, so a wait
            // in there would count as well.
            PluginVideoWriter writer(videos.get(), "demo", 0);
            writer.writeTimeoutMs = 300;
            writer.finishTimeoutMs = 500;
            // One frame is 256 * 256 * 3 = 196608 bytes, more than the 64 KiB a pipe usually holds
            // on Linux, so a stub that does not read blocks the writer early.
            for (int i = 0; i < 20 && !writer.hasFailed(); ++i)
                writer.writeFrame(solid(juce::Image::RGB, 256, 256, juce::Colours::grey));
            EXPECT_FALSE(writer.finish()) << c.label;
        }
        // The limit lies far above the two time-outs (0.3 s and 0.5 s) but below the stubs' 30 s
        // sleep, so a writer that waits for the stub to end fails. The unsigned difference stays
        // right when the millisecond counter wraps.
        EXPECT_LT(juce::Time::getMillisecondCounter() - start, 10000u) << c.label;
    }
}

TEST(PluginVideoWriter, NoEncoderNoFolderOrABadNameStartsNothing)
{
    {
        const StubEncoder stub("exit 0");
        // With the script deleted and PATH cut down to this one folder, an ffmpeg installed on the
        // machine cannot be found either.
        stub.file("ffmpeg").deleteFile();
        const char* path = std::getenv("PATH");
        // Copied, because the pointer from getenv() may no longer be valid once setenv() has
        // changed the variable.
        const juce::String saved(path != nullptr ? path : "");
        ::setenv("PATH", stub.file("").getFullPathName().toRawUTF8(), 1);
        const test::ScopedTempFolder videos;
        PluginVideoWriter writer(videos.get(), "demo", 0);
        EXPECT_FALSE(writer.startEncoder(2, 2));
        EXPECT_TRUE(writer.hasFailed());
        ::setenv("PATH", saved.toRawUTF8(), 1);
    }
    // A working stub is on PATH from here on, so the refusals below come from the folder or the
    // name and not from a missing encoder.
    const StubEncoder stub(kRecordingStub);
    PluginVideoWriter missingFolder(juce::File("/nonexistent/run"), "demo", 0);
    EXPECT_FALSE(missingFolder.startEncoder(2, 2));
    const test::ScopedTempFolder videos;
    PluginVideoWriter quoted(videos.get(), "it's", 0);
    quoted.writeFrame(solid(juce::Image::RGB, 2, 2, juce::Colours::red));
    EXPECT_TRUE(quoted.hasFailed());
    // The stub would write this file before anything else, so its absence shows that neither
    // writer ran the encoder.
    EXPECT_FALSE(stub.file("args.txt").exists());
    // A writer that never started touches nothing when it ends.
    PluginVideoWriter idle(videos.get(), "demo", 0);
    // Having had nothing to do counts as success, in contrast to a writer that failed.
    EXPECT_TRUE(idle.finish());
}
} // namespace ryx
