/*
 * Forwards look-and-feel requests of pages and controls to a manager that the caller passes in and
 * that may be null. The null checks sit here, so callers need none of their own.
 */
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

namespace ryx::LoudnessGuiLookAndFeel
{
void apply(LoudnessLookAndFeelManager* manager, int role, juce::Component& component)
{
    if (manager != nullptr)
        manager->applyLookAndFeel(role, &component);
}

void reapply(LoudnessLookAndFeelManager* manager, juce::Component& component)
{
    if (manager != nullptr)
        manager->reapplyLookAndFeel(component);
}

juce::LookAndFeel* get(LoudnessLookAndFeelManager* manager, int role)
{
    return manager != nullptr ? manager->getLookAndFeel(role) : nullptr;
}

juce::Font getFont(LoudnessLookAndFeelManager* manager, float height)
{
    return manager != nullptr ? manager->getFont(height) : juce::Font(height);
}

juce::Slider::SliderLayout getSliderLayout(LoudnessLookAndFeelManager* manager, juce::Slider& slider)
{
    // The test is on the instance and not on the manager, so a null from either one falls back to
    // the slider's own look and feel.
    auto* normal = get(manager, LoudnessLookAndFeelManager::ROLE_NORMAL);
    return (normal != nullptr ? *normal : slider.getLookAndFeel()).getSliderLayout(slider);
}
} // namespace ryx::LoudnessGuiLookAndFeel
