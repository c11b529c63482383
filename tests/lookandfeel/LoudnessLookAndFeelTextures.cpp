// The theme texture caches: building on the OpenGL render thread (software images when their
// source changes, one OpenGL image per context), releasing, and the texture overlay.

#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/OpenGLTestWindow.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Indexed by texture kind, in step with textureResources below; the widths are 1024 throughout.
const int textureHeights[4] = {1024, 576, 1024, 1024};
/** The embedded default picture of each kind. */
const char* const textureResources[4] = {"background_jpg", "slider_jpg", "meter_jpg", "panel_jpg"};

juce::Image decodeResource(const char* name)
{
    const PluginResource resource = PluginResources::find(name);
    return juce::ImageFileFormat::loadFrom(resource.data, static_cast<size_t>(resource.size));
}

// A snapshot by value. Tests compare it with later counts, whereas getTextureCache returns a
// reference that shows each rebuild as it happens.
std::array<int, 4> builds(LoudnessLookAndFeelManager& manager)
{
    std::array<int, 4> result{};
    for (int kind = 0; kind < 4; ++kind)
        result[static_cast<size_t>(kind)] = manager.getTextureCache(kind).builds;
    return result;
}

TEST(LoudnessLookAndFeelTextures, WithoutAContextNothingIsBuilt)
{
    LoudnessLookAndFeelManager manager;
    PluginGlobalOptions settings;
    // No OpenGL context is current on this thread, so the update reports nothing built and leaves
    // the build counts at 0. Releasing must also cope with caches that hold no image.
    EXPECT_FALSE(manager.updateTextures(settings));
    manager.releaseTextures();
    for (int kind = 0; kind < 4; ++kind)
    {
        const auto& cache = manager.getTextureCache(kind);
        EXPECT_FALSE(cache.image.isValid());
        EXPECT_TRUE(cache.contextImages.empty());
        EXPECT_EQ(cache.key, "<force>");
        EXPECT_EQ(cache.builds, 0);
    }
}

TEST(LoudnessLookAndFeelTextures, NothingIsDrawnBeforeAnImageExists)
{
    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    // A dark theme on purpose: on a light one the texture is not drawn anyway, and the missing
    // image would go untested.
    test::loadThemeColours(manager, params, test::darkTheme, false);
    juce::Image target(juce::Image::ARGB, 40, 40, true);
    test::RecordingRenderer renderer(target);
    juce::Graphics g(renderer);
    manager.drawTexture(g, {0.0f, 0.0f, 40.0f, 40.0f}, false, 1.0f, TEXTURE_PANEL, TEXTURE_SHAPE_RECTANGLE,
                        false);
    EXPECT_TRUE(renderer.fills.empty());
    // The missing image must be noticed before the fill is set, not only before drawing: the
    // caller's fill stays as it was.
    EXPECT_EQ(renderer.fillChanges, 0);
}

/** Texture tests on a real OpenGL context; they skip without a display. */
class LoudnessLookAndFeelTexturesOnContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::hasDisplay())
            GTEST_SKIP() << "needs a display for an OpenGL context";
        // The callback reaches into this fixture's manager. TearDown destroys the window first for
        // that reason, while the manager still exists; after a skip it resets an empty pointer,
        // which does nothing.
        window = std::make_unique<test::OpenGLTestWindow>(64, 64, [this] { manager.releaseTextures(); });
    }
    void TearDown() override { window.reset(); }

    /** updateTextures on the render thread. */
    bool update()
    {
        // Written by the render thread through a reference, so this relies on runOnRenderThread
        // returning only once the lambda has run. If it could not run, the check fails and false
        // is returned.
        bool built = false;
        EXPECT_TRUE(window->runOnRenderThread([&] { built = manager.updateTextures(settings); }));
        return built;
    }

    LoudnessLookAndFeelManager manager;
    PluginGlobalOptions settings;
    std::unique_ptr<test::OpenGLTestWindow> window;
};

