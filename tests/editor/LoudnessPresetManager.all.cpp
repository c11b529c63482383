// The preset and theme manager windows: rows and loading, Save (replace, insert, append),
// Delete, moving, editing with recording, Import and Export through files, Save as Default and
// Factory Reset, the settings read back by a new engine, and pictures of both windows.

#include "editor/PresetGuiTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/framework/LoudnessPresetsFile.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::PresetGuiRig;

/** The manager of an open window of the mode, with scripted dialogs. */
struct OpenManager
{
    OpenManager(PresetGuiRig& rigToUse, int mode)
        : rig(rigToUse)
    {
        rig.view->openPresetManager(mode);
        window = rig.view->m_presetManagerWindows[static_cast<size_t>(mode)].get();
        EXPECT_NE(window, nullptr);
        manager = window->getManager();
        auto owned = std::make_unique<test::ScriptedDialogs>();
        dialogs = owned.get();
        manager->setDialogs(std::move(owned));
    }

    juce::ListBox& list() { return *manager->getPresetList(); }
    juce::var entry(int row) { return manager->getList()[row + manager->getHiddenCount()]; }
    juce::String nameOfRow(int row) { return entry(row).getProperty("name", {}).toString(); }
    std::vector<juce::String> names()
    {
        std::vector<juce::String> all;
        for (int row = 0; row < manager->getNumRows(); ++row)
            all.push_back(nameOfRow(row));
        return all;
    }
    /** Names of the user's entries, in list order (the built-in ones come first after every
        store, as the settings read them back). */
    std::vector<juce::String> userNames()
    {
        std::vector<juce::String> all;
        for (int row = 0; row < manager->getNumRows(); ++row)
            if (static_cast<bool>(entry(row)["user"]))
                all.push_back(nameOfRow(row));
        return all;
    }
    /** The first row of that name (-1 when none). */
    int rowNamed(const juce::String& name)
    {
        for (int row = 0; row < manager->getNumRows(); ++row)
            if (nameOfRow(row) == name)
                return row;
        return -1;
    }
    void select(std::initializer_list<int> rows)
    {
        list().deselectAllRows();
        for (const int row : rows)
            list().selectRow(row, true, false);
    }
    juce::Button& button(const std::string& key) { return *manager->findButton(key); }
    /** Clicks a button as the user does (the click arrives as a message). */
    void press(const std::string& key)
    {
        auto& target = button(key);
        EXPECT_TRUE(target.isVisible()) << key;
        target.triggerClick();
        PresetGuiRig::pump();
    }

    PresetGuiRig& rig;
    LoudnessPresetManagerHolder* window = nullptr;
    LoudnessPresetManager* manager = nullptr;
    test::ScriptedDialogs* dialogs = nullptr;
};

/** The built-in first preset and user presets "U1" .. "Un". */
juce::String builtInFirstAndUsers(PresetGuiRig& rig, int users)
{
    const auto first = juce::JSON::toString(rig.engine().getPresets()["presets"][0]);
    juce::StringArray entries{first};
    for (int k = 1; k <= users; ++k)
        entries.add(test::userPreset("U" + juce::String(k), test::presetValue(*rig.rig.processor, k + 1)));
    return "[" + entries.joinIntoString(", ") + "]";
}

juce::File scratchFile(const juce::String& name)
{
    // One folder per process: the three products' tests run side by side.
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("ryx-preset-manager-" + juce::String(static_cast<int>(::getpid())))
        .getChildFile(name);
}
} // namespace

