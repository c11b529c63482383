/*
 * Draws one channel's loudness history as scrolling bars and works out the value ranges of the
 * plot's rows and panels. Pushed values are folded into a fixed number of columns, kept per graph
 * between frames, so normally only new values are read. The renderer gets a scroll shift each
 * frame and is told when the columns changed. Row ranges are updated before panel ranges, because
 * a panel is the union of its rows' displayed ranges.
 */
#include <ryx_loudness/visualization/limiter/LoudnessHistoryGraph.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/history/LoudnessLimiterHistory.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
constexpr float kHistoryGraphMinusInf = -std::numeric_limits<float>::infinity();
/** Alpha of the peak line. */
constexpr float kHistoryGraphPeakAlpha = 242.0f / 255.0f;

/** The stages in the order the plot's ranges visit them. */
constexpr int historyGraphStageOrder[] = {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_ALGORITHM_SHORT_TERM,
                                          LOUDNESS_ALGORITHM_MOMENTARY,  LOUDNESS_ALGORITHM_RMS,
                                          LOUDNESS_ALGORITHM_PEAK,       LOUDNESS_ALGORITHM_TRUE_PEAK};

// First index into the owner's value ranges. The Row entries are then indexed by row and the Panel
// entries by panel; each displayed range has a matching target.
constexpr size_t kHistoryGraphRowLevel = 0, kHistoryGraphRowDelta = 1, kHistoryGraphRowLevelTarget = 2,
                 kHistoryGraphRowDeltaTarget = 3, kHistoryGraphPanelLevel = 4, kHistoryGraphPanelDelta = 5,
                 kHistoryGraphPanelLevelTarget = 6, kHistoryGraphPanelDeltaTarget = 7;

/** A new graph's id: the key of its column buffer in the renderer, never used twice in the
    process (two plots may draw through one renderer). */
std::uint64_t nextHistoryGraphId() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    // Incremented before it is returned, so ids start at 1.
    return ++last;
}

// Peak types keep a column's maximum instead of its mean, and use a higher upper percentile for
// automatic ranges.
bool historyGraphIsPeakType(int type) noexcept
{
    return type == 3 || type == 4 || type == 8 || type == 9;
}

/** Widens a measured range to at least 3 dB, else by 10 % of its span at each end. */
void historyGraphWiden(float& low, float& high, float span) noexcept
{
    // An infinite span means nothing was measured, so the range is left alone. Otherwise -20..-18
    // becomes -20.5..-17.5, and a 30 dB span grows by 3 dB at each end. The span is a separate
    // argument because the delta range passes the one it had before it was made symmetric.
    if (!std::isfinite(span))
        return;
    const float widen = span < 3.0f ? (3.0f - span) / 2.0f : 0.1f * span;
    low -= widen;
    high += widen;
}

/** The delta row (0 Target, 1 Output) of a role. */
int historyGraphDeltaRow(MeasurementType role) noexcept
{
    // Source has no delta row and would also map to 0, so renderHistory returns before using the
    // result for it.
    return role == MEASUREMENT_OUTPUT ? 1 : 0;
}
} // namespace

//==================================================================================================
LoudnessHistoryColumnGeometry historyColumnGeometry(float extent, float bucketSize,
                                                    int historyLength) noexcept
{
    // Fits whole columns into the extent, then adds one at each end to cover the edges while
    // scrolling. For 400 px, a bucket of 4 and 1000 values: 100 columns of 4 px, widened to 408 px
    // and 102 columns, a margin of 4 px and about 9.8 values per column.
    LoudnessHistoryColumnGeometry g;
    // Written as negated comparisons so that NaN is rejected as well.
    if (!(extent > 0.0f) || !(bucketSize > 0.0f) || historyLength < 1)
        return g;
    const int n = std::min(static_cast<int>(std::ceil(extent / bucketSize)), historyLength);
    if (n < 1)
        return g;
    const float width = extent / static_cast<float>(n);
    const float widened = extent + 2.0f * width;
    // The small subtraction keeps a rounding error such as 102.00001 from adding a column. The cap
    // ensures that a column stands for at least one value; with a short history the columns get
    // wider instead.
    const int m = std::min(static_cast<int>(std::ceil(widened / width - 1.0e-4f)), historyLength);
    if (m < 1)
        return g;
    g.columns = m;
    g.columnWidth = widened / static_cast<float>(m);
    g.margin = width;
    g.valuesPerColumn = static_cast<double>(historyLength) / m;
    return g;
}

