// The default textures, logos, compatibility badges and icons drawn at build time are embedded and
// decode at their sizes.

#include <ryx_loudness/framework/PluginResources.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace ryx
{
// Each image is looked up by name, decoded from memory and compared with its row. The fatal checks
// end the whole test at the first image that is absent or doesn't decode, since the later steps
// need its data.
TEST(ResourceImages, EmbeddedImagesDecodeAtTheirSizes)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool alpha;
    };
    // The JPEG rows expect no alpha channel, as that format has none.
    const Case cases[] = {
        {"background_jpg", 1024, 1024, false}, {"slider_jpg", 1024, 576, false},
        {"meter_jpg", 1024, 1024, false},      {"panel_jpg", 1024, 1024, false},
        {"logo_png", 474, 443, true},          {"logo_indexed_png", 474, 443, true},
        {"vst_badge_png", 474, 443, true},     {"asio_badge_png", 474, 443, true},
        {"icon_48_png", 48, 48, true},         {"icon_256_png", 256, 256, true},
        {"icon_512_png", 512, 512, true},      {"icon_1024_png", 1024, 1024, true},
    };
    for (const auto& c : cases)
    {
        const auto resource = PluginResources::find(c.name);
        ASSERT_TRUE(resource.exists()) << c.name;
        // The decoder recognises the format from the bytes themselves, so the name's ending plays
        // no part.
        const auto image = juce::ImageFileFormat::loadFrom(resource.data, static_cast<size_t>(resource.size));
        ASSERT_TRUE(image.isValid()) << c.name;
        EXPECT_EQ(image.getWidth(), c.width) << c.name;
        EXPECT_EQ(image.getHeight(), c.height) << c.name;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.name;
    }

    // The palette logo keeps the transparency and the two tones of the full-colour one.
    const auto full = PluginResources::find("logo_png");
    const auto indexed = PluginResources::find("logo_indexed_png");
    const auto a = juce::ImageFileFormat::loadFrom(full.data, static_cast<size_t>(full.size));
    const auto b = juce::ImageFileFormat::loadFrom(indexed.data, static_cast<size_t>(indexed.size));
    for (const auto& point : {juce::Point<int>(0, 0), juce::Point<int>(237, 30), juce::Point<int>(237, 221)})
    {
        const auto pa = a.getPixelAt(point.x, point.y), pb = b.getPixelAt(point.x, point.y);
        // A palette holds a limited set of colours, so the two logos may differ slightly: by 2
        // steps of 255 in alpha and by 4 in red.
        EXPECT_NEAR(pa.getAlpha(), pb.getAlpha(), 2);
        // The colour is compared only where the pixel is nearly opaque. At low alpha it is barely
        // visible, and its stored value is too coarse to compare.
        if (pa.getAlpha() > 200)
        {
            EXPECT_NEAR(pa.getRed(), pb.getRed(), 4);
        }
    }
}
} // namespace ryx