TEST_F(EditorTest, PresetManagerHidesTheFirstPresetAndLoadsByItemId)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    auto& window = *open.window;

    EXPECT_EQ(window.getName(), "Preset Manager");
    EXPECT_TRUE(window.isAlwaysOnTop());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isUsingNativeTitleBar());
    EXPECT_EQ(window.getContentComponent()->getWidth(), LoudnessPresetManagerHolder::contentWidth);
    EXPECT_EQ(window.getContentComponent()->getHeight(), LoudnessPresetManagerHolder::contentHeight);
    EXPECT_EQ(window.getConstrainer()->getMinimumWidth(), window.getWidth());

    const int stored = rig.engine().getPresets()["presets"].size();
    ASSERT_GT(stored, 2);
    EXPECT_EQ(open.manager->getNumRows(), stored - 1);
    EXPECT_EQ(open.nameOfRow(0), rig.engine().getPresets()["presets"][1]["name"].toString());

    open.select({0});
    open.press("Load");
    EXPECT_EQ(rig.presetBox().getSelectedId(), 2) << "row 0 is the second preset";

    // The buttons of the browsing state, their texts and tooltips.
    struct Expected
    {
        const char* key;
        const char* tooltip;
    };
    const Expected buttons[] = {
        {"Load", "Load currently selected preset"},
        {"Edit", "Edit currently selected preset"},
        {"Save", "Save current settings to preset"},
        {"Delete", "Delete currently selected preset(s)"},
        {"moveUp", "Move currently selected preset(s) up"},
        {"moveDown", "Move currently selected preset(s) down"},
        {"Import", "Import preset(s) from external file"},
        {"Export", "Export currently selected preset(s) to external file"},
        {"Save as Default", "Save current settings as default"},
        {"Factory Reset", "Reset to factory set of presets"},
    };
    for (const auto& expected : buttons)
    {
        SCOPED_TRACE(expected.key);
        EXPECT_TRUE(open.button(expected.key).isVisible());
        EXPECT_EQ(open.button(expected.key).getTooltip(), expected.tooltip);
    }
    EXPECT_FALSE(open.button("Cancel").isVisible());
    EXPECT_FALSE(open.button("Commit").isVisible());
    // The layout: list over the row, the last two buttons at the right edge.
    const auto& content = *window.getContentComponent();
    EXPECT_EQ(open.button("Load").getBounds(),
              juce::Rectangle<int>(10, content.getHeight() - 8 - 2 - 22, 60, 22));
    EXPECT_EQ(open.button("Edit").getX(), 75);
    EXPECT_EQ(open.button("moveUp").getWidth(), 30);
    EXPECT_EQ(open.button("Factory Reset").getRight(), content.getWidth() - 10);
    EXPECT_EQ(open.button("Save as Default").getRight(), content.getWidth() - 10 - 120 - 5);
    EXPECT_EQ(open.list().getBounds(),
              juce::Rectangle<int>(10, 18, content.getWidth() - 20, content.getHeight() - 54));

    // "<edit>" again replaces the window; its close button deletes the window through the slot.
    const juce::Component::SafePointer<juce::Component> first(&window);
    rig.view->m_presetManagerButton->triggerClick();
    rig.pump();
    EXPECT_EQ(first.getComponent(), nullptr);
    auto* second = rig.view->m_presetManagerWindows[0].get();
    ASSERT_NE(second, nullptr);
    const juce::Component::SafePointer<juce::Component> secondRef(second);
    ASSERT_NE(second->getCloseButton(), nullptr);
    // A window's title-bar buttons are enabled only while it is the active window, and a click
    // posted to a disabled button is dropped. On the virtual display that parallel tests share,
    // another test's window can take the focus between the click and its delivery: the window
    // is brought to the front and clicked once its button is enabled, again if the click was
    // lost. The click and the deletion are posted: a loaded machine can need more than one pump.
    bool wasEnabled = false;
    for (int attempt = 0; attempt < 10 && secondRef.getComponent() != nullptr; ++attempt)
    {
        second->toFront(true);
        test::pumpUntil([second] { return second->getCloseButton()->isEnabled(); }, 1000);
        wasEnabled = second->getCloseButton()->isEnabled();
        second->getCloseButton()->triggerClick();
        test::pumpUntil([&secondRef] { return secondRef.getComponent() == nullptr; }, 1000);
    }
    EXPECT_EQ(secondRef.getComponent(), nullptr) << "the close button was enabled: " << wasEnabled;
    EXPECT_EQ(rig.view->m_presetManagerWindows[0], nullptr);
}

