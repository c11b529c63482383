// The raster effects of the role panels: the live snapshots of a frame, one drawer per role
// and the rows each panel paints, channel strip by channel strip.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>
#include <ryx_loudness/visualization/LoudnessRasterRows.h>

#include <algorithm>
#include <type_traits>

namespace ryx
{
namespace
{
/** Records the newest spectra (and, for the Target row, the contour response) as live
    snapshots, which also serves pending snapshot captures. */
template <class Engine, class History>
void rasterStoreSpectra(Engine& engine, History& history, LoudnessSnapshots& snapshots)
{
    if constexpr (std::is_same_v<History, LoudnessHistory>)
    {
        const int channels = engine.getInputChannelCount();
        for (int c = 0; c < channels; ++c)
            for (int r = 0; r < LoudnessSnapshots::numRows; ++r)
            {
                // The Target row holds the contour response instead of a measured spectrum. The
                // continue stands outside the feature test, so an engine without contour curves
                // stores nothing for this row rather than falling through to the spectrum.
                if (r == MEASUREMENT_TARGET)
                {
                    if constexpr (pluginHasFeature<Engine, LoudnessContourFrequencyResponseFeature>)
                    {
                        const auto& curves = engine.getContourCurves();
                        // There may be fewer curves than channels. With two channels and one
                        // curve, channel 1 is stored with size 0 and a null pointer, which avoids
                        // reading past the end.
                        const auto* curve =
                            c < static_cast<int>(curves.size()) ? &curves[static_cast<size_t>(c)] : nullptr;
                        snapshots.storeChannel(r, c, curve != nullptr ? static_cast<int>(curve->size()) : 0,
                                               curve != nullptr && !curve->empty() ? curve->data() : nullptr,
                                               1.0f, false);
                    }
                    continue;
                }
                // The averaging count is raised to at least 1, also where nothing has been
                // averaged yet; curves and histograms pass a fixed 1 in this place.
                snapshots.storeChannel(r, c, history.getSlot(r).getBinCount(),
                                       history.getSpectrumBuffer(c, r, false),
                                       std::max(1.0f, history.getAveragingCount(c, r)), false);
            }
    }
    else
        juce::ignoreUnused(engine, history, snapshots);
}

/** Limiter product: the loudness histograms of (strip, the column's loudness type, row) as live
    snapshots, converted to floats into `counts` (one vector per strip and row). */
template <class History>
void rasterStoreHistograms(History& history, LoudnessSnapshots& snapshots, int strips, int type, bool delta,
                           std::vector<std::vector<float>>& counts)
{
    if constexpr (std::is_same_v<History, LoudnessHistory>)
        juce::ignoreUnused(history, snapshots, strips, type, delta, counts);
    else
    {
        const auto& model = delta ? history.getDeltaHistograms() : history.getLevelHistograms();
        // A negative strip count becomes 0 before the cast, which would otherwise turn it into a
        // huge size. The storage only grows, so the vectors keep their capacity from frame to
        // frame.
        const auto needed = static_cast<size_t>(std::max(0, strips) * LoudnessSnapshots::numRows);
        if (counts.size() < needed)
            counts.resize(needed);
        for (int i = 0; i < strips; ++i)
            for (int r = 0; r < LoudnessSnapshots::numRows; ++r)
            {
                const auto& histogram = model.getHistogram(i, type, r);
                // Strips are the outer index: with three rows per strip, for instance, strip 2 and
                // row 1 use entry 2 * 3 + 1 = 7.
                auto& data = counts[static_cast<size_t>(i * LoudnessSnapshots::numRows + r)];
                data.assign(histogram.counts.begin(), histogram.counts.end());
                // The pointer leads into `counts`, which the caller keeps as a member, so the
                // floats stay in place after this function returns. They are overwritten by the
                // next call.
                snapshots.storeChannel(r, i, static_cast<int>(data.size()),
                                       data.empty() ? nullptr : data.data(), 1.0f, false);
            }
    }
}
} // namespace

//==================================================================================================
void LoudnessVisualizationComponent::storeLiveSnapshots(LoudnessRenderContext& context, int strips)
{
    // Only the context is tested here. loudness must be non-null on entry, which
    // renderRasterPanels checks before it calls.
    if (context.history == nullptr || context.snapshots == nullptr)
        return;
    const int rasterType = loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE);
    if constexpr (RyxProduct::limiterBuild)
    {
        // These are the types that draw a histogram: 1 and 2 directly, 5 and 6 in their first
        // half. Types 3 and 4 draw the history alone and need no histogram snapshots.
        if (rasterType == 1 || rasterType == 2 || rasterType == 5 || rasterType == 6)
            rasterStoreHistograms(*context.history, *context.snapshots, strips, context.columnType,
                                  context.delta, m_liveHistogramCounts);
    }
    else
    {
        // The spectra are stored for all input channels, however many strips are shown.
        juce::ignoreUnused(strips);
        if (rasterType == 1)
            rasterStoreSpectra(*loudness, *context.history, *context.snapshots);
    }
}

