#pragma once

// The arithmetic of range and threshold dragging, free of components and GL: the items the
// panel drawers publish, the mapping between an item's axis values and pixels, which part of
// an item the mouse grabs, the value pair a drag makes, the parameter writes of a pair, the
// double-click defaults, and the tooltip band and text.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ryx
{
/** One hoverable (in the limiter product draggable) item of the plot. Rectangles are in
    component pixels, y down. */
struct LoudnessTextItem
{
    int type = 0; ///< item kind; 0 is not draggable
    int drawerA = 1;
    int drawerB = -1;
    juce::String label; ///< empty: the kind's default label
    juce::String unit;  ///< empty: the default unit
    float axisLow = 0.0f, axisHigh = 0.0f;
    juce::Rectangle<float> area; ///< the axis extent: where values map to pixels
    int mode = 0;                ///< 0 range, 1 from the axis' low end, 2 up to its high end
    float valueLow = 0.0f, valueHigh = 0.0f;
    int firstParam = -1, secondParam = -1; ///< float parameter indices; -1 none
    int drawerC = 0;
    juce::Rectangle<float> hitArea; ///< where the item reacts to the mouse
};

namespace rangedrag
{
/** Item kinds with a name of their own. */
enum ItemKind : int
{
    kindThresholdLike = 1,
    kindTargetAverage = 2,
    kindSourceRange = 3,
    kindTargetRange = 4,
    kindTargetRangeSymmetric = 5,
    kindDistributionRange = 6,
    kindDistributionLoudnessRange = 7,
    kindSourcePercentiles = 8,
    kindGuardBand = 9,
    kindLowLevelThreshold = 10,
    kindSidechainThreshold = 11,
    kindLimiterThreshold = 12,
    kindLimiterCeiling = 13
};

/** Drag modes: which part of the item moves. */
enum DragMode : int
{
    dragNone = 0,
    dragLower = 1,
    dragWhole = 2,
    dragUpper = 3
};

/** Pixels the hit area grows by on each side, and the reach of an end, px. */
constexpr float kHitMargin = 2.0f;
constexpr float kEndReach = 6.0f;
/** Smallest gap kept between the two ends of a range. */
constexpr float kMinimumGap = 0.001f;
/** Value grid of a drag, perpendicular spread per pixel, and the fine-drag factor (Alt). */
constexpr float kValueGrid = 0.1f;
constexpr float kSpreadPerPixel = 0.1f;
constexpr float kFineFactor = 0.25f;
/** Thinnest tooltip band, px. */
constexpr float kMinimumBand = 6.0f;
/** Highest float parameter index a drag writes. */
constexpr int kLastWritableParam = 203;

/** High above low, both finite. */
bool isValidRange(float low, float high) noexcept;
bool isThresholdLike(int kind) noexcept;
bool isSymmetric(int kind) noexcept;
/** The kind's tooltip label ("threshold: " for kinds without one). */
const char* defaultLabel(int kind) noexcept;

/** Value to pixel along the item's axis (`vertical`: the axis runs up the area). An invalid
    axis range maps everything to the axis start. */
float valueToPixel(const LoudnessTextItem& item, float value, bool vertical) noexcept;
/** Pixel (the point's coordinate along the axis) to value; the inverse of valueToPixel. */
float pixelToValue(const LoudnessTextItem& item, juce::Point<float> point, bool vertical) noexcept;

/** The drag mode the point grabs of the item, dragNone for a miss. */
int hitTestItem(const LoudnessTextItem& item, juce::Point<float> point, bool vertical) noexcept;

/** The state of a drag; a default value is idle. */
struct DragState
{
    bool active = false;
    bool ctrlLatched = false;
    LoudnessTextItem item; ///< the dragged item, without its hit area
    int dragMode = dragNone;
    bool vertical = true;
    juce::Point<float> anchor; ///< mouse at the start or where Ctrl was pressed
    float startValue = 0.0f;   ///< value under the mouse at the start
    float startLow = 0.0f, startHigh = 0.0f;
};

struct DragModifiers
{
    bool ctrl = false, shift = false, alt = false;
};

/** The value pair of a drag at `mouse`; empty when the drag cannot make one. Moves the anchor
    when Ctrl has just been pressed and latches Ctrl. */
std::optional<std::pair<float, float>> computeDragValues(DragState& state, juce::Point<float> mouse,
                                                         DragModifiers modifiers) noexcept;

/** One parameter write. */
struct ParamWrite
{
    int index = -1;
    float value = 0.0f;
};

/** The host range of a float parameter; empty when it has none (or the index is out of reach). */
using ParamRangeLookup = std::function<std::optional<juce::Range<float>>(int)>;

/** What writing the pair (in either order) to the item's parameters sets, each value clamped
    to its parameter's range; parameters without a range are left out. */
std::vector<ParamWrite> planParamWrites(const LoudnessTextItem& item, float a, float b,
                                        const ParamRangeLookup& rangeOf);

/** The pair a double-click restores from the defaults of the first and second parameter;
    empty when the kind has none or a needed index is negative. */
std::optional<std::pair<float, float>> defaultPair(const LoudnessTextItem& item, float firstDefault,
                                                   float secondDefault) noexcept;

/** The tooltip band of the item for the pair x <= y, empty when the axis range is invalid. */
juce::Rectangle<float> bandRect(const LoudnessTextItem& item, float x, float y, bool vertical) noexcept;

/** The tooltip text of the item for the pair x <= y; `loudnessUnit` is the unit of the
    current loudness type (used when the item has none and is no percentage). */
juce::String tooltipText(const LoudnessTextItem& item, float x, float y, const juce::String& loudnessUnit);

/** u * u * (3 - 2u) with u = clamp((x - a) / (b - a), 0, 1); for a = b a step at b. */
float smoothstep(float a, float b, float x) noexcept;

/** Fade-in and -out of the threshold hint, ms. */
constexpr float kHintFadeInMs = 100.0f;
constexpr float kHintFadeOutStartMs = 2600.0f, kHintFadeOutEndMs = 3000.0f;

/** The opacity factor of the threshold and ceiling bands: 1 while they are switched on; while
    the hint runs, faded in over its first 100 ms and out between 2.6 and 3 s after its start
    (`elapsedMs`); else 0. */
float thresholdHintAlpha(bool showThresholds, bool hintRunning, double elapsedMs) noexcept;
} // namespace rangedrag
} // namespace ryx
