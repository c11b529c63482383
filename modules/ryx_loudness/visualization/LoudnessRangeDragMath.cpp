/*
 * Turns mouse positions into value pairs and value pairs into parameter writes, tooltip text and
 * tooltip bands. A hit test picks the part of an item that is grabbed, computeDragValues derives a
 * new pair from the state saved at the press, and planParamWrites translates that pair into what
 * the item's parameters store; defaultPair goes the opposite way, from parameter defaults to a
 * pair. Everything rests on the linear mapping of valueToPixel and pixelToValue. The functions
 * keep no state of their own: the only thing changed between calls is the caller's DragState,
 * whose anchor and Ctrl latch computeDragValues updates.
 */
#include <ryx_loudness/visualization/LoudnessRangeDragMath.h>

#include <algorithm>
#include <cmath>

namespace ryx::rangedrag
{
namespace
{
bool dragAreaIsUsable(const juce::Rectangle<float>& r) noexcept
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

/** Rounds to the drag's value grid. */
float dragSnapToGrid(float value) noexcept
{
    // 3.14 becomes 31.4 grid steps, rounds to 31 and returns as 3.1.
    return std::round(value / kValueGrid) * kValueGrid;
}

juce::String dragNumber(float value)
{
    // Two decimals also show values between the 0.1 grid steps, which Alt dragging produces.
    return juce::String::formatted("%.2f", static_cast<double>(value));
}
} // namespace

bool isValidRange(float low, float high) noexcept
{
    // Equal ends fail too, so callers can divide by high - low afterwards.
    return std::isfinite(low) && std::isfinite(high) && high > low;
}

bool isThresholdLike(int kind) noexcept
{
    return kind == kindThresholdLike || kind == kindLimiterThreshold || kind == kindLimiterCeiling;
}

bool isSymmetric(int kind) noexcept
{
    // For these kinds, dragging one end mirrors the other about the centre.
    return kind == kindTargetRangeSymmetric || kind == kindDistributionLoudnessRange;
}

const char* defaultLabel(int kind) noexcept
{
    switch (kind)
    {
        case kindSourceRange:
            return "source range: ";
        case kindTargetRange:
        case kindTargetRangeSymmetric:
            return "target range: ";
        case kindDistributionRange:
            return "distribution range: ";
        case kindDistributionLoudnessRange:
            return "distribution loudness range: ";
        case kindSourcePercentiles:
            return "source percentiles: ";
        case kindGuardBand:
            return "guard band: ";
        case kindLowLevelThreshold:
            return "low-level threshold: ";
        case kindSidechainThreshold:
            return "sidechain threshold: ";
        case kindLimiterThreshold:
            return "limiter threshold: ";
        case kindLimiterCeiling:
            return "limiter ceiling: ";
        // Also serves kindTargetAverage and unknown kinds.
        default:
            return "threshold: ";
    }
}

float valueToPixel(const LoudnessTextItem& item, float value, bool vertical) noexcept
{
    const auto& r = item.area;
    const float span = item.axisHigh - item.axisLow;
    // Written as a negated comparison so that a NaN span is caught as well.
    if (!(span > 0.0f) || !std::isfinite(item.axisLow) || !std::isfinite(item.axisHigh))
        return vertical ? r.getBottom() : r.getX();
    // Not clamped: a value beyond the axis maps to a pixel beyond the area, which bandRect cuts
    // off later.
    const float t = (value - item.axisLow) / span;
    // Pixels count downwards, so a vertical axis is measured from the bottom. With an axis of -60
    // to 0 on an area 300 px high whose bottom is at 300, -20 gives t = 2/3 and pixel 100.
    return vertical ? r.getBottom() - t * r.getHeight() : r.getX() + t * r.getWidth();
}

float pixelToValue(const LoudnessTextItem& item, juce::Point<float> point, bool vertical) noexcept
{
    const auto& r = item.area;
    const float length = vertical ? r.getHeight() : r.getWidth();
    if (!(length > 0.0f))
        return item.axisLow;
    // Distance from the axis start, negative for a point before it. In the example above, y = 100
    // gives d = 200 and thus -60 + 200 / 300 * 60 = -20.
    const float d = vertical ? r.getBottom() - point.y : point.x - r.getX();
    return item.axisLow + d / length * (item.axisHigh - item.axisLow);
}

int hitTestItem(const LoudnessTextItem& item, juce::Point<float> point, bool vertical) noexcept
{
    if (!dragAreaIsUsable(item.hitArea) || !dragAreaIsUsable(item.area) ||
        !isValidRange(item.axisLow, item.axisHigh))
        return dragNone;
    const auto grown = item.hitArea.expanded(kHitMargin);
    // Compared by hand so that all four edges count as inside; juce::Rectangle::contains leaves
    // out the right and bottom ones.
    if (point.x < grown.getX() || point.x > grown.getRight() || point.y < grown.getY() ||
        point.y > grown.getBottom())
        return dragNone;
    // This kind has no separate ends and moves as a whole wherever it is grabbed.
    if (item.type == kindThresholdLike)
        return dragWhole;

    const float e = vertical ? point.y : point.x;
    const float dLow = std::abs(e - valueToPixel(item, std::min(item.valueLow, item.valueHigh), vertical));
    const float dHigh = std::abs(e - valueToPixel(item, std::max(item.valueLow, item.valueHigh), vertical));
    // An item tied to one end of the axis offers only its free end: the upper one in mode 1, the
    // lower one in mode 2. Anywhere else in the hit area it is grabbed whole.
    switch (item.mode)
    {
        case 1:
            return dHigh <= kEndReach ? dragUpper : dragWhole;
        case 2:
            return dLow <= kEndReach ? dragLower : dragWhole;
        default:
            // In a narrow range both ends can be within reach, and the nearer one wins, the lower
            // on a tie. With ends at pixels 100 and 108, a point at 103 is 3 and 5 px away and
            // takes the end at 100.
            if (dLow <= kEndReach || dHigh <= kEndReach)
                return dLow <= dHigh ? dragLower : dragUpper;
            return dragWhole;
    }
}

std::optional<std::pair<float, float>> computeDragValues(DragState& state, juce::Point<float> mouse,
                                                         DragModifiers modifiers) noexcept
{
    const auto& item = state.item;
    if (item.type == 0 || !dragAreaIsUsable(item.area) || !isValidRange(item.axisLow, item.axisHigh))
        return std::nullopt;

    // 1. Pressing Ctrl freezes the travel along the axis where it was pressed.
    if (modifiers.ctrl && !state.ctrlLatched)
        state.anchor = mouse;
    // Follows the key in both directions, so releasing Ctrl frees the axis travel again and the
    // next press sets a new anchor.
    state.ctrlLatched = modifiers.ctrl;

    // 2.
    const auto& r = item.area;
    const float length = state.vertical ? r.getHeight() : r.getWidth();
    if (!(length > 0.0f))
        return std::nullopt;
    // Only the position along the axis is frozen; the spread below still reads the live mouse.
    const auto pointer = modifiers.ctrl ? state.anchor : mouse;
    const float d = state.vertical ? r.getBottom() - pointer.y : pointer.x - r.getX();

    // 3.
    const float a = item.axisLow;
    const float span = item.axisHigh - a;
    const float l0 = state.startLow, h0 = state.startHigh;
    // The value right under the pointer, used for the grabbed end of symmetric kinds.
    const float f = dragSnapToGrid(span * d / length + a);
    // The new low end: the old one plus the pointer's travel since the press, on the grid. With a
    // low end of -30 grabbed at -25 and the pointer now at -22.97, the travel is 2.03 and -27.97
    // snaps to -28.
    const float moved =
        dragSnapToGrid((d / length - (state.startValue - a) / span + (l0 - a) / span) * span + a);
    const float centre = (l0 + h0) / 2.0f;

    // 4.
    const bool symmetric = isSymmetric(item.type);
    float low = 0.0f, high = 0.0f;
    switch (state.dragMode)
    {
        case dragLower:
            // About a centre of -23, a lower end dragged to -28 puts the upper one at -18. Other
            // kinds leave the upper end where it was.
            low = symmetric ? f : moved;
            high = symmetric ? 2.0f * centre - f : h0;
            break;
        case dragWhole:
            low = moved;
            // Adding the old width to the snapped low end keeps the width unchanged; snapping both
            // ends separately could alter it.
            high = h0 - l0 + moved;
            if (!isThresholdLike(item.type) && (modifiers.shift || modifiers.ctrl))
            {
                // Movement across the axis widens the range, to the right on a vertical axis and
                // downwards on a horizontal one; the opposite direction narrows it. 10 px move
                // each end by 1, so the width grows by 2.
                const float t =
                    kSpreadPerPixel * (state.vertical ? mouse.x - state.anchor.x : mouse.y - state.anchor.y);
                low -= t;
                high += t;
            }
            break;
        case dragUpper:
            // The snapped figure is the low end's, so the upper end keeps its own offset from the
            // grid.
            high = symmetric ? f : h0 - l0 + moved;
            low = symmetric ? 2.0f * centre - f : l0;
            break;
        default:
            return std::nullopt;
    }

    // A single-value item has one value: dragging its end moves it (the other end would
    // otherwise hold the value in place whenever the end is dragged past it).
    if (item.mode != 0 && state.dragMode != dragWhole)
        low = high = state.dragMode == dragLower ? low : high;

    // 5.
    if (modifiers.alt)
    {
        // Scales the travel after snapping, so a move of 1.0 becomes 0.25 and the steps shrink to
        // 0.025. As it starts from the values at the press, pressing Alt in mid-drag also rescales
        // the travel made so far.
        low = l0 + (low - l0) * kFineFactor;
        high = h0 + (high - h0) * kFineFactor;
    }

    // 6.
    if (item.mode == 0)
    {
        // The dragged end gives way: with the upper end held at -18, a lower end pulled to -17
        // stops at -18.001.
        if (state.dragMode == dragLower)
            low = std::min(low, high - kMinimumGap);
        else if (state.dragMode == dragUpper)
            high = std::max(high, low + kMinimumGap);
        else if (high - low < kMinimumGap)
        {
            // Narrowing by a negative spread can make the ends meet or cross, so the pair is
            // rebuilt around its middle with the smallest gap.
            const float mid = (low + high) / 2.0f;
            low = mid - kMinimumGap / 2.0f;
            high = mid + kMinimumGap / 2.0f;
        }
    }
    return std::make_pair(low, high);
}

std::vector<ParamWrite> planParamWrites(const LoudnessTextItem& item, float a, float b,
                                        const ParamRangeLookup& rangeOf)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    const auto rangeFor = [&rangeOf](int index) -> std::optional<juce::Range<float>>
    {
        // An empty std::function throws when called, hence the test of rangeOf itself.
        if (index < 0 || index > kLastWritableParam || !rangeOf)
            return std::nullopt;
        return rangeOf(index);
    };
    std::vector<ParamWrite> writes;
    const auto write = [&](int index, float value)
    {
        if (const auto range = rangeFor(index))
            writes.push_back({index, range->clipValue(value)});
    };

