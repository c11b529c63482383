/*
 * Builds the short display texts, independent of the user's locale and of the path style.
 */
#include <ryx_loudness/framework/PluginTextUtilities.h>

#include <RyxProduct.h>

#include <algorithm>
#include <sstream>

namespace ryx
{
const std::string& getProductNameAndVersion()
{
    static const std::string text =
        std::string(RyxProduct::pluginName) + " v" + PluginIdentity::versionString;
    return text;
}

juce::String formatFrequency(float frequencyHz)
{
    if (frequencyHz >= 1000.0f)
        return juce::String(static_cast<double>(frequencyHz) / 1000.0, 1) + " kHz";

    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping, whatever the
    // global locale is.
    stream.imbue(std::locale::classic());
    stream << frequencyHz;
    return juce::String(stream.str()) + " Hz";
}

juce::String getFileNameFromPath(const juce::String& path)
{
    const int slash = path.lastIndexOfChar('/');
    const int backslash = path.lastIndexOfChar('\\');
    // A missing separator gives -1, so with neither present the substring starts at 0; in "a/b\c"
    // the later one, at 3, wins.
    return path.substring(std::max(slash, backslash) + 1);
}
} // namespace ryx
