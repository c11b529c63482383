// Merge rules of the stored JSON lists, on load (with the built-in list) and on write (with
// what other instances stored meanwhile).

#include <ryx_loudness/framework/PluginGlobalsListMerge.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Text that does not parse gives a void var, which lets the tables pass in documents that are no
// JSON at all.
juce::var doc(const char* json)
{
    return juce::JSON::parse(json);
}

// An entry without a name shows up as nothing between two commas, so "A,,B" stands for three
// entries.
juce::String namesOf(const juce::var& document)
{
    juce::StringArray names;
    if (auto* list = document.getProperty("presets", {}).getArray())
        for (const auto& entry : *list)
            names.add(PluginGlobalsListMerge::getEntryName(entry));
    return names.joinIntoString(",");
}
} // namespace

TEST(PluginGlobalsListMerge, OnLoad)
{
    struct Case
    {
        const char* stored;
        const char* expected;
    };
    // The nameless entry in the middle checks that built-in entries keep their place even without
    // a usable name.
    const auto builtIn = doc(R"({"presets": [{"name": "A"}, {"name": ""}, {"name": "B"}]})");
    // In the first case "B" gives way to the built-in entry and "D" lacks the user flag, so only
    // "C" is added. In the second, 1 counts as a set flag, both "C" entries stay, the bare 7 is
    // dropped and the nameless user entry is kept, hence the comma at the end. Documents without a
    // usable list give the built-in one.
    const Case cases[] = {
        {R"({"presets": [{"name": "B", "user": true}, {"name": "C", "user": true}, {"name": "D"}]})",
         "A,,B,C"},
        {R"({"presets": [{"name": "C", "user": 1}, {"name": "C", "user": true}, 7, {"user": true}]})",
         "A,,B,C,C,"},
        {R"({"presets": {"name": "not a list"}})", "A,,B"},
        {R"({"other": []})", "A,,B"},
        {R"([1, 2])", "A,,B"},
        {"", "A,,B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(PluginGlobalsListMerge::mergeWithBuiltIn(doc(c.stored), builtIn, "presets")),
                  c.expected)
            << c.stored;

    // The documents passed in stay as they were.
    const auto stored = doc(R"({"presets": [{"name": "C", "user": true}]})");
    // The result is ignored on purpose. Copies of a juce::var share their array, so a merge that
    // appended in place would show up in the arguments.
    PluginGlobalsListMerge::mergeWithBuiltIn(stored, builtIn, "presets");
    EXPECT_EQ(namesOf(stored), "C");
    EXPECT_EQ(namesOf(builtIn), "A,,B");
}

TEST(PluginGlobalsListMerge, OnWriteAddsOnlyWhatOthersAdded)
{
    // This is what the instance saw on loading. It tells an entry deleted here from one that
    // another instance has added since.
    const auto seen = PluginGlobalsListMerge::getEntryTexts(
        doc(R"({"presets": [{"name": "Kept", "user": true}, {"name": "Deleted here", "user": true}]})"),
        "presets");
    auto ours = doc(R"({"presets": [{"name": "Kept", "user": true}, {"name": "Mine", "user": true}]})");
    const auto disk =
        doc(R"({"presets": [{"name": "Kept", "user": true}, {"name": "Deleted here", "user": true},
                                          {"name": "Mine", "user": true}, {"name": "Theirs", "user": true},
                                          {"name": "Built-in copy"}]})");

    // Only "Theirs" is added: "Kept" and "Mine" are already in our list, "Deleted here" was seen
    // on loading and removed since, and "Built-in copy" has no user flag.
    EXPECT_EQ(PluginGlobalsListMerge::addEntriesOfOthers(ours, disk, seen, "presets"), 1);
    EXPECT_EQ(namesOf(ours), "Kept,Mine,Theirs");
    EXPECT_EQ(PluginGlobalsListMerge::addEntriesOfOthers(ours, disk, seen, "presets"), 0) << "no duplicates";

    // With a void document there is no list to compare, so all five stored entries are taken over,
    // including the one without the user flag.
    juce::var none;
    EXPECT_EQ(PluginGlobalsListMerge::addEntriesOfOthers(none, disk, {}, "presets"), 5);
    EXPECT_EQ(namesOf(none), "Kept,Deleted here,Mine,Theirs,Built-in copy")
        << "nothing of ours: the stored list stays";

    // A stored document without the key adds nothing and must not disturb our list.
    auto unchanged = doc(R"({"presets": [{"name": "Mine", "user": true}]})");
    EXPECT_EQ(PluginGlobalsListMerge::addEntriesOfOthers(unchanged, doc("{}"), {}, "presets"), 0);
    EXPECT_EQ(namesOf(unchanged), "Mine");
}
} // namespace ryx
