#pragma once

// The product features of the tab base, compiled in or out per product: the gain product's
// mini mode (LoudnessGuiTabMiniModeFeature.h) and the limiter product's inspector and stage
// chips. The equalizer and optimizer features are off in every product.

#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/pages/LoudnessGuiTabMiniModeFeature.h>
#include <ryx_loudness/pages/limiter/LoudnessLimiterChipComponent.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ryx
{
class LoudnessGuiTab;

/** Off in every product. */
class LoudnessGuiTabEqualizerFeature;
/** Off in every product. */
class LoudnessGuiTabOptimizerFeature;

/** Limiter product: the limiter inspector over the bottom of the main page's plot, the
    stage-chip overlay that selects what it inspects, and the attack-budget row of the settings
    page. `Host` is the tab. Defined in limiter/LoudnessGuiTabLimiterFeature.cpp, the only
    product that compiles the feature. Message thread. */
template <class Host>
class LoudnessGuiTabLimiterFeature : public PluginOptionalFeature<Host, LoudnessGuiTabLimiterFeature<Host>>
{
public:
    /** Inspected stages besides the loudness stages 0 to 5 (`LoudnessAlgorithmType`). */
    static constexpr int stageGainResponse = 6;
    static constexpr int stageCompensation = 7;
    /** Content heights of the inspector, px: Compensation, Gain & Response, a loudness stage. */
    static constexpr float compensationHeight = 53.0f;
    static constexpr float gainResponseHeight = 116.0f;
    static constexpr float loudnessStageHeight = 134.0f;
    /** Widest Gain & Response inspector, px. */
    static constexpr float gainResponseMaxWidth = 600.0f;

    LoudnessGuiTabLimiterFeature() = default;
    ~LoudnessGuiTabLimiterFeature();
    LoudnessGuiTabLimiterFeature(const LoudnessGuiTabLimiterFeature&) = delete;
    LoudnessGuiTabLimiterFeature& operator=(const LoudnessGuiTabLimiterFeature&) = delete;

    /** When a stage is selected: no stage, the four state fields 0, no chip selected on the
        overlay (when it exists) and the overlay repainted; with `refresh` the main view's page
        is refreshed. Nothing when no stage is selected. */
    void clearStageSelection(bool refresh);

    /** The inspector of `selectedStage` as a box of the tab's pool; an empty column without a
        main view or component factory, or for a stage outside 0 to 7. */
    juce::FlexBox& getGroupLimiterInspector();
    /** Makes the chip overlay when needed, marks the selected stage's chip, lays the overlay
        out and places the inspector bottom-aligned inside the plot area it returned; returns
        `inspectorBounds`. The main page's layout calls it last. */
    juce::Rectangle<float> layoutLimiterInspector();
    /** Makes the chip overlay over the main view's visualization, once. */
    void ensureLimiterChipOverlay();
    /** Lays the overlay out over the visualization; the plot area the inspector uses, empty
        where the overlay is hidden (another page, the visualization-only view). */
    juce::Rectangle<float> layoutLimiterChipOverlay();
    /** The settings page's attack-budget row, by the units combo box's selection. */
    juce::FlexBox& getRowAttackBudget();

    /** The compensation gain box's texts: the shown value (the live learnt gain while learning)
        with 2 decimals, 0 within 0.01 of 0 (the slider adds its suffix " dB"); and the value
        typed, of the characters "0123456789.-", `current` when what remains is no number. */
    static juce::String getCompensationGainText(double value, bool learning, float displayed);
    static double getCompensationGainValue(const juce::String& text, double current);

    /** The inspected stage: 0 to 5 the loudness stages, 6 Gain & Response, 7 Compensation,
        -1 (or anything else) none. */
    int selectedStage = -1;
    /** Further state of the selection, cleared together with it (the first two also by the
        editor's parameter-reset command). */
    std::array<int, 4> limiterStageState{};
    /** Where the inspector was last placed; empty while it is not shown. */
    juce::Rectangle<float> inspectorBounds;
    /** The stage-chip overlay, made when first needed and deleted with the tab. */
    std::unique_ptr<LoudnessLimiterChipComponent> chipOverlay;

private:
    juce::FlexBox& getLoudnessStageInspector(int stage);
    juce::FlexBox& getGainResponseInspector();
    juce::FlexBox& getCompensationInspector();
    void selectStageFromChip(int chip);
};
} // namespace ryx
