// The per-user settings file: first start, read-back by a second instance, merge rules of the
// stored lists, unreadable files, merging of several instances' writes and write failures.

#include "RangePresetFakeTarget.h"

#include <ryx_loudness/framework/LoudnessGlobals.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <RyxProduct.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// The name serves as both the folder name and the stem of the file name, so both paths below
// follow the product being built.
const juce::String kProduct = RyxProduct::pluginName;

juce::File settingsFolder()
{
    // The location is the user's own application data directory, not a temporary one, so the
    // fixture's clean-up removes whatever is stored there under this product name.
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(kProduct);
}

juce::File settingsFile()
{
    return settingsFolder().getChildFile(kProduct + ".global.settings");
}

/** Small built-in lists, so that the merge results are easy to state. */
PluginGlobals::BuiltInTexts smallTexts()
{
    // Starting from the embedded texts keeps the lists that are not replaced here, such as the
    // channel arrangements, valid for the instance under test.
    auto texts = PluginGlobals::BuiltInTexts::fromEmbeddedResources();
    texts.presets = R"({"presets": [{"name": "Full Reset"}, {"name": "Alpha"}, {"name": "Beta"}]})";
    texts.themes = R"({"themes": [{"name": "Ryx Default"}]})";
    texts.shaders = R"({"shaders": {"vertexShader": "built-in"}})";
    return texts;
}

// A missing key or a value that is not an array gives an empty list. An entry without a name adds
// an empty string, so the size still equals the number of entries.
juce::StringArray names(const juce::var& document, const char* key)
{
    juce::StringArray result;
    if (auto* list = document.getProperty(key, {}).getArray())
        for (const auto& entry : *list)
            result.add(entry.getProperty("name", {}).toString());
    return result;
}

// The "user" flag is what lets a stored entry survive the merge on load; without it the entry is
// dropped unless a built-in one has the same name. The returned var holds the reference that keeps
// the object alive.
juce::var userEntry(const juce::String& name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("name", name);
    object->setProperty("user", true);
    return juce::var(object);
}

juce::var withEntry(const juce::var& document, const char* key, const juce::var& entry)
{
    // Dereferencing copies the array, so the addition below does not reach the document passed in.
    // The key must hold an array.
    auto list = *document.getProperty(key, {}).getArray();
    list.add(entry);
    // This is the bare array without the root object around it. The setters accept it in this
    // form, while the getters still return a document with the list under its key.
    return list;
}

/** Writes a settings file holding exactly these values, as a property file. */
void storeSettings(const std::map<juce::String, juce::String>& values)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay switches off the timed saving of the property file, so the only write is
    // the explicit save() below.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file(settingsFile(), options);
    for (const auto& [key, value] : values)
        file.setValue(key, value);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(file.save());
}

/** The values of the settings file as stored on disk now. */
std::map<juce::String, juce::String> readStoredSettings()
{
    std::map<juce::String, juce::String> values;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The reader must not write, or looking at the file could change what the test is about to
    // check.
    options.doNotSave = true;
    juce::PropertiesFile file(settingsFile(), options);
    const auto& all = file.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        values[all.getAllKeys()[i]] = all.getAllValues()[i];
    return values;
}

// Only the settings folder itself is searched, and whatever follows "unreadable-" in the name is
// left open. Callers assert the size before they index the result.
juce::Array<juce::File> asideFiles()
{
    return settingsFolder().findChildFiles(juce::File::findFiles, false, "*.unreadable-*");
}