//==================================================================================================
std::int64_t LoudnessHistoryColumns::blockOf(std::int64_t index) const noexcept
{
    // Depends on the absolute push index, not on the position in the window, so a value stays in
    // its block while the plot scrolls. With 102 columns for 1000 values, index 9 is in block 0
    // and index 10 in block 1.
    return index * columnCount / historyLength;
}

std::int64_t LoudnessHistoryColumns::valuesInBlock(std::int64_t block) const noexcept
{
    // Indices k of a block b satisfy b * L <= k * m < (b + 1) * L.
    const auto firstOf = [this](std::int64_t b)
    { return (b * historyLength + columnCount - 1) / columnCount; };
    // The start is a division rounded up, so block sizes differ by at most one: in the same
    // example block 0 holds 10 values and block 5, indices 50 to 58, holds 9.
    return firstOf(block + 1) - firstOf(block);
}

float LoudnessHistoryColumns::pendingValue() const noexcept
{
    // For other types the column is the plain mean of its finite values; a block without any reads
    // minus infinity and gets no bar.
    if (peak)
        return pendingCount > 0 ? pendingMax : kHistoryGraphMinusInf;
    return pendingCount > 0 ? static_cast<float>(pendingSum / pendingCount) : kHistoryGraphMinusInf;
}

float LoudnessHistoryColumns::getNewestFill() const noexcept
{
    // With no block begun the column counts as full, so the caller adds no scroll offset for it.
    if (pendingBlock < 0)
        return 1.0f;
    const auto total = valuesInBlock(pendingBlock);
    return total > 0 ? std::clamp(static_cast<float>(pendingTaken) / static_cast<float>(total), 0.0f, 1.0f)
                     : 1.0f;
}

// Adds one value to the open block, first closing that block when the index belongs to a later
// one. Indices must arrive in ascending order, as an earlier one would be counted into the open
// block.
void LoudnessHistoryColumns::fold(std::int64_t index, float value)
{
    const auto block = blockOf(index);
    if (pendingBlock < 0)
        pendingBlock = block;
    else if (block > pendingBlock)
    {
        // One column fewer than the total, because the open block always takes the last column.
        const auto capacity = static_cast<size_t>(std::max(columnCount - 1, 0));
        done.push_back(pendingValue());
        // Blocks without any value in between read nothing.
        for (auto skipped = pendingBlock + 1;
             skipped < block && static_cast<size_t>(skipped - pendingBlock) <= capacity; ++skipped)
            done.push_back(kHistoryGraphMinusInf);
        // The oldest blocks leave at the front. The loop above also stops at the capacity, so a
        // long gap cannot grow the queue without bound.
        while (done.size() > capacity)
            done.pop_front();
        pendingBlock = block;
        pendingMax = kHistoryGraphMinusInf;
        pendingSum = 0.0;
        pendingCount = 0;
        pendingTaken = 0;
    }
    // Counted before the finite test: a silent value still fills its block, which keeps the scroll
    // moving. After -20, minus infinity and -22 the mean is -21, but three values are taken.
    ++pendingTaken;
    if (!std::isfinite(value))
        return;
    pendingMax = pendingCount > 0 ? std::max(pendingMax, value) : value;
    pendingSum += value;
    ++pendingCount;
}

void LoudnessHistoryColumns::publish()
{
    columns.assign(static_cast<size_t>(columnCount), kHistoryGraphMinusInf);
    if (columnCount < 1)
        return;
    // Columns are aligned to the newest end. With 102 columns and 30 finished blocks, `first` is
    // 71: columns 0 to 70 stay empty, 71 to 100 take the blocks and 101 the open one.
    const auto last = static_cast<size_t>(columnCount - 1);
    const size_t first = last - std::min(done.size(), last);
    std::copy(done.end() - static_cast<std::ptrdiff_t>(last - first), done.end(),
              columns.begin() + static_cast<std::ptrdiff_t>(first));
    columns[last] = pendingBlock >= 0 ? pendingValue() : kHistoryGraphMinusInf;
}

