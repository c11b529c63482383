#pragma once

// Small texts shared by the GUI: the product name with its version, frequency labels and the
// file name of a path.

#include <juce_core/juce_core.h>

#include <string>

namespace ryx
{
/** The product's name followed by " v" and the version, e.g. "Ryx Quelvano v5.5.6".
    Built once on first use; any thread. */
const std::string& getProductNameAndVersion();

/** A frequency label: from 1000 Hz up the value in kHz with one decimal place and " kHz"
    ("1.0 kHz", "20.0 kHz"); below, the value with up to six significant digits and no trailing
    zeros and " Hz" ("440 Hz", "63.5 Hz"). Any thread. */
juce::String formatFrequency(float frequencyHz);

/** The part of a path after its last '/' or '\' (the whole path when it has neither): the
    file name of a path written with either separator ("C:\music\take.1.wav" gives
    "take.1.wav", "/home/a/b.flac" gives "b.flac"). Any thread. */
juce::String getFileNameFromPath(const juce::String& path);
} // namespace ryx
