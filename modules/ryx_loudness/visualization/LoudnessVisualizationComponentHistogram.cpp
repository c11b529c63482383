// The column histogram panels of the plot: one row's spectrum (the limiter's loudness histogram)
// as one panel quad per snapshot, the peak hold, and the hover test shared with the transfer
// strip.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>
#include <ryx_loudness/visualization/LoudnessRasterRows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace ryx
{
namespace
{
/** Groups of m_valueRanges: the displayed level and delta ranges per role panel. */
constexpr std::size_t histogramPanelLevelGroup = 4;
// Read only by the limiter's path, and only when the raster type counts as a delta type; the
// spectrum path takes its range from group 4 in every case.
constexpr std::size_t histogramPanelDeltaGroup = 5;

/** The snapshot behind the live spectrum: paler, more transparent when filled. */
juce::Colour histogramSnapshotColour(juce::Colour role, bool filled)
{
    // withAlpha replaces the role colour's own alpha, it does not scale it: 166 of 255 is about
    // 0.65 for the filled form, 204 is 0.8 for the outline.
    return role.withMultipliedSaturation(0.8f).withMultipliedBrightness(1.3f).withAlpha(
        static_cast<juce::uint8>(filled ? 166 : 204));
}

/** The peak-hold outline over the live spectrum. */
juce::Colour histogramPeakColour(juce::Colour role)
{
    // The cast selects the 0..255 overload of withAlpha. A plain int would be ambiguous between
    // that one and the float overload.
    return role.withMultipliedSaturation(0.65f).withMultipliedBrightness(1.2f).withAlpha(
        static_cast<juce::uint8>(242));
}

PanelRect histogramPanelRect(const juce::Rectangle<float>& r) noexcept
{
    // y is copied without a flip. These rectangles are in render pixels with y counted from the
    // bottom, which is why hitTestHover has to convert before it compares them with the mouse.
    return {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

LoudnessLookAndFeelManager::Role histogramColourRole(MeasurementType type) noexcept
{
    switch (type)
    {
        case MEASUREMENT_SOURCE:
            return LoudnessLookAndFeelManager::ROLE_SOURCE;
        case MEASUREMENT_TARGET:
            return LoudnessLookAndFeelManager::ROLE_TARGET;
        case MEASUREMENT_OUTPUT:
            return LoudnessLookAndFeelManager::ROLE_OUTPUT;
        default:
            return LoudnessLookAndFeelManager::ROLE_NORMAL;
    }
}

/** The peak-hold spectra of a row, from the spectrum history (the limiter has none). */
template <class History>
bool histogramPeakSpectra(History& history, MeasurementType type, int channels,
                          std::array<const float*, kLoudnessMaxChannels>& data, int& binCount)
{
    // The test is made at compile time and the branch not taken is never instantiated, so a
    // history class without getSlot or getPeakHold still compiles.
    if constexpr (std::is_same_v<History, LoudnessHistory>)
    {
        binCount = history.getSlot(type).getBinCount();
        // `channels` must not exceed kLoudnessMaxChannels; the caller clamps it. Entries from
        // `channels` on keep the null the caller initialised them with.
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(c)] = history.getPeakHold(c, type);
        return binCount > 0;
    }
    else
    {
        juce::ignoreUnused(history, type, channels, data, binCount);
        return false;
    }
}
/** The bucket geometry of the limiter's histogram model (its delta histograms in the delta
    view); false in the products without one. */
template <class History>
bool histogramModelGeometry(History& history, bool delta, LoudnessHistogramBuckets& buckets)
{
    if constexpr (std::is_same_v<History, LoudnessHistory>)
    {
        juce::ignoreUnused(history, delta, buckets);
        return false;
    }
    else
    {
        const auto& model = delta ? history.getDeltaHistograms() : history.getLevelHistograms();
        // Only the geometry comes from the model. The counts are left unset here, because they
        // belong to the snapshot being drawn and the caller takes them from its channel. The
        // fields are filled even for an unconfigured model, so they may be used only after a true
        // result.
        buckets.bucketCount = model.getBucketCount();
        buckets.bucketsPerDb = model.getInverseBucketWidth();
        buckets.minimum = model.getMinValue();
        return model.isConfigured();
    }
}
} // namespace

//==================================================================================================
LoudnessVisualizationComponent::QuadBatchRecord&
LoudnessVisualizationComponent::takeQuadBatch(MeasurementType type)
{
    // Records are taken in order and a new one is added only when all existing ones are in use, so
    // a reused record keeps the capacity of its vectors. It also keeps its old levels, texels and
    // greatest value: just the type is set here, and the caller has to resize and refill the rest.
    if (m_quadBatchCount >= m_quadBatches.size())
        m_quadBatches.emplace_back();
    auto& record = m_quadBatches[m_quadBatchCount++];
    record.type = type;
    return record;
}

// Picks the row's role colour, then draws the stored snapshot and after it the live one, so the
// order of the calls is the layering. Each snapshot that gets as far as drawing takes a quad batch
// of its own, so a row with its stored snapshot shown can use two.
void LoudnessVisualizationComponent::renderHistogram(LoudnessRenderContext& context, int channel,
                                                     MeasurementType type, int alignment,
                                                     const juce::Rectangle<float>& extent, bool)
{
    // 1. The delta view has no Source row.
    if (context.delta && type == MEASUREMENT_SOURCE)
        return;
    // The type is checked before it is used to pick the row below and, further down, to index the
    // role names.
    if (loudness == nullptr || lookAndFeelManager == nullptr || context.snapshots == nullptr ||
        type < MEASUREMENT_SOURCE || type > MEASUREMENT_OUTPUT)
        return;

    // 3.
    const auto colour = lookAndFeelManager->getColour(histogramColourRole(type));
    const auto& row = context.snapshots->getRow(type);

    // 4. The stored snapshot behind, 5. the live one in front.
    const bool snapshotShown = loudness->getSnapshotEnable(type) && loudness->getSnapshotShow(type);
    const bool snapshotFilled = loudness->getSnapshotFill(type);
    // This is not a template, so both branches have to compile in every product even though one is
    // discarded. The helpers above, templates on the history type, make that possible for the
    // snapshot renderers.
    if constexpr (RyxProduct::limiterBuild)
    {
        if (snapshotShown)
            renderLoudnessHistogramSnapshot(context, channel, type, alignment, extent, row.stored,
                                            histogramSnapshotColour(colour, snapshotFilled), !snapshotFilled);
        renderLoudnessHistogramSnapshot(context, channel, type, alignment, extent, row.live, colour, false);
    }
    else
    {
        if (snapshotShown)
            renderHistogramSnapshot(context, channel, type, alignment, extent, row.stored,
                                    histogramSnapshotColour(colour, snapshotFilled), !snapshotFilled, false);
        // The live call alone asks for the peak hold, since that comes from the running history
        // and not from a snapshot.
        renderHistogramSnapshot(context, channel, type, alignment, extent, row.live, colour, false, true);
    }
}

// Reduces a spectrum of n bins to one level per column and draws it. With `peak` set it then
// refills the same record from the history and draws a second, outlined quad, so both share the
// column count and the frequency range.
void LoudnessVisualizationComponent::renderHistogramSnapshot(
    LoudnessRenderContext& context, int channel, MeasurementType type, int alignment,
    const juce::Rectangle<float>& extent, const LoudnessSnapshots::MeasurementData::Snapshot& snapshot,
    juce::Colour colour, bool outline, bool peak)
{
    // 1.
    const int n = snapshot.binCount;
    // An empty snapshot returns before a record is taken, and with it the peak hold of the row is
    // skipped too.
    if (n < 1)
        return;
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) != 0;
    // Columns are laid out across the panel: along its height in horizontal orientation, along its
    // width otherwise. The bars grow in the other direction.
    const int columns = histogramColumnCount(horizontal ? m_panelRect.getHeight() : m_panelRect.getWidth(),
                                             loudness->getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE));
    if (columns == 0)
        return;

    // 2.-3. Column levels over the selected channels; channels stored with another bin count
    // (another FFT size) are left out.
    const double rate = loudness->getSampleRate();
    // drawHistogramColumns derives the upper frequency from the same function and sample rate. The
    // two have to agree, or the hover text would name another band than the one the column shows.
    const float f0 = kHistogramLowFrequency, f1 = histogramHighFrequency(rate);
    const int scaleType = loudness->getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2);
    const int channelMode = loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_MODE);
    const int channelIndex = loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_INDEX);
    const int channels = std::min(static_cast<int>(snapshot.channelPointers.size()), kLoudnessMaxChannels);
    std::array<const float*, kLoudnessMaxChannels> data{};
    std::array<float, kLoudnessMaxChannels> accumulators{};
    for (int c = 0; c < channels; ++c)
    {
        const auto i = static_cast<size_t>(c);
        // The loop runs over the channel pointers, so the index is checked against the other lists
        // separately. With n = 1025, a channel stored with 513 bins gets a null pointer; reading n
        // bins from it would run past its end.
        const bool sameShape = i < snapshot.binCounts.size() && snapshot.binCounts[i] == n;
        data[i] = sameShape ? snapshot.channelPointers[i] : nullptr;
        accumulators[i] = i < snapshot.accumulators.size() ? snapshot.accumulators[i] : 0.0f;
    }
    const auto [first, end] = histogramChannelRange(channelMode, channelIndex, channels);
    // The spectra hold pointers into the local arrays above, so they are valid only within this
    // call.
    HistogramSpectra spectra{data.data(), accumulators.data(), first, end, n, rate};

    auto& record = takeQuadBatch(type);
    // The size of levels serves as the column count from here on: drawHistogramColumns and
    // submitPanel both read it back. texels needs four values per column, so 120 columns take 480.
    record.levels.resize(static_cast<size_t>(columns));
    record.texels.resize(static_cast<size_t>(4 * columns));
    computeHistogramLevels(spectra, scaleType, columns, f0, f1, record.levels.data());
    drawHistogramColumns(context, channel, record, extent, alignment, colour, outline, true);

    // 8. The peak hold.
    if (!peak || !loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK) || type == MEASUREMENT_TARGET ||
        context.history == nullptr)
        return;
    // Null for channels the history does not have. The history's channel count may differ from the
    // snapshot's, so the channel range is worked out again below.
    std::array<const float*, kLoudnessMaxChannels> peakData{};
    int peakBins = 0;
    const int historyChannels = std::min(context.history->getChannelCount(), kLoudnessMaxChannels);
    if (!histogramPeakSpectra(*context.history, type, historyChannels, peakData, peakBins))
        return;
    const auto [peakFirst, peakEnd] = histogramChannelRange(channelMode, channelIndex, historyChannels);
    // The peak hold passes no accumulators and brings its own bin count, which need not equal n.
    // Scale type, columns and frequency limits are unchanged, so each peak lands on the column of
    // its spectrum.
    HistogramSpectra peakSpectra{peakData.data(), nullptr, peakFirst, peakEnd, peakBins, rate};
    // This overwrites the levels, and the next call the texels, that the first quad was drawn
    // from. It relies on renderPanel being done with panel.data when it returns.
    computeHistogramLevels(peakSpectra, scaleType, columns, f0, f1, record.levels.data());
    drawHistogramColumns(context, channel, record, extent, alignment, histogramPeakColour(colour), true,
                         false);
}

