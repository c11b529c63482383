/*
 * Checks which picture lands on a target image. The fixture holds a black 1024 x 1024 target and a
 * blue 64 x 32 PNG in memory as the embedded image; each test passes both to
 * drawImageFromFileOrData() with a file path and then samples pixels. Distinct colours tell the
 * outcomes apart: red for the user's file, blue for the embedded image, black for untouched.
 */
#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginSkinImage.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
juce::MemoryBlock pngOf(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    // The stream may have grown the block beyond the bytes written. Flushing trims it to the PNG's
    // real size before the return, which comes ahead of the stream's destructor.
    stream.flush();
    return block;
}

juce::Image filled(int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(image.getBounds(), colour);
    return image;
}

class PluginSkinImageTest : public ::testing::Test
{
protected:
    test::ScopedTempFolder folder;
    juce::Image target = filled(1024, 1024, juce::Colours::black);
    juce::MemoryBlock embedded = pngOf(filled(64, 32, juce::Colours::blue));
};

TEST_F(PluginSkinImageTest, UserImageIsStretchedOverTheWholeTarget)
{
    const juce::File user = folder.get().getChildFile("skin.png");
    // The 2:1 picture must fill a square target, so its aspect ratio is not kept.
    const juce::MemoryBlock png = pngOf(filled(200, 100, juce::Colours::red));
    ASSERT_TRUE(user.replaceWithData(png.getData(), png.getSize()));
    drawImageFromFileOrData(target, embedded.getData(), static_cast<int>(embedded.getSize()),
                            user.getFullPathName());
    // Every pixel up to the far edges is red (resampling may soften the outermost ones a little).
    for (auto [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}, {512, 700}})
    {
        const juce::Colour pixel = target.getPixelAt(x, y);
        EXPECT_GE(pixel.getRed(), 240) << x << "," << y;
        EXPECT_EQ(pixel.getBlue(), 0) << x << "," << y;
    }
}

TEST_F(PluginSkinImageTest, MissingOrUnreadableFileFallsBackToTheEmbeddedImageAtItsSize)
{
    const juce::File garbage = folder.get().getChildFile("broken.png");
    ASSERT_TRUE(garbage.replaceWithText("not an image"));
    for (const juce::String& path :
         {juce::String(), folder.get().getChildFile("missing.png").getFullPathName(),
          garbage.getFullPathName()})
    {
        // A fresh black target for each path, or the blue of the previous pass would hide a call
        // that draws nothing.
        target = filled(1024, 1024, juce::Colours::black);
        drawImageFromFileOrData(target, embedded.getData(), static_cast<int>(embedded.getSize()), path);
        EXPECT_EQ(target.getPixelAt(0, 0), juce::Colours::blue) << path;
        EXPECT_EQ(target.getPixelAt(63, 31), juce::Colours::blue) << path;
        EXPECT_EQ(target.getPixelAt(64, 0), juce::Colours::black) << path;
        EXPECT_EQ(target.getPixelAt(0, 32), juce::Colours::black) << path;
    }
}

TEST_F(PluginSkinImageTest, UndecodableEmbeddedBytesLeaveTheTargetUnchanged)
{
    const char bytes[] = "definitely not a png";
    drawImageFromFileOrData(target, bytes, static_cast<int>(sizeof(bytes)), {});
    drawImageFromFileOrData(target, nullptr, 0, {});
    EXPECT_EQ(target.getPixelAt(0, 0), juce::Colours::black);
    EXPECT_EQ(target.getPixelAt(512, 512), juce::Colours::black);
}
} // namespace
} // namespace ryx