    switch (item.type)
    {
        case kindThresholdLike:
            write(item.firstParam, (lo + hi) / 2.0f);
            break;
        case kindLowLevelThreshold:
        case kindSidechainThreshold:
        case kindLimiterThreshold:
        case kindLimiterCeiling:
            // One parameter holds the free end: the low one when the band reaches up to the axis'
            // end, otherwise the high one.
            write(item.firstParam, item.mode == 2 ? lo : hi);
            break;
        case kindTargetAverage:
            // Stored as centre and full width, whereas the symmetric kind below stores centre and
            // half width: -26 to -20 becomes -23 and 6 here, -23 and 3 there.
            write(item.firstParam, (lo + hi) / 2.0f);
            write(item.secondParam, hi - lo);
            break;
        case kindTargetRangeSymmetric:
            write(item.firstParam, (lo + hi) / 2.0f);
            write(item.secondParam, (hi - lo) / 2.0f);
            break;
        case kindSourceRange:
        case kindTargetRange:
        {
            const auto first = rangeFor(item.firstParam);
            const auto second = rangeFor(item.secondParam);
            // Both or neither: one end written alone would be paired with an old value of the
            // other.
            if (!first || !second)
                break;
            // The two parameters may have different ranges, and clipping could push the ends past
            // each other; min and max put them back in order.
            const float v1 = first->clipValue(lo), v2 = second->clipValue(hi);
            writes.push_back({item.firstParam, std::min(v1, v2)});
            writes.push_back({item.secondParam, std::max(v1, v2)});
            break;
        }
        // Distribution ranges, source percentiles and guard bands write nothing.
        default:
            break;
    }
    return writes;
}

