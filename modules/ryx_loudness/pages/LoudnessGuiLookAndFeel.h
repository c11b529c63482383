#pragma once

// The look-and-feel calls of the tab pages and their controls, in one place. The manager does
// not hold look-and-feel instances or fonts yet: until it does, a component is only marked with
// its role (the properties the look and feel reads), fonts are JUCE's default face at the
// height asked for, and the Normal instance is the component's own look and feel. Switch these
// functions to the manager's applyLookAndFeel, reapplyLookAndFeel, getLookAndFeel and getFont
// when it has them; callers stay as they are.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class LoudnessLookAndFeelManager;

namespace LoudnessGuiLookAndFeel
{
/** Gives the component the look and feel of a role (0 Source, 1 Normal, 2 Target, 3 Output):
    sets its properties "measurementType" (the role) and "changeCounter". Nothing without a
    manager. Message thread. */
void apply(LoudnessLookAndFeelManager* manager, int role, juce::Component& component);

/** Applies again the role stored in the component's "measurementType" property (Normal when it
    has none). */
void reapply(LoudnessLookAndFeelManager* manager, juce::Component& component);

/** The look-and-feel instance of a role for components that are not in the tree (popup menus);
    null means JUCE's default. */
juce::LookAndFeel* get(LoudnessLookAndFeelManager* manager, int role);

/** The UI font at a height (labels and hyperlinks use 13). */
juce::Font getFont(LoudnessLookAndFeelManager* manager, float height);

/** The slider layout (slider and text-box areas) that the Normal look and feel computes. */
juce::Slider::SliderLayout getSliderLayout(LoudnessLookAndFeelManager* manager, juce::Slider& slider);
} // namespace LoudnessGuiLookAndFeel
} // namespace ryx
