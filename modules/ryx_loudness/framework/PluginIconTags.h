#pragma once

// Icon tags: button texts such as "<play>" that stand for one glyph of the embedded icon font
// (Material Icons). The GUI marks buttons whose text starts with "<" as symbolic, and the look
// and feel draws their text with the icon font.

#include <juce_core/juce_core.h>

#include <vector>

namespace ryx
{
/** One icon tag and the code point of its glyph in the icon font. */
struct PluginIconTag
{
    const char* tag;
    juce::juce_wchar codePoint;
};

/** The 34 known tags in a fixed order. Any thread. */
const std::vector<PluginIconTag>& getIconTags();

/** The one-character text of the tag's glyph when `text` is exactly one of the known tags
    (case-sensitive, with its angle brackets); otherwise a copy of `text`. Any thread. */
juce::String getIconText(const juce::String& text);
} // namespace ryx
