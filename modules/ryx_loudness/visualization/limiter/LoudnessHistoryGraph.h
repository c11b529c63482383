#pragma once

// The limiter product's history graph: the recent values of one loudness history ring
// squeezed into columns a few pixels wide, cached between frames and handed to the renderer,
// which keeps them in a buffer of its own and draws them as bars scrolled at draw time, with a
// hover readout and a peak line; and the automatic value ranges of the limiter's plot from its
// loudness histograms. The other products compile the empty stand-in at the end.

#include <RyxProduct.h>

#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ryx
{
class LoudnessVisualizationComponent;
class LoudnessLimiterHistory;

/** How a graph of `historyLength` values fills `extent` pixels along its time axis. */
struct LoudnessHistoryColumnGeometry
{
    int columns = 0;            ///< m; 0: nothing to draw
    float columnWidth = 0.0f;   ///< px of one column
    float margin = 0.0f;        ///< g: the graph starts this far before the area and ends as far after it
    double valuesPerColumn = 0; ///< L / m
};

/** n = min(ceil(E / bucket), L) columns of g = E / n px; widened by g at each end, the graph
    has m = min(ceil((E + 2g) / g), L) columns of (E + 2g) / m px. */
LoudnessHistoryColumnGeometry historyColumnGeometry(float extent, float bucketSize,
                                                    int historyLength) noexcept;

/** The columns of one graph, kept between frames: a full rebuild when the geometry, the type
    or the history changes underneath, otherwise only the values that arrived are folded in.
    Peak types keep the maximum of a column's finite values, the others their mean; a column
    without finite values reads minus infinity. */
class LoudnessHistoryColumns
{
public:
    using ValueAt = std::function<float(std::int64_t)>;

    /** `pushCount` values have been pushed so far; the newest `stored` of them are held and
        valueAt(k) reads the one with index k. True when the columns changed. */
    bool update(int columnCount, int historyLength, int loudnessType, bool peakType, std::int64_t pushCount,
                int stored, const ValueAt& valueAt);

    /** The m column values, oldest first; the last is the column being filled. */
    const std::vector<float>& getColumns() const noexcept { return columns; }
    /** How much of the newest column has arrived, 0 .. 1. */
    float getNewestFill() const noexcept;
    std::int64_t getOrigin() const noexcept { return origin; }
    int getRebuilds() const noexcept { return rebuilds; }

private:
    void rebuild(std::int64_t pushCount, int stored, const ValueAt& valueAt);
    void fold(std::int64_t index, float value);
    float pendingValue() const noexcept;
    void publish();
    std::int64_t blockOf(std::int64_t index) const noexcept;
    std::int64_t valuesInBlock(std::int64_t block) const noexcept;

    int columnCount = 0, historyLength = 0, loudnessType = -1;
    bool peak = false, built = false;
    std::int64_t origin = 0, seen = 0;
    std::deque<float> done; ///< finished columns, at most m - 1
    std::int64_t pendingBlock = -1;
    float pendingMax = 0.0f;
    double pendingSum = 0.0;
    int pendingCount = 0, pendingTaken = 0;
    std::vector<float> columns;
    int rebuilds = 0;
};

/** Member of the limiter product's visualization. Render thread, inside the frame. */
class LoudnessHistoryGraph
{
public:
    explicit LoudnessHistoryGraph(LoudnessVisualizationComponent& owner) noexcept
        : owner(owner)
    {
    }

    /** Draws the history of (channel, the context's loudness type, role) into `area`
        (render pixels, y up). */
    void renderHistory(LoudnessRenderContext& context, int channel, MeasurementType role,
                       const juce::Rectangle<float>& area);
    /** The displayed value ranges of this frame from the loudness histograms. */
    void updateAutoRanges(LoudnessLimiterHistory& history);
    /** Forgets the held peak and minimum of every history series, under the engine's history
        mutex; nothing without an engine. Message thread. */
    void resetHistoryPeak();

    std::size_t getCacheSize() const noexcept { return caches.size(); }
    /** Full rebuilds of the column caches so far, over all graphs. */
    int getRebuilds() const noexcept;

private:
    using Key = std::tuple<int, int, bool, int>; ///< channel, role, delta, loudness type

    /** One graph: its columns, what the renderer draws them from (per column its index, value,
        bar base and whether it has a value) and the id of the renderer's buffer for them. */
    struct Graph
    {
        LoudnessHistoryColumns columns;
        std::vector<float> vertices;
        std::uint64_t id = 0;
    };

    LoudnessVisualizationComponent& owner;
    std::map<Key, Graph> caches;
};

/** The stand-in of the gain and contour products. */
struct LoudnessHistoryGraphPlaceholder
{
    explicit LoudnessHistoryGraphPlaceholder(LoudnessVisualizationComponent&) noexcept {}
    void renderHistory(LoudnessRenderContext&, int, MeasurementType, const juce::Rectangle<float>&) noexcept
    {
    }
    template <class History> void updateAutoRanges(History&) noexcept {}
    void resetHistoryPeak() noexcept {}
    int getRebuilds() const noexcept { return 0; }
};

using LoudnessVisualizationHistoryGraph =
    std::conditional_t<RyxProduct::limiterBuild, LoudnessHistoryGraph, LoudnessHistoryGraphPlaceholder>;
} // namespace ryx