// Expects record.levels filled with one level per column and record.texels already sized. Serves
// the spectrum and its peak hold; the peak call turns `hover` off so that a column is hit-tested
// once, with its spectrum level.
void LoudnessVisualizationComponent::drawHistogramColumns(LoudnessRenderContext& context, int channel,
                                                          QuadBatchRecord& record,
                                                          const juce::Rectangle<float>& extent, int alignment,
                                                          juce::Colour colour, bool outline, bool hover)
{
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) != 0;
    const auto columns = static_cast<int>(record.levels.size());
    const float along = horizontal ? m_panelRect.getWidth() : m_panelRect.getHeight();

    // 4. The panel's value range, widened.
    const auto role = static_cast<size_t>(
        loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL) ? context.panelRole : MEASUREMENT_NORMAL);
    // With a range per panel the panel's role selects the range, otherwise all panels share the
    // one stored under MEASUREMENT_NORMAL. reserveAxisMargins follows the same setting when it
    // places the value axis.
    const auto scale = HistogramValueScale::widen(m_valueRanges[histogramPanelLevelGroup][role]);
    const float pixelsPerDb = scale.pixelsPerUnit(along);

    // 5.-6. Bars, texels and hover.
    m_histogramScratch.resize(static_cast<size_t>(columns));
    const bool hoverOn = hover && !loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE);
    const int scaleType = loudness->getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2);
    const float f1 = histogramHighFrequency(loudness->getSampleRate());
    for (int c = 0; c < columns; ++c)
    {
        const float level = record.levels[static_cast<size_t>(c)];
        m_histogramScratch[static_cast<size_t>(c)] = scale.normalised(level);
        // Cut at the panel's extent: a height of 90 dB at 5 pixels per dB gives 450, which becomes
        // 400 in a panel 400 pixels long. Bars shorter than one pixel are still drawn through the
        // texels but take no part in the hover test.
        const float length = std::min(scale.heightOf(level) * pixelsPerDb, along);
        if (!hoverOn || length < 1.0f)
            continue;
        const auto bar = histogramBarRect(m_panelRect, horizontal, c, columns, length, alignment);
        // Modes 2 and 3 compare the mouse only across the bars, so a short bar is also hit in the
        // empty space beyond its end, as long as the mouse is inside the panel.
        if (!hitTestHover({bar, m_panelRect, horizontal ? 2 : 3}))
            continue;
        const auto band = histogramColumnBand(scaleType, c, columns, kHistogramLowFrequency, f1);
        auto text = histogramChannelPrefix(
            spectrumHoverText(context.roleNames[static_cast<size_t>(record.type)], band, level), channel);
        // The text is captured by value because the local ends with this pass of the loop, before
        // the task need have run. The hit test itself has already been made here; only the adding
        // of the text is deferred.
        queueGLTask([this, text] { addHoverText(text); });
    }
    computeHistogramTexels(m_histogramScratch.data(), columns, alignment, record.texels.data());

    // 7. One panel quad for every column.
    submitPanel(record, m_panelRect, m_panelRect, extent, colour, horizontal,
                alignment == ChannelType::farEdge, outline);
}