std::optional<std::pair<float, float>> defaultPair(const LoudnessTextItem& item, float d1, float d2) noexcept
{
    const bool first = item.firstParam >= 0, both = first && item.secondParam >= 0;
    switch (item.type)
    {
        case kindThresholdLike:
        case kindLowLevelThreshold:
        case kindSidechainThreshold:
        case kindLimiterThreshold:
        case kindLimiterCeiling:
            // Both ends are equal, so planParamWrites gets the default back whether it takes the
            // middle, the low or the high value.
            return first ? std::optional(std::make_pair(d1, d1)) : std::nullopt;
        case kindTargetAverage:
            // Undoes the centre and width form: -23 and 6 give -26 to -20.
            return both ? std::optional(std::make_pair(d1 - d2 / 2.0f, d1 + d2 / 2.0f)) : std::nullopt;
        case kindSourceRange:
        case kindTargetRange:
            return both ? std::optional(std::make_pair(d1, d2)) : std::nullopt;
        case kindTargetRangeSymmetric:
            return both ? std::optional(std::make_pair(d1 - d2, d1 + d2)) : std::nullopt;
        default:
            return std::nullopt;
    }
}

juce::Rectangle<float> bandRect(const LoudnessTextItem& item, float x, float y, bool vertical) noexcept
{
    if (!isValidRange(item.axisLow, item.axisHigh))
        return {};
    // One-sided items fill the band from their value to the axis end they are tied to, whatever
    // the pair's other value is.
    if (item.mode == 1)
        x = item.axisLow;
    else if (item.mode == 2)
        y = item.axisHigh;
    const float p1 = valueToPixel(item, x, vertical), p2 = valueToPixel(item, y, vertical);
    float start = std::min(p1, p2), size = std::abs(p2 - p1);
    // Thin bands grow equally on both sides: 2 px become 6 by starting 2 px earlier.
    if (size < kMinimumBand)
    {
        start -= (kMinimumBand - size) / 2.0f;
        size = kMinimumBand;
    }
    const auto& r = item.area;
    const juce::Rectangle<float> band = vertical
                                            ? juce::Rectangle<float>{r.getX(), start, r.getWidth(), size}
                                            : juce::Rectangle<float>{start, r.getY(), size, r.getHeight()};
    // Keeps the band inside the plot, so at the edge it can end up thinner than the minimum.
    return band.getIntersection(r);
}