TEST_F(LoudnessLookAndFeelTexturesOnContext, BuildsTheFourTexturesAtTheirSizesOnce)
{
    EXPECT_TRUE(update());
    EXPECT_FALSE(update());
    EXPECT_EQ(builds(manager), (std::array<int, 4>{1, 1, 1, 1}));

    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        const auto& cache = manager.getTextureCache(kind);
        EXPECT_EQ(cache.key, "");
        ASSERT_TRUE(cache.image.isValid());
        EXPECT_EQ(cache.image.getWidth(), 1024);
        EXPECT_EQ(cache.image.getHeight(), textureHeights[kind]);
        EXPECT_EQ(cache.image.getFormat(), juce::Image::RGB);
        ASSERT_EQ(cache.contextImages.size(), 1u);
        EXPECT_EQ(cache.contextImages.begin()->first, &window->getContext());

        // Both images hold the embedded picture, which fills them exactly.
        const juce::Image picture = decodeResource(textureResources[kind]);
        ASSERT_EQ(picture.getBounds(), cache.image.getBounds());
        // One point near each end of the picture, so a shifted or flipped copy shows. The software
        // copy must match exactly, as equal bounds mean no scaling.
        for (const auto p : {juce::Point<int>(3, 5), juce::Point<int>(600, textureHeights[kind] - 2)})
            EXPECT_EQ(cache.image.getPixelAt(p.x, p.y), picture.getPixelAt(p.x, p.y));

        const juce::Image* uploaded = cache.contextImages.begin()->second.get();
        ASSERT_NE(uploaded, nullptr);
        bool openGL = false;
        juce::Colour uploadedPixel;
        // Reading an OpenGL image needs its context current, so its type and pixel are fetched on
        // the render thread and checked here afterwards.
        ASSERT_TRUE(window->runOnRenderThread(
            [&]
            {
                // The type object behind the pixel data tells an image held by OpenGL from a
                // software one.
                openGL = dynamic_cast<juce::OpenGLImageType*>(uploaded->getPixelData()->createType().get()) !=
                         nullptr;
                uploadedPixel = uploaded->getPixelAt(3, 5);
            }));
        EXPECT_TRUE(openGL);
        EXPECT_EQ(uploaded->getWidth(), 1024);
        EXPECT_EQ(uploaded->getHeight(), textureHeights[kind]);
        EXPECT_EQ(uploaded->getFormat(), juce::Image::ARGB);
        const juce::Colour expected = picture.getPixelAt(3, 5);
        EXPECT_NEAR(uploadedPixel.getRed(), expected.getRed(), 2);
        EXPECT_NEAR(uploadedPixel.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR(uploadedPixel.getBlue(), expected.getBlue(), 2);
    }
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, SwitchingAUserFileOffAndOnRebuildsTwice)
{
    test::ScopedTempFolder folder;
    const juce::File file = folder.get().getChildFile("meter.png");
    {
        juce::Image red(juce::Image::RGB, 8, 8, true);
        red.clear(red.getBounds(), juce::Colours::red);
        // The stream closes at the end of this block, so the file is complete before the update
        // reads it. PNG is lossless, which lets red be compared exactly.
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(red, stream));
    }
    settings.meterFilename = file.getFullPathName();
    settings.meterExternal = true;
    EXPECT_TRUE(update());
    const auto& meter = manager.getTextureCache(TEXTURE_METER);
    EXPECT_EQ(meter.key, file.getFullPathName());
    EXPECT_EQ(meter.image.getPixelAt(700, 900), juce::Colours::red); // stretched over the image
    // Taken after the user file has been built. From here the switch off and the switch on each
    // rebuild the meter once, and the last update rebuilds nothing: + 2 for the meter, + 0 for the
    // others.
    const auto first = builds(manager);

    settings.meterExternal = false;
    EXPECT_TRUE(update());
    EXPECT_EQ(meter.key, "");
    EXPECT_EQ(meter.image.getPixelAt(5, 5), decodeResource("meter_jpg").getPixelAt(5, 5));
    settings.meterExternal = true;
    EXPECT_TRUE(update());
    EXPECT_EQ(meter.image.getPixelAt(5, 5), juce::Colours::red);
    EXPECT_FALSE(update());

    auto expected = first;
    expected[TEXTURE_METER] += 2;
    EXPECT_EQ(builds(manager), expected);
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, AFileThatDoesNotLoadFallsBackOnceAndIsNotRetried)
{
    test::ScopedTempFolder folder;
    const juce::File broken = folder.get().getChildFile("broken.jpg");
    ASSERT_TRUE(broken.replaceWithText("not an image"));
    // Two ways to fail: a file that exists but holds no picture, and one that does not exist. The
    // second pass changes the path, so it costs one more build although the fallback picture is
    // the same.
    for (const juce::File& file : {broken, folder.get().getChildFile("missing.png")})
    {
        settings.panelFilename = file.getFullPathName();
        settings.panelExternal = true;
        const auto before = builds(manager);
        update();
        const auto& panel = manager.getTextureCache(TEXTURE_PANEL);
        // The failed path is kept as the key. The next update finds the key unchanged and does not
        // try the file again.
        EXPECT_EQ(panel.key, file.getFullPathName());
        // The panel texture falls back to slider_jpg, not panel_jpg: the resource's name does not
        // tell its texture kind.
        EXPECT_EQ(panel.image.getPixelAt(9, 9), decodeResource("slider_jpg").getPixelAt(9, 9));
        EXPECT_EQ(builds(manager)[TEXTURE_PANEL], before[TEXTURE_PANEL] + 1);
        EXPECT_FALSE(update());
    }
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, ReleasingOnTheContextDropsOnlyItsImages)
{
    update();
    // With the context current, only that context's images go. The software images and their keys
    // stay, so the next update returns true for the uploads while each build count remains 1.
    ASSERT_TRUE(window->runOnRenderThread([this] { manager.releaseTextures(); }));
    for (int kind = 0; kind < 4; ++kind)
    {
        EXPECT_TRUE(manager.getTextureCache(kind).contextImages.empty());
        EXPECT_TRUE(manager.getTextureCache(kind).image.isValid());
        EXPECT_EQ(manager.getTextureCache(kind).key, "");
    }
    EXPECT_TRUE(update()); // the context images again, not the software ones
    EXPECT_EQ(builds(manager), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(manager.getTextureCache(TEXTURE_SLIDER).contextImages.size(), 1u);
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, ReleasingWithoutAContextForcesAFullRebuild)
{
    update();
    manager.releaseTextures(); // message thread: no context current
    for (int kind = 0; kind < 4; ++kind)
    {
        EXPECT_TRUE(manager.getTextureCache(kind).contextImages.empty());
        EXPECT_EQ(manager.getTextureCache(kind).key, "<force>");
    }
    // The key <force> matches no source, so the software images are made again as well: each count
    // goes from 1 to 2.
    EXPECT_TRUE(update());
    EXPECT_EQ(builds(manager), (std::array<int, 4>{2, 2, 2, 2}));
    EXPECT_FALSE(update());
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, OverlayFillsItsShapeOnDarkBackgroundsOnly)
{
    update();
    LoudnessParams params;
    const juce::Rectangle<float> area(10.0f, 12.0f, 50.0f, 40.0f);
    struct Case
    {
        bool dark;
        int shape;
        int fills;
    };
    // Shape 3 is none of the three shapes: fill and opacity are set but nothing is filled. The
    // light theme returns before either is touched, which is why fillChanges stays 0.
    for (const Case c :
         {Case{true, TEXTURE_SHAPE_RECTANGLE, 1}, Case{true, TEXTURE_SHAPE_ROUNDED_RECTANGLE, 1},
          Case{true, TEXTURE_SHAPE_ELLIPSE, 1}, Case{true, 3, 0}, Case{false, TEXTURE_SHAPE_RECTANGLE, 0}})
    {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << " shape " << c.shape);
        test::loadThemeColours(manager, params, c.dark ? test::darkTheme : test::lightTheme, false);
        juce::Image target(juce::Image::ARGB, 80, 80, true);
        test::RecordingRenderer renderer(target);
        {
            juce::Graphics g(renderer);
            manager.drawTexture(g, area, false, 0.25f, TEXTURE_BACKGROUND, c.shape, false);
        }
        ASSERT_EQ(static_cast<int>(renderer.fills.size()), c.fills);
        if (c.fills > 0)
        {
            EXPECT_TRUE(renderer.fills[0].image);
            EXPECT_EQ(renderer.fills[0].bounds, area);
        }
        if (c.dark)
        {
            // Even shape 3 leaves the image fill and the opacity set.
            EXPECT_TRUE(renderer.current.isTiledImage());
            EXPECT_FLOAT_EQ(renderer.lastOpacity, 0.25f);
        }
        else
        {
            EXPECT_EQ(renderer.fillChanges, 0);
        }
    }
}

