/*
 * Shows the stored presets or themes as list rows and turns button presses into changes of that
 * list, its file and the main view. Commit, save, delete, move and import take a copy with
 * getList(), change it, hand it to setList() and end in storeAndRefresh(), which saves, reloads
 * and redraws. Between beginEdit() and commitEdit() or cancelEdit(), the parameter callbacks write
 * new values into editCopy, which editMutex guards. resized() fetches the list box and the
 * buttons, so listBox is null before its first call. Row numbers differ from list positions by
 * hiddenCount throughout.
 */
#include <ryx_loudness/editor/LoudnessPresetManager.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/LoudnessPresets.h>
#include <ryx_loudness/framework/LoudnessPresetsFile.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <mutex>

namespace ryx
{
namespace preset_manager
{
/** The group's content area inside the component, px. */
constexpr int kGroupSide = 8;
constexpr int kGroupTop = 16;
constexpr int kGroupBottom = 8;
constexpr float kRowHeight = 22.0f;
constexpr float kButtonWidth = 60.0f;
constexpr float kMoveButtonWidth = 30.0f;
constexpr float kWideButtonWidth = 120.0f;
constexpr float kButtonGap = 5.0f;

/** Floats that presets never hold: the gain reduction and the gain-change write-back. */
bool isMeasurementFloat(int index) noexcept
{
    return index == PLUGIN_PARAM_FLOAT_GAIN_REDUCTION || index == PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE;
}

// One button of the bottom row. resized() passes key to the control getters, so it identifies the
// button as well as naming it, and binds action to the button's onClick.
struct ButtonSpec
{
    const char* key;
    const char* iconTag; // null for a text button
    const char* tooltip;
    void (LoudnessPresetManager::*action)();
    float width;
};

// Number of leading entries of kButtons that form the edit row. resized() tells the two rows apart
// by index alone, so this must change together with the start of the table.
constexpr int kEditButtonCount = 2;
// Table order is screen order, left to right. Entries 0 and 1 appear while a preset is being
// edited, the others at all other times.
const ButtonSpec kButtons[] = {
    {"Cancel", nullptr, "Cancel preset edit", &LoudnessPresetManager::cancelEdit, kButtonWidth},
    {"Commit", nullptr, "Commit preset edit", &LoudnessPresetManager::commitEdit, kButtonWidth},
    {"Load", nullptr, "Load currently selected preset", &LoudnessPresetManager::loadSelected, kButtonWidth},
    {"Edit", nullptr, "Edit currently selected preset", &LoudnessPresetManager::beginEdit, kButtonWidth},
    {"Save", nullptr, "Save current settings to preset", &LoudnessPresetManager::saveCurrent, kButtonWidth},
    {"Delete", nullptr, "Delete currently selected preset(s)", &LoudnessPresetManager::deleteSelected,
     kButtonWidth},
    {"moveUp", "<expand_more>", "Move currently selected preset(s) up",
     &LoudnessPresetManager::moveSelectedUp, kMoveButtonWidth},
    {"moveDown", "<expand_less>", "Move currently selected preset(s) down",
     &LoudnessPresetManager::moveSelectedDown, kMoveButtonWidth},
    {"Import", nullptr, "Import preset(s) from external file", &LoudnessPresetManager::importEntries,
     kButtonWidth},
    {"Export", nullptr, "Export currently selected preset(s) to external file",
     &LoudnessPresetManager::exportSelected, kButtonWidth},
    {"Save as Default", nullptr, "Save current settings as default",
     &LoudnessPresetManager::confirmSaveAsDefault, kWideButtonWidth},
    {"Factory Reset", nullptr, "Reset to factory set of presets", &LoudnessPresetManager::factoryReset,
     kWideButtonWidth},
};
/** The normal row has a flexible spacer before "Save as Default". */
constexpr const char* kFirstRightButton = "Save as Default";

juce::FlexItem itemOf(juce::Component& component, float width)
{
    return juce::FlexItem(component).withWidth(width).withHeight(kRowHeight);
}

/** An alert of the manager in the Normal role's look and feel: the buttons return 1, 2, ...
    and the last one 0 (Return presses the first, Escape the last). */
LoudnessDialogProvider::AlertRequest makeAlert(LoudnessPresetManager& manager, juce::MessageBoxIconType icon,
                                               const juce::String& title, const juce::String& message,
                                               std::initializer_list<const char*> buttons)
{
    LoudnessDialogProvider::AlertRequest request;
    request.options = juce::MessageBoxOptions()
                          .withIconType(icon)
                          .withTitle(title)
                          .withMessage(message)
                          .withAssociatedComponent(&manager);
    // withButton() returns a changed copy of the options, so the result has to be assigned back.
    // The order of the calls decides the return values.
    for (const auto* button : buttons)
        request.options = request.options.withButton(button);
    request.lookAndFeel =
        LoudnessGuiLookAndFeel::get(manager.lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL);
    return request;
}

/** OK (1) or Cancel (0) without an icon, through the GUI's dialog provider; with a field name
    the window holds that text field. */
LoudnessDialogProvider::AlertAnswer askOkCancel(LoudnessPresetManager& manager, const juce::String& title,
                                                const juce::String& message,
                                                const juce::String& fieldName = {},
                                                const juce::String& fieldText = {})
{
    auto request = makeAlert(manager, juce::MessageBoxIconType::NoIcon, title, message, {"OK", "Cancel"});
    request.textFieldName = fieldName;
    request.textFieldInitial = fieldText;
    // The label is left empty together with the field name, as in the plain question of
    // confirmSaveAsDefault().
    request.textFieldLabel = fieldName.isNotEmpty() ? "Name:" : "";
    return LoudnessDialogProvider::current().runAlert(request);
}

juce::File chooseFile(const juce::String& title, const juce::String& pattern, const juce::File& startFolder,
                      bool save)
{
    LoudnessDialogProvider::FileRequest request;
    request.title = title;
    request.initial = startFolder;
    request.patterns = pattern;
    request.save = save;
    return LoudnessDialogProvider::current().chooseFile(request);
}
} // namespace preset_manager

//==================================================================================================
// The default dialogs

std::optional<juce::String> LoudnessPresetManager::Dialogs::askPresetName(LoudnessPresetManager& manager,
                                                                          const juce::String& proposed)
{
    const auto answer = preset_manager::askOkCancel(manager, "Enter preset name",
                                                    "Please enter the new preset name:", "text", proposed);
    // Only OK returns 1. A cancelled dialog gives nullopt, which the caller can tell apart from an
    // empty text that was confirmed.
    if (answer.result != 1)
        return std::nullopt;
    return answer.text;
}

bool LoudnessPresetManager::Dialogs::confirmSaveAsDefault(LoudnessPresetManager& manager)
{
    return preset_manager::askOkCancel(
               manager, "Save as default?",
               "Save the current settings as the default for all instances? You can always "
               "restore the original defaults using the Factory Reset button.")
               .result == 1;
}

juce::File LoudnessPresetManager::Dialogs::chooseImportFile(LoudnessPresetManager&,
                                                            const juce::String& pattern,
                                                            const juce::File& startFolder)
{
    return preset_manager::chooseFile("Select a file to import", pattern, startFolder, false);
}

juce::File LoudnessPresetManager::Dialogs::chooseExportFile(LoudnessPresetManager&,
                                                            const juce::String& pattern,
                                                            const juce::File& startFolder)
{
    return preset_manager::chooseFile("Select a file to export", pattern, startFolder, true);
}

void LoudnessPresetManager::Dialogs::showFailure(LoudnessPresetManager& manager, const juce::String& title,
                                                 const juce::String& message)
{
    // With a single button there is nothing to decide, so the answer is ignored.
    LoudnessDialogProvider::current().runAlert(
        preset_manager::makeAlert(manager, juce::MessageBoxIconType::WarningIcon, title, message, {"OK"}));
}

//==================================================================================================
LoudnessPresetManager::LoudnessPresetManager(int modeToUse)
    : mode(modeToUse)
    , hiddenCount(modeToUse == presetMode ? 1 : 0)
    , dialogs(std::make_unique<Dialogs>())
{
    observerName = "LoudnessPresetManager";
}

LoudnessPresetManager::~LoudnessPresetManager()
{
    // resized() made this object the model of the list box. Unhooking it first keeps the box from
    // calling a model that is already being destroyed.
    if (listBox != nullptr)
        listBox->setModel(nullptr);
    if (editor != nullptr)
        editor->detachObserver(this);
    // The listener goes before the copy is cleared, so that no later parameter change is delivered
    // to a half-destroyed object.
    removeParamsListener();
    const std::lock_guard<std::mutex> lock(editMutex);
    editCopy = juce::var();
}

void LoudnessPresetManager::setDialogs(std::unique_ptr<Dialogs> dialogsToUse)
{
    // A null argument restores the default dialogs. The pointer is therefore never left null, and
    // the actions use it without a check.
    dialogs = dialogsToUse != nullptr ? std::move(dialogsToUse) : std::make_unique<Dialogs>();
}

void LoudnessPresetManager::addParamsListener()
{
    // Dropping an earlier registration first makes repeated calls harmless: the manager is
    // registered at most once and never with two objects.
    removeParamsListener();
    if (loudness != nullptr)
    {
        // Remembers the object actually registered with. By the time of removal, loudness may
        // already point elsewhere or be null, and removeListener() must reach the same object as
        // addListener().
        listenedParams = loudness;
        listenedParams->addListener(this);
    }
}

void LoudnessPresetManager::removeParamsListener()
{
    if (listenedParams != nullptr)
        listenedParams->removeListener(this);
    listenedParams = nullptr;
}

void LoudnessPresetManager::interfacesAboutToChange()
{
    // The listener has to leave while the old object can still be reached through listenedParams;
    // interfacesChanged() registers again afterwards.
    removeParamsListener();
}

void LoudnessPresetManager::interfacesChanged()
{
    LoudnessGuiTab::interfacesChanged();
    addParamsListener();
}

void LoudnessPresetManager::managerDetached(LoudnessInterfaceManager* manager)
{
    // Removed before the base class handles the detachment, for the same reason as in
    // interfacesAboutToChange().
    removeParamsListener();
    LoudnessGuiTab::managerDetached(manager);
}

//==================================================================================================
// The list

juce::Array<juce::var> LoudnessPresetManager::getList() const
{
    if (loudness == nullptr)
        return {};
    const auto& document = mode == presetMode ? loudness->getPresets() : loudness->getThemes();
    const auto* list = document.getProperty(mode == presetMode ? "presets" : "themes", {}).getArray();
    // The array is a copy, so adding, removing or swapping entries does not touch the store until
    // setList(). The entries themselves are reference-counted objects shared with the store, which
    // is why an entry must be cloned before its properties are changed. A missing list gives an
    // empty array.
    return list != nullptr ? *list : juce::Array<juce::var>();
}

void LoudnessPresetManager::setList(const juce::Array<juce::var>& list)
{
    if (loudness == nullptr)
        return;
    // The host's program calls read the lists under the stores' lock.
    const std::lock_guard<std::recursive_mutex> lock(loudness->getPresetsMutex());
    if (mode == presetMode)
        loudness->setPresets(juce::var(list));
    else
        loudness->setThemes(juce::var(list));
}

int LoudnessPresetManager::getNumRows()
{
    // In preset mode the first list entry gets no row: 5 presets give 4 rows, 5 themes give 5. The
    // lower limit covers an empty preset list, which would otherwise give -1.
    return juce::jmax(0, getList().size() - hiddenCount);
}

juce::var LoudnessPresetManager::entryOfRow(int row) const
{
    const auto list = getList();
    const int index = row + hiddenCount;
    // The test for negative rows is needed beside the upper limit: in preset mode row -1 would map
    // to index 0 and return the hidden entry. An invalid row gives a void var.
    return row >= 0 && index < list.size() ? list.getReference(index) : juce::var();
}

int LoudnessPresetManager::getSelectedRow() const
{
    // With several rows selected this is the topmost one, so load, edit and save work on that row
    // alone. Without a selection, or before the list box exists, it is -1.
    return listBox != nullptr ? listBox->getSelectedRow(0) : -1;
}

void LoudnessPresetManager::selectOnly(int row)
{
    // The flags mean: scroll to the row if necessary, and deselect all others.
    if (listBox != nullptr)
        listBox->selectRow(row, false, true);
}

void LoudnessPresetManager::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& source = listBox != nullptr ? static_cast<juce::Component&>(*listBox) : *this;
    const auto text = source.findColour(juce::ListBox::textColourId);
    const auto background = source.findColour(juce::ListBox::backgroundColourId);
    const bool odd = (row % 2) != 0;
    // Odd rows move text and background 3 % towards each other, which gives faint stripes. A
    // selected row swaps the two shades, so it keeps the same contrast.
    const auto textShade = odd ? text.interpolatedWith(background, 0.03f) : text;
    const auto backgroundShade = odd ? background.interpolatedWith(text, 0.03f) : background;
    g.setColour(selected ? textShade : backgroundShade);
    g.fillRect(0, 0, width, height);
    const auto entry = entryOfRow(row);
    // JUCE may ask for a row past the end of the list. Such a row gets its background but no text.
    if (entry.isVoid())
        return;
    g.setColour(selected ? backgroundShade : textShade);
    g.setFont(LoudnessGuiLookAndFeel::getFont(lookAndFeelManager, uiFontHeight));
    g.drawText(entry.getProperty("name", {}).toString(), 2, 0, width - 4, height,
               juce::Justification::centredLeft, true);
}

