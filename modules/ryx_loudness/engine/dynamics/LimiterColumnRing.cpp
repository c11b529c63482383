#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx
{
namespace
{

/** Floats of a ring of `rows` rows over `channels` channels: two columns of doubled rows per
    entry of a table row, and one doubled silent column. */
size_t sizeFor(int rows, int channels)
{
    const auto entries = static_cast<size_t>(std::max(channels, 0) + 1) *
                         static_cast<size_t>(LoudnessMeasurementTable::slotsPerChannel);
    return (entries * 2 + 1) * 2 * static_cast<size_t>(std::max(rows, 0));
}
} // namespace

float limiterPeakOf(const float* values, int count) noexcept
{
    // Running maxima side by side keep the comparisons independent; each keeps its value unless
    // the new one is strictly larger, so NaN values never enter.
    int k = 0;
#if defined(__SSE2__)
    __m128 m0 = _mm_set1_ps(kNoLevel), m1 = m0;
    for (; k + 8 <= count; k += 8)
    {
        m0 = _mm_max_ps(_mm_loadu_ps(values + k), m0);
        m1 = _mm_max_ps(_mm_loadu_ps(values + k + 4), m1);
    }
    alignas(16) float lanes[8];
    _mm_store_ps(lanes, m0);
    _mm_store_ps(lanes + 4, m1);
    float p0 = std::max(lanes[0], lanes[4]), p1 = std::max(lanes[1], lanes[5]);
    float p2 = std::max(lanes[2], lanes[6]), p3 = std::max(lanes[3], lanes[7]);
#else
    float p0 = kNoLevel, p1 = kNoLevel, p2 = kNoLevel, p3 = kNoLevel;
#endif
    for (; k + 4 <= count; k += 4)
    {
        p0 = std::max(p0, values[k]);
        p1 = std::max(p1, values[k + 1]);
        p2 = std::max(p2, values[k + 2]);
        p3 = std::max(p3, values[k + 3]);
    }
    for (; k < count; ++k)
        p0 = std::max(p0, values[k]);
    return std::max(std::max(p0, p1), std::max(p2, p3));
}

void LimiterColumnRing::reserve(int ringRows, int channelCount)
{
    values.reserve(sizeFor(std::max(ringRows, 1), channelCount));
}

void LimiterColumnRing::follow(const LoudnessMeasurementTable& table, int ringRows)
{
    ringRows = std::max(ringRows, 0);
    if (&table == followed && ringRows == rows && table.getChannels() == channels &&
        table.getResetCount() == resetCount)
        return;
    followed = &table;
    rows = ringRows;
    channels = table.getChannels();
    resetCount = table.getResetCount();
    values.assign(sizeFor(rows, channels), kNoLevel);
    if (rows == 0)
        return;
    for (int type = 0; type < 12; ++type)
        for (int slot = 0; slot < table.getChannelSlots(type); ++slot)
            for (int column = 0; column < 2; ++column)
            {
                float* start = values.data() + columnStart(type, slot, column);
                table.readColumn(0, rows, rows, type, slot, column, start);
                std::copy(start, start + rows, start + rows);
            }
}

} // namespace ryx