// Gives each test an empty disk location and default options. The options are one object for the
// whole process, shared by every instance and reached under its mutex, so without the reset in
// SetUp() values would leak from one test into the next.
class PluginGlobalsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One test puts a plain file where the folder belongs, so the path has to be cleared in
        // either form.
        settingsFolder().deleteRecursively();
        settingsFolder().deleteFile();
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        PluginGlobalOptions::get() = PluginGlobalOptions{};
    }

    void TearDown() override
    {
        // Only the disk is cleaned here; the global options keep their last values until the next
        // SetUp().
        settingsFolder().deleteRecursively();
        settingsFolder().deleteFile();
    }

    // Returns a copy taken under the lock, so the expectations compare a consistent state without
    // holding the mutex.
    static PluginGlobalOptions options()
    {
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        return PluginGlobalOptions::get();
    }

    // The callback runs with the mutex held. It must not call options() or lock the mutex again,
    // because std::mutex is not recursive.
    static void changeOptions(const std::function<void(PluginGlobalOptions&)>& change)
    {
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        change(PluginGlobalOptions::get());
    }

    std::unique_ptr<LoudnessGlobals> openLoudness()
    {
        auto globals = std::make_unique<LoudnessGlobals>(
            target, kProduct, PluginGlobals::BuiltInTexts::fromEmbeddedResources(),
            LoudnessGlobals::BuiltInTexts::fromEmbeddedResources());
        // The settings are already open when the caller gets the instance, so the outcome has to
        // be asked for with getLoadResult().
        globals->openSettings();
        return globals;
    }

    // Handed to each instance made by openLoudness(). As a fixture member it outlives those
    // instances, which are locals of the test bodies.
    test::RangePresetFakeTarget target;
};
} // namespace

TEST_F(PluginGlobalsFile, FirstStartUsesDefaultsAndWritesEveryKey)
{
    {
        auto globals = openLoudness();
        EXPECT_TRUE(globals->getLoadResult().wasOk());
        EXPECT_EQ(globals->getSettingsFile(), settingsFile());

        // Taken after opening, so these are the values an instance settles on when there is no
        // file.
        const auto start = options();
        EXPECT_EQ(start.renderBPP, 8);
        EXPECT_TRUE(start.resetOnPresetLoad);
        EXPECT_TRUE(start.loadPresetVisuals);
        EXPECT_FALSE(start.loadPresetRanges);
        EXPECT_EQ(start.scaleFactor, "100%");
        EXPECT_TRUE(globals->getDefaultPreset().isVoid());

        // The expected names come from the instance's own built-in text, so the comparison holds
        // for each product build although their preset lists differ.
        const auto builtIn = juce::JSON::parse(globals->getBuiltInTexts().presets);
        EXPECT_EQ(names(globals->getPresets(), "presets"), names(builtIn, "presets"));
        EXPECT_EQ(names(globals->getThemes(), "themes").size(), 25);
        EXPECT_EQ(globals->getExportPattern(), "%filename%-optimized");
        EXPECT_EQ(globals->getExportDirectory(), LoudnessGlobals::getDefaultExportDirectory());
        EXPECT_FALSE(settingsFile().exists()) << "nothing is written before the engine goes";
        // Closing is what creates the file; the check just before shows that opening alone does
        // not.
        EXPECT_TRUE(globals->closeSettings().wasOk());
    }

    ASSERT_TRUE(settingsFile().existsAsFile());
    // The file is read with a plain property file, not with a second instance, so defaults filled
    // in on load cannot hide a key that was never written.
    const auto stored = readStoredSettings();
    for (const char* key : {"renderBPP",
                            "velocitySensitiveKnobs",
                            "resetOnPresetLoad",
                            "loadPresetVisuals",
                            "loadPresetRanges",
                            "scaleFactor",
                            "scaleFactorAxis",
                            "meterFilename",
                            "panelFilename",
                            "sliderFilename",
                            "backgroundFilename",
                            "meterExternal",
                            "panelExternal",
                            "sliderExternal",
                            "backgroundExternal",
                            "defaultPreset",
                            "presets",
                            "themes",
                            "paramsMigration",
                            "channelArrangementPresets",
                            "channelArrangementDefaults",
                            "exportDirectory",
                            "exportPattern"})
        EXPECT_EQ(stored.count(key), 1u) << key;
    // These texts are used from the built-in resources. Writing them out would leave copies in the
    // user's file that later builds would have to deal with.
    for (const char* key : {"shaders", "source", "target", "visual", "spl", "calibration"})
        EXPECT_EQ(stored.count(key), 0u) << key << " is read only";

    // Values are stored as text: numbers in decimal, flags as "1" or "0". A void default preset
    // becomes an empty string, but its key is still present.
    EXPECT_EQ(stored.at("renderBPP"), "8");
    EXPECT_EQ(stored.at("resetOnPresetLoad"), "1");
    EXPECT_EQ(stored.at("loadPresetRanges"), "0");
    EXPECT_EQ(stored.at("defaultPreset"), "");
    // The number of built-in presets depends on the build: 23 with the limiter, 17 without it.
    // Adding a built-in preset means changing the matching number.
    EXPECT_EQ(names(juce::JSON::parse(stored.at("presets")), "presets").size(),
              RyxProduct::limiterBuild ? 23 : 17);
}

