// The parameter-description dump: one line of JSON with CR LF, every slot of every kind with
// the common keys, the kind's keys for published slots, non-finite floats as texts, and the
// target file's folder made, its default name, and failures that leave an existing file alone.

#include "processor/ProcessorTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/processor/LoudnessParameterTraits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
namespace traits = LoudnessParameterTraits;

// Parses with EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns
// a value. After a parse failure the caller therefore goes on with a void document. `rawText`
// receives the text before parsing, so line endings can be checked as they stand in the file.
juce::var readDocument(const juce::File& file, juce::String* rawText = nullptr)
{
    const auto text = file.loadFileAsString();
    if (rawText != nullptr)
        *rawText = text;
    juce::var document;
    EXPECT_TRUE(juce::JSON::parse(text, document).wasOk()) << file.getFullPathName();
    return document;
}

// Keys come back in the order in which the object holds them, so comparing this list with an
// expected one checks the order as well as the names. Anything that is not a JSON object gives an
// empty list.
juce::StringArray keysOf(const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add(property.name.toString());
    return keys;
}

/** The first float slot after `after` that the processor does not publish, -1 when none. */
int nextUnpublishedFloat(const LoudnessHostParameters& published, int after = -1)
{
    // Starts one past `after`: the default of -1 begins at slot 0, and passing an earlier result
    // finds the next distinct slot. A failed first search returns -1, which makes a second search
    // start at 0 again and fail as well.
    for (int slot = after + 1; slot < kPluginParamFloatCount; ++slot)
        if (published.getFloatParameter(slot) == nullptr)
            return slot;
    return -1;
}

/** Captures what is logged while it lives. */
class ScopedLogCapture : public juce::Logger
{
public:
    // `previous` is read in the initialiser list, before this object takes the logger's place. It
    // may be null, which JUCE accepts as "no logger" when it is put back.
    ScopedLogCapture()
        : previous(juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger(this);
    }
    // JUCE keeps only a raw pointer to the current logger, so it must be taken back before this
    // object is gone. Captures must end in the reverse order of their making.
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger(previous); }

    juce::StringArray lines;

private:
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::Logger* previous;
};
} // namespace

TEST(ParameterTraits, DocumentHoldsEverySlotWithTheKeysOfItsKind)
{
    // Relative targets in this test land in this folder, and it is declared first so that it
    // outlives the processor and the log capture.
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    const auto& published = processor->getHostParameters();

    // Made after the processor, so that nothing logged during its construction ends up in `lines`.
    ScopedLogCapture log;
    ASSERT_TRUE(processor->dumpParameterTraits("out/sub/t.json"));
    const auto file = cwd.get().getChildFile("out/sub/t.json");
    ASSERT_TRUE(file.existsAsFile());
    // Compares the whole list, so a second message would fail the test just as a wrong one would.
    ASSERT_EQ(log.lines, juce::StringArray("Wrote parameter traits to file: " + file.getFullPathName()));

    juce::String text;
    const auto document = readDocument(file, &text);
    EXPECT_TRUE(text.endsWith("}\r\n"));
    // indexOfChar() finds the first line feed. If that is already the last character, no other one
    // can come before it.
    EXPECT_EQ(text.indexOfChar('\n'), text.length() - 1) << "one line only";

    EXPECT_EQ(
        keysOf(document),
        juce::StringArray({"version", "pluginName", "pluginShortName", "generatedAtUtc", "floatEnumCount",
                           "floatSupportedCount", "floatParams", "intEnumCount", "intSupportedCount",
                           "intParams", "boolEnumCount", "boolSupportedCount", "boolParams"}));
    EXPECT_EQ(static_cast<int>(document["version"]), 1);
    EXPECT_EQ(document["pluginName"].toString(), RyxProduct::pluginName);
    EXPECT_EQ(document["pluginShortName"].toString(), RyxProduct::processorName);
    // fromISO8601() returns time 0 for text it cannot parse, so a positive value also proves that
    // the format is right.
    EXPECT_TRUE(juce::Time::fromISO8601(document["generatedAtUtc"].toString()).toMilliseconds() > 0);

    // One row per parameter kind. The `kind` text is the prefix of the document's keys, so "float"
    // leads to "floatEnumCount", "floatParams" and "floatSupportedCount".
    const struct
    {
        const char* kind;
        int count;
        int numKeys; // of a published entry
    } kinds[] = {
        {"float", kPluginParamFloatCount, 21},
        {"int", kPluginParamIntCount, 14},
        {"bool", kPluginParamBoolCount, 13},
    };
    int supportedTotal = 0;
    for (const auto& kind : kinds)
    {
        const juce::String name(kind.kind);
        EXPECT_EQ(static_cast<int>(document[juce::Identifier(name + "EnumCount")]), kind.count);
        const auto* entries = document[juce::Identifier(name + "Params")].getArray();
        // The two fatal checks guard the loop below: `entries` is dereferenced there, and
        // getReference() is called for each slot up to `kind.count`.
        ASSERT_NE(entries, nullptr);
        ASSERT_EQ(entries->size(), kind.count);
        int supported = 0;
        for (int slot = 0; slot < kind.count; ++slot)
        {
            const auto& entry = entries->getReference(slot);
            const auto keys = keysOf(entry);
            EXPECT_EQ(static_cast<int>(entry["index"]), slot);
            // Cuts the joined keys at ",supported". "index,supported,latency" leaves "index",
            // while a key placed between the two would leave "index,other" and fail.
            EXPECT_EQ(keys.joinIntoString(",").upToFirstOccurrenceOf(",supported", false, false), "index");
            if (static_cast<bool>(entry["supported"]))
            {
                ++supported;
                EXPECT_EQ(keys.size(), kind.numKeys) << name << " " << slot;
                // The five common keys, listed below for unpublished slots, take positions 0 to 4,
                // so the first key that only published slots have stands at 5.
                EXPECT_EQ(keys[5], "id");
            }
            else
            {
                EXPECT_EQ(keys, juce::StringArray(
                                    {"index", "supported", "latency", "latencyDeferred", "cachedValue"}))
                    << name << " " << slot;
            }
        }
        // The count written in the document must agree with the flags counted here, slot by slot.
        EXPECT_EQ(static_cast<int>(document[juce::Identifier(name + "SupportedCount")]), supported);
        supportedTotal += supported;
    }
    // Ties the flags to the processor itself: the supported slots of the three kinds together are
    // as many as the host parameters it publishes.
    EXPECT_EQ(supportedTotal, published.getNumPublished());

    // One published float entry in full.
    const auto& gain = (*document["floatParams"].getArray())[PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2];
    const auto* host = published.getFloatParameter(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2);
    // Fatal, since the range and value checks below dereference `host`.
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(gain["id"].toString(), PluginParams::getFloatParamId(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2));
    EXPECT_DOUBLE_EQ(static_cast<double>(gain["parameterMin"]), host->getNormalisableRange().start);
    EXPECT_DOUBLE_EQ(static_cast<double>(gain["parameterMax"]), host->getNormalisableRange().end);
    EXPECT_DOUBLE_EQ(static_cast<double>(gain["currentValue"]), host->get());
    // JUCE builds a category from a group in the upper 16 bits and a number in the lower ones:
    // input gain is group 1, number 0, so 1 << 16 = 65536.
    EXPECT_EQ(static_cast<int>(gain["parameterCategory"]), 65536);
    EXPECT_EQ(gain["parameterCategoryName"].toString(), "inputGain");
    EXPECT_FALSE(static_cast<bool>(gain["parameterMeterCategory"]));
}

