#pragma once

// Geometry of the plot without pixels: how each product resolves the layout mode Auto, which
// role panels it counts and where they go, the transfer strip at the right edge and the limiter
// product's stage columns.

#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace ryx
{
class LoudnessParams;

/** The three layout parameters (int `layoutSourceMode`, `layoutTargetMode`,
    `layoutOutputMode`): 0 None, 1 Auto, 2 the role only, 3 and 4 the role over another. */
struct LoudnessLayoutModes
{
    int source = 1;
    int target = 1;
    int output = 1;

    static LoudnessLayoutModes fromParams(const LoudnessParams& params);
    int of(int role) const noexcept;
};

/** Width of the transfer-function strip, render pixels. */
constexpr float kTransferStripWidth = 150.0f;

/** A role's layout mode with Auto (1) resolved the product's way; other modes unchanged. */
int resolveLayoutMode(ProductKind product, int role, int mode) noexcept;
/** Whether the product gives the role a panel slot for this (unresolved) mode. */
bool isPanelCounted(ProductKind product, int role, int mode) noexcept;
/** Panel slots of the layout. */
int countPanels(ProductKind product, const LoudnessLayoutModes& modes) noexcept;
/** The slot of a role (the number of counted roles before it, in the order Source, Target,
    Output), or -1 for Normal and for roles without a slot. */
int panelIndexOf(ProductKind product, const LoudnessLayoutModes& modes, int role) noexcept;
/** True for the resolved modes that draw a panel (2, 3 and 4). */
constexpr bool isDrawingLayoutMode(int resolvedMode) noexcept
{
    return resolvedMode >= 2 && resolvedMode <= 4;
}

/** Where the plot's parts go in one frame (render pixels, y up). */
struct LoudnessRolePanelPlan
{
    bool transferShown = false;
    juce::Rectangle<float> transfer; ///< the strip, when shown
    juce::Rectangle<float> area;     ///< what is left for the role panels
    int panelCount = 0;              ///< P
    std::array<int, kMeasurementTypeCount> resolved{{0, 0, 0, 0}};
    std::array<bool, kMeasurementTypeCount> drawn{{false, false, false, false}};
    std::array<juce::Rectangle<float>, kMeasurementTypeCount> rects; ///< per drawn role
};

/** The layout of one frame. `transferRequested`: int `dynamicsType` not 0 or bool
    `showTransfer` on. In the delta view (limiter product) there is no strip and no Source
    panel, and the Source slot is not counted. */
LoudnessRolePanelPlan planRolePanels(ProductKind product, const LoudnessLayoutModes& modes,
                                     juce::Rectangle<float> plot, bool transferRequested, bool delta);

/** One column of the limiter product's plot: an enabled stage. */
struct LoudnessStageColumn
{
    juce::Rectangle<float> rect;   ///< render pixels
    LoudnessWindowType windowType; ///< the linked form when the stage's channel link is on
    bool linked = false;
};

/** The stages in column order (Integrated, Short-term, Momentary, RMS, Peak, True Peak). */
constexpr std::array<LoudnessAlgorithmType, kLoudnessAlgorithmTypeCount> kStageColumnOrder{
    {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_ALGORITHM_MOMENTARY,
     LOUDNESS_ALGORITHM_RMS, LOUDNESS_ALGORITHM_PEAK, LOUDNESS_ALGORITHM_TRUE_PEAK}};

/** Equal columns of the plot, one per stage whose enable parameter is on; none when no stage
    is enabled. */
std::vector<LoudnessStageColumn> planStageColumns(const LoudnessParams& params, juce::Rectangle<float> plot);
} // namespace ryx