void LoudnessPresetManager::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    loadSelected();
}

juce::Array<juce::var> LoudnessPresetManager::getSelectedEntries()
{
    juce::Array<juce::var> entries;
    const int rows = getNumRows();
    // Collected by ascending row, so an export keeps the order of the list whatever the order of
    // the clicks.
    for (int row = 0; row < rows; ++row)
        if (listBox != nullptr && listBox->isRowSelected(row))
            entries.add(entryOfRow(row));
    return entries;
}

juce::Array<juce::var> LoudnessPresetManager::getUnselectedEntries()
{
    const auto list = getList();
    juce::Array<juce::var> entries;
    // Runs over list positions instead of rows so that the hidden entry is kept. With 4 presets
    // and row 1 selected, position 2 is left out and 0, 1 and 3 remain.
    for (int index = 0; index < list.size(); ++index)
        if (index < hiddenCount || listBox == nullptr || !listBox->isRowSelected(index - hiddenCount))
            entries.add(list.getReference(index));
    return entries;
}

//==================================================================================================
// Recording

bool LoudnessPresetManager::isEditing() const
{
    const std::lock_guard<std::mutex> lock(editMutex);
    // There is no separate flag for the edit mode: it lasts exactly as long as editCopy holds an
    // object.
    return editCopy.isObject();
}

