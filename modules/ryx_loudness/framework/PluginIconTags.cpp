/*
 * Turns button texts into icon-font glyphs: a fixed table of tags feeds a hash map, and each
 * lookup goes through that map. Both are built once, on first use, and are only read afterwards.
 */
#include <ryx_loudness/framework/PluginIconTags.h>

#include <string>
#include <unordered_map>

namespace ryx
{
const std::vector<PluginIconTag>& getIconTags()
{
    // Two tags may share a glyph ("<next>" and "<optimize>" are both 0xe5c8), so a code point does
    // not identify its tag.
    static const std::vector<PluginIconTag> tags{
        {"<edit>", 0xe3c9},
        {"<settings>", 0xe8b8},
        {"<reset>", 0xf053},
        {"<open>", 0xeaf3},
        {"<close>", 0xe5cd},
        {"<play>", 0xe037},
        {"<pause>", 0xe034},
        {"<stop>", 0xe047},
        {"<back>", 0xe5c4},
        {"<next>", 0xe5c8},
        {"<optimize>", 0xe5c8},
        {"<export>", 0xe2c4},
        {"<link>", 0xe157},
        {"<link_off>", 0xe16f},
        {"<sync>", 0xe627},
        {"<sync_disabled>", 0xe628},
        {"<check_box>", 0xe834},
        {"<check_box_outline_blank>", 0xe835},
        {"<timer>", 0xe425},
        {"<last_page>", 0xe5dd},
        {"<restart>", 0xf053},
        {"<flash_on>", 0xe3e7},
        {"<flash_off>", 0xe3e6},
        {"<layers>", 0xe53b},
        {"<layers_clear>", 0xe53c},
        {"<tune>", 0xe429},
        {"<graphic_eq>", 0xe1b8},
        {"<fullscreen>", 0xe5d0},
        {"<fullscreen_exit>", 0xe5d1},
        {"<expand_less>", 0xe5cf},
        {"<expand_more>", 0xe5ce},
        {"<lock>", 0xe897},
        {"<lock_open>", 0xe898},
        {"<visibility>", 0xe8f4},
    };
    return tags;
}

juce::String getIconText(const juce::String& text)
{
    // Initialisation of a local static is thread-safe, so concurrent first calls build the map
    // once.
    static const auto map = []
    {
        std::unordered_map<std::string, juce::juce_wchar> m;
        // The std::string keys make tags compare by content, not by pointer; emplace keeps the
        // first entry if a tag is repeated.
        for (const auto& entry : getIconTags())
            m.emplace(entry.tag, entry.codePoint);
        return m;
    }();

    const auto found = map.find(text.toStdString());
    // Ordinary labels pass through unchanged, as does "<Play>", because the match is exact.
    if (found == map.end())
        return text;
    return juce::String::charToString(found->second);
}
} // namespace ryx