juce::String tooltipText(const LoudnessTextItem& item, float x, float y, const juce::String& loudnessUnit)
{
    const juce::String unit = item.unit.isNotEmpty() ? item.unit
                              : (item.type == kindSourcePercentiles || item.type == kindGuardBand)
                                  ? juce::String("%")
                                  : loudnessUnit;
    const juce::String label = item.label.isNotEmpty() ? item.label : juce::String(defaultLabel(item.type));
    juce::String text;
    // One-sided items show just the end that planParamWrites stores for them. A full range reads
    // like "source percentiles: 10.00% to 95.00% (range: 85.00%)".
    if (item.mode == 1 || item.mode == 2)
        text = label + dragNumber(item.mode == 1 ? y : x) + unit;
    else
        text = label + dragNumber(x) + unit + " to " + dragNumber(y) + unit +
               " (range: " + dragNumber(y - x) + unit + ")";
    if (item.type == kindTargetRange)
        text << "\n"
             << "target average: " << dragNumber((x + y) / 2.0f) << unit;
    return text;
}

float smoothstep(float a, float b, float x) noexcept
{
    float u = 0.0f;
    // Equal edges would divide by zero, so they become a hard step.
    if (a == b)
        u = x >= b ? 1.0f : 0.0f;
    else
        u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

float thresholdHintAlpha(bool showThresholds, bool hintRunning, double elapsedMs) noexcept
{
    if (showThresholds)
        return 1.0f;
    if (!hintRunning)
        return 0.0f;
    const auto elapsed = static_cast<float>(elapsedMs);
    // The product of a rising and a falling ramp: 0.5 at 50 ms, 1 at 1000 ms, 0.5 again at 2800 ms
    // and 0 from 3000 ms on.
    return smoothstep(0.0f, kHintFadeInMs, elapsed) *
           (1.0f - smoothstep(kHintFadeOutStartMs, kHintFadeOutEndMs, elapsed));
}
} // namespace ryx::rangedrag
