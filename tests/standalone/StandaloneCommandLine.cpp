// The standalone command line: options parsed by the "option=value" rule, the usage text, and
// the state options on a processor (save, load with its refusals, reset before load).

#include "processor/ProcessorTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/standalone/LoudnessStandaloneCommandLine.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
namespace cli = LoudnessStandaloneCommandLine;

// The one parameter through which these tests watch the state being saved, loaded and reset.
constexpr int kGainSlot = PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2;

// Sets the value through the host parameter, in decibels and not in the normalised 0 to 1 range. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void setInputGain(LoudnessAudioProcessor& processor, float decibels)
{
    auto* parameter = processor.getHostParameters().getFloatParameter(kGainSlot);
    ASSERT_NE(parameter, nullptr);
    *parameter = decibels;
}

// Reads the engine's store and not the host parameter, so the tests see whether a change has
// really arrived there.
float inputGain(LoudnessAudioProcessor& processor)
{
    return processor.getEngine().getFloat(kGainSlot);
}

// Makes a file that is a well-formed JUCE state block but holds nothing except an empty element
// named `tag`. A loader can decode it and has only the tag to judge it by.
juce::File writeStateOfTag(const juce::File& file, const juce::String& tag)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement(tag), block);
    file.replaceWithData(block.getData(), block.getSize());
    return file;
}

// One command line and what parse() must make of it. An empty path stands for an option that was
// not given or has no value.
struct ParseCase
{
    juce::StringArray arguments;
    bool help;
    bool resetParams;
    const char* loadPreset;
    const char* savePreset;
};
} // namespace

TEST(StandaloneCommandLine, OptionsTakeValuesOnlyAfterTheEqualsSign)
{
    // An option's name must match in full up to the '=', so "--loadPresets=a" is not taken for
    // "--loadPreset". The flag "--help" counts even when a value follows it, as the last row
    // shows.
    const ParseCase cases[] = {
        {{}, false, false, "", ""},
        {{"--help", "--loadPreset=a.state"}, true, false, "a.state", ""},
        {{"--resetParams", "--savePreset=out/b.state"}, false, true, "", "out/b.state"},
        {{"--loadPreset", "a.state"}, false, false, "", ""},              // a separate value is not seen
        {{"--loadPreset="}, false, false, "", ""},                        // nothing after '='
        {{"--loadPreset=x=y"}, false, false, "x=y", ""},                  // the text after the first '='
        {{"--loadPresets=a", "--helpme", "-help"}, false, false, "", ""}, // other options
        {{"--savePreset=/abs/c.state", "--help=1"}, true, false, "", "/abs/c.state"},
    };
    for (const auto& c : cases)
    {
        const auto options = cli::parse(PluginCommandLine(c.arguments));
        const auto label = c.arguments.joinIntoString(" ");
        EXPECT_EQ(options.help, c.help) << label;
        EXPECT_EQ(options.resetParams, c.resetParams) << label;
        EXPECT_EQ(options.loadPreset, juce::String(c.loadPreset)) << label;
        EXPECT_EQ(options.savePreset, juce::String(c.savePreset)) << label;
    }
}

TEST(StandaloneCommandLine, UsageTextHasItsSixteenLines)
{
    const auto text = cli::getUsageText("Ryx Quelvano");
    ASSERT_TRUE(text.endsWith("\n"));
    juce::StringArray lines;
    // The final line feed is dropped first, as it would otherwise add an empty seventeenth line.
    // The empty quote set makes the quotation marks in the text ordinary characters for the split.
    lines.addTokens(text.dropLastCharacters(1), "\n", "");
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "Ryx Quelvano standalone CLI");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3],
              "  <standalone-app> [--help] [--resetParams] [--loadPreset=<path>] [--savePreset=<path>]");
    EXPECT_EQ(lines[7],
              "  --resetParams        Reset parameters after loading the remembered standalone state.");
    EXPECT_EQ(lines[13], "  app's \"Save current state...\" and \"Load a saved state...\" commands.");
    // The variable may stand on either of the last two lines, so a moved line break does not fail
    // the test.
    EXPECT_TRUE(lines[14].contains("RYX_TEMP_RUN") || lines[15].contains("RYX_TEMP_RUN"));
    EXPECT_TRUE(lines[15].contains("working folder"));
    // The usage text uses plain line feeds, unlike the traits file with its CR LF.
    EXPECT_FALSE(text.contains("\r"));
}

