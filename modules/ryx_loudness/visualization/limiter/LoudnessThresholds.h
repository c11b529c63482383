#pragma once

// The limiter product's threshold and ceiling bands: which bands a role panel shows in its
// layout mode, their colours and geometry, and their drawing later in the frame with a fading
// fill, an edge line, a hover text and a drag target. The other products compile the empty
// stand-in at the end of this file.

#include <RyxProduct.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <type_traits>
#include <vector>

namespace ryx
{
class LoudnessVisualizationComponent;

/** One band. */
struct LoudnessThresholdDrawSpec
{
    const char* label = "threshold: ";          ///< hover prefix
    const char* unit = nullptr;                 ///< null: the unit of the current loudness type
    float rangeMin = 0.0f, rangeMax = 0.0f;     ///< the panel's displayed value range, dB
    juce::Rectangle<float> area;                ///< render pixels, y up; empty: the current panel
    juce::Rectangle<float> labelArea;           ///< hit area; empty: the band itself
    juce::uint32 colour = 0;                    ///< ARGB
    float lowerValue = 0.0f, upperValue = 0.0f; ///< dB
    float opacity = 1.0f;
    int extent = 2; ///< 2: from the value up to rangeMax
    int kind = 12;  ///< 12 threshold or linked band, 13 ceiling band
    MeasurementType role = MEASUREMENT_SOURCE;
    int parameter = -1;
    int secondParameter = -1;
};

/** The bands a panel shows: threshold, ceiling, and whose role colour the ceiling takes. */
struct LoudnessThresholdBandChoice
{
    bool threshold = false;
    bool ceiling = false;
    /** MEASUREMENT_TARGET or MEASUREMENT_OUTPUT; MEASUREMENT_NORMAL for none. */
    MeasurementType ceilingColour = MEASUREMENT_NORMAL;

    bool any() const noexcept { return threshold || ceiling; }
};

/** The bands of a role panel (Source, Target, Output) in a layout mode (1 Auto, 2 only, 3 and
    4 over the other roles); nothing for any other combination. */
LoudnessThresholdBandChoice chooseThresholdBands(MeasurementType panel, int layoutMode) noexcept;

/** What the bands of one panel are built from. */
struct LoudnessThresholdBandInputs
{
    LoudnessThresholdBandChoice choice;
    MeasurementType colourRole = MEASUREMENT_SOURCE;
    int stage = 0;                          ///< LoudnessAlgorithmType of the column
    float threshold = 0.0f, ceiling = 0.0f; ///< dB
    bool linked = false;                    ///< the stage's threshold link
    std::array<juce::Colour, kMeasurementTypeCount> roleColours;
    juce::Rectangle<float> area; ///< the panel, render pixels, y up
    bool horizontal = false;     ///< int `rasterOrientation` 1
    float rangeMin = 0.0f, rangeMax = 0.0f;
};

/** The bands of one panel in drawing order: one band while linked, else the threshold band and
    the ceiling band, halving the area when both show. */
std::vector<LoudnessThresholdDrawSpec> buildThresholdSpecs(const LoudnessThresholdBandInputs& inputs);

/** Where a band lies in its area: the strip from the value up to the range's top, at least
    2 px thick (a band above the area keeps its top 2 px), and the figures its look uses. */
struct LoudnessThresholdBandGeometry
{
    juce::Rectangle<float> band; ///< render pixels
    juce::Rectangle<float> edge; ///< the edge line at the value
    float extent = 0.0f;         ///< E: the area's length along the loudness axis
    float thickness = 0.0f;      ///< t
    float fillAlpha = 0.0f;
    float edgeStrength = 0.0f; ///< glow strength o
};

/** `alpha` is the band's opacity times the hint alpha; `edgeWidth` the line width in px. */
LoudnessThresholdBandGeometry thresholdBandGeometry(juce::Rectangle<float> area, bool horizontal, float value,
                                                    float rangeMin, float rangeMax, float alpha,
                                                    float edgeWidth) noexcept;

/** Member of the limiter product's visualization. Render thread. */
class LoudnessThresholds
{
public:
    explicit LoudnessThresholds(LoudnessVisualizationComponent& owner) noexcept
        : owner(owner)
    {
    }

    /** Decides the bands of the panel just drawn and queues their drawing for prepareRender.
        The int argument is not used; colourRole is Source or Target. */
    void renderLoudnessThreshold(LoudnessRenderContext& context, int unused, MeasurementType colourRole);
    /** Paints one band, adds its hover text and registers its drag target. */
    void drawThreshold(const LoudnessThresholdDrawSpec& drawn);

    /** The displayed level range (delta range in the delta view) of a panel, of its own role
        while bool `rangePerPanel` is on and of the union panel otherwise, widened by 10 % of
        its span at each end. */
    LoudnessValueRange getPanelRange(MeasurementType role, bool delta) const;

private:
    LoudnessVisualizationComponent& owner;
};

/** The stand-in of the gain and contour products. */
struct LoudnessThresholdsPlaceholder
{
    explicit LoudnessThresholdsPlaceholder(LoudnessVisualizationComponent&) noexcept {}
    void renderLoudnessThreshold(LoudnessRenderContext&, int, MeasurementType) noexcept {}
};

using LoudnessVisualizationThresholds =
    std::conditional_t<RyxProduct::limiterBuild, LoudnessThresholds, LoudnessThresholdsPlaceholder>;
} // namespace ryx