juce::var LoudnessPresetManager::getEditCopy() const
{
    const std::lock_guard<std::mutex> lock(editMutex);
    // A deep copy, because recordValue() may go on changing the original after the lock is
    // released.
    return editCopy.clone();
}

// Returns the object stored under name in parent, replacing whatever is not an object, parent
// included. The pointer is not owned by the caller; it stays valid because parent keeps a
// reference to the child, so it must not outlive parent or a replacement of that property.
juce::DynamicObject* LoudnessPresetManager::getOrCreateChildObject(juce::var& parent,
                                                                   const juce::Identifier& name)
{
    if (!parent.isObject())
        parent = juce::var(new juce::DynamicObject());
    auto* object = parent.getDynamicObject();
    auto child = object->getProperty(name);
    if (!child.isObject())
    {
        child = juce::var(new juce::DynamicObject());
        object->setProperty(name, child);
    }
    return child.getDynamicObject();
}

// Writes one changed value into the edit copy and does nothing outside an edit. Only parameters
// that change during the edit are touched; the other values of the cloned entry stay as they were.
void LoudnessPresetManager::recordValue(const char* mapName, const char* id, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock(editMutex);
    if (editCopy.isObject())
        getOrCreateChildObject(editCopy, mapName)->setProperty(id, value);
}

