/*
 * Decides which threshold and ceiling bands a limiter panel shows, then draws each as a strip from
 * its value up to the top of the displayed range. The work runs in two stages. While a panel is
 * rendered, the bands are chosen from its layout mode, and its range, rectangle and stage are
 * captured in a queued task. When that task runs, it reads the current parameter values and
 * colours, builds one spec per band and paints each. Painting also appends drag targets, hover
 * texts and the hovered band to state held by the owning component, so the bands share that state
 * with the rest of the frame.
 */
#include <ryx_loudness/visualization/limiter/LoudnessThresholds.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
/** Thinnest band, px. */
constexpr float kThresholdMinimumThickness = 2.0f;
/** How far the ceiling colour is whitened. */
constexpr float kThresholdCeilingWhitening = 0.2f;
/** The panel groups of the displayed ranges (level and delta). */
constexpr size_t kThresholdPanelLevelGroup = 4, kThresholdPanelDeltaGroup = 5;

// The role doubles as the index into the colour array. Roles other than source, target and output
// fall back to the MEASUREMENT_NORMAL entry.
juce::Colour thresholdRoleColour(const std::array<juce::Colour, kMeasurementTypeCount>& colours,
                                 MeasurementType role) noexcept
{
    switch (role)
    {
        case MEASUREMENT_SOURCE:
        case MEASUREMENT_TARGET:
        case MEASUREMENT_OUTPUT:
            return colours[static_cast<size_t>(role)];
        default:
            return colours[MEASUREMENT_NORMAL];
    }
}

// Returns -1 for a role that has no layout mode of its own; renderLoudnessThreshold takes any
// negative result as "no bands here".
int thresholdLayoutModeParam(MeasurementType role) noexcept
{
    switch (role)
    {
        case MEASUREMENT_SOURCE:
            return PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE;
        case MEASUREMENT_TARGET:
            return PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE;
        case MEASUREMENT_OUTPUT:
            return PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE;
        default:
            return -1;
    }
}
} // namespace

//==================================================================================================
LoudnessThresholdBandChoice chooseThresholdBands(MeasurementType panel, int mode) noexcept
{
    // The colour argument only tints the ceiling band; the threshold band takes the source colour
    // in buildThresholdSpecs whatever is passed here.
    const auto both = [](MeasurementType colour) { return LoudnessThresholdBandChoice{true, true, colour}; };
    const auto ceilingOnly = [](MeasurementType colour) {
        return LoudnessThresholdBandChoice{false, true, colour};
    };
    switch (panel)
    {
        case MEASUREMENT_SOURCE:
            // No ceiling is shown in these two modes, so the ceiling colour stays
            // MEASUREMENT_NORMAL, which stands for none.
            if (mode == 1 || mode == 2)
                return {true, false, MEASUREMENT_NORMAL};
            if (mode == 3)
                return both(MEASUREMENT_TARGET);
            if (mode == 4)
                return both(MEASUREMENT_OUTPUT);
            break;
        case MEASUREMENT_TARGET:
            // Mode 1 matches neither test in this case, so a target panel in that mode gets an
            // empty choice and draws no band.
            if (mode == 2 || mode == 4)
                return ceilingOnly(MEASUREMENT_TARGET);
            if (mode == 3)
                return both(MEASUREMENT_TARGET);
            break;
        case MEASUREMENT_OUTPUT:
            // The ceiling on an output panel borrows the target colour in modes 1 and 4, and takes
            // the panel's own colour only in modes 2 and 3.
            if (mode == 1 || mode == 4)
                return ceilingOnly(MEASUREMENT_TARGET);
            if (mode == 2)
                return ceilingOnly(MEASUREMENT_OUTPUT);
            if (mode == 3)
                return both(MEASUREMENT_OUTPUT);
            break;
        default:
            break;
    }
    // Modes that matched nothing break out of the switch to here. The default choice has both
    // flags off, so any() is false and callers stop early.
    return {};
}