void LoudnessHistoryColumns::rebuild(std::int64_t pushCount, int stored, const ValueAt& valueAt)
{
    // Starts from nothing and folds again whatever the history still holds of the window. The
    // counter lets getRebuilds show how often this full pass ran.
    ++rebuilds;
    done.clear();
    pendingBlock = -1;
    pendingMax = kHistoryGraphMinusInf;
    pendingSum = 0.0;
    pendingCount = 0;
    pendingTaken = 0;
    origin = std::max<std::int64_t>(0, pushCount - historyLength);
    // Begins at the first index that is both inside the window and still stored: for 2500 pushes,
    // a length of 1000 and 300 stored values that is 2200, not 1500.
    const std::int64_t from = std::max(origin, pushCount - stored);
    for (std::int64_t k = from; k < pushCount; ++k)
        fold(k, valueAt(k));
    seen = pushCount;
    built = true;
}

bool LoudnessHistoryColumns::update(int newColumnCount, int newHistoryLength, int newType, bool peakType,
                                    std::int64_t pushCount, int stored, const ValueAt& valueAt)
{
    // Block borders depend on column count and length, so finished blocks are useless after either
    // changes. peakType is not compared, as the caller derives it from the type.
    const bool geometryChanged =
        newColumnCount != columnCount || newHistoryLength != historyLength || newType != loudnessType;
    columnCount = std::max(newColumnCount, 0);
    historyLength = std::max(newHistoryLength, 1);
    loudnessType = newType;
    peak = peakType;
    stored = std::max(stored, 0);

    // A push count below the last one means the history started again, and a jump of a whole
    // window leaves no old column worth keeping; both rebuild.
    if (!built || geometryChanged || pushCount < seen || pushCount - seen >= historyLength)
        rebuild(pushCount, stored, valueAt);
    else if (pushCount == seen)
        return false;
    else
    {
        // Values pushed since the last update but no longer stored are passed over; fold fills any
        // whole block skipped that way with minus infinity.
        for (std::int64_t k = std::max(seen, pushCount - stored); k < pushCount; ++k)
            fold(k, valueAt(k));
        seen = pushCount;
    }
    // Reached only when something was folded or rebuilt. The true result tells the caller to renew
    // its vertices.
    publish();
    return true;
}