void LoudnessPresetManager::floatParameterChanged(int index, float, float newValue, bool)
{
    if (!preset_manager::isMeasurementFloat(index))
        recordValue("parametersFloat", PluginParams::getFloatParamId(index), static_cast<double>(newValue));
}

void LoudnessPresetManager::intParameterChanged(int index, int, int newValue, bool)
{
    recordValue("parametersInt", PluginParams::getIntParamId(index), newValue);
}

void LoudnessPresetManager::boolParameterChanged(int index, bool, bool newValue, bool)
{
    recordValue("parametersBool", PluginParams::getBoolParamId(index), newValue);
}

// Writes the current values of the published host parameters into the three maps of entry. With
// restrictToTheme in theme mode only the theme colour floats are written, and the int and bool
// maps stay empty. The maps are created before the null check, so an entry has all three even
// without a processor.
void LoudnessPresetManager::fillFromCurrentParameters(juce::var& entry, bool restrictToTheme)
{
    auto* ints = getOrCreateChildObject(entry, "parametersInt");
    auto* floats = getOrCreateChildObject(entry, "parametersFloat");
    auto* bools = getOrCreateChildObject(entry, "parametersBool");
    if (loudness == nullptr || processor == nullptr)
        return;
    const bool themeOnly = restrictToTheme && mode == themeMode;
    const auto& published = processor->getHostParameters();
    if (!themeOnly)
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (published.getIntParameter(i) != nullptr)
                ints->setProperty(PluginParams::getIntParamId(i), loudness->getInt(i));
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (published.getFloatParameter(i) != nullptr && !preset_manager::isMeasurementFloat(i) &&
            (!themeOnly || isThemeColorParam(i)))
            floats->setProperty(PluginParams::getFloatParamId(i), static_cast<double>(loudness->getFloat(i)));
    if (!themeOnly)
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (published.getBoolParameter(i) != nullptr)
                bools->setProperty(PluginParams::getBoolParamId(i), loudness->getBool(i));
}

