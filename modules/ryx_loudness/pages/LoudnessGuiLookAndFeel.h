#pragma once

// The look-and-feel calls of the tab pages and their controls in the forms these need: a page
// or control can exist before it has a look-and-feel manager (a registry made on its own, a
// main view not yet attached), and then these do nothing or give JUCE's defaults.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class LoudnessLookAndFeelManager;

namespace LoudnessGuiLookAndFeel
{
/** The manager's applyLookAndFeel (role 0 Source, 1 Normal, 2 Target, 3 Output); nothing
    without a manager. Message thread. */
void apply(LoudnessLookAndFeelManager* manager, int role, juce::Component& component);

/** The manager's reapplyLookAndFeel; nothing without a manager. */
void reapply(LoudnessLookAndFeelManager* manager, juce::Component& component);

/** The role's look-and-feel instance; null (JUCE's default) without a manager. */
juce::LookAndFeel* get(LoudnessLookAndFeelManager* manager, int role);

/** The UI font at a height (labels and hyperlinks use 13); JUCE's default face without a
    manager. */
juce::Font getFont(LoudnessLookAndFeelManager* manager, float height);

/** The slider layout (slider and text-box areas) that the Normal look and feel computes; the
    slider's own look and feel's without a manager. */
juce::Slider::SliderLayout getSliderLayout(LoudnessLookAndFeelManager* manager, juce::Slider& slider);
} // namespace LoudnessGuiLookAndFeel
} // namespace ryx
