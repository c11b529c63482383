// Row order, strips and halves of the raster panels.

#include <ryx_loudness/visualization/LoudnessRasterRows.h>

#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>

#include <algorithm>

namespace ryx
{
// Rows go in back to front: contour, companion, then the panel's own row, so three slots are
// enough for any combination. Source in mode 4 with contourUnderlay gives Target, Output, Source;
// in mode 3 the companion already is Target, so the result is Target, Source.
LoudnessRasterRows rasterRowOrder(MeasurementType panel, int layoutMode, bool contourUnderlay) noexcept
{
    // The role painted under the panel's own role in modes 3 and 4.
    MeasurementType under3 = MEASUREMENT_NORMAL, under4 = MEASUREMENT_NORMAL;
    switch (panel)
    {
        case MEASUREMENT_SOURCE:
            under3 = MEASUREMENT_TARGET;
            under4 = MEASUREMENT_OUTPUT;
            break;
        case MEASUREMENT_TARGET:
            under3 = MEASUREMENT_SOURCE;
            under4 = MEASUREMENT_OUTPUT;
            break;
        case MEASUREMENT_OUTPUT:
            under3 = MEASUREMENT_SOURCE;
            under4 = MEASUREMENT_TARGET;
            break;
        default:
            return {};
    }

    LoudnessRasterRows order;
    const auto add = [&order](MeasurementType row) { order.rows[static_cast<size_t>(order.count++)] = row; };
    // MEASUREMENT_NORMAL doubles as "no companion", which is the outcome in mode 2.
    const MeasurementType under = layoutMode == 3 ? under3 : layoutMode == 4 ? under4 : MEASUREMENT_NORMAL;
    if (layoutMode < 2 || layoutMode > 4)
        return order;
    // Keeps Target from entering the list twice, once as contour and once as panel or companion.
    const bool showsTarget = panel == MEASUREMENT_TARGET || under == MEASUREMENT_TARGET;
    if (contourUnderlay && !showsTarget)
        add(MEASUREMENT_TARGET);
    if (under != MEASUREMENT_NORMAL)
        add(under);
    add(panel);
    return order;
}

juce::Rectangle<float> rasterStripRect(const juce::Rectangle<float>& panel, int index, int strips,
                                       bool horizontal) noexcept
{
    if (strips <= 0)
        return {};
    // Offsets are computed from the index rather than summed, so rounding does not build up over
    // the strips. A panel 200 high in 4 horizontal strips puts strip 1 at 50 above getY(), 50
    // high.
    const float n = static_cast<float>(strips), i = static_cast<float>(index);
    if (horizontal)
        return {panel.getX(), panel.getY() + i * panel.getHeight() / n, panel.getWidth(),
                panel.getHeight() / n};
    return {panel.getX() + i * panel.getWidth() / n, panel.getY(), panel.getWidth() / n, panel.getHeight()};
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> rasterHalves(const juce::Rectangle<float>& panel,
                                                                       bool horizontal) noexcept
{
    if (horizontal)
    {
        // The first half starts at getY(), which is the bottom because y runs up here; the pair's
        // order depends on that.
        const float h = panel.getHeight() / 2.0f;
        return {{panel.getX(), panel.getY(), panel.getWidth(), h},
                {panel.getX(), panel.getY() + h, panel.getWidth(), h}};
    }
    const float w = panel.getWidth() / 2.0f;
    return {{panel.getX(), panel.getY(), w, panel.getHeight()},
            {panel.getX() + w, panel.getY(), w, panel.getHeight()}};
}

int rasterStripAlignment(bool limiter, int strips, int index) noexcept
{
    if (!limiter)
        return ChannelType::nearEdge;
    // Mirroring applies to exactly two strips; a single strip or three and more are centred
    // whatever the index.
    if (strips == 2)
        return index == 0 ? ChannelType::farEdge : ChannelType::nearEdge;
    return ChannelType::centred;
}
} // namespace ryx