//==================================================================================================
// Actions

void LoudnessPresetManager::loadSelected()
{
    const int row = getSelectedRow();
    if (row < 0 || guiStandard == nullptr)
        return;
    // Item ids are 1-based list positions. Row 0 is id 2 in preset mode, where position 0 is
    // hidden, and id 1 in theme mode.
    const int id = row + hiddenCount + 1;
    if (mode == presetMode)
    {
        guiStandard->loadPresetByIndex(id);
        return;
    }
    auto* box = guiStandard->m_themeComboBox.get();
    // The id is checked because the box may not list it. With the synchronous notification, the
    // handlers of a changed selection have run before this returns, which beginEdit() needs.
    if (box != nullptr && box->indexOfItemId(id) >= 0)
        box->setSelectedId(id, juce::sendNotificationSync);
}

void LoudnessPresetManager::beginEdit()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    // Loading comes first and outside the lock. The edit copy is still void, so changes caused by
    // the load are not recorded, and their callbacks can take editMutex, which is not recursive.
    loadSelected();
    {
        const std::lock_guard<std::mutex> lock(editMutex);
        // The clone separates the edit from the stored entry: recording leaves the list unchanged
        // until the commit.
        editCopy = entryOfRow(row).clone();
    }
    if (listBox != nullptr)
        listBox->setEnabled(false);
    resized();
}

void LoudnessPresetManager::commitEdit()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    juce::var committed;
    {
        const std::lock_guard<std::mutex> lock(editMutex);
        // Takes the copy over and ends the recording in one locked step, so no callback can change
        // the entry on its way into the list. The lock must end here, because storeAndRefresh()
        // reaches isEditing() through resized(), which locks the same mutex.
        committed = editCopy;
        editCopy = juce::var();
    }
    auto list = getList();
    // Without a running edit, or when the list has become shorter than the row, the list stays as
    // it is.
    if (row + hiddenCount < list.size() && committed.isObject())
    {
        list.set(row + hiddenCount, committed);
        setList(list);
    }
    if (listBox != nullptr)
        listBox->setEnabled(true);
    storeAndRefresh();
}

void LoudnessPresetManager::cancelEdit()
{
    // Loads the stored entry, which the recording never touched, while the edit is still on.
    // Whatever the load records goes into the copy that is dropped next.
    loadSelected();
    {
        const std::lock_guard<std::mutex> lock(editMutex);
        editCopy = juce::var();
    }
    // Needs the copy to be gone already, because resized() chooses the button row from it.
    resized();
    if (listBox != nullptr)
        listBox->setEnabled(true);
}

void LoudnessPresetManager::saveCurrent()
{
    const int row = getSelectedRow();
    const auto proposed = row >= 0 ? entryOfRow(row).getProperty("name", {}).toString() : juce::String();
    const auto name = dialogs->askPresetName(*this, proposed);
    if (!name.has_value())
        return;

    juce::var entry(new juce::DynamicObject());
    entry.getDynamicObject()->setProperty("name", *name);
    entry.getDynamicObject()->setProperty("user", true);
    fillFromCurrentParameters(entry, false);

    auto list = getList();
    // An entry with exactly this name, case included, is replaced as a whole and keeps its
    // position; the first match wins. The search starts after the hidden entry, so that one cannot
    // be overwritten by its name.
    for (int index = hiddenCount; index < list.size(); ++index)
        if (list.getReference(index).getProperty("name", {}).toString() == *name)
        {
            list.set(index, entry);
            setList(list);
            storeAndRefresh();
            return;
        }
    if (row < 0)
    {
        list.add(entry);
        setList(list);
        storeAndRefresh();
        selectOnly(getNumRows() - 1);
        return;
    }
    // A new name goes directly below the selected row. In preset mode row 2 is position 3, so the
    // entry is inserted at position 4 and appears as row 3, which is selected once the list box
    // knows the new row count.
    list.insert(row + hiddenCount + 1, entry);
    setList(list);
    storeAndRefresh();
    selectOnly(row + 1);
}