// Turns a choice into zero, one or two specs without touching the component: everything it needs
// comes in through the inputs, apart from the parameter ids looked up for the stage.
std::vector<LoudnessThresholdDrawSpec> buildThresholdSpecs(const LoudnessThresholdBandInputs& in)
{
    std::vector<LoudnessThresholdDrawSpec> drawnBands;
    if (!in.choice.any())
        return drawnBands;

    // 1.-2. Band colour and the whitened ceiling colour.
    const juce::Colour band =
        in.choice.ceilingColour == MEASUREMENT_TARGET || in.choice.ceilingColour == MEASUREMENT_OUTPUT
            ? thresholdRoleColour(in.roleColours, in.choice.ceilingColour)
            : thresholdRoleColour(in.roleColours, in.colourRole);
    // Moves the role colour a fifth of the way to white, so an opaque channel of 100 becomes about
    // 131. This sets the ceiling apart from other drawing in the same role colour.
    const juce::Colour ceilingColour =
        band.interpolatedWith(juce::Colours::white, kThresholdCeilingWhitening);
    const juce::Colour sourceColour = in.roleColours[MEASUREMENT_SOURCE];

    // Fields common to all bands of the panel. The role copied here matters later: drawThreshold
    // registers no drag target for MEASUREMENT_NORMAL.
    LoudnessThresholdDrawSpec base;
    base.rangeMin = in.rangeMin;
    base.rangeMax = in.rangeMax;
    base.area = in.area;
    base.role = in.colourRole;
    const int thresholdParam = LoudnessParams::getLimiterThresholdParam(in.stage);
    const int ceilingParam = LoudnessParams::getLimiterCeilingParam(in.stage);

    // 3. Linked: threshold and ceiling move together, one band.
    if (in.linked)
    {
        // The linked band stands at the threshold value and carries the threshold parameter;
        // in.ceiling is not read on this path. The area is not halved either, since there is only
        // one band.
        auto drawn = base;
        drawn.label = "threshold/ceiling: ";
        drawn.lowerValue = drawn.upperValue = in.threshold;
        drawn.kind = 12;
        drawn.parameter = thresholdParam;
        // With both bands chosen the single band takes the midpoint of the two colours; otherwise
        // it keeps the colour of the one that was chosen.
        const juce::Colour colour = in.choice.threshold && in.choice.ceiling
                                        ? sourceColour.interpolatedWith(ceilingColour, 0.5f)
                                    : in.choice.threshold ? sourceColour
                                                          : ceilingColour;
        drawn.colour = colour.getARGB();
        drawnBands.push_back(drawn);
        return drawnBands;
    }

    // 4. Both: the first half for the threshold, the second for the ceiling.
    juce::Rectangle<float> thresholdArea = in.area, ceilingArea = in.area;
    // The split runs across the loudness axis, so both halves keep the full value scale and equal
    // values still line up.
    if (in.choice.threshold && in.choice.ceiling)
    {
        if (in.horizontal)
        {
            // With y up, the threshold gets the lower half. An area at y 50 with height 200 gives
            // the threshold 50 to 150 and the ceiling 150 to 250.
            thresholdArea = in.area.withHeight(in.area.getHeight() / 2.0f);
            ceilingArea = thresholdArea.withY(in.area.getY() + in.area.getHeight() / 2.0f);
        }
        else
        {
            thresholdArea = in.area.withWidth(in.area.getWidth() / 2.0f);
            ceilingArea = thresholdArea.withX(in.area.getX() + in.area.getWidth() / 2.0f);
        }
    }
    // Lower and upper value are set alike because a band marks a single value; its far end comes
    // from the top of the range, not from upperValue.
    const auto addBand = [&](const char* label, juce::Rectangle<float> area, float value, juce::Colour colour,
                             int kind, int parameter)
    {
        auto drawn = base;
        drawn.label = label;
        drawn.area = area;
        drawn.lowerValue = drawn.upperValue = value;
        drawn.colour = colour.getARGB();
        drawn.kind = kind;
        drawn.parameter = parameter;
        drawnBands.push_back(drawn);
    };
    if (in.choice.threshold)
        addBand("threshold: ", thresholdArea, in.threshold, sourceColour, 12, thresholdParam);
    if (in.choice.ceiling)
        addBand("ceiling: ", ceilingArea, in.ceiling, ceilingColour, 13, ceilingParam);
    return drawnBands;
}

