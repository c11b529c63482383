// The transfer-function strip: the dynamics transfer curve as one column per input level.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessRasterRows.h>
#include <ryx_loudness/visualization/LoudnessTransferColumns.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
// Works on the strip that renderRolePanels has put into m_panelRect and on the Normal panel's
// displayed range; the context is not used.
void LoudnessVisualizationComponent::renderTransferFunction(LoudnessRenderContext&)
{
    if (loudness == nullptr || lookAndFeelManager == nullptr)
        return;
    const auto strip = m_panelRect;

    // 1. The Normal role's range (its delta range in the limiter's delta view), widened.
    const bool delta =
        RyxProduct::limiterBuild && isDeltaRasterType(loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE));
    // 5 and 4 are the displayed panel delta and panel level groups of RangeGroup, whose names are
    // local to the ranges source.
    const auto scale = HistogramValueScale::widen(m_valueRanges[delta ? 5 : 4][MEASUREMENT_NORMAL]);

    // 2.
    const int columns =
        histogramColumnCount(strip.getWidth(), loudness->getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE));
    // Also keeps the column width below from dividing by zero.
    if (columns == 0)
        return;
    const float columnWidth = strip.getWidth() / static_cast<float>(columns);
    auto& record = takeQuadBatch(MEASUREMENT_NORMAL);
    // Both buffers need their full size before the computation, which writes through raw pointers:
    // one level and four texel floats per column.
    record.levels.resize(static_cast<size_t>(columns));
    record.texels.resize(static_cast<size_t>(4 * columns));

    // 3. Output levels, texels and hover.
    computeTransferColumns(makeTransferCurve(*loudness),
                           loudness->getFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2), scale, columns, nullptr,
                           record.levels.data(), record.texels.data());
    if (!loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE))
    {
        const juce::String unit =
            LoudnessParams::getWindowTypeUnit(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
        // Level units per column: a span of 60 over 120 columns gives 0.5, so with a low end of
        // -60 column 10 stands for an input of -55.
        const float step = scale.span / static_cast<float>(columns);
        for (int i = 0; i < columns; ++i)
        {
            const float y = record.levels[static_cast<size_t>(i)];
            // A column without a finite output level gets no hover text.
            if (!std::isfinite(y))
                continue;
            // The second texel float is the column's share of the strip height: 0.5 in a strip 200
            // high gives a hover area of 100, and never less than 1.
            const float k = record.texels[static_cast<size_t>(4 * i + 1)];
            const float height = std::max(1.0f, k * strip.getHeight());
            const juce::Rectangle<float> item{strip.getX() + columnWidth * static_cast<float>(i),
                                              strip.getY(), std::max(1.0f, columnWidth),
                                              std::isfinite(height) ? height : 1.0f};
            if (!hitTestHover({item, strip, 3}))
                continue;
            const float x = scale.lo + static_cast<float>(i) * step;
            auto text = transferHoverText(x, y, unit);
            // The text is captured by value because the queued task may run after this loop
            // iteration has ended.
            queueGLTask([this, text] { addHoverText(text); });
        }
    }

    // 4.
    submitPanel(record,
                {strip.getX(), strip.getY(), strip.getWidth() + 1.5f * columnWidth, strip.getHeight()}, strip,
                {}, lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_TARGET),
                loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1, false, false);
}
} // namespace ryx
