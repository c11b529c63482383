#pragma once

// Which measurement rows a role panel paints, in which order, and how a panel is split into
// channel strips and (for the limiter's combined raster types) into halves. No pixels.

#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>

namespace ryx
{
/** The rows of one panel in painting order (later rows over earlier ones). */
struct LoudnessRasterRows
{
    std::array<MeasurementType, 3> rows{{MEASUREMENT_SOURCE, MEASUREMENT_SOURCE, MEASUREMENT_SOURCE}};
    int count = 0;

    const MeasurementType* begin() const noexcept { return rows.data(); }
    const MeasurementType* end() const noexcept { return rows.data() + count; }
};

/** Rows of a role panel (Source, Target or Output) for its resolved layout mode: mode 2 the role
    alone, 3 and 4 the other role first and the panel's role over it. With `contourUnderlay`
    the Target row (the contour response) goes under the others when the mode does not show it
    already. Other panels and modes give no rows. */
LoudnessRasterRows rasterRowOrder(MeasurementType panel, int layoutMode, bool contourUnderlay) noexcept;

/** Strip i of `strips` equal strips of a panel: side by side along x in vertical orientation,
    stacked along y in horizontal orientation. */
juce::Rectangle<float> rasterStripRect(const juce::Rectangle<float>& panel, int index, int strips,
                                       bool horizontal) noexcept;

/** The halves of a panel for the combined raster types: (left, right) in vertical orientation,
    (bottom, top) in horizontal orientation (render pixels, y up). */
std::pair<juce::Rectangle<float>, juce::Rectangle<float>> rasterHalves(const juce::Rectangle<float>& panel,
                                                                       bool horizontal) noexcept;

/** Bar alignment (a ChannelType) of strip i: the gain and contour products stand every bar on
    the near edge; the limiter product centres them, except that a pair of strips is mirrored
    (the first hangs from the far edge, the second stands on the near edge). */
int rasterStripAlignment(bool limiter, int strips, int index) noexcept;

/** Limiter raster types: 1, 2 histograms, 3, 4 histories, 5, 6 both; the even ones the delta view. */
constexpr bool isDeltaRasterType(int rasterType) noexcept
{
    return rasterType == 2 || rasterType == 4 || rasterType == 6;
}
} // namespace ryx