// Maps a value linearly to a pixel offset p0 along the loudness axis and derives the strip, edge
// line and opacities from it. For value -12 in a range of -60 to 0 over 300 px, p0 is 240 and the
// thickness 60; with a 4 px edge, the edge starts at 238.
LoudnessThresholdBandGeometry thresholdBandGeometry(juce::Rectangle<float> area, bool horizontal, float value,
                                                    float rangeMin, float rangeMax, float alpha,
                                                    float edgeWidth) noexcept
{
    LoudnessThresholdBandGeometry g;
    const float extent = horizontal ? area.getWidth() : area.getHeight();
    const float span = rangeMax - rangeMin;
    g.extent = extent;
    // An empty or inverted range, or a value that is not finite, is treated like a value at the
    // top. This avoids dividing by zero and leaves the minimum 2 px strip.
    float p0 = span > 0.0f && std::isfinite(value) ? (value - rangeMin) / span * extent : extent;
    g.thickness = std::max(kThresholdMinimumThickness, extent - p0);
    // A value at or above the top keeps the band's last 2 px inside the area.
    p0 = std::min(p0, extent - kThresholdMinimumThickness);
    // A value below the range gives a negative p0; starting at 0 makes the band fill the whole
    // area instead of reaching out of it.
    const float start = std::max(p0, 0.0f);
    const float length = std::max(kThresholdMinimumThickness, extent - start);
    // Centres the edge line on the value but keeps it inside the area. The inner max keeps the
    // upper bound from dropping below 0 when the line is wider than the area, as std::clamp
    // requires ordered bounds.
    const float edgeStart = std::clamp(p0 - edgeWidth / 2.0f, 0.0f, std::max(0.0f, extent - edgeWidth));
    if (horizontal)
    {
        g.band = {area.getX() + start, area.getY(), length, area.getHeight()};
        g.edge = {area.getX() + edgeStart, area.getY(), edgeWidth, area.getHeight()};
    }
    else
    {
        g.band = {area.getX(), area.getY() + start, area.getWidth(), length};
        g.edge = {area.getX(), area.getY() + edgeStart, area.getWidth(), edgeWidth};
    }
    // r is the share of the area left uncovered, so thin bands look stronger than thick ones. A 60
    // px band in 300 px gives r = 0.8, a fill of 0.41 and an edge strength of about 0.92, both
    // times alpha. A band covering everything drops to 0.25 and 0.7.
    const float r = 1.0f - std::clamp(g.thickness / std::max(extent, 1.0f), 0.0f, 1.0f);
    g.fillAlpha = (r * r * 0.25f + 0.25f) * alpha;
    g.edgeStrength = (std::sqrt(r) * 0.25f + 0.7f) * alpha;
    return g;
}

//==================================================================================================
LoudnessValueRange LoudnessThresholds::getPanelRange(MeasurementType role, bool delta) const
{
    // Without an engine the per-panel setting counts as off, and the MEASUREMENT_NORMAL entry is
    // used.
    const auto* engine = owner.loudness;
    const bool perPanel = engine != nullptr && engine->getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL);
    const auto index = static_cast<size_t>(perPanel ? role : MEASUREMENT_NORMAL);
    const auto range =
        owner.m_valueRanges[delta ? kThresholdPanelDeltaGroup : kThresholdPanelLevelGroup][index];
    // A stored range of -40 to 0 is returned as -44 to 4.
    const float span = range.second - range.first;
    return {range.first - 0.1f * span, range.second + 0.1f * span};
}

