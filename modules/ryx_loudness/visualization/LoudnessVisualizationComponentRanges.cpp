// The role panel layout of a frame and the displayed value ranges.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ryx
{
namespace
{
// The rows that get a level range of their own. MEASUREMENT_NORMAL is missing because no range is
// computed for it as a row; as a panel it gets the union of the rows it shows.
constexpr std::array<MeasurementType, 3> rangeLevelRows{
    {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT}};
// Source is left out, since deltas are taken against the source and its own delta would be zero
// throughout.
constexpr std::array<MeasurementType, 2> rangeDeltaRows{{MEASUREMENT_TARGET, MEASUREMENT_OUTPUT}};
constexpr std::array<MeasurementType, 4> rangePanels{
    {MEASUREMENT_SOURCE, MEASUREMENT_NORMAL, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT}};

/** The groups of the value ranges. */
enum RangeGroup : size_t
{
    // The values index m_valueRanges directly, and a displayed group plus 2 is its target group.
    // renderTransferFunction uses 4 and 5 as plain numbers, so renumbering here must be carried
    // over there.
    RANGE_ROW_LEVEL = 0,
    RANGE_ROW_DELTA = 1,
    RANGE_ROW_LEVEL_TARGET = 2,
    RANGE_ROW_DELTA_TARGET = 3,
    RANGE_PANEL_LEVEL = 4,
    RANGE_PANEL_DELTA = 5,
    RANGE_PANEL_LEVEL_TARGET = 6,
    RANGE_PANEL_DELTA_TARGET = 7
};

/** Widens (low, high) by the whole stored distribution of a row's channel (the spectrum form of
    the history; the limiter product ranges its own way). */
template <class History>
void rangeExtendByDistribution(History& history, int channel, int row, float& low, float& high)
{
    // The bounds 0 and 1 take in the distribution from its lowest to its highest percentile. With
    // another history type low and high stay as passed in, so an interval that starts empty also
    // ends empty.
    if constexpr (std::is_same_v<History, LoudnessHistory>)
        history.extendPercentileRange(channel, row, low, high, 0.0f, 1.0f);
    else
        juce::ignoreUnused(history, channel, row, low, high);
}

/** Loudness types measured per channel: all input channels show; the others one. */
bool rangeTypeIsPerChannel(int loudnessType) noexcept
{
    return (loudnessType >= 0 && loudnessType <= 4) || loudnessType == 10 || loudnessType == 13;
}
} // namespace

//==================================================================================================
void LoudnessVisualizationComponent::renderRolePanels(LoudnessRenderContext& context,
                                                      const RoleDrawer& sourceDrawer,
                                                      const RoleDrawer& targetDrawer,
                                                      const RoleDrawer& outputDrawer)
{
    if (loudness == nullptr)
        return;
    const bool transferRequested = loudness->getInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE) != 0 ||
                                   loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER);
    // Planned while m_panelRect still holds the whole area, because the transfer strip and then
    // each role overwrite that member below.
    const auto plan = planRolePanels(RyxProduct::kind, LoudnessLayoutModes::fromParams(*loudness),
                                     m_panelRect, transferRequested, context.delta);

    if (plan.transferShown)
    {
        // renderTransferFunction takes no rectangle; it reads its strip from m_panelRect, so this
        // assignment has to come first.
        m_panelRect = plan.transfer;
        renderTransferFunction(context);
    }

    if (context.delta)
        context.roleNames = {{"source - source", "", "target - source", "output - source"}};
    else
        context.roleNames = {{"source", "", "target", "output"}};

    // Pointers avoid copying the drawers, and the parameters they point to outlive the loop. The
    // array order is also the drawing order.
    const std::array<std::pair<MeasurementType, const RoleDrawer*>, 3> roles{
        {{MEASUREMENT_SOURCE, &sourceDrawer},
         {MEASUREMENT_TARGET, &targetDrawer},
         {MEASUREMENT_OUTPUT, &outputDrawer}}};
    for (const auto& [role, drawer] : roles)
    {
        const auto r = static_cast<size_t>(role);
        // Set before the test for drawn panels, so the context ends on MEASUREMENT_OUTPUT
        // whichever panels are shown.
        context.panelRole = role;
        if (!plan.drawn[r])
            continue;
        // The drawers find their panel in m_panelRect. It is not put back at the end, so a caller
        // that still needs the full area must keep a copy, as renderRasterPanels does with its
        // plot.
        m_panelRect = plan.rects[r];
        reserveAxisMargins(m_panelRect, role);
        // Recorded after the axis margins are handled, so it matches what the drawer sees. It is
        // also recorded when the drawer is empty, which is the case for raster type 0.
        m_roleRects[r] = toComponentRect(m_panelRect);
        if (*drawer)
            (*drawer)(plan.resolved[r]);
    }
}

