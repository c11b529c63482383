#pragma once

// The standalone programs' command line: the usage text and the state options "--resetParams",
// "--loadPreset=<path>" and "--savePreset=<path>" applied to the standalone processor.
//
// Every operation returns an error text, empty on success; each error text ends in a line feed
// and is meant for the standard error stream.

#include <ryx_loudness/framework/PluginRunMode.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
namespace LoudnessStandaloneCommandLine
{
/** The parsed options. A path option without a value after '=' is empty. */
struct Options
{
    bool help = false;
    bool resetParams = false;
    juce::String loadPreset;
    juce::String savePreset;
};

/** "--help" and "--resetParams" when present; the values of "--loadPreset=" and "--savePreset=". */
Options parse(const PluginCommandLine& commandLine);

/** The sixteen lines of usage text, each ending in a line feed; the first names the program;
    the last two say where capture runs put their video files. */
juce::String getUsageText(const juce::String& applicationName);

/** In order, ending at the first error: the processor must be a LoudnessAudioProcessor with an
    engine; "--resetParams" resets every parameter; "--loadPreset" loads; "--savePreset" saves.
    Message thread. */
juce::String apply(juce::AudioProcessor* processor, const Options& options);

/** Loads a state file (path resolved as PluginCommandLine::resolvePath) into the processor.
    Refuses a file that holds no binary state ("Preset file is not a valid standalone state file: ")
    or the state of another processor ("Preset file is not compatible with this standalone app: ");
    a refused file changes nothing. Message thread. */
juce::String loadPresetFile(juce::AudioProcessor* processor, const juce::String& path);

/** Saves the processor's state into the file (path resolved as for loading). Message thread. */
juce::String savePresetFile(juce::AudioProcessor* processor, const juce::String& path);
} // namespace LoudnessStandaloneCommandLine
} // namespace ryx
