#pragma once

// The main view: the control surface under the GUI root's header. It owns the parameter
// controls and is the tab whose setup creates the shared controls. So far it holds what the
// tab base and the controls need of it; the toolbar, tab bars, pages, settings controls,
// preset browser and visualization join it as they are built.

#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ryx
{
class Loudness;
class LoudnessAudioProcessor;

/** The sixth pointer of the service bundle. Message thread. */
class LoudnessGuiStandard : public LoudnessGuiTab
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

    /** Opens the preset manager (mode 0) or the theme manager (mode 1); the manager window is
        not built yet, so nothing opens. */
    virtual void openPresetManager(int mode);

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
    /** Create the settings controls of the settings page (none yet). */
    virtual void createSettingsComboBoxes() {}
    virtual void createSettingsButtons() {}

private:
    bool m_isSetUp = false;
};
} // namespace ryx