//==================================================================================================
float LoudnessVisualizationComponent::getRangeStep(const LoudnessValueRange& range) const
{
    // The axis with room for the fewest labels decides, so that one step suits all loudness axes.
    // If one fits 3 labels and another 12, the step is chosen for 3.
    int labels = 0;
    bool anyAxis = false;
    // Labels on an alternate axis sit side by side, so their width counts. A long sample text plus
    // padding on both sides is enlarged by half for spacing: padding 4 and text width 52 give 1.5
    // * (8 + 52) = 90.
    const float altLabelSize = 1.5f * (2.0f * m_labelPadding + m_labelFont.getStringWidthFloat(" -140.00 "));
    for (const auto& axis : m_panelAxes)
    {
        if (!axis.loudnessAxis)
            continue;
        const float length = axis.alternate ? axis.labelBand.getWidth() : axis.labelBand.getHeight();
        const float size = axis.alternate ? altLabelSize : m_labelLineHeight;
        // A band of length 300 with label size 90 holds floor(3.33) = 3 labels. A band shorter
        // than one label still counts as 1, and a size of zero is caught before the division.
        const int n = size > 0.0f ? std::max(1, static_cast<int>(std::floor(length / size))) : 1;
        labels = anyAxis ? std::min(labels, n) : n;
        anyAxis = true;
    }
    // Without a loudness axis the result is minus infinity, the same value updateRange passes when
    // automatic ranging is off.
    return anyAxis ? rangeStepForLabelCount(labels, range) : -kInfinity;
}

// Collects the settings and timing for updateValueRange, which works on both the displayed and the
// target range. m_rangeNowMs must already hold the time of this frame, as updateValueRanges
// arranges before its first call.
void LoudnessVisualizationComponent::updateRange(float low, float high, LoudnessValueRange& displayed,
                                                 LoudnessValueRange& target, bool delta)
{
    LoudnessRangeUpdateState state;
    state.autoRange = loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_AUTO);
    state.dragging = state.autoRange && isRangeDragging();
    // The step is derived from the target range as the previous update left it, not from the
    // displayed one.
    state.step = state.autoRange ? getRangeStep(target) : -kInfinity;
    state.nowMs = m_rangeNowMs;
    state.lastUpdateMs = m_lastRangeUpdateMs;
    if constexpr (RyxProduct::limiterBuild)
    {
        state.levelLimitLow = kLimiterLevelRangeLow;
        state.levelLimitHigh = kLimiterLevelRangeHigh;
    }
    updateValueRange(low, high, displayed, target, delta, state);
}