TEST_F(PluginGlobalsFile, SecondInstanceReadsBackWhatTheFirstWrote)
{
    {
        auto first = openLoudness();
        // The options are changed in the shared object, not through the instance, which picks up
        // the current values when it writes.
        changeOptions(
            [](PluginGlobalOptions& o)
            {
                o.renderBPP = 16;
                o.velocitySensitiveKnobs = true;
                o.resetOnPresetLoad = false;
                o.loadPresetVisuals = false;
                o.loadPresetRanges = true;
                o.scaleFactor = "150%";
                o.scaleFactorAxis = "125%";
                o.panelFilename = "/tmp/panel.png";
                o.panelExternal = true;
            });
        // There is no closeSettings() in this scope. The values have to reach the disk through the
        // immediate write of setDefaultPreset() or when the instance is destroyed.
        first->setPresets(withEntry(first->getPresets(), "presets", userEntry("Mine")));
        first->setThemes(withEntry(first->getThemes(), "themes", userEntry("My Theme")));
        first->setExportDirectory("/tmp/exports");
        first->setExportPattern("%filename%-loud");
        first->setDefaultPreset(userEntry("default"));
    }

    // Both instances share the options object. Without this reset the checks below would find the
    // first instance's values even if the second had loaded nothing.
    changeOptions([](PluginGlobalOptions& o) { o = PluginGlobalOptions{}; });
    auto second = openLoudness();
    EXPECT_TRUE(second->getLoadResult().wasOk());
    const auto read = options();
    EXPECT_EQ(read.renderBPP, 16);
    EXPECT_TRUE(read.velocitySensitiveKnobs);
    EXPECT_FALSE(read.resetOnPresetLoad);
    EXPECT_FALSE(read.loadPresetVisuals);
    EXPECT_TRUE(read.loadPresetRanges);
    EXPECT_EQ(read.scaleFactor, "150%");
    EXPECT_EQ(read.scaleFactorAxis, "125%");
    EXPECT_EQ(read.panelFilename, "/tmp/panel.png");
    EXPECT_TRUE(read.panelExternal);
    // This flag was left alone while panelExternal was set, so the check catches a mix-up between
    // the keys of the four image kinds.
    EXPECT_FALSE(read.meterExternal);
    // User entries come after the built-in ones, so the added entry is the last.
    EXPECT_EQ(names(second->getPresets(), "presets").strings.getLast(), "Mine");
    EXPECT_EQ(names(second->getThemes(), "themes").strings.getLast(), "My Theme");
    EXPECT_EQ(second->getDefaultPreset().getProperty("name", {}).toString(), "default");
    EXPECT_EQ(second->getExportDirectory(), "/tmp/exports");
    EXPECT_EQ(second->getExportPattern(), "%filename%-loud");
}