// Here the columns stand for levels and the bars for how much falls into each, whereas the
// spectrum has frequency across and level along. The value range therefore spans the columns, and
// the bar length gets a scale of its own.
void LoudnessVisualizationComponent::renderLoudnessHistogramSnapshot(
    LoudnessRenderContext& context, int channel, MeasurementType type, int alignment,
    const juce::Rectangle<float>& extent, const LoudnessSnapshots::MeasurementData::Snapshot& snapshot,
    juce::Colour colour, bool outline)
{
    if (snapshot.binCount < 1 || context.history == nullptr)
        return;
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) != 0;
    const float across = horizontal ? m_panelRect.getHeight() : m_panelRect.getWidth();
    const float along = horizontal ? m_panelRect.getWidth() : m_panelRect.getHeight();
    const int columns = histogramColumnCount(across, loudness->getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE));
    if (columns == 0)
        return;

    // 1. The range: the delta ranges in the delta view.
    const bool delta = isDeltaRasterType(loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE));
    const auto role = static_cast<size_t>(
        loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL) ? context.panelRole : MEASUREMENT_NORMAL);
    const auto scale = HistogramValueScale::widen(
        m_valueRanges[delta ? histogramPanelDeltaGroup : histogramPanelLevelGroup][role]);

    // 2.-3. Column values from the strip's channel over the model's bucket geometry.
    LoudnessHistogramBuckets buckets;
    if (!histogramModelGeometry(*context.history, delta, buckets))
        return;
    // The inner max keeps the upper limit at 0 for a snapshot without channels, since std::clamp
    // needs low <= high. With two channels a strip channel of 5 becomes 1 and -1 becomes 0. With
    // none, c is 0 and the check below skips the counts.
    const auto c = static_cast<size_t>(
        std::clamp(channel, 0, std::max(0, static_cast<int>(snapshot.channelPointers.size()) - 1)));
    if (c < snapshot.channelPointers.size() && c < snapshot.binCounts.size())
    {
        buckets.counts = snapshot.channelPointers[c];
        // The model and the stored channel may differ in size; the smaller count keeps the reading
        // inside the channel's data.
        buckets.bucketCount = std::min(buckets.bucketCount, snapshot.binCounts[c]);
    }
    // Taken after the last early return, so a skipped histogram uses up no record.
    auto& record = takeQuadBatch(type);
    record.levels.resize(static_cast<size_t>(columns));
    record.texels.resize(static_cast<size_t>(4 * columns));
    record.greatestValue =
        computeLoudnessHistogramColumns(buckets, scale.lo, scale.hi, columns, record.levels.data());

    // 4. One scale for every histogram of the plot.
    float greatest = 0.0f;
    // Runs over the whole container, not just the records taken so far. Those not yet taken again
    // count with the greatest value they last held, so a panel drawn early is also scaled against
    // the ones that follow it.
    for (const auto& other : m_quadBatches)
        greatest = std::max(greatest, other.greatestValue);
    const float scaleTop = kLoudnessHistogramHeadroom * greatest;

    m_histogramScratch.resize(static_cast<size_t>(columns));
    const bool hoverOn = !loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE);
    const juce::String unit = LoudnessParams::getWindowTypeUnit(context.columnType);
    for (int i = 0; i < columns; ++i)
    {
        const float value = record.levels[static_cast<size_t>(i)];
        // With scaleTop 50, a value of 20 gives 0.4, which is a bar of 120 pixels in a panel 300
        // long. When every histogram is empty scaleTop is 0, and the columns become 0 instead of
        // the result of a division by zero.
        const float normalised = scaleTop > 0.0f ? value / scaleTop : 0.0f;
        m_histogramScratch[static_cast<size_t>(i)] = normalised;
        const float length = std::min(normalised * along, along);
        if (!hoverOn || length < 1.0f)
            continue;
        const auto bar = histogramBarRect(m_panelRect, horizontal, i, columns, length, alignment);
        // Modes 0 and 1 need the mouse on the bar itself in both directions, unlike the modes used
        // for the spectrum.
        if (!hitTestHover({bar, m_panelRect, horizontal ? 1 : 0}))
            continue;
        // The edges of column i on the level axis. With lo = -60, a span of 60 and 30 columns,
        // column 10 runs from -40 to -38, and its upper edge is the lower edge of column 11.
        const float low = scale.lo + scale.span * static_cast<float>(i) / static_cast<float>(columns);
        const float high = scale.lo + scale.span * static_cast<float>(i + 1) / static_cast<float>(columns);
        auto text = histogramChannelPrefix(
            loudnessHistogramHoverText(context.roleNames[static_cast<size_t>(type)], low, high, unit),
            channel);
        queueGLTask([this, text] { addHoverText(text); });
    }
    computeHistogramTexels(m_histogramScratch.data(), columns, alignment, record.texels.data());

    submitPanel(record, m_panelRect, m_panelRect, extent, colour, horizontal,
                alignment == ChannelType::farEdge, outline);
}

