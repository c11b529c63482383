// Fonts of the embedded typefaces: the caches keyed by height, the faces and point heights they
// hand out, the button and menu fonts of the look and feel, and text button widths.

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <ryx_loudness/framework/PluginResources.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace ryx
{
namespace
{
// Converts JUCE's font height, which spans ascent and descent, to points with the typeface's own
// factor, so sizes can be compared across faces with different metrics.
float pointHeight(const juce::Font& font)
{
    return font.getHeight() * font.getTypefacePtr()->getHeightToPointsFactor();
}

// Truncation goes toward zero, so 13.009 gives 1300 and -1.5 gives -150. The product has to be a
// float one: 0.29f lies just under 0.29 and rounds to 29 in float, while a double product would
// truncate to 28. NaN and infinity map to 0 and huge heights to 1000000000, since casting them
// straight to int is undefined.
TEST(LoudnessLookAndFeelFonts, CacheKeyIsTheHeightTimes100Truncated)
{
    struct Case
    {
        float height;
        int key;
    };
    const Case cases[] = {
        {13.004f, 1300},
        {13.009f, 1300},
        {13.01f, 1301},
        {0.29f, 29},
        {-1.5f, -150},
        {0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {1.0e30f, 1000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoudnessFontCache::keyFor(c.height), c.key) << c.height;
}

TEST(LoudnessLookAndFeelFonts, HeightsWithOneKeyShareTheFontMadeForTheFirst)
{
    LoudnessLookAndFeelManager manager;
    // The first request for a key fixes the real size: 13.004 and 13.009 both have key 1300, so
    // the second gets 11.004 points, not 11.009. The order of these calls therefore matters.
    const juce::Font first = manager.getFont(13.004f);
    const juce::Font same = manager.getFont(13.009f);
    const juce::Font next = manager.getFont(13.01f);
    EXPECT_EQ(same.getTypefacePtr().get(), first.getTypefacePtr().get());
    EXPECT_FLOAT_EQ(pointHeight(same), 13.004f - 2.0f);
    EXPECT_NE(next.getTypefacePtr().get(), first.getTypefacePtr().get());
    EXPECT_FLOAT_EQ(pointHeight(next), 13.01f - 2.0f);
    // The three caches are apart.
    EXPECT_NE(manager.getMonospacedFont(13.004f).getTypefacePtr().get(), first.getTypefacePtr().get());
    EXPECT_NE(manager.getIconFont(13.004f).getTypefacePtr().get(), first.getTypefacePtr().get());
    // A caller's copy can change without touching the cached font.
    juce::Font copy = manager.getFont(13.004f);
    // juce::Font shares its data between copies until one is modified, so this detaches the copy
    // from the cached font.
    copy.setHeight(40.0f);
    EXPECT_FLOAT_EQ(pointHeight(manager.getFont(13.004f)), 13.004f - 2.0f);
}

TEST(LoudnessLookAndFeelFonts, FontsAreTheEmbeddedFacesAtTheirPointHeights)
{
    if (!PluginResources::find("plex_mono_semibold_ttf").exists())
        GTEST_SKIP() << "IBM Plex Mono has not been fetched (tools/setup.sh)";
    LoudnessLookAndFeelManager manager;
    struct Case
    {
        const char* what;
        juce::Font font;
        const char* family;
        float points;
    };
    // Text fonts come out two points below the requested height, 13 giving 11, and icon fonts two
    // points above it, 13 giving 15.
    const Case cases[] = {
        {"ui", manager.getFont(13.0f), "IBM Plex Mono", 11.0f},
        {"monospaced", manager.getMonospacedFont(12.0f), "IBM Plex Mono", 10.0f},
        {"new ui", manager.createFont(16.0f), "IBM Plex Mono", 14.0f},
        {"new monospaced", manager.createMonospacedFont(9.0f), "IBM Plex Mono", 7.0f},
        {"icon", manager.getIconFont(13.0f), "Material Icons", 15.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.font.getTypefacePtr()->getName(), c.family) << c.what;
        EXPECT_NEAR(pointHeight(c.font), c.points, 1.0e-4f) << c.what;
    }
    EXPECT_EQ(manager.getFont(13.0f).getTypefacePtr()->getStyle(), "SemiBold");
    // The icon face has the glyphs the icon tags name ("<play>" is U+E037).
    juce::Path play;
    // The code point is passed as the glyph number, so the icon face has to number its glyphs by
    // character code.
    EXPECT_TRUE(manager.getIconFont(13.0f).getTypefacePtr()->getOutlineForGlyph(0xe037, play));
    EXPECT_FALSE(play.isEmpty());
}

TEST(LoudnessLookAndFeelFonts, ButtonFontsFollowTheSymbolicProperty)
{
    if (!PluginResources::find("plex_mono_semibold_ttf").exists())
        GTEST_SKIP() << "IBM Plex Mono has not been fetched (tools/setup.sh)";
    LoudnessLookAndFeelManager manager;
    auto* laf = manager.getLookAndFeel(1);
    juce::TextButton plain("Analyse"), symbolic("<play>");
    symbolic.getProperties().set("symbolic", true);
    // The expected sizes stay the same for all three heights: the button's height must not scale
    // its font.
    for (const int height : {10, 24, 60})
    {
        const juce::Font icon = laf->getTextButtonFont(symbolic, height);
        EXPECT_EQ(icon.getTypefacePtr()->getName(), "Material Icons") << height;
        EXPECT_NEAR(pointHeight(icon), 15.0f, 1.0e-4f) << height;
        const juce::Font text = laf->getTextButtonFont(plain, height);
        EXPECT_EQ(text.getTypefacePtr()->getName(), "IBM Plex Mono") << height;
        EXPECT_NEAR(pointHeight(text), 11.0f, 1.0e-4f) << height;
    }
    EXPECT_NEAR(pointHeight(laf->getPopupMenuFont()), 12.0f, 1.0e-4f);
    EXPECT_EQ(laf->getPopupMenuFont().getTypefacePtr()->getName(), "IBM Plex Mono");
}

TEST(LoudnessLookAndFeelFonts, TextButtonWidthIsTheTextWidthRoundedUpPlus36)
{
    LoudnessLookAndFeelManager manager;
    const juce::Font reference = manager.createFont(13.0f);
    // The expected width is measured with the same manager's font, so no particular face has to be
    // present. A text 50.2 wide would give 51 + 36 = 87, and an empty one leaves the padding
    // alone.
    for (const char* text : {"Analyse", "Export file", "W", ""})
    {
        juce::TextButton button(text);
        const int expected = static_cast<int>(std::ceil(reference.getStringWidthFloat(text))) + 36;
        EXPECT_EQ(manager.getTextButtonWidth(button), expected) << text;
    }
    juce::TextButton longer("Export file"), shorter("W");
    EXPECT_GT(manager.getTextButtonWidth(longer), manager.getTextButtonWidth(shorter));
    juce::TextButton empty;
    EXPECT_EQ(manager.getTextButtonWidth(empty), 36);
}

TEST(LoudnessLookAndFeelFonts, TheCacheMakesOneFontPerKeyUnderConcurrentUse)
{
    // Atomic because the factory can run on either of the two threads.
    std::atomic<int> made{0};
    LoudnessFontCache cache(
        [&made](float height)
        {
            ++made;
            return juce::Font(height);
        });
    auto request = [&cache]
    {
        // The heights run from 8.00 to 17.75 in steps of 0.25, which floats hold exactly, so their
        // keys 800 to 1775 are 40 distinct ones. Repeated rounds mix lookups of existing fonts
        // with the other thread's insertions.
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 40; ++i)
                cache.get(8.0f + 0.25f * static_cast<float>(i));
    };
    std::thread other(request);
    request();
    // Joining first makes the reads below free of races and keeps the captured cache alive while
    // the thread uses it.
    other.join();
    EXPECT_EQ(cache.size(), 40u);
    // The size alone would not reveal a font made twice for one key and then dropped; the factory
    // count does.
    EXPECT_EQ(made.load(), 40);
    EXPECT_FLOAT_EQ(cache.get(8.25f).getHeight(), 8.25f);
}
} // namespace
} // namespace ryx