//==================================================================================================
void LoudnessHistoryGraph::renderHistory(LoudnessRenderContext& context, int channel, MeasurementType role,
                                         const juce::Rectangle<float>& area)
{
    auto* engine = owner.loudness;
    if (engine == nullptr || owner.lookAndFeelManager == nullptr || context.history == nullptr)
        return;
    // 1.
    const bool delta = context.delta;
    if (delta && role == MEASUREMENT_SOURCE)
        return;
    auto& history = *context.history;
    const int type = context.columnType;
    const int deltaRow = historyGraphDeltaRow(role);
    const auto& values = delta ? history.getDeltaValues(deltaRow, type) : history.getValues(role, type);
    const int length = values.getLength();
    if (length < 1 || channel < 0 || channel >= values.getChannelCount())
        return;

    // 2.-3.
    const auto range = owner.m_thresholds.getPanelRange(role, delta);
    // In this orientation time runs along the height and values along the width; otherwise it is
    // the reverse.
    const bool horizontal = engine->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
    const float extent = horizontal ? area.getHeight() : area.getWidth();
    const auto geometry =
        historyColumnGeometry(extent, engine->getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE), length);
    if (geometry.columns < 1)
        return;

    // 4.-6.
    const auto pushCount = delta ? history.getDeltaPushCount(deltaRow, type, channel)
                                 : history.getPushCount(role, type, channel);
    const int stored = values.size(channel);
    // Channel, role, view and type each select their own columns, so switching between them does
    // not mix values. The id is given once, when the entry is made, and stays with it.
    auto [entry, made] = caches.try_emplace(Key{channel, role, delta, type});
    auto& graph = entry->second;
    if (made)
        graph.id = nextHistoryGraphId();
    // The lambda turns an absolute push index into a storage index, where 0 is the oldest: with
    // 2500 pushes and 300 stored, 2200 reads slot 0 and 2499 slot 299.
    const bool changed =
        graph.columns.update(geometry.columns, length, type, historyGraphIsPeakType(type), pushCount, stored,
                             [&values, channel, pushCount, stored](std::int64_t k)
                             { return values.at(channel, static_cast<int>(k - (pushCount - stored))); });

    // 7. What the renderer draws the bars from: per column its index, its value, where its bar
    // starts (the middle in the delta view) and whether it has a value.
    const auto& columns = graph.columns.getColumns();
    if (changed)
    {
        graph.vertices.resize(columns.size() * 4);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const bool finite = std::isfinite(columns[i]);
            auto* vertex = graph.vertices.data() + i * 4;
            vertex[0] = static_cast<float>(i);
            // Infinity is replaced by 0 before it reaches the renderer; the fourth number marks
            // such a column as empty.
            vertex[1] = finite ? columns[i] : 0.0f;
            vertex[2] = delta ? 0.5f : 0.0f;
            vertex[3] = finite ? 1.0f : 0.0f;
        }
    }

    // 8. Scrolling: the empty part of the newest column, less the time since the newest value.
    const double newestMs = delta ? history.getDeltaNewestTimeMs(deltaRow, type, channel)
                                  : history.getNewestTimeMs(role, type, channel);
    // Time between two values: 512 frames at 48 kHz are about 10.7 ms. Without a sample rate it is
    // 0 and the time part of the shift is dropped.
    const double hopMs =
        engine->getSampleRate() > 0.0 ? 1000.0 * history.getFramesPerBlock() / engine->getSampleRate() : 0.0;
    const float valueWidth = geometry.columnWidth / static_cast<float>(geometry.valuesPerColumn);
    float elapsed = 0.0f;
    // At most one hop, so the plot stands still when no new values arrive instead of running away.
    if (hopMs > 0.0 && std::isfinite(newestMs))
        elapsed = static_cast<float>(std::clamp((engine->getTimeMs() - newestMs) / hopMs, 0.0, 1.0));
    // With 4 px columns, 0.41 px per value, 4 of 10 values taken and half a hop elapsed, the shift
    // is 2.4 - 0.2 = 2.2 px. After a full hop it is near 2.0, which is also what the fifth value
    // gives on arrival, so the motion has no jump.
    const float shift = (1.0f - graph.columns.getNewestFill()) * geometry.columnWidth - elapsed * valueWidth;

    // 9.-10. The bars, drawn by the renderer from its copy of the columns with the shift of this
    // frame; the columns go along only when they changed.
    const float low = range.first, high = range.second;
    const float span = high - low;
    const auto colour = owner.lookAndFeelManager->getColour(
        role == MEASUREMENT_SOURCE || role == MEASUREMENT_TARGET || role == MEASUREMENT_OUTPUT
            ? role
            : MEASUREMENT_NORMAL);
    HistoryBarsSpec bars;
    bars.graph = graph.id;
    // Points into the cached graph, whose vertices persist between frames, so the pointer is valid
    // even when `changed` is false.
    bars.columns = graph.vertices.data();
    bars.columnCount = static_cast<int>(columns.size());
    bars.changed = changed;
    bars.area = {area.getX(), area.getY(), area.getWidth(), area.getHeight()};
    // Starts one margin before the area, so the extra columns cover its edges as the shift varies.
    bars.timeStart = (horizontal ? area.getY() : area.getX()) - geometry.margin + shift;
    bars.columnWidth = geometry.columnWidth;
    bars.valueLow = low;
    bars.valueHigh = high;
    bars.horizontal = horizontal;
    bars.colour = colour.getARGB();
    auto& surface = owner.surface;
    surface.drawHistoryBars(bars);

    // 11. Hover readout of the bar under the mouse.
    const auto mouse = owner.getMousePosition();
    if (!engine->getBool(PLUGIN_PARAM_BOOL_MILK_MODE) && !isCaptureMode() &&
        owner.toComponentRect(area).contains(mouse))
    {
        for (int i = 0; i < bars.columnCount; ++i)
        {
            const float v = columns[static_cast<size_t>(i)];
            // Takes the rectangle from the same spec the renderer got, shift included, so the
            // readout matches the bar on screen.
            const auto bar = historyBarRect(bars, i);
            if (!std::isfinite(v) || bar.isEmpty() || !owner.toComponentRect(bar).contains(mouse))
                continue;
            // A linked type has one value for all channels, so its line names no channel.
            const bool perChannel = !isLinkedWindowType(type);
            const juce::String roleName = context.roleNames[static_cast<size_t>(role)];
            // Role name, value and type are captured by copy, so the task does not depend on this
            // frame's context or columns. The engine pointer is checked again inside it.
            owner.queueGLTask(
                [this, perChannel, channel, roleName, v, delta, type]
                {
                    juce::String line;
                    if (perChannel && owner.loudness != nullptr)
                    {
                        const auto types = owner.loudness->getChannelTypes();
                        const auto channelType = channel < types.size() ? types[channel] : 0;
                        if (channelType != 0)
                            line << juce::AudioChannelSet::getChannelTypeName(
                                        static_cast<juce::AudioChannelSet::ChannelType>(channelType))
                                        .toLowerCase()
                                 << " ";
                    }
                    line << roleName << ": " << juce::String::formatted("%.2f", static_cast<double>(v))
                         << (delta ? LoudnessParams::getWindowTypeRelativeUnit(type)
                                   : LoudnessParams::getWindowTypeUnit(type))
                         << " " << juce::String(LoudnessParams::getWindowTypeText(type)).toLowerCase();
                    line = line.trimEnd();
                    auto& texts = owner.m_hoverTexts;
                    // Equal lines are listed once, for instance when two channels show the same
                    // linked value.
                    if (line.isNotEmpty() && std::find(texts.begin(), texts.end(), line) == texts.end())
                        texts.push_back(line);
                });
        }
    }

    // 12. Peak line(s).
    if (engine->getBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK) && span > 0.0f)
    {
        const float valueStart = horizontal ? area.getX() : area.getY();
        const float valueLength = horizontal ? area.getWidth() : area.getHeight();
        const auto lineColour = colour.withSaturation(std::min(1.0f, colour.getSaturation() * 0.65f))
                                    .withBrightness(std::min(1.0f, colour.getBrightness() * 1.2f))
                                    .withAlpha(kHistoryGraphPeakAlpha);
        surface.resetQuads(false);
        const auto line = [&](float value)
        {
            if (!std::isfinite(value))
                return;
            // Clamped, so an extreme outside the range is drawn at the edge. For -40..0 over 200
            // px, -10 lies 150 px from the start. The span test above keeps this division from
            // hitting zero.
            const float p = valueStart + (std::clamp(value, low, high) - low) / span * valueLength;
            const auto rect = horizontal
                                  ? juce::Rectangle<float>{p - 0.5f, area.getY(), 1.0f, area.getHeight()}
                                  : juce::Rectangle<float>{area.getX(), p - 0.5f, area.getWidth(), 1.0f};
            surface.addQuad(rect, lineColour.getARGB(), 0, 0, 0);
        };
        // The held extremes since the last clear or peak reset, not those of the window.
        line(values.getLargest(channel));
        // Deltas go both ways, so their lowest held value gets a line too.
        if (delta)
            line(values.getSmallest(channel));
        surface.useComponentImageProgram();
        surface.flushQuads();
    }
}