TEST_F(EditorTest, PresetManagerSaveReplacesInsertsOrAppendsAndDeleteKeepsTheRest)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(builtInFirstAndUsers(rig, 3));
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    open.manager->storeAndRefresh();
    using Names = std::vector<juce::String>;
    ASSERT_EQ(open.userNames(), (Names{"U1", "U2", "U3"}));
    const auto value = [&](int k) { return test::presetValue(*rig.rig.processor, k); };
    const char* floatId = PluginParams::getFloatParamId(test::kPresetTestFloat);

    // With no selected row the entry is appended and selected.
    rig.engine().setFloat(test::kPresetTestFloat, value(9), false);
    open.list().deselectAllRows();
    open.dialogs->names = {juce::String("New")};
    open.press("Save");
    EXPECT_EQ(open.userNames(), (Names{"U1", "U2", "U3", "New"}));
    const int last = open.manager->getNumRows() - 1;
    EXPECT_EQ(open.nameOfRow(last), "New");
    EXPECT_EQ(open.list().getSelectedRow(), last);
    const auto saved = open.entry(last);
    EXPECT_TRUE(static_cast<bool>(saved["user"]));
    EXPECT_FLOAT_EQ(static_cast<float>(saved["parametersFloat"][floatId]), value(9));
    EXPECT_FALSE(saved["parametersFloat"].hasProperty(
        PluginParams::getFloatParamId(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION)));
    EXPECT_GT(saved["parametersInt"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_GT(saved["parametersBool"].getDynamicObject()->getProperties().size(), 0);

    // With a selected row it goes right after it; the proposal is the row's name.
    const int u1 = open.rowNamed("U1");
    open.select({u1});
    open.dialogs->names = {juce::String("After U1")};
    open.press("Save");
    EXPECT_EQ(open.dialogs->proposedNames.back(), "U1");
    EXPECT_EQ(open.userNames(), (Names{"U1", "After U1", "U2", "U3", "New"}));
    EXPECT_EQ(open.list().getSelectedRow(), u1 + 1);

    // An existing name is replaced in place; the selection stays.
    open.select({last + 1});
    rig.engine().setFloat(test::kPresetTestFloat, value(11), false);
    open.dialogs->names = {juce::String("U2")};
    open.press("Save");
    EXPECT_EQ(open.userNames(), (Names{"U1", "After U1", "U2", "U3", "New"}));
    EXPECT_FLOAT_EQ(static_cast<float>(open.entry(open.rowNamed("U2"))["parametersFloat"][floatId]),
                    value(11));
    EXPECT_EQ(open.list().getSelectedRow(), last + 1);

    // Cancel changes nothing.
    open.dialogs->names = {std::nullopt};
    open.press("Save");
    EXPECT_EQ(open.userNames().size(), 5u);

    // Delete keeps the hidden first preset and the unselected entries in order.
    const auto hiddenName = rig.engine().getPresets()["presets"][0]["name"].toString();
    open.select({open.rowNamed("After U1"), open.rowNamed("U3")});
    open.press("Delete");
    EXPECT_EQ(open.userNames(), (Names{"U1", "U2", "New"}));
    EXPECT_EQ(open.list().getNumSelectedRows(), 0);
    EXPECT_EQ(rig.engine().getPresets()["presets"][0]["name"].toString(), hiddenName);
    EXPECT_TRUE(open.dialogs->failures.empty());
}

TEST_F(EditorTest, PresetManagerMovesSelectedRowsAndKeepsThemSelected)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(builtInFirstAndUsers(rig, 5));
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    open.manager->storeAndRefresh();
    using Names = std::vector<juce::String>;
    ASSERT_EQ(open.userNames(), (Names{"U1", "U2", "U3", "U4", "U5"}));

    // Rows 2 and 3 of the user's presets move up together and stay selected.
    const int u1 = open.rowNamed("U1");
    open.select({u1 + 2, u1 + 3});
    open.press("moveUp");
    EXPECT_EQ(open.userNames(), (Names{"U1", "U3", "U4", "U2", "U5"}));
    EXPECT_TRUE(open.list().isRowSelected(u1 + 1) && open.list().isRowSelected(u1 + 2));
    EXPECT_EQ(open.list().getNumSelectedRows(), 2);

    open.press("moveDown");
    EXPECT_EQ(open.userNames(), (Names{"U1", "U2", "U3", "U4", "U5"}));
    EXPECT_TRUE(open.list().isRowSelected(u1 + 2) && open.list().isRowSelected(u1 + 3));

    // Neither end moves out of the list.
    const auto before = open.names();
    open.select({0});
    open.press("moveUp");
    open.select({open.manager->getNumRows() - 1});
    open.press("moveDown");
    EXPECT_EQ(open.names(), before);
    EXPECT_TRUE(open.list().isRowSelected(open.manager->getNumRows() - 1));
}

