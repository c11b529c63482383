#pragma once

// The main view: the control surface under the GUI root's header. It owns the parameter
// controls and is the tab whose setup creates the shared controls. So far it holds what the
// tab base and the controls need of it; the toolbar, tab bars, pages, settings controls,
// preset browser and visualization join it as they are built.

#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>

namespace ryx
{
class Loudness;
class LoudnessAudioProcessor;
class LoudnessPresetBrowser;
class LoudnessPresetManagerHolder;

/** The sixth pointer of the service bundle. Message thread. */
class LoudnessGuiStandard : public LoudnessGuiTab, public juce::KeyListener
{
public:
    /** Builds the parameter controls as its children and sets its size to 800 x 420. */
    explicit LoudnessGuiStandard(LoudnessAudioProcessor& processor);
    ~LoudnessGuiStandard() override;

    /** The attach sequence: the layout pool and the parameter controls join the manager, the
        settings controls are created, the tab's setup runs, the controls are loaded and bound,
        and the page is refreshed. */
    void managerAttached(LoudnessInterfaceManager* manager) override;
    /** The parameter controls and the layout pool leave the manager. */
    void managerDetached(LoudnessInterfaceManager* manager) override;

    /** Lays out the selected page again; the layout pool starts from its first box. Nothing
        before the attach sequence has set the view up. */
    void refreshPage();

    /** Opens a new preset manager (mode 0) or theme manager (mode 1) window in the slot of
        the mode; the window that was there closes (its unfinished edit is lost). */
    virtual void openPresetManager(int mode);
    /** Closes the manager window of a mode (its close button). */
    void closePresetManager(int mode);

    /** Resets the engine's measurements and, while the visualization draws an engine, clears
        that engine's spectrum peak hold under its history mutex. */
    void resetIntegrated();

    /** The engine the visualization draws; null while there is no visualization. */
    virtual Loudness* getVisualizationEngine();

    /** Limiter product: clears the peak hold of the visualization's history series; nothing
        while there is no visualization. */
    virtual void resetHistoryPeak();

    /** Whether the attach sequence has created every control. */
    bool isSetUp() const noexcept { return m_isSetUp; }

    /** Applies what is pending: the preset, theme and range-preset selections (in that order).
        Nothing before the attach sequence has set the view up. */
    virtual void applyDirtyParameters();

    //==============================================================================================
    // Presets, themes and range presets (LoudnessGuiPresetSelection.cpp). The combo boxes' item
    // ids are the 1-based positions in their stored lists; an entry without a name has no item.
    /** Refill the preset / theme box and select the stored entry matching the parameters. */
    void refreshPresetCombo();
    void refreshThemeCombo();
    /** Refill the five range-preset boxes and connect their change handlers. */
    void reloadGlobalPresetsComboboxes();
    /** Apply a chosen item, or follow the matching entry when nothing is pending; force marks
        the kind as changed and applies the dirty parameters at once. */
    void applyPresetSelection(bool force);
    void applyThemeSelection(bool force);
    void applyRangePresetSelection(int kind);
    /** Apply the stored theme / range preset of that name (a name of no entry applies nothing;
        the look and feel always reloads the theme colours). */
    void applyTheme(const std::string& name);
    void applyRangePreset(const std::string& name, int kind);
    /** Select and load the preset of item id 1 .. item count; other ids do nothing. */
    void loadPresetByIndex(int id);
    /** Load the previous (-1) or next (+1) preset, wrapping; nothing without presets. */
    void stepPreset(int delta);
    /** "Presets ..." shows the current preset's name ("Custom Settings" when none). */
    void updatePresetButton();
    /** The preset browser covers the view; its panel lies below or above "Presets ...". */
    void placePresetBrowser();
    /** The action of "Presets ...": place, refresh and show the browser, focus its search. */
    void openPresetBrowser();
    /** Up / Down without modifiers on "Presets ..." step the presets. */
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    std::unique_ptr<juce::ComboBox> m_presetComboBox;
    std::unique_ptr<juce::ComboBox> m_themeComboBox;
    std::array<std::unique_ptr<juce::ComboBox>, 5> m_rangePresetComboBoxes;
    std::unique_ptr<juce::TextButton> m_settingsApplyButton;
    std::unique_ptr<juce::TextButton> m_settingsDiscardButton;
    std::unique_ptr<juce::TextButton> m_sourceColorPicker;
    std::unique_ptr<juce::TextButton> m_normalColorPicker;
    std::unique_ptr<juce::TextButton> m_targetColorPicker;
    std::unique_ptr<juce::TextButton> m_outputColorPicker;
    std::unique_ptr<LoudnessPresetBrowser> m_presetBrowser;
    std::array<std::unique_ptr<LoudnessPresetManagerHolder>, 2> m_presetManagerWindows;
    /** "Presets ..." and the preset manager's "<edit>" toolbar buttons (owned by the registry). */
    juce::TextButton* m_presetBrowserButton = nullptr;
    juce::TextButton* m_presetManagerButton = nullptr;
    bool m_presetChanged = false;
    bool m_themeChanged = false;
    std::array<bool, 5> m_rangePresetChanged{};
    int m_lastPresetId = 0;
    int m_lastThemeId = 0;
    std::array<int, 5> m_lastRangePresetIds{};

    /** One control per parameter slot. */
    LoudnessGuiComponents m_components;

    // Settings controls; null until the settings page creates them (createSettingsComboBoxes,
    // createSettingsButtons).
    std::unique_ptr<juce::ComboBox> m_bitsPerPixelComboBox;
    std::unique_ptr<juce::ComboBox> m_uiScaleComboBox;
    std::unique_ptr<juce::ComboBox> m_axisScaleComboBox;
    std::unique_ptr<juce::ToggleButton> m_velocitySensitiveToggle;

    /** The stored selection of each tab bar. */
    int m_mainTabIndex = 0;
    int m_limiterTabIndex = 0;
    int m_gateTabIndex = 0;
    int m_levelerTabIndex = 0;
    int m_levelerBallisticsTabIndex = 0;

protected:
    /** Create the settings controls (LoudnessGuiPresetSelection.cpp). */
    virtual void createSettingsComboBoxes();
    virtual void createSettingsButtons();
    /** A settings combo box / button added visible to the view. */
    std::unique_ptr<juce::ComboBox> makeSettingsComboBox(const juce::String& name,
                                                         const juce::String& textWhenNothingSelected,
                                                         const juce::String& tooltip);
    std::unique_ptr<juce::TextButton> makeSettingsButton(const juce::String& name, const juce::String& text,
                                                         const juce::String& tooltip);
    /** The preset browser (replacing an earlier one) and the two preset toolbar buttons. */
    void createPresetBrowser();
    void setupPresetToolbarButtons();

private:
    bool m_isSetUp = false;
};
} // namespace ryx