TEST_F(LoudnessLookAndFeelTexturesOnContext, OverlayPlacesTheImageAtItsSizeFlippedOrCovering)
{
    update();
    LoudnessParams params;
    test::loadThemeColours(manager, params, test::darkTheme, false);
    const juce::Image& panel = manager.getTextureCache(TEXTURE_PANEL).image;

    // Own size at the area's corner: a pixel of the area is the image's pixel.
    juce::Image target(juce::Image::RGB, 80, 80, true);
    {
        juce::Graphics g(target);
        manager.drawTexture(g, {10.0f, 12.0f, 50.0f, 40.0f}, false, 1.0f, TEXTURE_PANEL,
                            TEXTURE_SHAPE_RECTANGLE, false);
    }
    // The area starts at (10, 12), so (15, 20) on the target is (5, 8) in the image.
    EXPECT_EQ(target.getPixelAt(15, 20), panel.getPixelAt(5, 8));
    EXPECT_EQ(target.getPixelAt(5, 5), juce::Colours::black); // outside the area

    struct Case
    {
        bool flip, cover;
        juce::AffineTransform expected;
    };
    // Covering takes the larger ratio: 100 / 1024 = 0.0977 beats 30 / 576 = 0.0521. The image then
    // spans 100 by 56.25, so (30 - 56.25) / 2 = -13.125 centres it, and with the area's y of 12
    // the offset becomes -1.125.
    const float s = std::max(100.0f / 1024.0f, 30.0f / 576.0f);
    // A flip is a half turn: both scales go negative and the offset grows by the drawn size, so
    // the image lies over the same place. In the first case image x 0 lands at 1034 and x 1024 at
    // 10.
    const Case cases[] = {
        {true, false, juce::AffineTransform(-1.0f, 0.0f, 1024.0f + 10.0f, 0.0f, -1.0f, 576.0f + 12.0f)},
        {false, true, juce::AffineTransform(s, 0.0f, 10.0f, 0.0f, s, (30.0f - s * 576.0f) * 0.5f + 12.0f)},
        {true, true,
         juce::AffineTransform(-s, 0.0f, s * 1024.0f + 10.0f, 0.0f, -s,
                               s * 576.0f + (30.0f - s * 576.0f) * 0.5f + 12.0f)},
    };
    for (const auto& c : cases)
    {
        juce::Image scratch(juce::Image::ARGB, 120, 60, true);
        test::RecordingRenderer renderer(scratch);
        {
            juce::Graphics g(renderer);
            manager.drawTexture(g, {10.0f, 12.0f, c.cover ? 100.0f : 50.0f, c.cover ? 30.0f : 40.0f}, c.flip,
                                1.0f, TEXTURE_PANEL, TEXTURE_SHAPE_RECTANGLE, c.cover);
        }
        const auto& t = renderer.current.transform;
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " cover " << c.cover);
        EXPECT_NEAR(t.mat00, c.expected.mat00, 1.0e-4f);
        EXPECT_NEAR(t.mat01, c.expected.mat01, 1.0e-4f);
        EXPECT_NEAR(t.mat02, c.expected.mat02, 1.0e-3f);
        EXPECT_NEAR(t.mat10, c.expected.mat10, 1.0e-4f);
        EXPECT_NEAR(t.mat11, c.expected.mat11, 1.0e-4f);
        EXPECT_NEAR(t.mat12, c.expected.mat12, 1.0e-3f);
    }
}
} // namespace
} // namespace ryx
