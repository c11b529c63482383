/*
 * Turns measured or fixed value ranges into what the axes display. An update first settles the
 * target pair, then moves the displayed pair towards it and limits the result; both pairs belong
 * to the caller and carry the state from one update to the next. The step ladder, the spectral
 * range and the row visibility are independent calculations without state.
 */
#include <ryx_loudness/visualization/LoudnessValueRangeRules.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
constexpr float valueRangeSteps[] = {0.1f,  0.5f,  1.0f,  2.0f,  3.0f,  6.0f,
                                     12.0f, 18.0f, 24.0f, 30.0f, 36.0f, 48.0f};
constexpr float valueRangeLastStep = 60.0f;

/** The second row shown by a panel in modes 3 and 4. */
int valueRangeCompanionRow(int role, int mode) noexcept
{
    // The pairing must match the one in rasterRowOrder, so that the rows counted for a panel are
    // those painted in it. Any mode other than 3 is treated as 4, so mode 2 has to be excluded by
    // the caller.
    switch (role)
    {
        case MEASUREMENT_SOURCE:
            return mode == 3 ? MEASUREMENT_TARGET : MEASUREMENT_OUTPUT;
        case MEASUREMENT_TARGET:
            return mode == 3 ? MEASUREMENT_SOURCE : MEASUREMENT_OUTPUT;
        default:
            return mode == 3 ? MEASUREMENT_SOURCE : MEASUREMENT_TARGET;
    }
}

void clampValueRange(LoudnessValueRange& range, float limitLow, float limitHigh) noexcept
{
    // The low end is settled first and the high end is then held between it and the upper limit,
    // so an inverted pair collapses to a single value instead of staying inverted.
    range.first = std::clamp(range.first, limitLow, limitHigh);
    range.second = std::min(std::max(range.second, range.first), limitHigh);
    range.first = std::min(range.first, range.second);
}
} // namespace

float rangeStepForLabelCount(int labelCount, const LoudnessValueRange& range) noexcept
{
    const float span = range.second - range.first;
    // With 8 labels and a span of 40 dB, step 3 would need 13.3 labels and step 6 needs 6.7, so 6
    // is returned. A NaN span fails every comparison and ends at the last step.
    for (const float step : valueRangeSteps)
        if (static_cast<float>(labelCount) >= span / step)
            return step;
    return valueRangeLastStep;
}

void updateValueRange(float low, float high, LoudnessValueRange& displayed, LoudnessValueRange& target,
                      bool delta, const LoudnessRangeUpdateState& state) noexcept
{
    const float limitLow = delta ? kDeltaRangeLow : state.levelLimitLow;
    const float limitHigh = delta ? kDeltaRangeHigh : state.levelLimitHigh;

    if (!state.autoRange)
    {
        // Fixed ranges skip snapping and glide and apply even during a drag. An inverted input
        // collapses onto its high value: (-10, -20) becomes (-20, -20).
        low = std::min(low, high);
        const float fixedLow = std::max(low, limitLow);
        target = {fixedLow, std::min(std::max(high, fixedLow), limitHigh)};
        target.first = std::min(target.first, target.second);
        displayed = target;
        return;
    }

    // Snapping: a move within one axis step keeps the old end, so the axis does not jitter.
    const LoudnessValueRange old = target;
    // Old target (-40, -10), step 6 and new extent (-44, -3) give (-40, -3): the low end moved by
    // 4 and is kept, the high end by 7 and is taken. A step of -inf makes both tests fail.
    if (std::isfinite(old.first) && std::abs(low - old.first) <= state.step)
        low = old.first;
    // The old high end is raised to the new low before comparing, so snapping cannot put it below
    // the low end.
    const float snappedHigh = std::max(low, old.second);
    if (std::isfinite(snappedHigh) && std::abs(high - snappedHigh) <= state.step)
        high = snappedHigh;
    target = {std::min(low, high), high};

    // The first update has no elapsed time to glide over, so it jumps straight to the target.
    if (!std::isfinite(state.lastUpdateMs))
        displayed = target;
    else if (!state.dragging)
    {
        const double dt = (state.nowMs - state.lastUpdateMs) / 1000.0;
        const auto fast = static_cast<float>(std::exp(-dt / kRangeGrowSeconds));
        const auto slow = static_cast<float>(std::exp(-dt / kRangeShrinkSeconds));
        // Each end chooses its own speed, by whether it moves outwards. After 0.03 s the factors
        // are about 0.37 and 0.90: a low end going from -40 to -60 reaches about -52.6, while one
        // returning from -60 to -40 only reaches about -58.1.
        const float kLow = target.first < displayed.first ? fast : slow;
        const float kHigh = target.second > displayed.second ? fast : slow;
        // Written as a move towards the target, a range that has reached it stays exactly
        // there whatever the time step (the weighted sum can round it off by one step).
        const float newLow = target.first + kLow * (displayed.first - target.first);
        const float newHigh = target.second + kHigh * (displayed.second - target.second);
        // An infinite or NaN end would stick in later updates, so the last displayed value is kept
        // instead.
        if (std::isfinite(newLow))
            displayed.first = newLow;
        if (std::isfinite(newHigh))
            displayed.second = newHigh;
        // The ends glide at different speeds and could cross on the way.
        displayed.second = std::max(displayed.second, displayed.first);
    }
    // Also runs during a drag, so changed limits still take hold. The target itself is not limited
    // in automatic mode.
    clampValueRange(displayed, limitLow, limitHigh);
}

LoudnessValueRange spectralAutoRange(float low, float high, bool targetRow) noexcept
{
    const float span = high - low;
    LoudnessValueRange range{low, high};
    if (targetRow)
    {
        const float o = std::max({std::abs(low), std::abs(high), 6.0f});
        range = {-o, o};
    }
    if (std::isfinite(span))
    {
        // The span is the measured one, even for a Target row already made symmetric: (-2, 8)
        // becomes (-8, 8) and is then widened by 1 to (-9, 9). A narrow (-20, -19) in another row
        // becomes (-21, -18).
        const float widen = span < 3.0f ? (3.0f - span) / 2.0f : 0.1f * span;
        range.first -= widen;
        range.second += widen;
    }
    return range;
}

LoudnessRowVisibility buildRowVisibility(ProductKind product, const LoudnessLayoutModes& modes,
                                         bool contourRows)
{
    LoudnessRowVisibility v{};
    for (const int role : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
    {
        const int mode = resolveLayoutMode(product, role, modes.of(role));
        // A role that does not draw adds nothing, neither a contour row nor anything to the Normal
        // union.
        if (!isDrawingLayoutMode(mode))
            continue;
        auto& panel = v[static_cast<size_t>(role)];
        panel[static_cast<size_t>(role)] = true;
        if (mode != 2)
            panel[static_cast<size_t>(valueRangeCompanionRow(role, mode))] = true;
        if (contourRows)
            panel[MEASUREMENT_TARGET] = true;
        // Collects the union over the panels; the existing flag is ORed in so that a later panel
        // cannot clear a row shown by an earlier one.
        for (int row = 0; row < kMeasurementTypeCount; ++row)
            v[MEASUREMENT_NORMAL][static_cast<size_t>(row)] =
                v[MEASUREMENT_NORMAL][static_cast<size_t>(row)] || panel[static_cast<size_t>(row)];
    }
    return v;
}
} // namespace ryx