TEST(StandaloneCommandLine, SavedFileRestoresTheParametersThroughARelativePath)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    setInputGain(*processor, -6.0f);
    // An empty string means success for the preset functions and apply(); otherwise they return
    // the message to show.
    ASSERT_EQ(cli::savePresetFile(processor.get(), "saved.state"), "");
    ASSERT_TRUE(cwd.get().getChildFile("saved.state").existsAsFile());

    // Moves the gain away from the saved value, and the next check makes sure of it, so that the
    // -6 found after loading can only come from the file.
    setInputGain(*processor, 3.0f);
    ASSERT_FLOAT_EQ(inputGain(*processor), 3.0f);
    EXPECT_EQ(cli::loadPresetFile(processor.get(), "./saved.state"), "");
    EXPECT_FLOAT_EQ(inputGain(*processor), -6.0f);

    // An absolute path names the file itself.
    auto other = test::makeProcessor(true);
    // Loaded into a second, fresh processor, which shows that the file alone carries the value.
    const auto absolute = cwd.get().getChildFile("saved.state").getFullPathName();
    EXPECT_EQ(cli::loadPresetFile(other.get(), absolute), "");
    EXPECT_FLOAT_EQ(inputGain(*other), -6.0f);
}

TEST(StandaloneCommandLine, RefusedFilesSayWhyAndChangeNothing)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    setInputGain(*processor, -4.0f);
    const auto folder = cwd.get();

    folder.getChildFile("garbage.state").replaceWithText("this is no state file");
    // Decodes properly but carries another product's tag, so it gets past the format check and is
    // refused for compatibility.
    writeStateOfTag(folder.getChildFile("contour.state"), "RyxBrimwell");
    // create() leaves a file of zero bytes, which has a message of its own instead of being
    // reported as invalid.
    folder.getChildFile("empty.state").create();

    const struct
    {
        const char* path;
        juce::String expected;
    } cases[] = {
        {"missing.state",
         "State file does not exist: " + folder.getChildFile("missing.state").getFullPathName()},
        {"garbage.state", "Preset file is not a valid standalone state file: " +
                              folder.getChildFile("garbage.state").getFullPathName()},
        {"contour.state", "Preset file is not compatible with this standalone app: " +
                              folder.getChildFile("contour.state").getFullPathName()},
        {"empty.state", "State file is empty: " + folder.getChildFile("empty.state").getFullPathName()},
    };
    for (const auto& c : cases)
    {
        // Every refusal ends with a line feed, which is added here to keep it out of the table.
        EXPECT_EQ(cli::loadPresetFile(processor.get(), c.path), c.expected + "\n") << c.path;
        // The same processor serves all the cases, so a value changed by one refused file would
        // also show in the ones after it.
        EXPECT_FLOAT_EQ(inputGain(*processor), -4.0f) << c.path;
    }

    // A block of this product whose tag differs only in case is accepted.
    auto source = test::makeProcessor(true);
    setInputGain(*source, -2.0f);
    juce::MemoryBlock block;
    source->getStateInformation(block);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    // Only the root tag is altered and the parameters inside stay as saved, so this load tests
    // nothing but the comparison of the tag.
    xml->setTagName(juce::String(RyxProduct::processorName).toLowerCase());
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    folder.getChildFile("lower.state").replaceWithData(block.getData(), block.getSize());
    EXPECT_EQ(cli::loadPresetFile(processor.get(), "lower.state"), "");
    // The source was set to -2 and this processor still stood at -4, so the new value proves the
    // file was really applied.
    EXPECT_FLOAT_EQ(inputGain(*processor), -2.0f);
}

