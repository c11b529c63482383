/*
 * Turns the state options into calls on the standalone processor and reports each outcome as text,
 * empty meaning success. parse fills an Options value, and apply takes it through reset, load and
 * save, stopping at the first error. Loading reads the file once into memory, compares its XML
 * root tag with that of the processor's present state, and only then restores those same bytes. No
 * state is kept here between calls, so loadPresetFile and savePresetFile also work on their own
 * with any processor pointer.
 */
#include <ryx_loudness/standalone/LoudnessStandaloneCommandLine.h>

#include <ryx_loudness/framework/PluginStateFile.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

namespace ryx::LoudnessStandaloneCommandLine
{
namespace
{
const char* const kNoProcessor = "Failed to access the standalone processor.\n";
const char* const kNoEngine = "Failed to access the loudness processor.\n";

// Maps a juce::Result onto the convention used here: the message plus a line feed for a failure,
// an empty text for success.
juce::String withLineFeed(const juce::Result& result)
{
    return result.failed() ? result.getErrorMessage() + "\n" : juce::String();
}

/** The root tag of a binary state block, empty when the block holds no readable XML. */
juce::String rootTagOf(const void* data, int size)
{
    // Null when the block lacks JUCE's binary XML header or its text does not parse; both end as
    // an empty tag.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, size);
    return xml != nullptr ? xml->getTagName() : juce::String();
}
} // namespace

Options parse(const PluginCommandLine& commandLine)
{
    Options options;
    options.help = commandLine.hasOption("--help");
    options.resetParams = commandLine.hasOption("--resetParams");
    options.loadPreset = commandLine.getValue("--loadPreset");
    options.savePreset = commandLine.getValue("--savePreset");
    return options;
}

juce::String getUsageText(const juce::String& applicationName)
{
    juce::String text;
    text << applicationName << " standalone CLI\n"
         << "\n"
         << "Usage:\n"
         << "  <standalone-app> [--help] [--resetParams] [--loadPreset=<path>] [--savePreset=<path>]\n"
         << "\n"
         << "Options:\n"
         << "  --help               Show this help and exit.\n"
         << "  --resetParams        Reset parameters after loading the remembered standalone state.\n"
         << "  --loadPreset=<path>  Load a preset/state file before opening the window.\n"
         << "  --savePreset=<path>  Save the resulting preset/state file and exit.\n"
         << "\n"
         << "Notes:\n"
         << "  --loadPreset and --savePreset use the same file format as the standalone\n"
         << "  app's \"Save current state...\" and \"Load a saved state...\" commands.\n"
         << "  Capture runs (--capture, --captureName=<name>) write their video files into the\n"
         << "  folder named by RYX_TEMP_RUN (an absolute path); unset or relative: the working folder.\n";
    return text;
}

juce::String apply(juce::AudioProcessor* processor, const Options& options)
{
    // The cast also gives null for a null processor, so one test covers a missing processor and
    // one of another type.
    auto* loudnessProcessor = dynamic_cast<LoudnessAudioProcessor*>(processor);
    if (loudnessProcessor == nullptr)
        return kNoProcessor;
    Loudness* engine = loudnessProcessor->loudness;
    if (engine == nullptr)
        return kNoEngine;
    // The order decides the result: a preset is loaded over the reset values, and the save comes
    // last so that the file holds the outcome of both. A preset that fails to load leaves the save
    // undone, but an earlier reset stays in effect.
    if (options.resetParams)
        engine->resetParams(true, true, true);
    if (options.loadPreset.isNotEmpty())
        if (auto error = loadPresetFile(processor, options.loadPreset); error.isNotEmpty())
            return error;
    if (options.savePreset.isNotEmpty())
        if (auto error = savePresetFile(processor, options.savePreset); error.isNotEmpty())
            return error;
    return {};
}

juce::String loadPresetFile(juce::AudioProcessor* processor, const juce::String& path)
{
    if (processor == nullptr)
        return kNoProcessor;
    const auto file = PluginCommandLine::resolvePath(path);
    juce::MemoryBlock block;
    if (const auto read = PluginStateFile::readStateFile(file, block); read.failed())
        return withLineFeed(read);

    const int size = static_cast<int>(block.getSize());
    const auto fileTag = rootTagOf(block.getData(), size);
    // Tested before the processor is touched, so an unreadable file leaves its state alone.
    if (fileTag.isEmpty())
        return "Preset file is not a valid standalone state file: " + file.getFullPathName() + "\n";

    // The present state is serialised only to learn its root tag, which serves as the mark of the
    // processor type.
    juce::MemoryBlock current;
    processor->getStateInformation(current);
    const auto currentTag = rootTagOf(current.getData(), static_cast<int>(current.getSize()));
    // The tags are compared without regard to case. A processor whose own state yields no tag
    // cannot be compared, so the file is then accepted.
    if (currentTag.isNotEmpty() && !currentTag.equalsIgnoreCase(fileTag))
        return "Preset file is not compatible with this standalone app: " + file.getFullPathName() + "\n";

    // The bytes already read are the ones restored: the file is not read a second time.
    if (auto* receiver = dynamic_cast<PluginStateFileReceiver*>(processor))
    {
        // restoreState can report a refusal, which becomes an error text here; setStateInformation
        // below returns nothing, so that path ends as a success.
        if (receiver->restoreState(block.getData(), size).failed())
            return "Preset file is not a valid standalone state file: " + file.getFullPathName() + "\n";
        return {};
    }
    processor->setStateInformation(block.getData(), size);
    return {};
}

juce::String savePresetFile(juce::AudioProcessor* processor, const juce::String& path)
{
    if (processor == nullptr)
        return kNoProcessor;
    // The path is resolved exactly as for loading, so the same argument names the same file in
    // both directions.
    return withLineFeed(
        PluginStateFile::saveProcessorState(*processor, PluginCommandLine::resolvePath(path)));
}
} // namespace ryx::LoudnessStandaloneCommandLine