TEST(ParameterTraits, NonFiniteStoredValuesAndBoolBoundaries)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    auto& store = processor->getEngine();
    // Slots without host parameter, so that the values stay in the store as they are.
    const int unpublished = nextUnpublishedFloat(processor->getHostParameters());
    const int another = nextUnpublishedFloat(processor->getHostParameters(), unpublished);
    // Checking the second slot is enough: had the first search found nothing, the second would
    // have started at 0 and returned -1 too.
    ASSERT_GE(another, 0);
    store.setFloat(unpublished, -std::numeric_limits<float>::infinity(), true);
    store.setFloat(another, std::numeric_limits<float>::quiet_NaN(), true);

    // A bool host parameter at exactly 0.5 reads true.
    juce::AudioProcessorParameter* boolean = nullptr;
    int boolSlot = -1;
    // The assignment inside the condition ends the loop at the first published bool, because the
    // loop header tests `boolean` again. `boolSlot` then names the entry to look up in the
    // document.
    for (int slot = 0; slot < kPluginParamBoolCount && boolean == nullptr; ++slot)
        if ((boolean = processor->getHostParameters().getBoolParameter(slot)) != nullptr)
            boolSlot = slot;
    ASSERT_NE(boolean, nullptr);
    boolean->setValue(0.5f);

    ASSERT_TRUE(processor->dumpParameterTraits("t.json"));
    const auto document = readDocument(cwd.get().getChildFile("t.json"));
    const auto& floats = *document["floatParams"].getArray();
    // JSON has no number for infinity or NaN, so these values are expected as strings and the
    // document still parses.
    EXPECT_EQ(floats[unpublished]["cachedValue"], juce::var("-inf"));
    EXPECT_EQ(floats[another]["cachedValue"], juce::var("nan"));
    // Checks the type apart from the value, since a number 1 would also convert to true in the
    // next check.
    EXPECT_TRUE((*document["boolParams"].getArray())[boolSlot]["currentValue"].isBool());
    EXPECT_TRUE(static_cast<bool>((*document["boolParams"].getArray())[boolSlot]["currentValue"]));

    // Finite values are expected as doubles widened from float. 0.1f becomes about 0.1000000015,
    // so a plain 0.1 would not match, whereas -60 is exact in both types.
    const struct
    {
        float value;
        juce::var expected;
    } numbers[] = {{-std::numeric_limits<float>::infinity(), "-inf"},
                   {std::numeric_limits<float>::infinity(), "inf"},
                   {std::numeric_limits<float>::quiet_NaN(), "nan"},
                   {0.1f, static_cast<double>(0.1f)},
                   {-60.0f, -60.0}};
    for (const auto& n : numbers)
        EXPECT_EQ(traits::floatValue(n.value), n.expected) << n.value;

    // The two conversions differ at exactly 0.5: a default must lie above it to be true, a current
    // value only has to reach it. Sharing one comparison between them would break one of these
    // checks.
    EXPECT_FALSE(traits::boolDefault(0.5f));
    EXPECT_TRUE(traits::boolDefault(0.5001f));
    EXPECT_TRUE(traits::boolCurrent(0.5f));
    EXPECT_FALSE(traits::boolCurrent(0.4999f));
}