void LoudnessVisualizationComponent::renderRasterPanels(LoudnessFrameRecord& frame, int strips)
{
    auto& context = frame.context;
    if (loudness == nullptr)
        return;

    // 1. The live snapshots; 2. the plot (in the limiter product the stage column) as the panel.
    storeLiveSnapshots(context, strips);
    // Copied now because renderRolePanels overwrites m_panelRect, while the rows later need the
    // full plot to work out their extent.
    const auto plot = m_panelRect;

    // 3. One drawer per role; none with raster type 0.
    if (frame.rasterType == 0)
    {
        // Empty drawers still run the layout, so the transfer strip, the axis margins and the role
        // rectangles are handled even though no raster is painted.
        renderRolePanels(context, {}, {}, {});
        return;
    }
    const auto modes = LoudnessLayoutModes::fromParams(*loudness);
    int panelCount = countPanels(RyxProduct::kind, modes);
    // In the delta view a Source panel is not counted. Two panels then become one, and
    // drawRasterRows uses the panel itself as extent instead of the plot width.
    if (context.delta && modes.source != 0)
        panelCount = std::max(0, panelCount - 1);
    // Binds a role and returns the function that renderRolePanels calls with the resolved layout
    // mode. The frame is captured by reference, which holds because the calls happen before this
    // method returns; a drawer must not be kept longer.
    const auto drawer = [this, &frame, plot, strips, panelCount](MeasurementType role)
    {
        return [this, &frame, plot, strips, panelCount, role](int layoutMode)
        {
            const auto saved = m_panelRect;
            drawRasterRole(frame, plot, strips, panelCount, role, layoutMode, frame.rasterType);
            m_panelRect = saved;
        };
    };

    // 4.
    renderRolePanels(context, drawer(MEASUREMENT_SOURCE), drawer(MEASUREMENT_TARGET),
                     drawer(MEASUREMENT_OUTPUT));
}

// Splits a raster type into the plain types that drawRasterRows knows. Outside the limiter product
// only type 1 paints anything.
void LoudnessVisualizationComponent::drawRasterRole(LoudnessFrameRecord& frame, juce::Rectangle<float> plot,
                                                    int strips, int panelCount, MeasurementType role,
                                                    int layoutMode, int rasterType)
{
    if constexpr (RyxProduct::limiterBuild)
    {
        const auto panel = m_panelRect;
        if (rasterType == 5 || rasterType == 6)
        {
            // Combined: the histogram in the first half, the history in the second.
            const auto [firstHalf, secondHalf] = rasterHalves(panel, frame.horizontal);
            // drawRasterRows takes its area from m_panelRect, so each half is set before its call
            // and the full panel is put back afterwards. Type 5 becomes 1 and 3, type 6 becomes 2
            // and 4.
            m_panelRect = firstHalf;
            drawRasterRows(frame, plot, strips, panelCount, role, layoutMode, rasterType == 5 ? 1 : 2);
            m_panelRect = secondHalf;
            drawRasterRows(frame, plot, strips, panelCount, role, layoutMode, rasterType == 5 ? 3 : 4);
            m_panelRect = panel;
        }
        else
            drawRasterRows(frame, plot, strips, panelCount, role, layoutMode, rasterType);
        // Requested once per role, not once per half. The Output panel asks for the Target bands,
        // as only Source has a request of its own.
        if (rasterType != 0)
            requestThresholdBands(frame.context,
                                  role == MEASUREMENT_SOURCE ? MEASUREMENT_SOURCE : MEASUREMENT_TARGET);
    }
    else if (rasterType == 1)
        drawRasterRows(frame, plot, strips, panelCount, role, layoutMode, rasterType);
}

void LoudnessVisualizationComponent::drawRasterRows(LoudnessFrameRecord& frame, juce::Rectangle<float> plot,
                                                    int strips, int panelCount, MeasurementType role,
                                                    int layoutMode, int rasterType)
{
    constexpr bool limiter = RyxProduct::limiterBuild;
    const bool histogram = rasterType == 1 || (limiter && rasterType == 2);
    // Types 5 and 6 match neither flag and would return at once, so they must be split by
    // drawRasterRole first.
    const bool history = limiter && (rasterType == 3 || rasterType == 4);
    if (!histogram && !history)
        return;
    const auto panel = m_panelRect;
    // With several panels the extent spans the plot's width at the panel's height. A plot at x 0
    // of width 900 and a panel at x 300, y 20, size 300 by 400 give x 0, y 20, 900 by 400.
    const juce::Rectangle<float> extent =
        panelCount > 1 ? juce::Rectangle<float>{plot.getX(), panel.getY(), plot.getWidth(), panel.getHeight()}
                       : panel;
    // The contour can affect the row order only outside the limiter product, whatever the frame
    // says.
    const auto rows = rasterRowOrder(role, layoutMode, !limiter && frame.showContour);
    for (int i = 0; i < strips; ++i)
    {
        // Always cut from the saved panel, not from the current m_panelRect, which already holds
        // the previous strip. The rows of a strip share this rectangle and are rendered in the
        // order of `rows`.
        m_panelRect = rasterStripRect(panel, i, strips, frame.horizontal);
        for (const auto row : rows)
        {
            if (histogram)
                renderHistogram(frame.context, i, row, rasterStripAlignment(limiter, strips, i), extent,
                                false);
            else
                renderHistory(frame.context, i, row, m_panelRect);
        }
    }
    // Undoes the strip rectangles, so the caller gets back the panel it set.
    m_panelRect = panel;
}
} // namespace ryx