void LoudnessPresetManager::deleteSelected()
{
    // Keeps what is not selected, so without a selection the same list is stored again.
    setList(getUnselectedEntries());
    storeAndRefresh();
    if (listBox != nullptr)
        listBox->deselectAllRows();
}

void LoudnessPresetManager::moveSelectedUp()
{
    if (listBox == nullptr)
        return;
    auto list = getList();
    const int rows = getNumRows();
    // Ascending order lets neighbouring rows move together. With A B C D and rows 1 and 2
    // selected, B swaps with A, then C swaps with A, giving B C A D with rows 0 and 1 selected. In
    // descending order C's new row would be visited again and moved twice.
    for (int row = 1; row < rows; ++row)
        if (listBox->isRowSelected(row))
        {
            listBox->deselectRow(row);
            listBox->selectRow(row - 1, true, false);
            list.swap(row - 1 + hiddenCount, row + hiddenCount);
        }
    setList(list);
    storeAndRefresh();
}

void LoudnessPresetManager::moveSelectedDown()
{
    if (listBox == nullptr)
        return;
    auto list = getList();
    const int rows = getNumRows();
    // The mirror image of moveSelectedUp(): descending from the last row but one, so that a row
    // just moved down is not met again. The last row has nowhere to go and is not visited.
    for (int row = rows - 2; row >= 0; --row)
        if (listBox->isRowSelected(row))
        {
            listBox->deselectRow(row);
            listBox->selectRow(row + 1, true, false);
            list.swap(row + hiddenCount, row + 1 + hiddenCount);
        }
    setList(list);
    storeAndRefresh();
}

juce::String LoudnessPresetManager::getFilePattern() const
{
    return mode == presetMode ? "*.preset" : "*.theme";
}

