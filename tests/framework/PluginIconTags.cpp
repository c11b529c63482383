/*
 * Checks the table that turns tags such as "<play>" into single characters of the icon font. The
 * tests go from the table itself, through the lookup by getIconText(), to the embedded font, where
 * each tag's character must draw a real glyph. Texts that are not exactly a known tag have to pass
 * through the lookup unchanged, so ordinary labels can be given to it as well.
 */
#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>
#include <string>

namespace ryx
{
namespace
{
TEST(PluginIconTags, TableHoldsTheThirtyFourTagsOfTheIconFont)
{
    const auto& tags = getIconTags();
    ASSERT_EQ(tags.size(), 34u);
    std::set<std::string> seen;
    for (const auto& entry : tags)
    {
        const std::string tag = entry.tag;
        // The insertion reports false for a tag already in the set, which is how a duplicate is
        // found.
        EXPECT_TRUE(seen.insert(tag).second) << tag;
        EXPECT_EQ(tag.front(), '<');
        EXPECT_EQ(tag.back(), '>');
        // Material Icons keeps its glyphs in the private use area.
        EXPECT_GE(entry.codePoint, 0xe000u) << tag;
        EXPECT_LE(entry.codePoint, 0xf8ffu) << tag;
        const juce::String text = getIconText(tag);
        ASSERT_EQ(text.length(), 1) << tag;
        EXPECT_EQ(text[0], entry.codePoint) << tag;
    }
}

TEST(PluginIconTags, KnownTagsGiveTheirGlyph)
{
    struct Case
    {
        const char* tag;
        juce::juce_wchar codePoint;
    };
    // Tags must be unique but code points need not be: "<next>" and "<optimize>" share a glyph, as
    // do "<reset>" and "<restart>".
    const Case cases[] = {
        {"<play>", 0xe037},
        {"<edit>", 0xe3c9},
        {"<link_off>", 0xe16f},
        {"<visibility>", 0xe8f4},
        {"<next>", 0xe5c8},
        {"<optimize>", 0xe5c8},
        {"<reset>", 0xf053},
        {"<restart>", 0xf053},
        {"<lock_open>", 0xe898},
        {"<graphic_eq>", 0xe1b8},
        {"<open>", 0xeaf3},
        {"<sync_disabled>", 0xe628},
        {"<timer>", 0xe425},
        {"<fullscreen_exit>", 0xe5d1},
        {"<check_box_outline_blank>", 0xe835},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getIconText(c.tag), juce::String::charToString(c.codePoint)) << c.tag;
}

TEST(PluginIconTags, OtherTextsComeBackUnchanged)
{
    // The whole text has to match, including case and both brackets; even a space before or after
    // the tag prevents the replacement.
    for (const char* text :
         {"<Play>", "<PLAY>", "play", "<play", "play>", " <play>", "<play> ", "", "<>", "Gain", "<unknown>"})
        EXPECT_EQ(getIconText(text), juce::String(text)) << text;
}
// Turns the drawn shape into text that can be compared. Height and position are fixed, so two
// characters drawn with the same glyph give equal strings.
juce::String outlineOf(const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(typeface).withHeight(24.0f), text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    return outline.toString();
}

TEST(PluginIconTags, EveryTagHasAGlyphInTheEmbeddedIconFont)
{
    const PluginResource font = PluginResources::find("icon_font_ttf");
    ASSERT_TRUE(font.exists());
    const auto typeface =
        juce::Typeface::createSystemTypefaceFor(font.data, static_cast<std::size_t>(font.size));
    ASSERT_NE(typeface, nullptr);
    // What the font draws for a code point it does not have.
    const juce::String missing = outlineOf(typeface, juce::String::charToString(0xe005));
    // A font draws a substitute for a character it lacks, so a non-empty outline alone proves
    // little. Each outline must also differ from the one drawn for the absent code point.
    for (const auto& entry : getIconTags())
    {
        const juce::String outline = outlineOf(typeface, getIconText(entry.tag));
        EXPECT_TRUE(outline.isNotEmpty()) << entry.tag;
        EXPECT_NE(outline, missing) << entry.tag << " has no glyph in the icon font";
    }
}
} // namespace
} // namespace ryx