TEST_F(EditorTest, PresetManagerEditRecordsChangesUntilCommitOrCancel)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    options.set([](PluginGlobalOptions& o) { o.resetOnPresetLoad = false; });
    rig.setPresets(
        builtInFirstAndUsers(rig, 2).replace("\"user\": true", "\"user\": true, \"category\": \"Mine\""));
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    const auto value = [&](int k) { return test::presetValue(*rig.rig.processor, k); };
    const char* floatId = PluginParams::getFloatParamId(test::kPresetTestFloat);

    open.select({1});
    open.press("Edit");
    EXPECT_TRUE(open.manager->isEditing());
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), value(3)) << "Edit loads the entry first";
    EXPECT_TRUE(open.button("Cancel").isVisible() && open.button("Commit").isVisible());
    EXPECT_FALSE(open.button("Load").isVisible());
    EXPECT_FALSE(open.list().isEnabled());

    // Changes from the message thread and from a host's thread are recorded; the last one wins.
    rig.engine().setFloat(test::kPresetTestFloat, value(7), false);
    std::thread host([&] { rig.engine().setFloat(test::kPresetTestFloat, value(8), false); });
    host.join();
    rig.engine().setBool(PLUGIN_PARAM_BOOL_LEARN_SOURCE,
                         !rig.engine().getBool(PLUGIN_PARAM_BOOL_LEARN_SOURCE), false);
    rig.engine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -3.0f, false);
    const auto copy = open.manager->getEditCopy();
    EXPECT_FLOAT_EQ(static_cast<float>(copy["parametersFloat"][floatId]), value(8));
    EXPECT_TRUE(
        copy["parametersBool"].hasProperty(PluginParams::getBoolParamId(PLUGIN_PARAM_BOOL_LEARN_SOURCE)));
    EXPECT_FALSE(copy["parametersFloat"].hasProperty(
        PluginParams::getFloatParamId(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION)));

    // Cancel loads the stored entry again and leaves the list as it was.
    open.press("Cancel");
    EXPECT_FALSE(open.manager->isEditing());
    EXPECT_TRUE(open.list().isEnabled());
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), value(3));
    EXPECT_FLOAT_EQ(static_cast<float>(open.entry(1)["parametersFloat"][floatId]), value(3));

    // Commit stores the recorded values with the entry's other keys.
    open.press("Edit");
    rig.engine().setFloat(test::kPresetTestFloat, value(9), false);
    open.press("Commit");
    EXPECT_FALSE(open.manager->isEditing());
    EXPECT_TRUE(open.button("Load").isVisible());
    const int u2 = open.rowNamed("U2");
    ASSERT_GE(u2, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(open.entry(u2)["parametersFloat"][floatId]), value(9));
    EXPECT_EQ(open.entry(u2)["category"].toString(), "Mine");
    rig.engine().setFloat(test::kPresetTestFloat, value(12), false);
    EXPECT_FLOAT_EQ(static_cast<float>(open.entry(u2)["parametersFloat"][floatId]), value(9))
        << "recording ended";
}