// The order matters: rows first, then panels, because panels read the row ranges just updated. The
// frame time is read once and stored as the last update time only at the end, so all the ranges of
// a frame are updated with the same elapsed time.
void LoudnessVisualizationComponent::updateValueRanges(LoudnessEngineHistory& history)
{
    if (loudness == nullptr)
        return;
    // 1.
    m_rangeNowMs = loudness->getTimeMs();
    const bool autoRange = loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_AUTO);
    const int rasterType = loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE);
    // Only raster type 1 derives level ranges from measured data; in other cases the level rows
    // start from the minimum and maximum parameters, even with automatic ranging on.
    const bool spectralAuto = autoRange && rasterType == 1;

    // 2.
    const auto visible =
        buildRowVisibility(RyxProduct::kind, LoudnessLayoutModes::fromParams(*loudness),
                           loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR) && rasterType == 1);

    // 3. Level range per row.
    const int inputs = loudness->getInputChannelCount();
    // A type that is not per channel uses channel 0 alone. With no inputs the count is 0, so the
    // loop over channels adds nothing.
    const int channels = rangeTypeIsPerChannel(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2))
                             ? inputs
                             : std::min(inputs, 1);
    for (const auto row : rangeLevelRows)
    {
        const auto r = static_cast<size_t>(row);
        LoudnessValueRange range{loudness->getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN),
                                 loudness->getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX)};
        if (spectralAuto)
        {
            // An inverted interval stands for "empty": the first real value replaces both ends,
            // since it is below plus infinity and above minus infinity.
            float low = kInfinity, high = -kInfinity;
            if (visible[MEASUREMENT_NORMAL][r])
            {
                // The channels are merged into one interval, so all strips of a row share the same
                // scale.
                for (int i = 0; i < channels; ++i)
                    rangeExtendByDistribution(history, i, row, low, high);
                range = spectralAutoRange(low, high, row == MEASUREMENT_TARGET);
            }
            else
                range = {low, high};
        }
        updateRange(range.first, range.second, m_valueRanges[RANGE_ROW_LEVEL][r],
                    m_valueRanges[RANGE_ROW_LEVEL_TARGET][r], false);
    }

    // 4. Delta range per row.
    for (const auto row : rangeDeltaRows)
    {
        // Delta rows take their limits from the parameters in every mode; no distribution is
        // evaluated for them.
        const auto r = static_cast<size_t>(row);
        updateRange(loudness->getFloat(PLUGIN_PARAM_FLOAT_DELTA_MIN),
                    loudness->getFloat(PLUGIN_PARAM_FLOAT_DELTA_MAX), m_valueRanges[RANGE_ROW_DELTA][r],
                    m_valueRanges[RANGE_ROW_DELTA_TARGET][r], true);
    }

    // 5. Per panel: the union of the rows it shows.
    for (const auto panel : rangePanels)
    {
        const auto p = static_cast<size_t>(panel);
        float low = kInfinity, high = -kInfinity;
        for (const auto row : rangeLevelRows)
            if (visible[p][static_cast<size_t>(row)])
            {
                // The displayed row range is read, not its target, so a panel follows its rows
                // while they are still moving. Rows at (-60, -10) and (-50, -5) give the panel
                // (-60, -5).
                low = std::min(low, m_valueRanges[RANGE_ROW_LEVEL][static_cast<size_t>(row)].first);
                high = std::max(high, m_valueRanges[RANGE_ROW_LEVEL][static_cast<size_t>(row)].second);
            }
        if (autoRange)
        {
            // Limits the span by raising low, so the loud end is kept. If the maximum span were
            // 100, (-150, -20) would become (-120, -20). The first line keeps high from falling
            // below minus the span; an empty union stays inverted, as low remains plus infinity.
            high = std::max(high, -kPanelRangeMaxSpan);
            low = std::max(low, high - kPanelRangeMaxSpan);
        }
        updateRange(low, high, m_valueRanges[RANGE_PANEL_LEVEL][p],
                    m_valueRanges[RANGE_PANEL_LEVEL_TARGET][p], false);

        // Same union for the deltas, but without the span limit. A panel that shows neither Target
        // nor Output passes on an empty interval.
        float deltaLow = kInfinity, deltaHigh = -kInfinity;
        for (const auto row : rangeDeltaRows)
            if (visible[p][static_cast<size_t>(row)])
            {
                deltaLow = std::min(deltaLow, m_valueRanges[RANGE_ROW_DELTA][static_cast<size_t>(row)].first);
                deltaHigh =
                    std::max(deltaHigh, m_valueRanges[RANGE_ROW_DELTA][static_cast<size_t>(row)].second);
            }
        updateRange(deltaLow, deltaHigh, m_valueRanges[RANGE_PANEL_DELTA][p],
                    m_valueRanges[RANGE_PANEL_DELTA_TARGET][p], true);
    }

    // 6.
    m_lastRangeUpdateMs = m_rangeNowMs;
}
} // namespace ryx
