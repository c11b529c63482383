// "*.preset" / "*.theme" files: round trips, and malformed, truncated, wrong-typed and huge files
// refused with a message that names the file, without changing the output.

#include <ryx_loudness/framework/LoudnessPresetsFile.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Runs the reader and writer of LoudnessPresetsFile over files in a temporary folder. The sample
// list is read, written and read again for the round trip, and cut short to serve as one of the
// broken texts. Reads fill an array owned by the caller and report through a result, so the tests
// check both the message and what is left in the array or in the old file.
const char* const kList = R"([
  {"name": "Warm", "category": "Mixing", "tags": ["a", "b"], "user": true, "themeNameHint": "Ryx Red",
   "options": {"version": 2, "scaleLookahead": false}, "parametersInt": {"phaseMode": 1},
   "parametersFloat": {"attackMs": 12.5, "releaseMs": 100}, "parametersBool": {"adaptiveSPL": true},
   "somethingElse": [1, 2]},
  {"name": "Ryx Default", "options": {"version": 2}, "parametersFloat": {"sourceR": 255, "outputB": 0}}])";

TEST(LoudnessPresetsFile, RoundTripKeepsEveryField)
{
    test::ScopedTempFolder folder;
    const auto source = folder.get().getChildFile("in.preset");
    ASSERT_TRUE(source.replaceWithText(kList));
    juce::Array<juce::var> entries;
    ASSERT_TRUE(LoudnessPresetsFile::readEntries(source, entries).wasOk());
    ASSERT_EQ(entries.size(), 2);

    // The other extension on purpose: the same reader and writer handle both kinds of file.
    const auto copy = folder.get().getChildFile("out.theme");
    ASSERT_TRUE(LoudnessPresetsFile::writeEntries(copy, entries).wasOk());
    juce::Array<juce::var> again;
    ASSERT_TRUE(LoudnessPresetsFile::readEntries(copy, again).wasOk());
    EXPECT_EQ(juce::JSON::toString(juce::var(again)), juce::JSON::toString(juce::var(entries)));
    // The comparison above would also pass if both reads dropped the same field, so a few values
    // are checked against the sample itself, including a key outside the usual sections.
    EXPECT_DOUBLE_EQ(static_cast<double>(again[0]["parametersFloat"]["attackMs"]), 12.5);
    EXPECT_TRUE(static_cast<bool>(again[0]["parametersBool"]["adaptiveSPL"]));
    EXPECT_EQ(again[0]["somethingElse"].size(), 2);
}

TEST(LoudnessPresetsFile, BadFilesAreRefusedAndChangeNothing)
{
    test::ScopedTempFolder folder;
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Cuts the text right after "sourceR": so its value and all closing brackets are gone. The
    // string must outlive the cases, which keep a raw pointer into it.
    const juce::String truncated = juce::String(kList).dropLastCharacters(20);
    // Empty text parses to nothing and fails at the list check, while a bare 42 fails in the
    // parser, since JUCE accepts just an object or an array at the top level. Entry numbers in the
    // messages count from 1, so the 3 in the second place is entry 2.
    const Case cases[] = {
        {"", "Preset file does not hold a list of entries: "},
        {"{not json", "Preset file is not valid JSON"},
        {truncated.toRawUTF8(), "Preset file is not valid JSON"},
        {R"({"name": "single"})", "Preset file does not hold a list of entries: "},
        {"42", "Preset file is not valid JSON"},
        {R"([{"name": "ok"}, 3])", "Preset file entry 2 is malformed (entry is not an object)"},
        {R"([{"name": 5}])", "Preset file entry 1 is malformed (\"name\" is not a text)"},
        {R"([{"name": "x", "tags": "a"}])", "Preset file entry 1 is malformed (\"tags\" is not an array)"},
        {R"([{"name": "x", "options": 2}])",
         "Preset file entry 1 is malformed (\"options\" is not an object)"},
        {R"([{"name": "x", "parametersInt": []}])", "is malformed (\"parametersInt\" is not an object)"},
        {R"([{"name": "x", "parametersFloat": {"attackMs": "fast"}}])",
         "\"parametersFloat\".\"attackMs\" is not a number"},
        {R"([{"name": "x", "parametersBool": {"adaptiveSPL": 1}}])",
         "\"parametersBool\".\"adaptiveSPL\" is not a boolean"},
        {R"([{"name": "x", "user": "yes"}])", "\"user\" is not a boolean"},
    };
    const auto file = folder.get().getChildFile("bad.preset");
    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.replaceWithText(c.text));
        // One element to start with, so that clearing, replacing or appending would each show up.
        juce::Array<juce::var> entries{juce::var("untouched")};
        const auto result = LoudnessPresetsFile::readEntries(file, entries);
        EXPECT_TRUE(result.failed()) << c.text;
        EXPECT_TRUE(result.getErrorMessage().contains(c.message)) << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().endsWith(file.getFullPathName())) << result.getErrorMessage();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].toString(), "untouched");
    }

    // Huge: refused by size before reading.
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        // JUCE opens an existing file for appending, and the last bad case is still in it, so the
        // stream goes back to the start and cuts the old text off.
        out.setPosition(0);
        out.truncate();
        out << "[";
        const juce::String chunk = juce::String::repeatedString("{\"name\": \"x\"},", 1000);
        while (out.getPosition() <= LoudnessPresetsFile::maxFileSize)
            out << chunk;
        // Closes the array properly, so that size is the one reason left to refuse the file.
        // Leaving the block then closes the stream before the file is read.
        out << "{}]";
    }
    juce::Array<juce::var> entries;
    const auto huge = LoudnessPresetsFile::readEntries(file, entries);
    EXPECT_EQ(huge.getErrorMessage(), "Preset file is too large: " + file.getFullPathName());
    EXPECT_TRUE(entries.isEmpty());

    const auto missing = folder.get().getChildFile("missing.preset");
    EXPECT_EQ(LoudnessPresetsFile::readEntries(missing, entries).getErrorMessage(),
              "Preset file does not exist: " + missing.getFullPathName());
    // A folder passed as the file gets the same message as a missing file.
    EXPECT_EQ(LoudnessPresetsFile::readEntries(folder.get(), entries).getErrorMessage(),
              "Preset file does not exist: " + folder.get().getFullPathName());
}

TEST(LoudnessPresetsFile, WriteRefusesBadEntriesAndMissingFolders)
{
    test::ScopedTempFolder folder;
    const auto file = folder.get().getChildFile("out.preset");
    ASSERT_TRUE(file.replaceWithText("old"));
    juce::Array<juce::var> bad{juce::JSON::parse(R"({"name": "x", "parametersInt": 3})")};
    EXPECT_TRUE(LoudnessPresetsFile::writeEntries(file, bad).failed());
    // The entry is refused before the target is touched, so the old content survives.
    EXPECT_EQ(file.loadFileAsString(), "old");

    const auto nowhere = folder.get().getChildFile("nowhere");
    const auto result = LoudnessPresetsFile::writeEntries(nowhere.getChildFile("a.preset"), {});
    // The message names the missing folder, not the file, and the folder is not created.
    EXPECT_EQ(result.getErrorMessage(), "Preset file directory does not exist: " + nowhere.getFullPathName());
    EXPECT_FALSE(nowhere.exists());
}
} // namespace
} // namespace ryx