TEST_F(EditorTest, PresetManagerImportsAndExportsThroughFiles)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(builtInFirstAndUsers(rig, 3));
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    scratchFile({}).deleteRecursively();
    ASSERT_TRUE(scratchFile({}).createDirectory());

    // An object instead of an array adds nothing and says why.
    const auto single = scratchFile("single.preset");
    ASSERT_TRUE(single.replaceWithText(R"({"name": "Alone"})"));
    open.dialogs->importFile = single;
    open.press("Import");
    EXPECT_EQ(open.names().size(), 3u);
    ASSERT_EQ(open.dialogs->failures.size(), 1u);
    EXPECT_EQ(open.dialogs->patterns.back(), "*.preset");
    EXPECT_TRUE(open.dialogs->startFolders.back().isDirectory());

    // An array with an unsound entry adds nothing either.
    const auto unsound = scratchFile("unsound.preset");
    ASSERT_TRUE(unsound.replaceWithText(R"([{"name": "Fine"}, {"name": 5}])"));
    open.dialogs->importFile = unsound;
    open.press("Import");
    EXPECT_EQ(open.names().size(), 3u);
    EXPECT_EQ(open.dialogs->failures.size(), 2u);

    // Three objects add three rows at the end, a name that exists included, and stay after the
    // settings were read back.
    const auto three = scratchFile("three.preset");
    ASSERT_TRUE(
        three.replaceWithText(R"([{"name": "I1"}, {"name": "U1", "category": "Again"}, {"name": "I3"}])"));
    open.dialogs->importFile = three;
    open.press("Import");
    using Names = std::vector<juce::String>;
    EXPECT_EQ(open.userNames(), (Names{"U1", "U2", "U3", "I1", "U1", "I3"}));
    EXPECT_EQ(open.dialogs->failures.size(), 2u);

    // Export of two rows writes those two entries as an array, in row order.
    const auto exported = scratchFile("two.preset");
    open.dialogs->exportFile = exported;
    open.select({open.rowNamed("I1"), open.rowNamed("U2")});
    open.press("Export");
    juce::Array<juce::var> read;
    ASSERT_TRUE(LoudnessPresetsFile::readEntries(exported, read).wasOk());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0]["name"].toString(), "U2");
    EXPECT_EQ(read[1]["name"].toString(), "I1");
    EXPECT_TRUE(juce::JSON::parse(exported.loadFileAsString()).isArray());

    // A folder that does not exist: the message is shown, nothing is written.
    open.dialogs->exportFile = scratchFile("missing/two.preset");
    open.press("Export");
    EXPECT_EQ(open.dialogs->failures.size(), 3u);
    EXPECT_FALSE(open.dialogs->exportFile.exists());

    // The exported file imports into the theme manager.
    OpenManager themes(rig, LoudnessPresetManager::themeMode);
    const int before = themes.manager->getNumRows();
    themes.dialogs->importFile = exported;
    themes.press("Import");
    EXPECT_EQ(themes.manager->getNumRows(), before + 2);
    EXPECT_EQ(themes.dialogs->patterns.back(), "*.theme");
    scratchFile({}).deleteRecursively();
}

TEST_F(EditorTest, SaveAsDefaultAndFactoryResetReachTheSettingsANewEngineReads)
{
    const bool standalone = test::buildsOfThisProduct().front();
    test::ScopedGlobalOptions options;
    {
        PresetGuiRig rig(standalone);
        OpenManager themes(rig, LoudnessPresetManager::themeMode);
        EXPECT_EQ(themes.window->getName(), "Theme Manager");
        EXPECT_EQ(themes.manager->getNumRows(), rig.engine().getThemes()["themes"].size())
            << "themes hide none";

        // Cancel keeps the default; OK stores the theme colours only.
        themes.dialogs->confirmAnswer = false;
        themes.press("Save as Default");
        EXPECT_TRUE(rig.engine().getDefaultPreset().isVoid());
        themes.dialogs->confirmAnswer = true;
        themes.press("Save as Default");
        const auto stored = rig.engine().getDefaultPreset();
        EXPECT_EQ(stored["name"].toString(), "default");
        EXPECT_EQ(stored["parametersFloat"].getDynamicObject()->getProperties().size(), 12);
        EXPECT_EQ(stored["parametersInt"].getDynamicObject()->getProperties().size(), 0);
        EXPECT_EQ(stored["parametersBool"].getDynamicObject()->getProperties().size(), 0);
        EXPECT_TRUE(stored["parametersFloat"].hasProperty("sourceR"));

        // Factory Reset in theme mode clears the default and restores the built-in themes.
        themes.select({0});
        themes.press("Delete");
        themes.press("Factory Reset");
        EXPECT_TRUE(rig.engine().getDefaultPreset().isVoid());
        EXPECT_EQ(themes.manager->getNumRows(),
                  juce::JSON::parse(rig.engine().getBuiltInTexts().themes)["themes"].size());

        // A saved user preset for the next engine.
        OpenManager presets(rig, LoudnessPresetManager::presetMode);
        presets.list().deselectAllRows();
        presets.dialogs->names = {juce::String("Kept")};
        presets.press("Save");
        EXPECT_TRUE(presets.dialogs->failures.empty());
    }
    PresetGuiRig reread(standalone);
    const auto* list = reread.engine().getPresets()["presets"].getArray();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getLast()["name"].toString(), "Kept");
    EXPECT_TRUE(reread.engine().getDefaultPreset().isVoid());
    EXPECT_GE(reread.presetBox().indexOfItemId(list->size()), 0) << "the main view lists it";
}

