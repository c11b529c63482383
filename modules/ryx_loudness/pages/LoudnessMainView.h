#pragma once

// What the pages ask of the main view that holds them: its component and registry, a page
// refresh, the actions that belong to the main view, and the main view's own controls that the
// page layouts place. The editor's main view (LoudnessGuiStandard) implements it; the pages
// reach it through the bundle's main-view pointer, so they include nothing of the editor.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ryx
{
class Loudness;
class LoudnessGuiComponentManager;
class LoudnessGuiStandard;

/** Message thread. */
class LoudnessMainView
{
public:
    /** The main view's own controls that the page layouts place; a member is null until its
        control is made (the settings controls come with the settings page). */
    struct Controls
    {
        juce::ComboBox* theme = nullptr;
        juce::ComboBox* bitsPerPixel = nullptr;
        juce::ComboBox* uiScale = nullptr;
        juce::ComboBox* axisScale = nullptr;
        /** By kind: 0 source, 1 target, 2 visual, 3 reference SPL, 4 target SPL. */
        std::array<juce::ComboBox*, 5> rangePresets{};
        juce::ToggleButton* velocitySensitive = nullptr;
        juce::TextButton* settingsApply = nullptr;
        juce::TextButton* settingsDiscard = nullptr;
        /** By theme role: 0 source, 1 normal, 2 target, 3 output. */
        std::array<juce::TextButton*, 4> colourPickers{};
        juce::TextButton* presetBrowser = nullptr;
        juce::TextButton* presetManager = nullptr;
    };

    /** The bundle's main view as the pages see it; null for null. Defined with the main view. */
    static LoudnessMainView* of(LoudnessGuiStandard* view) noexcept;

    /** The main view itself: the component the shared controls go into and the registry of its
        group boxes. */
    virtual LoudnessGuiComponentManager& getView() noexcept = 0;
    virtual Controls getOwnControls() const = 0;

    /** Lays out the selected page again. */
    virtual void refreshPage() = 0;
    /** Resets the engine's measurements (and the spectrum peak hold of the plot's engine). */
    virtual void resetIntegrated() = 0;
    /** Opens the preset manager (mode 0) or theme manager (mode 1) window. */
    virtual void openPresetManager(int mode) = 0;
    /** The engine the visualization draws; null while there is no visualization. */
    virtual Loudness* getVisualizationEngine() = 0;
    /** Limiter product: clears the peak hold of the visualization's history series. */
    virtual void resetHistoryPeak() = 0;
    virtual bool isVisualizationOnly() const noexcept = 0;
    /** Whether the visualization has been built. */
    virtual bool hasVisualization() const noexcept = 0;
    /** Stores the limiter tab index; with `select` also selects it on the limiter tab bar
        (without notification). */
    virtual void setLimiterTabIndex(int index, bool select) = 0;

protected:
    ~LoudnessMainView() = default;
};
} // namespace ryx