TEST(StandaloneCommandLine, SaveIntoAMissingFolderFailsWithTheFolder)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    // The message names the folder that is missing, not the file that was asked for.
    EXPECT_EQ(cli::savePresetFile(processor.get(), "no/such/dir/x.state"),
              "State file directory does not exist: " +
                  cwd.get().getChildFile("no/such/dir").getFullPathName() + "\n");
    // Not even the first part of the path is made. Saving a state never creates folders, whereas
    // the parameter traits dump does.
    EXPECT_FALSE(cwd.get().getChildFile("no").exists());
}

TEST(StandaloneCommandLine, ApplyResetsThenLoadsThenSavesAndStopsAtTheFirstError)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    // Read from a processor nobody has touched yet, so the test does not depend on what the
    // default is.
    const float defaultGain = inputGain(*processor);

    setInputGain(*processor, -8.0f);
    ASSERT_EQ(cli::savePresetFile(processor.get(), "eight.state"), "");
    // Three gains are now in play: the default, -8 in the file and 5 at present. The value found
    // after apply() tells which step had the last word.
    setInputGain(*processor, 5.0f);

    // Reset first, then the file decides the values it holds.
    cli::Options options;
    options.resetParams = true;
    options.loadPreset = "eight.state";
    options.savePreset = "copy.state";
    EXPECT_EQ(cli::apply(processor.get(), options), "");
    // With the reset running after the load, the default would be found here instead of -8.
    EXPECT_FLOAT_EQ(inputGain(*processor), -8.0f);
    EXPECT_TRUE(cwd.get().getChildFile("copy.state").existsAsFile());

    // Reset alone puts the default back.
    cli::Options reset;
    reset.resetParams = true;
    EXPECT_EQ(cli::apply(processor.get(), reset), "");
    EXPECT_FLOAT_EQ(inputGain(*processor), defaultGain);

    // A failed load ends it: nothing is saved.
    cli::Options failing;
    failing.loadPreset = "missing.state";
    failing.savePreset = "never.state";
    // Only the beginning is compared, because the full path follows it.
    EXPECT_TRUE(cli::apply(processor.get(), failing).startsWith("State file does not exist: "));
    // apply() returns at the failed load, so the save that was asked for along with it is not
    // reached.
    EXPECT_FALSE(cwd.get().getChildFile("never.state").exists());

    // Options without a value are skipped silently.
    EXPECT_EQ(cli::apply(processor.get(), cli::Options{}), "");
}

TEST(StandaloneCommandLine, WithoutALoudnessProcessorNothingIsDone)
{
    // The processor is checked before the options, so even options that ask for nothing report the
    // missing processor.
    EXPECT_EQ(cli::apply(nullptr, cli::Options{}), "Failed to access the standalone processor.\n");
    EXPECT_EQ(cli::loadPresetFile(nullptr, "x"), "Failed to access the standalone processor.\n");
    EXPECT_EQ(cli::savePresetFile(nullptr, "x"), "Failed to access the standalone processor.\n");

    // A processor of another kind is no standalone processor of ours.
    juce::AudioProcessorGraph other;
    EXPECT_EQ(cli::apply(&other, cli::Options{}), "Failed to access the standalone processor.\n");

    // A processor whose bundle lost its engine.
    auto processor = test::makeProcessor(true);
    // Kept aside so that the processor is destroyed with the same engine pointer it was made with.
    // The check in between is an EXPECT, which does not return, so the pointer is put back even
    // when it fails.
    Loudness* engine = processor->loudness;
    processor->loudness = nullptr;
    // A message of its own, so that a missing engine can be told from a processor of the wrong
    // kind.
    EXPECT_EQ(cli::apply(processor.get(), cli::Options{}), "Failed to access the loudness processor.\n");
    processor->loudness = engine;
}
} // namespace ryx
