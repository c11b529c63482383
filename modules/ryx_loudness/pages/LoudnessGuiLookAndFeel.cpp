#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

namespace ryx::LoudnessGuiLookAndFeel
{
void apply(LoudnessLookAndFeelManager* manager, int role, juce::Component& component)
{
    if (manager == nullptr)
        return;
    auto& properties = component.getProperties();
    properties.set("measurementType", role);
    properties.set("changeCounter", manager->getColourGeneration());
}

void reapply(LoudnessLookAndFeelManager* manager, juce::Component& component)
{
    const auto* role = component.getProperties().getVarPointer("measurementType");
    apply(manager, role != nullptr ? static_cast<int>(*role) : LoudnessLookAndFeelManager::ROLE_NORMAL,
          component);
}

juce::LookAndFeel* get(LoudnessLookAndFeelManager* /*manager*/, int /*role*/)
{
    return nullptr;
}

juce::Font getFont(LoudnessLookAndFeelManager* /*manager*/, float height)
{
    return juce::Font(height);
}

juce::Slider::SliderLayout getSliderLayout(LoudnessLookAndFeelManager* /*manager*/, juce::Slider& slider)
{
    return slider.getLookAndFeel().getSliderLayout(slider);
}
} // namespace ryx::LoudnessGuiLookAndFeel
