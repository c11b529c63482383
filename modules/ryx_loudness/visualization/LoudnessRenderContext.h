#pragma once

// What one frame of the plot hands to its panel drawers: the engine rows it draws from, the
// role being drawn and its names, and one axis record per drawn panel.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/history/LoudnessHistory.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>

namespace ryx
{
class LoudnessSnapshots;

/** The measurement roles: snapshot and history rows, look-and-feel roles and panel kinds. */
enum MeasurementType : int
{
    MEASUREMENT_SOURCE = 0,
    MEASUREMENT_NORMAL = 1,
    MEASUREMENT_TARGET = 2,
    MEASUREMENT_OUTPUT = 3
};

constexpr int kMeasurementTypeCount = 4;

/** A displayed value range, (low, high) in dB. */
using LoudnessValueRange = std::pair<float, float>;

/** Built once per frame on the render thread's stack and passed by reference to every panel
    drawer. The pointers are valid for the frame only; the frame holds the engine's history
    mutex and then its snapshot mutex while the drawers run. */
struct LoudnessRenderContext
{
    LoudnessEngineHistory* history = nullptr;
    LoudnessSnapshots* snapshots = nullptr;
    /** Names of the roles as the hover texts and labels show them, indexed by MeasurementType;
        set by the role panel layout. */
    std::array<const char*, kMeasurementTypeCount> roleNames{{"", "", "", ""}};
    /** Limiter product: the delta view (raster types 2, 4 and 6). False in the other products. */
    bool delta = false;
    /** The role of the panel being drawn. */
    MeasurementType panelRole = MEASUREMENT_SOURCE;
    /** Limiter product: the loudness window type of the stage column being drawn. */
    LoudnessWindowType columnType = LOUDNESS_WINDOW_MOMENTARY;
};

/** One drawn panel's axis, appended by the panel drawers during a frame and read by the cached
    axis image and the range step. */
struct PanelAxisSpec
{
    juce::Rectangle<float> panel;           ///< the panel, 2D overlay coordinates
    juce::Rectangle<float> labelBackground; ///< filled with the Normal colour behind the labels
    juce::Rectangle<float> labelBand;       ///< where the tick labels are drawn
    int role = MEASUREMENT_SOURCE;          ///< whose value range a loudness axis uses
    bool alternate = false;                 ///< follows showAltAxis (the axis runs along x)
    bool loudnessAxis = true;               ///< true: a value axis in dB; false: frequencies
};
} // namespace ryx