juce::File LoudnessPresetManager::getStartFolder()
{
    const auto desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    // Falls back to the home folder on systems without a desktop folder.
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void LoudnessPresetManager::importEntries()
{
    const auto file = dialogs->chooseImportFile(*this, getFilePattern(), getStartFolder());
    // An empty File stands for no choice, and the list is left alone.
    if (file == juce::File())
        return;
    juce::Array<juce::var> entries;
    if (const auto read = LoudnessPresetsFile::readEntries(file, entries); read.failed())
    {
        dialogs->showFailure(*this, "Import failed", read.getErrorMessage());
        return;
    }
    // Imported entries are appended in file order without comparing names, so a name may then
    // occur twice.
    auto list = getList();
    for (auto& entry : entries)
    {
        // Imported entries are the user's: the settings keep only user entries beside the
        // built-in ones, so an entry without the mark would be gone at the next reload.
        if (!static_cast<bool>(entry.getProperty("user", {})))
            entry.getDynamicObject()->setProperty("user", true);
        list.add(entry);
    }
    setList(list);
    storeAndRefresh();
}

void LoudnessPresetManager::exportSelected()
{
    const auto entries = getSelectedEntries();
    if (entries.isEmpty())
        return;
    const auto file = dialogs->chooseExportFile(*this, getFilePattern(), getStartFolder());
    if (file == juce::File())
        return;
    if (const auto written = LoudnessPresetsFile::writeEntries(file, entries); written.failed())
        dialogs->showFailure(*this, "Export failed", written.getErrorMessage());
}

void LoudnessPresetManager::confirmSaveAsDefault()
{
    if (dialogs->confirmSaveAsDefault(*this))
        saveAsDefault();
}

void LoudnessPresetManager::saveAsDefault()
{
    if (loudness == nullptr)
        return;
    juce::var entry(new juce::DynamicObject());
    entry.getDynamicObject()->setProperty("name", "default");
    // The restriction takes effect only in theme mode: a default saved from the themes page holds
    // just colours, one from the presets page all published values.
    fillFromCurrentParameters(entry, true);
    loudness->setDefaultPreset(entry);
    if (const auto written = loudness->getWriteResult(); written.failed())
        dialogs->showFailure(*this, "Saving the settings failed", written.getErrorMessage());
    reapplyMainViewSelection();
    storeAndRefresh();
}

void LoudnessPresetManager::factoryReset()
{
    if (loudness == nullptr)
        return;
    // The saved default is cleared in both modes, while only the list of the current mode is reset
    // below.
    loudness->clearDefaultPreset();
    {
        const std::lock_guard<std::recursive_mutex> lock(loudness->getPresetsMutex());
        if (mode == presetMode)
            loudness->resetPresetsToDefaults();
        else
            loudness->resetThemesToDefaults();
    }
    reapplyMainViewSelection();
    storeAndRefresh();
}

void LoudnessPresetManager::reapplyMainViewSelection()
{
    if (guiStandard == nullptr)
        return;
    if (mode == presetMode)
        guiStandard->applyPresetSelection(true);
    else
        guiStandard->applyThemeSelection(true);
}

void LoudnessPresetManager::storeAndRefresh()
{
    if (loudness != nullptr)
    {
        loudness->save();
        // After a failed write the reload is skipped: reading the file again would replace the
        // changed list in memory by one without the change.
        if (const auto written = loudness->getWriteResult(); written.failed())
            dialogs->showFailure(*this, "Saving the settings failed",
                                 written.getErrorMessage() +
                                     "\nThe changes are kept until this instance closes.");
        else
            loudness->load();
    }
    // Follows the reload because the row count comes from the list as it now stands.
    if (listBox != nullptr)
        listBox->updateContent();
    if (guiStandard != nullptr)
    {
        if (mode == presetMode)
            guiStandard->refreshPresetCombo();
        else
            guiStandard->refreshThemeCombo();
    }
    // Brings back the normal button row after a commit, when the edit copy is gone.
    resized();
}

//==================================================================================================
// Layout

void LoudnessPresetManager::resized()
{
    using namespace preset_manager;
    const bool editing = isEditing();
    auto& group = getGroup(mode == presetMode ? "Presets" : "Themes");
    group.setBounds(getLocalBounds());
    // The group covers the whole component, so it has to lie behind the list and the buttons.
    group.toBack();

    listBox = &getListBox("presets", this);
    listBox->setMultipleSelectionEnabled(true);

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    for (size_t i = 0; i < std::size(kButtons); ++i)
    {
        const auto& buttonEntry = kButtons[i];
        auto& button = buttonEntry.iconTag != nullptr ? getIconButton(buttonEntry.key, buttonEntry.iconTag)
                                                      : getTextButton(buttonEntry.key);
        button.setTooltip(buttonEntry.tooltip);
        const auto action = buttonEntry.action;
        button.onClick = [this, action] { (this->*action)(); };
        // While editing, only indices below kEditButtonCount are shown; otherwise only the others.
        // Hidden buttons get no layout item and leave no gap.
        const bool shown = (static_cast<int>(i) < kEditButtonCount) == editing;
        button.setVisible(shown);
        if (!shown)
            continue;
        // The flexible spacer replaces the fixed gap here and pushes the last two buttons to the
        // right edge. The fixed widths add up to 700 px (455 left, 245 right); with the margins
        // and group sides the spacer opens once the component is wider than 720 px.
        if (juce::String(buttonEntry.key) == kFirstRightButton)
            row.items.add(juce::FlexItem().withFlex(1.0f));
        else if (!row.items.isEmpty())
            row.items.add(juce::FlexItem().withWidth(kButtonGap).withHeight(kRowHeight));
        row.items.add(itemOf(button, buttonEntry.width));
    }
    if (editing)
        row.items.add(juce::FlexItem().withWidth(kButtonGap).withHeight(kRowHeight));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add(juce::FlexItem(*listBox).withFlex(1.0f).withMargin(2.0f));
    // The item refers to row instead of copying it, so row must live until performLayout().
    column.items.add(juce::FlexItem(row).withHeight(kRowHeight).withMargin(2.0f));
    // A component of 400 x 300 gives an area of 384 x 276 at (8, 16). The button row takes 26 of
    // the height with its margins, leaving the list 246 plus its own 4. The lower limits keep a
    // very small component from giving negative sizes.
    const auto area = juce::Rectangle<int>(kGroupSide, kGroupTop, juce::jmax(0, getWidth() - 2 * kGroupSide),
                                           juce::jmax(0, getHeight() - kGroupTop - kGroupBottom));
    column.performLayout(area);
}
} // namespace ryx