TEST_F(PluginGlobalsFile, StoredListsMergeWithTheBuiltInOnes)
{
    // Each preset stands for one rule. "Alpha" clashes with a built-in name, "Not mine" has no
    // user flag, "Delta" has the flag set to false, and the two "Gamma" entries share a name that
    // no built-in entry has. Only the two "Gamma" entries are added to the three built-in ones,
    // giving five.
    storeSettings({{"presets", R"({"presets": [
                        {"name": "Alpha", "user": true, "marker": "stored"},
                        {"name": "Not mine"},
                        {"name": "Gamma", "user": true},
                        {"name": "Gamma", "user": true, "second": true},
                        {"name": "Delta", "user": false}], "extra": 7})"},
                   {"themes", "this is not JSON"},
                   {"shaders", R"({"shaders": {"vertexShader": "stored"}})"},
                   {"channelArrangementDefaults", R"({"channelArrangementDefaults": {"counts": [1, 2]}})"},
                   {"loadPresetRanges", "1"}});

    PluginGlobals globals(kProduct, smallTexts());
    const auto result = globals.openSettings();

    EXPECT_EQ(names(globals.getPresets(), "presets"),
              juce::StringArray({"Full Reset", "Alpha", "Beta", "Gamma", "Gamma"}));
    EXPECT_FALSE(globals.getPresets()["presets"][1].hasProperty("marker")) << "the built-in entry wins";
    EXPECT_EQ(static_cast<int>(globals.getPresets()["extra"]), 7) << "other root properties stay as stored";

    // A list that does not parse falls back to the built-in one alone. The load result then fails
    // and names the key, while the other keys are still loaded.
    EXPECT_EQ(names(globals.getThemes(), "themes"), juce::StringArray({"Ryx Default"}));
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.getErrorMessage().toStdString(), ::testing::HasSubstr("\"themes\""));
    // Must be an ASSERT, since the next line indexes the first file.
    ASSERT_EQ(asideFiles().size(), 1) << "a copy of the unreadable list is kept";
    EXPECT_THAT(asideFiles()[0].loadFileAsString().toStdString(), ::testing::HasSubstr("this is not JSON"));

    // The stored shader text is ignored on load, so the built-in one is what the instance returns.
    EXPECT_EQ(globals.getShaders()["shaders"]["vertexShader"].toString(), "built-in");
    // The stored counts [1, 2] are dropped in favour of the built-in defaults, and closing writes
    // the empty list back over them.
    EXPECT_EQ(globals.getChannelArrangementDefaults()["channelArrangementDefaults"]["counts"].size(), 0);
    EXPECT_FALSE(options().resetOnPresetLoad) << "an existing file without the key means no reset";

    globals.closeSettings();
    const auto stored = readStoredSettings();
    EXPECT_EQ(
        juce::JSON::parse(stored.at("channelArrangementDefaults"))["channelArrangementDefaults"]["counts"]
            .size(),
        0);
    // The stored value survives the rewrite because closing leaves a key it does not own as it was
    // in the file.
    EXPECT_EQ(juce::JSON::parse(stored.at("shaders"))["shaders"]["vertexShader"].toString(), "stored")
        << "shaders are never written";
}

// The flag is true on a first start without a file. Once a readable file exists, a missing key
// means false, and only a stored "1" turns it on.
TEST_F(PluginGlobalsFile, ResetOnPresetLoadDefaultFollowsTheFileAndItsKeys)
{
    struct Case
    {
        std::map<juce::String, juce::String> stored;
        bool expected;
    };
    // The last case also shows that a value that is not a number falls back to the default of 8
    // bits without making the load fail.
    const Case cases[] = {
        {{{"renderBPP", "8"}}, false}, // written by an older version
        {{{"loadPresetVisuals", "1"}}, false},
        {{{"resetOnPresetLoad", "1"}, {"loadPresetVisuals", "0"}}, true},
        {{{"renderBPP", "not a number"}}, false},
    };
    for (const auto& c : cases)
    {
        storeSettings(c.stored);
        PluginGlobals globals(kProduct, smallTexts());
        EXPECT_TRUE(globals.openSettings().wasOk());
        // The options are not reset between the cases, so opening has to set the flag itself: the
        // third case leaves it true and the fourth expects false.
        EXPECT_EQ(options().resetOnPresetLoad, c.expected);
        EXPECT_EQ(options().renderBPP, 8);
        // Closing comes before the deletion. An instance destroyed while still open writes its
        // settings, which would bring the file back for the next case.
        globals.closeSettings();
        // storeSettings() loads an existing file before it adds its values, so keys such as
        // "resetOnPresetLoad" would otherwise carry over into the next case.
        settingsFile().deleteFile();
    }
}

