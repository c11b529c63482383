/*
 * Turns the measured values of a loudness series into percentile ranks stored beside them in the
 * table. makeSeries lists the series, chunkLength sizes the chunks, and rankSeries feeds a series
 * chunk by chunk to rankChunk, which sorts the accepted values and looks each row up in them.
 * Field 0 is only read, so ranks already written don't disturb later rows.
 */
#include <ryx_loudness/engine/analysis/LoudnessOptimizer.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ryx
{
namespace
{

bool accepts(const LoudnessOptimizer::Range& range, float v) noexcept
{
    if (!std::isfinite(v))
        return false;
    // Tested before the bounds, so with the widest range a finite 55 dB still counts although it
    // lies above 40.
    if (range.minimum <= -160.0f && range.maximum >= 40.0f)
        return true;
    return range.minimum <= v && v <= range.maximum;
}
} // namespace

const std::vector<int>& LoudnessOptimizer::analysisOrder()
{
    // Types 10 and 11 sit out of numeric order, each directly after its short-term kind; 12 and 13
    // have no series of their own.
    static const std::vector<int> order{0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};
    return order;
}

std::vector<LoudnessOptimizer::Series> LoudnessOptimizer::makeSeries(const LoudnessMeasurementTable& table,
                                                                     bool analyzeAll, int currentType)
{
    std::vector<Series> series;
    const auto add = [&](int type)
    {
        for (int slot = 0; slot < table.getChannelSlots(type); ++slot)
            series.push_back({type, slot});
    };
    if (analyzeAll)
        for (const int type : analysisOrder())
            add(type);
    else
        add(currentType);
    return series;
}

int LoudnessOptimizer::chunkLength(int rows, int threads) noexcept
{
    rows = std::max(0, rows);
    threads = std::max(1, threads);
    // With 7 rows and 4 threads, even is 8 and perThread is 2, so the result is 8 and one chunk
    // covers the table.
    const int even = rows + (rows & 1);
    const int perThread = (rows + threads - 1) / threads;
    return std::max(perThread, even);
}

void LoudnessOptimizer::rankChunk(LoudnessMeasurementTable& table, const Series& series, int start, int end,
                                  const Range& range, const std::atomic<bool>& cancel,
                                  std::atomic<int>& progress)
{
    const int rows = table.getRows();
    start = std::clamp(start, 0, rows);
    end = std::clamp(end, start, rows);
    if (start >= end)
        return;

    const int even = rows + (rows & 1);
    const int half = even / 2;
    int lo = start;
    int hi = end;
    // An even row count makes lo 0 and hi rows, so values are compared across the whole table. An
    // odd count keeps the chunk's own rows, which are the whole table when the length comes from
    // chunkLength.
    if (rows >= even)
    {
        lo = std::clamp(start - half, 0, rows - even);
        hi = lo + even;
    }

    const auto valueOf = [&](int row) { return table.findValuePtr(row, series.type, series.slot)[0]; };

    std::vector<std::int32_t> order;
    order.reserve(static_cast<size_t>(std::min(hi, rows) - lo));
    for (int h = lo; h < hi && h < rows; ++h)
        if (accepts(range, valueOf(h)))
            order.push_back(h);

    std::vector<float> sorted(order.size());
    std::sort(order.begin(), order.end(),
              [&](std::int32_t a, std::int32_t b)
              {
                  const float va = valueOf(a), vb = valueOf(b);
                  // Equal values fall back to row order, which makes the sorted order fully
                  // determined. NaN was filtered out by accepts, as it would break the ordering.
                  return va < vb || (!(vb < va) && a < b);
              });
    std::transform(order.begin(), order.end(), sorted.begin(), valueOf);
    const auto count = static_cast<std::int64_t>(sorted.size());

    for (int m = start; m < end; ++m)
    {
        if (cancel.load(std::memory_order_relaxed))
            return;
        float* entry = table.getValuePtr(m, series.type, series.slot);
        const float v = entry[0];
        float p = kNoLevel;
        if (std::isfinite(v))
        {
            // Counts the accepted values strictly below v, so ties share a rank: -30, -20, -20,
            // -10 give 0, 1/3, 1/3 and 1.
            const auto below = std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin();
            // Not clamped: a value above every accepted one ranks count / (count - 1).
            p = count <= 1 ? 0.0f : static_cast<float>(below) / static_cast<float>(count - 1);
        }
        entry[1] = p;
        entry[3] = kNoLevel;
        progress.fetch_add(1, std::memory_order_relaxed);
    }
}

void LoudnessOptimizer::rankSeries(LoudnessMeasurementTable& table, const Series& series, const Range& range,
                                   int chunk, const std::atomic<bool>& cancel, std::atomic<int>& progress,
                                   const std::function<bool()>& keepGoing)
{
    const int rows = table.getRows();
    // A chunk of 0, as chunkLength returns for an empty table, would never advance the loop.
    chunk = std::max(1, chunk);
    for (int start = 0; start < rows; start += chunk)
    {
        rankChunk(table, series, start, start + std::min(chunk, rows - start), range, cancel, progress);
        if (keepGoing && !keepGoing())
            return;
    }
}
} // namespace ryx
