#pragma once

// The main view: the whole control surface under the GUI root's header. It owns the parameter
// controls, the range sliders, the settings controls, the tab bars, the toolbar, the preset
// browser, the preset and theme manager windows, the tooltip window and the visualization; its
// attach sequence builds all of them. Parameter changes from any thread set dirty bits that the
// message thread applies to the controls; page switching moves controls, it never creates them.

#include <ryx_loudness/engine/LoudnessListener.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiRanges.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>
#include <ryx_loudness/pages/LoudnessMainView.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <bitset>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ryx
{
class Loudness;
class LoudnessAudioProcessor;
class LoudnessDialogProvider;
class LoudnessPresetBrowser;
class LoudnessPresetManagerHolder;

/** The sixth pointer of the service bundle. Message thread, except the parameter listener
    callbacks, which run on the thread of the change. */
class LoudnessGuiStandard : public LoudnessGuiTab,
                            public LoudnessMainView,
                            public LoudnessListener,
                            public PluginParamsListener,
                            public juce::ChangeListener,
                            public juce::KeyListener
{
public:
    /** The visualization the main view holds: the plot of every page. */
    using Visualization = LoudnessVisualizationComponent;

    //==============================================================================================
    // Tab bars: each stores its selection in one field of the main view and refreshes the page.
    class TabBar : public juce::TabbedComponent
    {
    public:
        TabBar(LoudnessGuiStandard& owner, juce::TabbedButtonBar::Orientation orientation, int depth,
               int LoudnessGuiStandard::*storedIndex, const juce::StringArray& tabs);
        /** Ignores -1; otherwise stores the index and refreshes the page. */
        void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
        int getStoredIndex() const noexcept { return owner.*storedIndex; }

    protected:
        LoudnessGuiStandard& owner;
        int LoudnessGuiStandard::*storedIndex;
    };
    class TabbedComponentMain : public TabBar
    {
    public:
        explicit TabbedComponentMain(LoudnessGuiStandard& owner);
    };
    class TabbedComponentLimiter : public TabBar
    {
    public:
        explicit TabbedComponentLimiter(LoudnessGuiStandard& owner);
    };
    class TabbedComponentGate : public TabBar
    {
    public:
        explicit TabbedComponentGate(LoudnessGuiStandard& owner);
    };
    class TabbedComponentLeveler : public TabBar
    {
    public:
        explicit TabbedComponentLeveler(LoudnessGuiStandard& owner);
    };
    class TabbedComponentLevelerBallistics : public TabBar
    {
    public:
        explicit TabbedComponentLevelerBallistics(LoudnessGuiStandard& owner);
    };

    //==============================================================================================
    /** Builds the parameter controls and the range sliders as its children and sets its size to
        800 x 420. Nothing else exists before managerAttached. */
    explicit LoudnessGuiStandard(LoudnessAudioProcessor& processor);
    /** Deletes the tab bars, the settings controls, the visualization, the manager windows and
        the tooltip window, in that order, before its parts. */
    ~LoudnessGuiStandard() override;

    LoudnessGuiStandard(const LoudnessGuiStandard&) = delete;
    LoudnessGuiStandard& operator=(const LoudnessGuiStandard&) = delete;

    // LoudnessInterfaceObserver
    /** The listeners leave the engine that is about to be replaced. */
    void interfacesAboutToChange() override;
    /** With an engine: the parameter listener joins its store and the engine listener the
        engine. */
    void interfacesChanged() override;
    /** The attach sequence: builds every part of the view (twenty steps). */
    void managerAttached(LoudnessInterfaceManager* manager) override;
    /** The parts leave the manager and the listeners the engine. */
    void managerDetached(LoudnessInterfaceManager* manager) override;

    //==============================================================================================
    // Toolbar and theme
    /** Opens a new preset manager (mode 0) or theme manager (mode 1) window in the slot of
        the mode; the window that was there closes (its unfinished edit is lost). */
    void openPresetManager(int mode) override;
    /** Closes the manager window of a mode (its close button). */
    void closePresetManager(int mode);
    /** Resets the engine's measurements and, while the visualization draws an engine, clears
        that engine's spectrum peak hold under its history mutex. */
    void resetIntegrated() override;
    /** The engine the visualization draws; null while there is no visualization. */
    Loudness* getVisualizationEngine() override;
    /** Limiter product: clears the peak hold of the visualization's history series. */
    void resetHistoryPeak() override;
    /** Opens the colour selector of one theme role (0 source, 1 normal, 2 target, 3 output)
        in a call-out at the picker; in dark mode asks first whether to leave it. */
    void editThemeColour(juce::Component* picker, int role, const juce::String& roleName);
    /** A colour selector's colour goes into the role's three float parameters. */
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    /** The dialogs of this view: the provider set here, else the current one. */
    LoudnessDialogProvider& getDialogs() const;
    void setDialogs(LoudnessDialogProvider* provider) noexcept { dialogs = provider; }

    //==============================================================================================
    // Page switching
    /** The main-tab index that shows a page id; -1 for none. */
    static int getTabIndex(int pageId);
    /** The leveler page kind of a leveler-tab index; -1 outside the list. */
    static int mapTabIndex(int index);
    /** Lays out the selected page again (ten steps); nothing before the attach sequence. */
    void refreshPage() override;
    /** Switches the visualization-only view. */
    void setVisualizationOnly(bool only);
    bool isVisualizationOnly() const noexcept override { return m_visualizationOnly; }
    /** After a parameter reset: the stored limiter, gate, leveler and leveler-ballistics tab
        indices become 5, 1, 0 and 0, selected on their bars without notification. */
    void resetStoredTabs();
    /** Themes every component from the top-level ancestor down again, then the open manager
        windows (`component` is not used). */
    void reapplyLookAndFeelTree(juce::Component* component = nullptr);

    //==============================================================================================
    // Parameter routing
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override;
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override;
    void optimizationStateChanged(int oldState, int newState) override;
    /** 0: apply the dirty parameters; 1: refresh the page; others ignored. */
    void handleCommandMessage(int command) override;
    /** Applies every recorded change to the controls, then the preset, theme and range-preset
        selections. Nothing before the attach sequence. */
    virtual void applyDirtyParameters();
    /** Apply and Discard are enabled exactly while a deferred control differs from its
        parameter; then the page is refreshed. */
    void updateSettingsButtons();
    /** Closes the audio file, resets the optimisation and writes the deferred controls. */
    void applySettings();
    /** Returns the deferred controls to their parameters' values. */
    void discardSettings();
    /** Whether any deferred control differs from its parameter. */
    bool hasPendingSettings() const;

    //==============================================================================================
    // Control refresh (message thread; never notifies, so never writes a parameter back)
    void updateFloatControl(int index, float value);
    void updateIntControl(int index, int value);
    void updateBoolControl(int index, bool value);
    void updateEqualizerEnablement();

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

    //==============================================================================================
    // juce::Component and juce::KeyListener
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Up / Down without modifiers on "Presets ..." step the presets. */
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    //==============================================================================================
    // LoudnessMainView: what the pages ask of this view
    LoudnessGuiComponentManager& getView() noexcept override { return *this; }
    Controls getOwnControls() const override;
    bool hasVisualization() const noexcept override { return m_visualization != nullptr; }
    void setLimiterTabIndex(int index, bool select) override;

    /** Whether the attach sequence has created every control. */
    bool isSetUp() const noexcept { return m_isSetUp; }

    /** What the page layouts place of the main view: its visualization (null before it is
        built), the main tab bar and the loudness or delta axis range slider. */
    LoudnessGuiPlotArea* getPlotArea() override;
    juce::Component* getMainTabBar() override;
    juce::Component* getPlotRangeSlider(bool delta) override;
    /** The Update and About pages' parts, made when one of those pages is first laid out. */
    LoudnessUpdateAboutParts* getUpdateAboutParts() override;

    //==============================================================================================
    // Parts (fields in the order they are built and named)
    LoudnessGuiComponents m_components;
    LoudnessGuiRanges m_ranges;
    std::unique_ptr<juce::TooltipWindow> m_tooltipWindow;
    std::unique_ptr<Visualization> m_visualization;
    // The bundle the update check attaches to, and the Update and About pages' parts.
    LoudnessInterfaceManager* m_interfaceManager = nullptr;
    std::unique_ptr<LoudnessUpdateAboutParts> m_updateAboutParts;
    std::unique_ptr<LoudnessPresetBrowser> m_presetBrowser;
    std::array<std::unique_ptr<LoudnessPresetManagerHolder>, 2> m_presetManagerWindows;

    int m_mainTabIndex = 0;
    int m_limiterTabIndex = 0;
    int m_gateTabIndex = 0;
    int m_levelerTabIndex = 0;
    int m_levelerBallisticsTabIndex = 0;
    bool m_visualizationOnly = false;

    int m_lastPresetId = 0;
    int m_lastThemeId = 0;
    std::array<int, 5> m_lastRangePresetIds{};

    std::unique_ptr<TabbedComponentMain> m_mainTabs;
    std::unique_ptr<TabbedComponentLimiter> m_limiterTabs;
    std::unique_ptr<TabbedComponentGate> m_gateTabs;
    std::unique_ptr<TabbedComponentLeveler> m_levelerTabs;
    std::unique_ptr<TabbedComponentLevelerBallistics> m_levelerBallisticsTabs;

    // Settings controls; null until the settings page creates them (createSettingsComboBoxes,
    // createSettingsButtons).
    std::unique_ptr<juce::ComboBox> m_presetComboBox;
    std::unique_ptr<juce::ComboBox> m_themeComboBox;
    std::unique_ptr<juce::ComboBox> m_bitsPerPixelComboBox;
    std::array<std::unique_ptr<juce::ComboBox>, 5> m_rangePresetComboBoxes;
    std::unique_ptr<juce::ComboBox> m_uiScaleComboBox;
    std::unique_ptr<juce::ComboBox> m_axisScaleComboBox;
    std::unique_ptr<juce::ToggleButton> m_velocitySensitiveToggle;

    bool m_presetChanged = false;
    bool m_themeChanged = false;
    std::array<bool, 5> m_rangePresetChanged{};

    std::unique_ptr<juce::TextButton> m_settingsApplyButton;
    std::unique_ptr<juce::TextButton> m_settingsDiscardButton;
    std::unique_ptr<juce::TextButton> m_sourceColorPicker;
    std::unique_ptr<juce::TextButton> m_normalColorPicker;
    std::unique_ptr<juce::TextButton> m_targetColorPicker;
    std::unique_ptr<juce::TextButton> m_outputColorPicker;

    // Toolbar buttons, owned by the component registry.
    juce::TextButton* m_presetBrowserButton = nullptr;
    juce::TextButton* m_presetManagerButton = nullptr;
    juce::TextButton* m_analyzeAllButton = nullptr;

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
    /** Lays out the page of a main-tab index, or the gain product's mini-mode page
        (LoudnessGuiStandardPages.cpp). */
    virtual void layoutSelectedPage(int mainTabIndex);
    virtual void layoutMiniModePage();

private:
    /** The visualization as the page layouts see it, made when first asked for. */
    std::unique_ptr<LoudnessGuiPlotArea> m_plotArea;

    template <typename Table> void setDirty(Table& table, int index, bool broadcast);
    void createTabBars();
    void createToolbarButtons();
    void connectColourPickers();
    void applyAttachRoles();
    void connectDeferredSettings();
    void createVisualization();
    void loadAllControls();
    void selectStoredTabs();
    void setToolbarColours();
    bool isDeferredFloat(int index) const;
    bool isDeferredInt(int index) const;
    bool isDeferredBool(int index) const;
    juce::Component* getEditorComponent() const;

    LoudnessAudioProcessor& audioProcessor;
    LoudnessDialogProvider* dialogs = nullptr;
    bool m_isSetUp = false;
    bool mouseListenerAdded = false;
    /** Made on the message thread, read by the Discard clicks posted from other threads. */
    juce::WeakReference<juce::Component> discardReference;
    /** The colour selectors opened in call-outs, which this view listens to. */
    std::vector<juce::Component::SafePointer<juce::ColourSelector>> openColourSelectors;

    std::mutex m_dirtyMutex;
    std::bitset<kPluginParamFloatCount> m_dirtyFloat;
    std::bitset<kPluginParamIntCount> m_dirtyInt;
    std::bitset<kPluginParamBoolCount> m_dirtyBool;
};
} // namespace ryx
