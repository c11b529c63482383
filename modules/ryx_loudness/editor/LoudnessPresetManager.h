#pragma once

// The preset and theme manager: the content of the manager window, in which the user loads,
// edits, saves, deletes, reorders, imports and exports the entries of the stored preset list
// (mode 0) or theme list (mode 1), stores the global default preset and restores the built-in
// list.

#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <optional>

namespace ryx
{
/**
    A tab (component registry, service bundle) that lists the entries of its mode's list and
    records parameter changes into the entry being edited.

    Row r shows list entry r + hidden count: preset mode never shows the first preset (the
    factory "Full Reset"), theme mode shows every theme.

    Threads: everything runs on the message thread except the parameter callbacks, which run
    on the thread that changed the parameter (a host may automate from its own thread); they
    touch only the edit copy, which a mutex guards.
*/
class LoudnessPresetManager : public LoudnessGuiTab, public PluginParamsListener, public juce::ListBoxModel
{
public:
    static constexpr int presetMode = 0;
    static constexpr int themeMode = 1;

    /** The questions the manager asks the user. The default asks them through the GUI's dialog
        provider (modal alert windows in the Normal role's look and feel, file choosers); tests
        put answers in here or install a provider. */
    class Dialogs
    {
    public:
        virtual ~Dialogs() = default;
        /** "Enter preset name": the name typed (untrimmed, may be empty), or none on Cancel. */
        virtual std::optional<juce::String> askPresetName(LoudnessPresetManager& manager,
                                                          const juce::String& proposed);
        /** "Save as default?": true on OK. */
        virtual bool confirmSaveAsDefault(LoudnessPresetManager& manager);
        /** A file to import / export ("*.preset" or "*.theme"); an invalid File when cancelled. */
        virtual juce::File chooseImportFile(LoudnessPresetManager& manager, const juce::String& pattern,
                                            const juce::File& startFolder);
        virtual juce::File chooseExportFile(LoudnessPresetManager& manager, const juce::String& pattern,
                                            const juce::File& startFolder);
        /** Tells the user what failed. */
        virtual void showFailure(LoudnessPresetManager& manager, const juce::String& title,
                                 const juce::String& message);
    };

    /** mode 0 presets, 1 themes; the hidden count is 1 in preset mode, 0 in theme mode. */
    explicit LoudnessPresetManager(int mode);
    /** Detaches from the list box, then from the editor's interface manager (when the bundle
        has an editor). */
    ~LoudnessPresetManager() override;

    LoudnessPresetManager(const LoudnessPresetManager&) = delete;
    LoudnessPresetManager& operator=(const LoudnessPresetManager&) = delete;

    void interfacesAboutToChange() override;
    void interfacesChanged() override;
    void managerDetached(LoudnessInterfaceManager* manager) override;

    /** Creates the controls on first use, sets their visibility for the edit state and lays
        out the group, the list and the button row. */
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;

    // Recording of an open edit.
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override;
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override;

    //==============================================================================================
    // The button actions
    void loadSelected();
    void beginEdit();
    void commitEdit();
    void cancelEdit();
    void saveCurrent();
    void deleteSelected();
    void moveSelectedUp();
    void moveSelectedDown();
    void importEntries();
    void exportSelected();
    /** Asks, then saveAsDefault on OK. */
    void confirmSaveAsDefault();
    void saveAsDefault();
    void factoryReset();

    /** Saves the global settings, reads them back (not when the save failed: the list in memory
        is kept and the user told), reloads the list, the main view's box and the layout. */
    void storeAndRefresh();
    /** Fills an entry's three parameter maps from the published parameters; restrictToTheme in
        theme mode takes only the twelve theme colours. */
    void fillFromCurrentParameters(juce::var& entry, bool restrictToTheme);
    juce::Array<juce::var> getSelectedEntries();
    juce::Array<juce::var> getUnselectedEntries();
    /** The child object `name` of parent (the parent becomes an object first when needed). */
    static juce::DynamicObject* getOrCreateChildObject(juce::var& parent, const juce::Identifier& name);

    /** The stored list of the mode (a copy of its entries; empty when it is not an array) and
        its replacement (the settings file is not written). */
    juce::Array<juce::var> getList() const;
    void setList(const juce::Array<juce::var>& list);

    int getMode() const noexcept { return mode; }
    int getHiddenCount() const noexcept { return hiddenCount; }
    void setHiddenCount(int count) noexcept { hiddenCount = count; }
    /** Whether an edit is open, and a copy of the edit copy. Any thread. */
    bool isEditing() const;
    juce::var getEditCopy() const;
    /** The list box (null before the first layout). */
    juce::ListBox* getPresetList() const noexcept { return listBox; }
    void setDialogs(std::unique_ptr<Dialogs> dialogsToUse);

private:
    int getSelectedRow() const;
    juce::var entryOfRow(int row) const;
    void recordValue(const char* mapName, const char* id, const juce::var& value);
    void addParamsListener();
    void removeParamsListener();
    void selectOnly(int row);
    /** The main view applies its selected preset (theme) again. */
    void reapplyMainViewSelection();
    juce::String getFilePattern() const;
    static juce::File getStartFolder();

    int mode;
    int hiddenCount;
    mutable std::mutex editMutex;
    juce::var editCopy; // guarded by editMutex
    juce::ListBox* listBox = nullptr;
    std::unique_ptr<Dialogs> dialogs;
    PluginParams* listenedParams = nullptr;
};
} // namespace ryx