int LoudnessHistoryGraph::getRebuilds() const noexcept
{
    int rebuilds = 0;
    // Includes cached graphs that are not being drawn at the moment.
    for (const auto& entry : caches)
        rebuilds += entry.second.columns.getRebuilds();
    return rebuilds;
}

void LoudnessHistoryGraph::resetHistoryPeak()
{
    auto* engine = owner.loudness;
    if (engine == nullptr)
        return;
    // Takes the history mutex itself; a std::mutex is not recursive, so the caller must not
    // already hold it.
    const std::lock_guard<std::mutex> lock(engine->getHistoryMutex());
    engine->getHistory().resetPeakHold();
}

//==================================================================================================
void LoudnessHistoryGraph::updateAutoRanges(LoudnessLimiterHistory& history)
{
    auto* engine = owner.loudness;
    if (engine == nullptr)
        return;
    // Updates row levels, row deltas and then panels. It takes no lock on the history it is given.
    auto& ranges = owner.m_valueRanges;
    // 1.
    const double now = engine->getTimeMs();
    owner.m_rangeNowMs = now;
    const bool autoRange = engine->getBool(PLUGIN_PARAM_BOOL_RANGE_AUTO);
    const int rasterType = engine->getInt(PLUGIN_PARAM_INT_RASTER_TYPE);
    // Odd raster types scale the levels automatically and even ones the deltas, so at most one of
    // the two is automatic; the other follows its minimum and maximum parameters.
    const bool levelAuto = autoRange && (rasterType == 1 || rasterType == 3 || rasterType == 5);
    const bool deltaAuto = autoRange && (rasterType == 2 || rasterType == 4 || rasterType == 6);
    const bool bands = owner.thresholdsVisible();

    // 2. Rows: the layout's, and while the bands show each drawn panel its own row.
    auto visible = buildRowVisibility(RyxProduct::kind, LoudnessLayoutModes::fromParams(*engine), false);
    if (bands)
        for (const auto panel : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
        {
            auto& rows = visible[static_cast<size_t>(panel)];
            // A panel without any visible row is not drawn, so the bands add none to it.
            if (std::find(rows.begin(), rows.end(), true) == rows.end())
                continue;
            rows[static_cast<size_t>(panel)] = true;
            // The normal panel's entry is what decides below whether a row's histograms count, so
            // it has to be set along with the panel's own.
            visible[MEASUREMENT_NORMAL][static_cast<size_t>(panel)] = true;
        }

    const int channels = std::min(engine->getInputChannelCount(), history.getChannelCount());
    const auto forEachEnabledStage = [&engine](auto&& visit)
    {
        for (const int stage : historyGraphStageOrder)
            if (engine->getBool(LoudnessParams::getEnableParam(stage)))
                visit(stage);
    };
    const auto includeBands = [&](MeasurementType row, float& low, float& high)
    {
        forEachEnabledStage(
            [&](int stage)
            {
                // Source is compared with the limiter thresholds, the other rows with the
                // ceilings.
                const float value = engine->getFloat(row == MEASUREMENT_SOURCE
                                                         ? LoudnessParams::getLimiterThresholdParam(stage)
                                                         : LoudnessParams::getLimiterCeilingParam(stage));
                low = std::min(low, value);
                high = std::max(high, value);
            });
    };
    const auto extendByHistograms = [&](MeasurementType row, float& low, float& high, bool deltaSet)
    {
        forEachEnabledStage(
            [&](int stage)
            {
                const bool linked = engine->getBool(LoudnessParams::getChannelLinkParam(stage));
                const int type = LoudnessParams::getWindowType(stage, linked);
                const float upper = historyGraphIsPeakType(type) ? 0.99f : 0.95f;
                // A linked stage keeps a single slot; with no channels there is none to visit.
                const int slots = linked ? std::min(channels, 1) : channels;
                for (int channel = 0; channel < slots; ++channel)
                    if (deltaSet)
                        history.extendDeltaPercentileRange(channel, type, row, low, high, 0.1f, upper);
                    else
                        history.extendPercentileRange(channel, type, row, low, high, 0.1f, upper);
            });
    };
    const auto apply =
        [&](float low, float high, size_t displayed, size_t target, size_t index, bool deltaRange)
    {
        // A range nothing widened keeps what is shown.
        if (std::isfinite(low) && std::isfinite(high))
            owner.updateRange(low, high, ranges[displayed][index], ranges[target][index], deltaRange);
    };

    // 3.-4. Level range per row.
    for (const auto row : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
    {
        const auto r = static_cast<size_t>(row);
        // Starts inverted, so the first value seen sets both ends and an untouched range remains
        // infinite, which `apply` rejects.
        float low = std::numeric_limits<float>::infinity(), high = -low;
        if (levelAuto)
        {
            if (visible[MEASUREMENT_NORMAL][r])
                extendByHistograms(row, low, high, false);
            if (bands)
                includeBands(row, low, high);
            historyGraphWiden(low, high, high - low);
        }
        else
        {
            // With automatic deltas the levels keep their parameters, but the bands may widen
            // them: limits of -60..0 and a threshold at 3 give -60..3.
            if (autoRange && bands)
                includeBands(row, low, high);
            low = std::min(low, engine->getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN));
            high = std::max(high, engine->getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX));
        }
        apply(low, high, kHistoryGraphRowLevel, kHistoryGraphRowLevelTarget, r, false);
    }

    // 5. Delta range per row.
    for (const auto row : {MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
    {
        const auto r = static_cast<size_t>(row);
        float low = engine->getFloat(PLUGIN_PARAM_FLOAT_DELTA_MIN),
              high = engine->getFloat(PLUGIN_PARAM_FLOAT_DELTA_MAX);
        if (deltaAuto)
        {
            const bool sourceShown = visible[MEASUREMENT_SOURCE][MEASUREMENT_SOURCE];
            // While the source is shown the delta range has to include 0 dB; otherwise it starts
            // empty.
            low = sourceShown ? 0.0f : std::numeric_limits<float>::infinity();
            high = sourceShown ? 0.0f : -std::numeric_limits<float>::infinity();
            if (visible[MEASUREMENT_NORMAL][r])
                extendByHistograms(row, low, high, true);
            // If nothing was found this is also true, but the infinities survive all the steps
            // below and `apply` keeps the displayed range.
            if (high - low < 1.0f)
            {
                low -= 0.5f;
                high += 0.5f;
            }
            // Measured before the range is made symmetric: -6..2 has a span of 8, becomes -6..6
            // and is then widened by 0.8 to -6.8..6.8.
            const float span = high - low;
            const float t = std::max({std::abs(low), std::abs(high), 3.0f});
            low = -t;
            high = t;
            historyGraphWiden(low, high, span);
        }
        apply(low, high, kHistoryGraphRowDelta, kHistoryGraphRowDeltaTarget, r, true);
    }

    // 6. Per panel: the union of its rows, at most 90 dB with automatic ranges.
    for (const auto panel : {MEASUREMENT_SOURCE, MEASUREMENT_NORMAL, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
    {
        const auto p = static_cast<size_t>(panel);
        float low = std::numeric_limits<float>::infinity(), high = -low;
        float deltaLow = low, deltaHigh = high;
        for (const auto row : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
        {
            const auto r = static_cast<size_t>(row);
            if (!visible[p][r])
                continue;
            // Reads the displayed row ranges, not their targets, so a panel follows what its rows
            // show after the updates above.
            low = std::min(low, ranges[kHistoryGraphRowLevel][r].first);
            high = std::max(high, ranges[kHistoryGraphRowLevel][r].second);
            if (row != MEASUREMENT_SOURCE)
            {
                deltaLow = std::min(deltaLow, ranges[kHistoryGraphRowDelta][r].first);
                deltaHigh = std::max(deltaHigh, ranges[kHistoryGraphRowDelta][r].second);
            }
        }
        if (autoRange)
        {
            // The low end is raised to limit the span and the high end is never lowered, so the
            // loudest part remains visible.
            high = std::max(high, -kPanelRangeMaxSpan);
            low = std::max(low, high - kLimiterPanelRangeMaxSpan);
        }
        owner.updateRange(low, high, ranges[kHistoryGraphPanelLevel][p],
                          ranges[kHistoryGraphPanelLevelTarget][p], false);
        owner.updateRange(deltaLow, deltaHigh, ranges[kHistoryGraphPanelDelta][p],
                          ranges[kHistoryGraphPanelDeltaTarget][p], true);
    }

    // Written last: until here it holds the time of the previous pass, beside the current one in
    // m_rangeNowMs.
    owner.m_lastRangeUpdateMs = now;
}
} // namespace ryx
