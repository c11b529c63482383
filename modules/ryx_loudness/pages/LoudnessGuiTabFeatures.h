#pragma once

// The product features of the tab base, compiled in or out per product: the gain product's
// mini mode (LoudnessGuiTabMiniModeFeature.h) and the limiter product's stage selection. The equalizer and
// optimizer features are off in every product.

#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/limiter/LoudnessLimiterChipComponent.h>
#include <ryx_loudness/pages/LoudnessGuiTabMiniModeFeature.h>

#include <array>
#include <memory>

namespace ryx
{
class LoudnessGuiTab;

/** Off in every product. */
class LoudnessGuiTabEqualizerFeature;
/** Off in every product. */
class LoudnessGuiTabOptimizerFeature;

/** Limiter product: the selected limiter stage and the stage-chip overlay. `Host` is the tab,
    which offers refreshMainViewPage(). Message thread. */
template <class Host>
class LoudnessGuiTabLimiterFeature : public PluginOptionalFeature<Host, LoudnessGuiTabLimiterFeature<Host>>
{
public:
    LoudnessGuiTabLimiterFeature() = default;
    LoudnessGuiTabLimiterFeature(const LoudnessGuiTabLimiterFeature&) = delete;
    LoudnessGuiTabLimiterFeature& operator=(const LoudnessGuiTabLimiterFeature&) = delete;

    /** When a stage is selected: no stage, the four state fields 0, no chip selected on the
        overlay (when it exists) and the overlay repainted; with `refresh` the main view's page
        is refreshed. Nothing when no stage is selected. */
    void clearStageSelection(bool refresh)
    {
        if (selectedLimiterStage < 0)
            return;
        selectedLimiterStage = -1;
        limiterStageState.fill(0);
        if (limiterChipOverlay != nullptr)
        {
            limiterChipOverlay->setSelectedChip(-1);
            limiterChipOverlay->repaint();
        }
        if (refresh)
            this->host().refreshMainViewPage();
    }

    /** The selected limiter stage, -1 for none. */
    int selectedLimiterStage = -1;
    /** Further state of the selection, cleared together with it (the first two also by the
        editor's parameter-reset command). */
    std::array<int, 4> limiterStageState{};
    /** The stage-chip overlay, made when first needed and deleted with the tab. */
    std::unique_ptr<LoudnessLimiterChipComponent> limiterChipOverlay;
};
} // namespace ryx