TEST_F(PluginGlobalsFile, UnreadableFileIsMovedAsideAndDefaultsUsed)
{
    // A valid file to truncate.
    {
        PluginGlobals globals(kProduct, smallTexts());
        globals.openSettings();
        changeOptions([](PluginGlobalOptions& o) { o.renderBPP = 32; });
        // The instance is not closed explicitly; its destruction at the end of the scope writes
        // the list, as the check for "Precious" confirms.
        globals.setPresets(withEntry(globals.getPresets(), "presets", userEntry("Precious")));
    }
    const auto valid = settingsFile().loadFileAsString();
    ASSERT_THAT(valid.toStdString(), ::testing::HasSubstr("Precious"));

    // Four ways to be unreadable: XML cut off in the middle, text that is no XML, an empty file,
    // and well-formed XML with a foreign root element. An empty file is therefore treated
    // differently from a missing one.
    const juce::String contents[] = {valid.substring(0, valid.length() / 2), "garbage \x01\x02", "",
                                     "<?xml version=\"1.0\"?><OTHER/>"};
    for (const auto& content : contents)
    {
        // Called by hand to start each content afresh. An aside file from the previous round would
        // break the count of one, and the 32 set above would still be in the options.
        SetUp();
        // SetUp() has just removed the folder, so it is made again before the file is placed in
        // it.
        settingsFolder().createDirectory();
        ASSERT_TRUE(settingsFile().replaceWithText(content));

        PluginGlobals globals(kProduct, smallTexts());
        const auto result = globals.openSettings();
        ASSERT_TRUE(result.failed()) << content;
        EXPECT_THAT(result.getErrorMessage().toStdString(), ::testing::HasSubstr("could not be read"));
        EXPECT_EQ(options().renderBPP, 8);
        // The defaults are those of a first start. A readable file without this key would give
        // false instead.
        EXPECT_TRUE(options().resetOnPresetLoad);
        EXPECT_EQ(names(globals.getPresets(), "presets"), juce::StringArray({"Full Reset", "Alpha", "Beta"}));

        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(aside[0].loadFileAsString(), content) << "kept byte for byte";

        // The fresh file goes to the original path, so the copy set aside has to keep its content
        // through this write.
        EXPECT_TRUE(globals.closeSettings().wasOk());
        EXPECT_EQ(asideFiles()[0].loadFileAsString(), content) << "never overwritten";
        EXPECT_TRUE(readStoredSettings().count("presets") == 1) << "a fresh file is written";
    }
}

