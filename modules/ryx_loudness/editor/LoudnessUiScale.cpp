/*
 * Turns the user-editable scale option into a factor the interface can use, falling back to 1.0
 * for unusable text.
 */
#include <ryx_loudness/editor/LoudnessUiScale.h>

#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <mutex>

namespace ryx::LoudnessUiScale
{
float fromOptionText(const juce::String& text)
{
    const auto number = text.upToFirstOccurrenceOf("%", false, false).trim();
    if (number.isEmpty())
        return 1.0f;
    if (!number.containsOnly("0123456789.") || number.indexOfChar('.') != number.lastIndexOfChar('.') ||
        !number.containsAnyOf("0123456789"))
        return 1.0f;
    const double scale = number.getDoubleValue() / 100.0;
    // Written as a negated range test so that NaN would fail too; "40%" gives 0.4 and falls back.
    if (!(scale >= minScale && scale <= maxScale))
        return 1.0f;
    return static_cast<float>(scale);
}

float fromGlobalOptions()
{
    juce::String text;
    {
        // Held just for the copy; parsing runs unlocked.
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        text = PluginGlobalOptions::get().scaleFactor;
    }
    return fromOptionText(text);
}
} // namespace ryx::LoudnessUiScale