// Builds the panel from the record and renders it at once. panel.data only borrows the record's
// texels, so they must not be resized or freed before renderPanel returns.
void LoudnessVisualizationComponent::submitPanel(QuadBatchRecord& record,
                                                 const juce::Rectangle<float>& overscan,
                                                 const juce::Rectangle<float>& inner,
                                                 const juce::Rectangle<float>& outer, juce::Colour colour,
                                                 bool horizontal, bool farEdge, bool outline)
{
    RasterPanelSpec panel;
    panel.overscan = histogramPanelRect(overscan);
    panel.inner = histogramPanelRect(inner);
    panel.outer = histogramPanelRect(outer);
    panel.colour = colour.getARGB();
    panel.bucketCount = static_cast<float>(record.levels.size());
    panel.data = record.texels.data();
    panel.rotated = horizontal;
    panel.meterNotMirrored = !farEdge;
    panel.fillOff = outline;
    panel.upload = true;
    // The record remembers what was last submitted with it. After a peak hold that is the peak's
    // colour, not the colour of the live spectrum.
    record.rect = inner;
    record.colour = panel.colour;
    record.bucketCount = static_cast<int>(record.levels.size());
    surface.renderPanel(panel);
}

juce::String LoudnessVisualizationComponent::histogramChannelPrefix(const juce::String& text,
                                                                    int stripChannel) const
{
    const int channelMode = loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_MODE);
    if (channelMode == 0)
        return text;
    const int channel =
        histogramHoverChannel(channelMode, loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_INDEX), stripChannel);
    // Channel mode 0 has returned above without a prefix. In the other modes a channel outside the
    // list of types falls back to type 0, so the list is never indexed out of range.
    const auto types = loudness->getChannelTypes();
    return prefixChannelName(text, channelMode, channel >= 0 && channel < types.size() ? types[channel] : 0);
}