TEST_F(EditorTest, PresetManagerKeepsItsListAndTellsTheUserWhenTheSettingsCannotBeWritten)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(builtInFirstAndUsers(rig, 2));
    OpenManager open(rig, LoudnessPresetManager::presetMode);
    open.manager->storeAndRefresh();
    ASSERT_TRUE(open.dialogs->failures.empty());

    // A folder where the settings file should be: the next write fails.
    const auto file = rig.engine().getSettingsFile();
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());
    open.list().deselectAllRows();
    open.dialogs->names = {juce::String("Unsaved")};
    open.press("Save");
    ASSERT_EQ(open.dialogs->failures.size(), 1u);
    EXPECT_TRUE(open.dialogs->failures[0].contains("Failed to write settings file"))
        << open.dialogs->failures[0];
    using Names = std::vector<juce::String>;
    EXPECT_EQ(open.userNames(), (Names{"U1", "U2", "Unsaved"}))
        << "the list is not read back from the old file";
    EXPECT_GE(rig.presetBox().indexOfItemId(open.manager->getList().size()), 0) << "the main view lists it";
    ASSERT_TRUE(file.deleteRecursively());
}

TEST_F(EditorTest, PresetManagerAsksItsQuestionsThroughTheDialogProvider)
{
    struct Answers : LoudnessDialogProvider
    {
        AlertAnswer runAlert(const AlertRequest& request) override
        {
            alerts.push_back(request.options.getTitle() + " | " + request.options.getMessage() + " | " +
                             request.options.getButtonText(0) + "/" + request.options.getButtonText(1) +
                             " | " + request.textFieldName + "=" + request.textFieldInitial + " " +
                             request.textFieldLabel);
            EXPECT_NE(request.lookAndFeel, nullptr);
            return {result, "Via provider"};
        }
        juce::File chooseFile(const FileRequest& request) override
        {
            files.push_back(request.title + " " + request.patterns + (request.save ? " save" : " open"));
            return {};
        }
        int result = 1;
        std::vector<juce::String> alerts, files;
    } answers;
    const LoudnessDialogProvider::ScopedOverride scoped(answers);

    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(builtInFirstAndUsers(rig, 1));
    rig.view->openPresetManager(LoudnessPresetManager::presetMode);
    auto& manager = *rig.view->m_presetManagerWindows[0]->getManager();
    manager.getPresetList()->selectRow(0);
    manager.saveCurrent();
    ASSERT_EQ(answers.alerts.size(), 1u);
    EXPECT_EQ(answers.alerts[0],
              "Enter preset name | Please enter the new preset name: | OK/Cancel | text=U1 Name:");
    EXPECT_EQ(manager.getList().getLast()["name"].toString(), "Via provider");

    answers.result = 0;
    manager.confirmSaveAsDefault();
    EXPECT_TRUE(
        answers.alerts.back().startsWith("Save as default? | Save the current settings as the default"));
    EXPECT_TRUE(rig.engine().getDefaultPreset().isVoid()) << "Cancel stores nothing";

    manager.importEntries();
    manager.exportSelected();
    EXPECT_EQ(answers.files, (std::vector<juce::String>{"Select a file to import *.preset open",
                                                        "Select a file to export *.preset save"}));
}

TEST_F(EditorTest, PresetAndThemeManagerPictures)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
    for (const int mode : {LoudnessPresetManager::presetMode, LoudnessPresetManager::themeMode})
    {
        OpenManager open(rig, mode);
        open.select({1});
        if (mode == LoudnessPresetManager::themeMode)
        {
            open.press("Edit");
        }
        const auto image = test::paintComponent(*open.window);
        const auto file =
            test::writeArtefactPng(image, juce::String(mode == 0 ? "preset-manager-" : "theme-manager-") +
                                              test::productArtefactName());
        EXPECT_TRUE(file.existsAsFile());
        EXPECT_EQ(open.button("Commit").isVisible(), mode == LoudnessPresetManager::themeMode);
    }
}
} // namespace ryx
