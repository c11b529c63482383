#pragma once

// The user-interface scale from the "scaleFactor" option text.

#include <juce_core/juce_core.h>

namespace ryx::LoudnessUiScale
{
/** Smallest and largest scale accepted from the settings file. */
constexpr float minScale = 0.5f;
constexpr float maxScale = 3.0f;

/** The scale of an option text such as "125% UI Scaling" (1.25): the number before the first
    '%' (or the whole text without one) divided by 100. An empty number gives 1.0, and so does
    anything that is not a plain non-negative decimal number or whose scale lies outside
    minScale..maxScale (the text comes from a file the user can edit). */
float fromOptionText(const juce::String& text);

/** The "scaleFactor" option read under the global options mutex, converted as above. */
float fromGlobalOptions();
} // namespace ryx::LoudnessUiScale