//==================================================================================================
void LoudnessVisualizationComponent::addHoverText(juce::String text)
{
    // Trimmed before the comparison, so texts that differ only in outer blanks count as one. The
    // order of first arrival is kept and becomes the order of the lines in the hover box.
    text = text.trim();
    if (text.isEmpty() || std::find(m_hoverTexts.begin(), m_hoverTexts.end(), text) != m_hoverTexts.end())
        return;
    m_hoverTexts.push_back(std::move(text));
}

// Tells whether the mouse is on the queried item and, on a hit, also stores the band, its colour
// and the marker. A miss leaves the stored values alone, so of several hits in a frame the last
// one decides what is shown.
bool LoudnessVisualizationComponent::hitTestHover(const HoverQuery& query)
{
    // 1.
    const auto mouse = m_frameMousePosition;
    // A position that is not finite means there is no mouse over the plot. The size check below
    // keeps the scaling from dividing by zero.
    if (!std::isfinite(mouse.x) || !std::isfinite(mouse.y) || isCaptureMode())
        return false;
    if (m_componentSize.x <= 0 || m_componentSize.y <= 0)
        return false;

    // 2. The mouse in render pixels, measured from the top.
    const float renderHeight = m_renderTargetRect.getHeight();
    // Component to render pixels: in a component 400 wide with a target 800 wide, a mouse x of 100
    // becomes 200.
    const float mx = mouse.x * m_renderTargetRect.getWidth() / static_cast<float>(m_componentSize.x);
    const float my = mouse.y * renderHeight / static_cast<float>(m_componentSize.y);
    const auto bounds =
        query.bounds.getWidth() > 0.0f && query.bounds.getHeight() > 0.0f ? query.bounds : m_panelRect;
    // Turns the bottom-up y into a distance from the top: with a render height of 600, bounds at y
    // = 100 and 200 high start at 600 - 300 = 300.
    const float boundsTop = renderHeight - (bounds.getY() + bounds.getHeight());
    // Right and bottom edges are excluded, so a mouse on the border of two adjoining panels
    // belongs to one of them only.
    if (!(mx >= bounds.getX() && mx < bounds.getRight() && my >= boundsTop &&
          my < boundsTop + bounds.getHeight()))
        return false;

    // 3.
    const auto& item = query.item;
    const float top = renderHeight - (item.getY() + item.getHeight());
    juce::Rectangle<float> band = bounds;
    // Infinity means no marker on that axis. Modes 0 and 1 leave both coordinates so, modes 2 and
    // 3 set one.
    juce::Point<float> marker{kInfinity, kInfinity};
    switch (query.mode)
    {
        case 0:
        case 1:
            if (!(mx >= item.getX() && mx < item.getRight() && my >= top && my < top + item.getHeight()))
                return false;
            band =
                query.mode == 0
                    ? juce::Rectangle<float>{bounds.getX(), item.getY(), bounds.getWidth(), item.getHeight()}
                    : juce::Rectangle<float>{item.getX(), bounds.getY(), item.getWidth(), bounds.getHeight()};
            break;
        case 2:
            if (!(my >= top && my <= top + item.getHeight()))
                return false;
            marker.x = item.getRight();
            break;
        case 3:
            if (!(mx >= item.getX() && mx <= item.getRight()))
                return false;
            // Unlike the band, which keeps the bottom-up y of the bounds, this coordinate is
            // measured from the top.
            marker.y = top;
            break;
        default:
            return false;
    }

    // 4.
    m_hoverBand = band;
    // Without a look and feel the colour is 0, which is fully transparent.
    m_hoverBandColour = lookAndFeelManager != nullptr
                            ? lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT).getARGB()
                            : 0u;
    m_hoverMarker = marker;
    return true;
}
} // namespace ryx