TEST_F(PluginGlobalsFile, InstancesKeepEachOthersPresetsAndThemes)
{
    storeSettings(
        {{"presets", R"({"presets": [{"name": "Old", "user": true}, {"name": "Unwanted", "user": true}]})"}});
    {
        // Both instances open the same file before either writes, so they start from equal lists
        // and neither sees the other's changes in memory.
        PluginGlobals first(kProduct, smallTexts());
        PluginGlobals second(kProduct, smallTexts());
        first.openSettings();
        second.openSettings();

        // The first removes one stored preset and adds its own, then goes.
        juce::Array<juce::var> list;
        // The loaded list is the three built-in presets, "Old" and "Unwanted". Leaving out the
        // last and adding one gives Full Reset, Alpha, Beta, Old, From first.
        for (const auto& entry : *first.getPresets()["presets"].getArray())
            if (entry["name"].toString() != "Unwanted")
                list.add(entry);
        list.add(userEntry("From first"));
        first.setPresets(list);
        first.setThemes(withEntry(first.getThemes(), "themes", userEntry("First theme")));
        // The options object is shared by both instances, so what counts is its value at the
        // moment each of them closes: 125% for the first, 175% for the second.
        changeOptions([](PluginGlobalOptions& o) { o.scaleFactor = "125%"; });
        EXPECT_TRUE(first.closeSettings().wasOk());

        // The second knew nothing of that; it removes "Unwanted" too and adds its own.
        juce::Array<juce::var> secondList;
        // This list still shows the state at opening: "Unwanted" is in it and "From first" is not.
        for (const auto& entry : *second.getPresets()["presets"].getArray())
            if (entry["name"].toString() != "Unwanted")
                secondList.add(entry);
        secondList.add(userEntry("From second"));
        second.setPresets(secondList);
        changeOptions([](PluginGlobalOptions& o) { o.scaleFactor = "175%"; });
        // On closing, the second instance compares the file with what it loaded. "From first" is
        // new to it and is appended after its own entries. "Unwanted" stays away, since both have
        // removed it. Its themes were never touched, yet "First theme" is kept in the same way.
        EXPECT_TRUE(second.closeSettings().wasOk());
    }

    // A third instance reads the result, so the check covers what is on disk and not what either
    // writer holds in memory.
    PluginGlobals reader(kProduct, smallTexts());
    reader.openSettings();
    EXPECT_EQ(names(reader.getPresets(), "presets"),
              juce::StringArray({"Full Reset", "Alpha", "Beta", "Old", "From second", "From first"}));
    EXPECT_EQ(names(reader.getThemes(), "themes"), juce::StringArray({"Ryx Default", "First theme"}));
    EXPECT_EQ(options().scaleFactor, "175%") << "simple options: the last writer decides";
}

TEST_F(PluginGlobalsFile, DefaultPresetIsWrittenAtOnceListsOnlyOnClose)
{
    PluginGlobals globals(kProduct, smallTexts());
    globals.openSettings();
    // This write happens without closing, so its outcome is asked for with getWriteResult().
    globals.setDefaultPreset(userEntry("default"));
    EXPECT_TRUE(globals.getWriteResult().wasOk());
    EXPECT_EQ(juce::JSON::parse(readStoredSettings().at("defaultPreset"))["name"].toString(), "default");

    globals.setPresets(withEntry(globals.getPresets(), "presets", userEntry("Later")));
    // Setting a list changes it in memory only; the file still holds the list from the previous
    // write.
    EXPECT_EQ(names(juce::JSON::parse(readStoredSettings().at("presets")), "presets").indexOf("Later"), -1);

    // Clearing writes at once too, and that write takes the pending list with it. This is why
    // "Later" is found in the file now although nothing was closed.
    globals.clearDefaultPreset();
    EXPECT_EQ(readStoredSettings().at("defaultPreset"), "");
    EXPECT_NE(names(juce::JSON::parse(readStoredSettings().at("presets")), "presets").indexOf("Later"), -1);

    // Drops the user entries and leaves the built-in ones; the check looks at the list in memory,
    // not at the file.
    globals.resetPresetsToDefaults();
    EXPECT_EQ(names(globals.getPresets(), "presets"), juce::StringArray({"Full Reset", "Alpha", "Beta"}));
}

