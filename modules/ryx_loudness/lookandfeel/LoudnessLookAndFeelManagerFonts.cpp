// The manager's fonts: the embedded IBM Plex Mono SemiBold (two byte-identical copies, one per
// cache) and Material Icons, handed out from caches keyed by height.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ryx
{
juce::Font LoudnessLookAndFeelManager::createMonospacedFont(float height) const
{
    return makeEmbeddedFont("plex_mono_semibold_ttf", height - 2.0f);
}

juce::Font LoudnessLookAndFeelManager::createFont(float height) const
{
    return makeEmbeddedFont("plex_mono_semibold_2_ttf", height - 2.0f);
}

juce::Font LoudnessLookAndFeelManager::getMonospacedFont(float height)
{
    return monospacedFonts.get(height);
}

juce::Font LoudnessLookAndFeelManager::getFont(float height)
{
    return uiFonts.get(height);
}

juce::Font LoudnessLookAndFeelManager::getIconFont(float height)
{
    return iconFonts.get(height);
}

int LoudnessLookAndFeelManager::getTextButtonWidth(const juce::Button& button) const
{
    const juce::Font font = createFont(13.0f);
    return static_cast<int>(std::ceil(font.getStringWidthFloat(button.getButtonText()))) + 36;
}
} // namespace ryx