TEST(ParameterTraits, CategoryNamesAndMeterFlags)
{
    // Meters are group 2 of JUCE's categories, from 2 * 65536 = 131072 up to 131077. 131078 lies
    // just past the last one and must be neither named nor flagged as a meter, though it has the
    // same upper bits.
    const struct
    {
        int category;
        const char* name;
        bool meter;
    } cases[] = {{0, "genericParameter", false},
                 {65536, "inputGain", false},
                 {65537, "outputGain", false},
                 {131072, "inputMeter", true},
                 {131074, "compressorLimiterGainReductionMeter", true},
                 {131077, "otherMeter", true},
                 {131078, "unknown", false},
                 {1, "unknown", false}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(traits::categoryName(c.category), c.name) << c.category;
        EXPECT_EQ(traits::isMeterCategory(c.category), c.meter) << c.category;
    }
}

TEST(ParameterTraits, TargetFileResolution)
{
    const test::ScopedWorkingDirectory cwd;
    const auto here = cwd.get();
    // An empty path stands for the default name, placed in the working directory.
    EXPECT_EQ(traits::resolveTarget(""),
              here.getChildFile(juce::String(RyxProduct::processorName) + "-param-traits.json"));
    // The ".." is resolved in the text of the path: no folder "a" exists here, and none is needed.
    EXPECT_EQ(traits::resolveTarget("a/../b/t.json"), here.getChildFile("b/t.json"));
    EXPECT_EQ(traits::resolveTarget(here.getFullPathName() + "/abs.json"), here.getChildFile("abs.json"));

    auto processor = test::makeProcessor(true);
    ASSERT_TRUE(processor->dumpParameterTraits(""));
    // Spelled out instead of built from RyxProduct, so a change of the product's name shows up
    // here even though the check at the top of this test would follow it.
    EXPECT_TRUE(here.getChildFile("RyxQuelvano-param-traits.json").existsAsFile());
}

TEST(ParameterTraits, FailuresAreLoggedAndLeaveAnExistingFileAlone)
{
    const test::ScopedWorkingDirectory cwd;
    auto processor = test::makeProcessor(true);
    const auto here = cwd.get();

    // A file where the folder should be: the folder cannot be made.
    here.getChildFile("blocker").replaceWithText("x");
    {
        // Each failure gets its own capture, so `lines` starts empty and the messages can be
        // counted.
        ScopedLogCapture log;
        EXPECT_FALSE(processor->dumpParameterTraits("blocker/t.json"));
        ASSERT_EQ(log.lines.size(), 2);
        EXPECT_EQ(log.lines[0], "Failed to create parameter trait output directory: " +
                                    here.getChildFile("blocker").getFullPathName());
        // Only the first message has a fixed text. The second must be there, but its wording is
        // left open.
        EXPECT_TRUE(log.lines[1].isNotEmpty());
    }

    // A folder in the target's place is not replaced.
    here.getChildFile("taken.json").createDirectory();
    {
        ScopedLogCapture log;
        EXPECT_FALSE(processor->dumpParameterTraits("taken.json"));
        // Unlike the failed folder above, this failure logs exactly one message.
        EXPECT_EQ(log.lines, juce::StringArray("Failed to write parameter traits to file: " +
                                               here.getChildFile("taken.json").getFullPathName()));
        EXPECT_TRUE(here.getChildFile("taken.json").isDirectory());
    }

    // A target in a folder without write access stays as it was (not for root, who may write anyway).
    const auto locked = here.getChildFile("locked");
    locked.createDirectory();
    const auto existing = locked.getChildFile("t.json");
    existing.replaceWithText("old");
    // Takes write permission from the folder only, not from the file in it. A file that can itself
    // be written is thus still expected to stay unchanged.
    locked.setReadOnly(true);
    if (!locked.hasWriteAccess())
    {
        EXPECT_FALSE(processor->dumpParameterTraits(existing.getFullPathName()));
        EXPECT_EQ(existing.loadFileAsString(), "old");
    }
    // Deleting a file needs write permission on its folder, so it is given back before the test's
    // folder is cleared away. The checks above are EXPECTs, which do not return early, so this
    // line is reached even when they fail.
    locked.setReadOnly(false);
}
} // namespace ryx
