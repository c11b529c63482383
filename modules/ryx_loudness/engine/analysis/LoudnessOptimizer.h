#pragma once

// Percentile ranking of the analysis table: every measured value of a series (one loudness type
// and channel slot) gets its rank among the series' values that lie inside the source range.

#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <atomic>
#include <functional>
#include <vector>

namespace ryx
{
class LoudnessOptimizer
{
public:
    /** One ranked series: a loudness type (0 to 13) and its channel slot. */
    struct Series
    {
        int type = 0;
        int slot = 0;
        bool operator==(const Series& other) const noexcept
        {
            return type == other.type && slot == other.slot;
        }
    };

    /** The accepted value range of a series (dB); -160 .. 40 or wider accepts every finite value. */
    struct Range
    {
        float minimum = -160.0f;
        float maximum = 40.0f;
    };

    /** The measured types in analysis order: per-channel momentary, short term, integrated, RMS,
        true peak, peak, then the same linked. */
    static const std::vector<int>& analysisOrder();

    /** With analyzeAll the twelve measured types of analysisOrder, else only currentType; one
        series per channel slot of each type in the table. */
    static std::vector<Series> makeSeries(const LoudnessMeasurementTable& table, bool analyzeAll,
                                          int currentType);

    /** Rows ranked per chunk: the larger of ceil(rows / threads) and rows rounded up to even, so
        every series is ranked as one chunk. */
    static int chunkLength(int rows, int threads) noexcept;

    /** Ranks rows [start, end) of a series in place: field 1 gets the fraction of accepted values
        strictly below the row's value, k / (C - 1) for k of C accepted values (0 when fewer than
        two are accepted; above 1 for a value above every accepted one: outside the source range
        the rank is not clamped); infinite and NaN values get minus infinity; field 3 gets minus
        infinity.
        Stops at the next row once `cancel` is set; adds one to `progress` per ranked row. Only
        the series' own entries are read and written, so series may be ranked in parallel. */
    static void rankChunk(LoudnessMeasurementTable& table, const Series& series, int start, int end,
                          const Range& range, const std::atomic<bool>& cancel, std::atomic<int>& progress);

    /** Ranks a whole series chunk by chunk; after each chunk stops when keepGoing() is false. */
    static void rankSeries(LoudnessMeasurementTable& table, const Series& series, const Range& range,
                           int chunk, const std::atomic<bool>& cancel, std::atomic<int>& progress,
                           const std::function<bool()>& keepGoing);
};
} // namespace ryx