void LoudnessThresholds::renderLoudnessThreshold(LoudnessRenderContext& context, int,
                                                 MeasurementType colourRole)
{
    // The delta view shows no bands, so the range requested further down is always the level
    // range.
    auto* engine = owner.loudness;
    if (engine == nullptr || context.delta)
        return;
    const int modeParam = thresholdLayoutModeParam(context.panelRole);
    if (modeParam < 0)
        return;
    const auto choice = chooseThresholdBands(context.panelRole, engine->getInt(modeParam));
    if (!choice.any())
        return;

    const auto range = getPanelRange(context.panelRole, context.delta);
    const auto panel = owner.m_panelRect;
    // The column's stage selects which threshold, ceiling and link parameters the queued task
    // reads.
    const int stage = LoudnessParams::getAlgorithmType(context.columnType);
    // Choice, range and panel are captured by value, because the context and the owner's panel
    // rectangle belong to the panel being rendered now and may differ when the task runs.
    // Threshold, ceiling, link and colours are read inside the task instead, so they are current
    // at drawing time.
    owner.queueGLTask(
        [this, choice, colourRole, stage, range, panel]
        {
            // Checked again because the task runs later than the test at the top of the method.
            auto* params = owner.loudness;
            auto* lookAndFeel = owner.lookAndFeelManager;
            if (params == nullptr || lookAndFeel == nullptr)
                return;
            // The bands draw in their panel; the plot's rectangle is left as the frame left it.
            const auto framePanel = owner.m_panelRect;
            owner.m_panelRect = panel;
            LoudnessThresholdBandInputs in;
            in.choice = choice;
            in.colourRole = colourRole;
            in.stage = stage;
            in.threshold = params->getFloat(LoudnessParams::getLimiterThresholdParam(stage));
            in.ceiling = params->getFloat(LoudnessParams::getLimiterCeilingParam(stage));
            in.linked = params->getBool(LoudnessParams::getThresholdLinkParam(stage));
            for (int role = 0; role < kMeasurementTypeCount; ++role)
                in.roleColours[static_cast<size_t>(role)] = lookAndFeel->getColour(role);
            in.area = panel;
            in.horizontal = params->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
            in.rangeMin = range.first;
            in.rangeMax = range.second;
            for (const auto& drawn : buildThresholdSpecs(in))
                drawThreshold(drawn);
            // Must follow the last drawThreshold call, which falls back on m_panelRect when a spec
            // has an empty area.
            owner.m_panelRect = framePanel;
        });
}

