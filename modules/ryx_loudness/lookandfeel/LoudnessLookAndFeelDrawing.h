#pragma once

// Small drawing helpers the widget overrides of LoudnessLookAndFeel share: translucent black and
// white, component flags, gradients with one stop between their ends.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx::LoudnessLookAndFeelDrawing
{
/** Opaque black or white with the alpha byte round(alpha x 255). */
inline juce::Colour black(float alpha)
{
    return juce::Colours::black.withAlpha(alpha);
}

inline juce::Colour white(float alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}

/** A component property read as a bool (absent: false). */
inline bool hasFlag(const juce::Component& component, const char* name)
{
    return component.getProperties()[name];
}

/** A linear gradient from `start` to `end`. */
inline juce::ColourGradient linearGradient(juce::Colour from, juce::Point<float> start, juce::Colour to,
                                           juce::Point<float> end)
{
    return juce::ColourGradient(from, start, to, end, false);
}

/** A linear gradient with one more colour at `stop` (0..1). */
inline juce::ColourGradient linearGradient(juce::Colour from, juce::Point<float> start, juce::Colour to,
                                           juce::Point<float> end, double stop, juce::Colour middle)
{
    auto gradient = linearGradient(from, start, to, end);
    gradient.addColour(stop, middle);
    return gradient;
}

/** A radial gradient from its centre to the radius through `edge`. */
inline juce::ColourGradient radialGradient(juce::Colour inner, juce::Point<float> centre, juce::Colour outer,
                                           juce::Point<float> edge)
{
    return juce::ColourGradient(inner, centre, outer, edge, true);
}

/** A radial gradient with one more colour at `stop` (0..1). */
inline juce::ColourGradient radialGradient(juce::Colour inner, juce::Point<float> centre, juce::Colour outer,
                                           juce::Point<float> edge, double stop, juce::Colour middle)
{
    auto gradient = radialGradient(inner, centre, outer, edge);
    gradient.addColour(stop, middle);
    return gradient;
}
} // namespace ryx::LoudnessLookAndFeelDrawing
