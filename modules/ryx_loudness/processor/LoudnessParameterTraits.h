#pragma once

// The parameter-description file of a standalone program: every parameter slot of the product
// with its host parameter (when published), the store's flags and stored value, as one line of
// JSON for tools outside the program.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
class LoudnessAudioProcessor;

namespace LoudnessParameterTraits
{
/** The description document of `processor`: the head keys, then per kind the slot count, the
    published count and one entry per slot, in the file's key order. Reads the host parameter
    objects and the engine's store without locks; changes nothing. Message thread. */
juce::var makeDocument(const LoudnessAudioProcessor& processor);

/** The file `path` names: a path beginning with '/' directly, any other non-empty path below
    the current working directory ("." and ".." resolved), an empty path
    <processor name>-param-traits.json in the working directory. */
juce::File resolveTarget(const juce::String& path);

/** Creates the target's folder with its missing parents, then replaces the target by the
    document's one-line JSON text followed by CR LF, through a temporary file beside it (an
    existing target stays unchanged when writing fails). Logs "Wrote parameter traits to file: "
    or the failure lines through juce::Logger. True when the file was written. */
bool write(const juce::var& document, const juce::File& target);

/** A float value as JSON: the number widened to double, or "nan", "inf", "-inf". */
juce::var floatValue(float value);

/** JUCE's number of a parameter category and its name ("unknown" for other values). */
const char* categoryName(int category) noexcept;
/** True for the six meter categories (131072 to 131077). */
bool isMeterCategory(int category) noexcept;

/** A bool parameter's normalised default reads true above 0.5; its current value from 0.5 on. */
constexpr bool boolDefault(float normalisedDefault) noexcept
{
    return normalisedDefault > 0.5f;
}
constexpr bool boolCurrent(float normalisedValue) noexcept
{
    return normalisedValue >= 0.5f;
}
} // namespace LoudnessParameterTraits
} // namespace ryx