// Paints one band in the order hit data, hover, quads. Geometry is computed once, so the drag
// target, the hover test and the picture agree on where the band lies.
void LoudnessThresholds::drawThreshold(const LoudnessThresholdDrawSpec& drawn)
{
    auto* params = owner.loudness;
    if (params == nullptr)
        return;
    // 1.
    const float alpha = std::clamp(drawn.opacity, 0.0f, 1.0f) * owner.getThresholdHintAlpha();
    // A fully faded band returns before anything is registered, so it can be neither hovered nor
    // dragged.
    if (alpha <= 0.0f)
        return;

    // 2.-3.
    const auto area = drawn.area.isEmpty() ? owner.m_panelRect : drawn.area;
    const bool horizontal = params->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
    // The parameter is scaled by ten and rounded down to whole pixels, with a minimum of one: 0.35
    // gives 3 px and 0.05 gives 1 px.
    const float edgeWidth =
        std::max(1.0f, std::floor(params->getFloat(PLUGIN_PARAM_FLOAT_SHADER_PARAM3) * 10.0f));
    const auto g = thresholdBandGeometry(area, horizontal, drawn.lowerValue, drawn.rangeMin, drawn.rangeMax,
                                         alpha, edgeWidth);
    const auto hitArea = drawn.labelArea.isEmpty() ? g.band : drawn.labelArea;

    // 4. Drag target (the message thread's hit test skips parameters without a control).
    if (drawn.role != MEASUREMENT_NORMAL && drawn.parameter >= 0)
    {
        // area together with axisLow and axisHigh describes the full value scale, while hitArea
        // covers just the part that reacts to the mouse. A null unit is left empty here, unlike in
        // the hover text, which looks up the unit of the current loudness type.
        LoudnessTextItem item;
        item.type = drawn.kind;
        item.label = drawn.label;
        item.unit = drawn.unit != nullptr ? juce::String(drawn.unit) : juce::String();
        item.axisLow = drawn.rangeMin;
        item.axisHigh = drawn.rangeMax;
        item.area = owner.toComponentRect(area);
        item.mode = drawn.extent;
        item.valueLow = drawn.lowerValue;
        item.valueHigh = drawn.upperValue;
        item.firstParam = drawn.parameter;
        item.secondParam = drawn.secondParameter;
        item.hitArea = owner.toComponentRect(hitArea);
        owner.m_dragHandler.m_hoverItemsBack.push_back(item);
    }

    // 5. Hover.
    if (!params->getBool(PLUGIN_PARAM_BOOL_MILK_MODE) && !isCaptureMode() &&
        owner.toComponentRect(hitArea).contains(owner.getMousePosition()))
    {
        // There is one hover band for the component, so when several hit areas contain the mouse
        // the band drawn last wins; their texts accumulate instead.
        owner.m_hoverBand = g.band;
        owner.m_hoverBandColour = drawn.colour;
        const juce::String unit = drawn.unit != nullptr
                                      ? juce::String(drawn.unit)
                                      : juce::String(LoudnessParams::getWindowTypeUnit(
                                            params->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2)));
        const auto line = juce::String(drawn.label) +
                          juce::String::formatted("%.2f", static_cast<double>(drawn.lowerValue)) + unit;
        auto& texts = owner.m_hoverTexts;
        // Identical lines are added once, so bands with the same label, value and unit do not
        // repeat the text.
        if (std::find(texts.begin(), texts.end(), line) == texts.end())
            texts.push_back(line);
    }

    // 6.-7. Fill and edge glow.
    const auto colour = juce::Colour(drawn.colour);
    const auto fill = colour.withSaturation(std::min(1.0f, colour.getSaturation() * 0.75f))
                          .withBrightness(std::min(1.0f, colour.getBrightness() * 1.05f))
                          .withAlpha(g.fillAlpha);
    const float o = g.edgeStrength;
    // Widens the edge by 2 px on both sides along the loudness axis only. The strip is cut back to
    // the area when added, so the glow does not spill into a neighbouring panel or half.
    const auto glowWide = horizontal ? g.edge.expanded(2.0f, 0.0f) : g.edge.expanded(0.0f, 2.0f);
    auto& surface = owner.surface;
    // Starts an empty batch for this band; the quads added below are submitted together by
    // flushQuads. They go in from back to front: fill, dark glow, bright edge, then the core.
    surface.resetQuads(false);
    surface.addQuad(g.band, fill.getARGB(), 0, 0, 0);
    surface.addQuad(
        glowWide.getIntersection(area),
        colour.interpolatedWith(juce::Colours::black, 0.7f).withAlpha(std::min(1.0f, o * 0.45f)).getARGB(), 0,
        0, 0);
    surface.addQuad(
        g.edge, colour.interpolatedWith(juce::Colours::white, 0.55f).withAlpha(std::min(1.0f, o)).getARGB(),
        0, 0, 0);
    // Taking a quarter off each side leaves a core half as wide as the edge: 2 px for a 4 px line.
    const auto core = horizontal ? g.edge.reduced(g.edge.getWidth() / 4.0f, 0.0f)
                                 : g.edge.reduced(0.0f, g.edge.getHeight() / 4.0f);
    surface.addQuad(
        core,
        colour.interpolatedWith(juce::Colours::white, 0.8f).withAlpha(std::min(1.0f, o * 0.85f)).getARGB(), 0,
        0, 0);
    surface.useComponentImageProgram();
    surface.flushQuads();
}
} // namespace ryx