TEST_F(PluginGlobalsFile, FailedWriteIsReported)
{
    // A plain file where the settings folder should be: the folder cannot be made.
    ASSERT_TRUE(settingsFolder().getParentDirectory().createDirectory());
    // With a file of that name in place, neither the folder nor the settings file in it can be
    // created.
    ASSERT_TRUE(settingsFolder().replaceWithText("in the way"));
    PluginGlobals globals(kProduct, smallTexts());
    // No settings file can be found below a plain file, which counts as a first start and not as a
    // load failure. The problem shows only when writing.
    EXPECT_TRUE(globals.openSettings().wasOk());

    ::testing::internal::CaptureStderr();
    const auto result = globals.closeSettings();
    // Fetching the text also ends the capture, so it has to come before the ASSERT, which could
    // leave the test early.
    const auto errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.failed());
    EXPECT_THAT(result.getErrorMessage().toStdString(),
                ::testing::HasSubstr("Failed to write settings file"));
    EXPECT_THAT(errors, ::testing::HasSubstr("Failed to write settings file"));
    // The file in the way must not be deleted or replaced to make room for the folder.
    EXPECT_EQ(settingsFolder().loadFileAsString(), "in the way");
}

TEST_F(PluginGlobalsFile, SettingsPathThatIsAFolderIsNeverWritten)
{
    // Here something does exist at the settings path but is no file. Unlike a missing file, this
    // makes opening fail as well as closing.
    ASSERT_TRUE(settingsFile().createDirectory());
    PluginGlobals globals(kProduct, smallTexts());
    EXPECT_TRUE(globals.openSettings().failed());
    EXPECT_TRUE(globals.closeSettings().failed());
    EXPECT_TRUE(settingsFile().isDirectory());
}

TEST(PluginGlobals, ScaleFactorAxis)
{
    // The text is read as a percentage, with or without the sign or a space before it: "80 %"
    // gives 80 / 100 = 0.8. An empty text gives the neutral factor 1.
    const std::pair<const char*, float> cases[] = {
        {"125%", 1.25f}, {"150", 1.5f}, {"", 1.0f}, {"80 %", 0.8f}};
    for (const auto& [text, factor] : cases)
    {
        {
            // The inner scope releases the mutex before the factor is asked for, so the call below
            // runs without this thread holding it.
            std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().scaleFactorAxis = text;
        }
        EXPECT_FLOAT_EQ(PluginGlobals::getScaleFactorAxis(), factor) << text;
    }
    std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    // This test does not use the fixture, so it puts a neutral value back itself instead of
    // leaving "80 %" in the shared options.
    PluginGlobalOptions::get().scaleFactorAxis = "100%";
}

TEST_F(PluginGlobalsFile, LegacyParameterKeys)
{
    PluginGlobals globals(kProduct, PluginGlobals::BuiltInTexts::fromEmbeddedResources());
    globals.openSettings();

    // A pointer to member lets one table drive the three migration functions, which share a
    // signature.
    struct Case
    {
        bool (PluginGlobals::*migrate)(juce::String&) const;
        const char* key;
        bool migrated;
        const char* result;
    };
    // Each type has its own numbering, so the function has to match the parameter's type. Two old
    // numbers may lead to one name, as 86 and 91 do. Numbers without an entry, negative ones and
    // one too large for a 32-bit integer are refused.
    const Case cases[] = {
        {&PluginGlobals::migrateIntParamKey, "3", true, "historyLengthUnits"},
        {&PluginGlobals::migrateIntParamKey, "25", false, "25"},
        {&PluginGlobals::migrateIntParamKey, "-1", false, "-1"},
        {&PluginGlobals::migrateFloatParamKey, "86", true, "limiterLookaheadMomentary"},
        {&PluginGlobals::migrateFloatParamKey, "91", true, "limiterLookaheadMomentary"},
        {&PluginGlobals::migrateFloatParamKey, "102", true, "momentaryWindowMs"},
        {&PluginGlobals::migrateFloatParamKey, "99999999999", false, "99999999999"},
        {&PluginGlobals::migrateBoolParamKey, "1", true, "bypass"},
        {&PluginGlobals::migrateBoolParamKey, "36", false, "36"},
    };
    for (const auto& c : cases)
    {
        // The key is rewritten in place, so each case works on its own copy. A refused key must
        // come back unchanged.
        juce::String key = c.key;
        EXPECT_EQ((globals.*c.migrate)(key), c.migrated) << c.key;
        EXPECT_EQ(key, c.result);
    }
}
} // namespace ryx
