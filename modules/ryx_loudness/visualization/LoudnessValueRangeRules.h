#pragma once

// The arithmetic of the displayed value ranges: the axis step ladder, the per-pair update with
// its snapping and glide, the spectral auto range of a measured row and which rows each role
// panel shows.

#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/visualization/LoudnessPanelLayout.h>
#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <array>

namespace ryx
{
/** Limits of displayed ranges, dB. */
constexpr float kLevelRangeLow = -160.0f, kLevelRangeHigh = 40.0f;
constexpr float kDeltaRangeLow = -70.0f, kDeltaRangeHigh = 70.0f;
/** Most a panel's level range spans with automatic ranging, dB. */
constexpr float kPanelRangeMaxSpan = 120.0f;
/** The limiter product's level limits and panel span, dB. */
constexpr float kLimiterLevelRangeLow = -70.0f, kLimiterLevelRangeHigh = 0.0f;
constexpr float kLimiterPanelRangeMaxSpan = 90.0f;
/** Glide time constants, seconds: growing ranges follow fast, shrinking ones slowly. */
constexpr double kRangeGrowSeconds = 0.03, kRangeShrinkSeconds = 0.3;

/** The first step of 0.1, 0.5, 1, 2, 3, 6, 12, 18, 24, 30, 36, 48 dB at which `labelCount`
    labels cover the range (labelCount >= span / step), else 60. */
float rangeStepForLabelCount(int labelCount, const LoudnessValueRange& range) noexcept;

/** What one update of a pair needs besides the pair. */
struct LoudnessRangeUpdateState
{
    bool autoRange = false;
    bool dragging = false;     ///< a range drag is in progress: the displayed pair holds still
    float step = 0.0f;         ///< snapping step (-inf: none)
    double nowMs = 0.0;        ///< engine clock
    double lastUpdateMs = 0.0; ///< the previous update; infinite before the first
    float levelLimitLow = kLevelRangeLow, levelLimitHigh = kLevelRangeHigh; ///< limits of level ranges
};

/** One pair: `low`/`high` is the new measured or parameter range, `target` the snapped
    (unsmoothed) range, `displayed` what the panel shows; levels are limited to the state's
    level limits, deltas to [-70, 70] dB. */
void updateValueRange(float low, float high, LoudnessValueRange& displayed, LoudnessValueRange& target,
                      bool delta, const LoudnessRangeUpdateState& state) noexcept;

/** The spectral auto range of a row from its measured extent (low, high): the Target row made
    symmetric, at least +-6 dB; then widened to 3 dB when narrower, else by 10 % of the measured
    span at each end. An extent that is not finite stays as it is. */
LoudnessValueRange spectralAutoRange(float low, float high, bool targetRow) noexcept;

/** V[panel][row]: the rows each role panel shows (Normal: every row shown anywhere), from the
    product's resolved layout; `contourRows` adds the Target row to every shown panel (bool
    `showContour` with the spectral raster). */
using LoudnessRowVisibility = std::array<std::array<bool, kMeasurementTypeCount>, kMeasurementTypeCount>;
LoudnessRowVisibility buildRowVisibility(ProductKind product, const LoudnessLayoutModes& modes,
                                         bool contourRows);
} // namespace ryx
