/*
 * Turns layout modes into panel rectangles for one frame, keeping no state between calls. Whether
 * a role takes up a slot is decided from its unresolved mode, whether it is drawn from its
 * resolved one. planRolePanels first cuts off the transfer strip, then divides the remaining width
 * by the number of slots and hands these to the drawn roles from left to right. The stage columns
 * are planned separately, from the enable and channel link parameters.
 */
#include <ryx_loudness/visualization/LoudnessPanelLayout.h>

#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
/** What Auto becomes per product and role (Source, Normal, Target, Output). */
constexpr int panelLayoutAutoModes[3][kMeasurementTypeCount] = {
    {4, 0, 2, 0}, // gain: Source over Output, Target only, no Output panel
    {0, 0, 2, 3}, // contour: no Source panel, Target only, Output over Source
    {2, 0, 0, 4}, // limiter: Source only, no Target panel, Output over Target
};

// Counting, indexing and placing all walk this list, so its order is the panels' order from left
// to right. Normal is absent because it has no panel of its own.
constexpr std::array<int, 3> panelLayoutRoles{{MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT}};
} // namespace

LoudnessLayoutModes LoudnessLayoutModes::fromParams(const LoudnessParams& params)
{
    return {params.getInt(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE),
            params.getInt(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE),
            params.getInt(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE)};
}

int LoudnessLayoutModes::of(int role) const noexcept
{
    switch (role)
    {
        case MEASUREMENT_SOURCE:
            return source;
        case MEASUREMENT_TARGET:
            return target;
        case MEASUREMENT_OUTPUT:
            return output;
        default:
            return 0;
    }
}

int resolveLayoutMode(ProductKind product, int role, int mode) noexcept
{
    // The role is checked before it indexes the table, but the product is not: the values of
    // ProductKind must match the table's rows.
    if (mode != 1 || role < 0 || role >= kMeasurementTypeCount)
        return mode;
    return panelLayoutAutoModes[static_cast<int>(product)][role];
}

bool isPanelCounted(ProductKind product, int role, int mode) noexcept
{
    // Any explicit mode other than 0 takes a slot, even one outside 2 to 4 that
    // isDrawingLayoutMode rejects.
    if (role == MEASUREMENT_NORMAL || role < 0 || role >= kMeasurementTypeCount || mode == 0)
        return false;
    // Auto counts unless it resolves to no panel.
    return mode != 1 || panelLayoutAutoModes[static_cast<int>(product)][role] != 0;
}

int countPanels(ProductKind product, const LoudnessLayoutModes& modes) noexcept
{
    int count = 0;
    for (const int role : panelLayoutRoles)
        count += isPanelCounted(product, role, modes.of(role)) ? 1 : 0;
    return count;
}

int panelIndexOf(ProductKind product, const LoudnessLayoutModes& modes, int role) noexcept
{
    // With all modes on Auto, contour gives -1 for Source, 0 for Target and 1 for Output.
    if (!isPanelCounted(product, role, modes.of(role)))
        return -1;
    int index = 0;
    for (const int before : panelLayoutRoles)
    {
        if (before == role)
            break;
        index += isPanelCounted(product, before, modes.of(before)) ? 1 : 0;
    }
    return index;
}

LoudnessRolePanelPlan planRolePanels(ProductKind product, const LoudnessLayoutModes& modes,
                                     juce::Rectangle<float> plot, bool transferRequested, bool delta)
{
    LoudnessRolePanelPlan plan;
    for (const int role : panelLayoutRoles)
        plan.resolved[static_cast<size_t>(role)] = resolveLayoutMode(product, role, modes.of(role));
    plan.panelCount = countPanels(product, modes);
    if (delta)
    {
        plan.resolved[MEASUREMENT_SOURCE] = 0;
        // The unresolved mode is enough here because the limiter resolves Auto for Source to a
        // panel, so any mode but 0 was counted. With all modes on Auto the count drops from 2 to 1
        // and Output gets the full width.
        if (modes.source != 0)
            plan.panelCount = std::max(0, plan.panelCount - 1);
    }

    plan.area = plot;
    // The strip needs its full width, so a plot narrower than 150 px has none. A plot 800 px wide
    // keeps 650 px for the panels.
    if (transferRequested && !delta && std::floor(plot.getWidth() / kTransferStripWidth) >= 1.0f)
    {
        const float stripWidth = std::min(plot.getWidth(), kTransferStripWidth);
        plan.transferShown = true;
        plan.transfer = {plot.getRight() - stripWidth, plot.getY(), stripWidth, plot.getHeight()};
        plan.area = {plot.getX(), plot.getY(), plot.getWidth() - stripWidth, plot.getHeight()};
    }

    int slot = 0;
    for (const int role : panelLayoutRoles)
    {
        const auto r = static_cast<size_t>(role);
        // Roles that are not drawn do not advance the slot, so the drawn panels stay adjacent.
        if (!isDrawingLayoutMode(plan.resolved[r]))
            continue;
        plan.drawn[r] = true;
        const int p = plan.panelCount;
        // Avoids a division by 0 and keeps panels inside the area; a role that fails the test
        // keeps an empty rectangle.
        if (p >= 1 && slot < p)
        {
            const float w = plan.area.getWidth() / static_cast<float>(p);
            plan.rects[r] = {plan.area.getX() + static_cast<float>(slot) * w, plan.area.getY(), w,
                             plan.area.getHeight()};
        }
        ++slot;
    }
    return plan;
}

std::vector<LoudnessStageColumn> planStageColumns(const LoudnessParams& params, juce::Rectangle<float> plot)
{
    std::vector<LoudnessStageColumn> columns;
    for (const auto stage : kStageColumnOrder)
    {
        if (!params.getBool(LoudnessParams::getEnableParam(stage)))
            continue;
        const bool linked = params.getBool(LoudnessParams::getChannelLinkParam(stage));
        // The rectangle stays empty for now, since its width depends on how many stages turn out
        // to be enabled.
        columns.push_back(
            {{}, static_cast<LoudnessWindowType>(LoudnessParams::getWindowType(stage, linked)), linked});
    }
    const auto n = static_cast<float>(columns.size());
    // Without enabled stages the loop does not run, so n = 0 is never divided by. Three stages in
    // 900 px start 0, 300 and 600 px from the plot's left edge.
    for (size_t j = 0; j < columns.size(); ++j)
        columns[j].rect = {plot.getX() + static_cast<float>(j) * plot.getWidth() / n, plot.getY(),
                           plot.getWidth() / n, plot.getHeight()};
    return columns;
}
} // namespace ryx
