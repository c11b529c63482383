/*
 * Answers level lookups for the limiter's scans, single values from the measurement table and runs
 * of rows from the column ring where it can supply them. readRows() asks findRows() first and
 * copies from the table on null, so null from findRows() means "read it the other way", not a
 * failure.
 */
#include <ryx_loudness/engine/dynamics/LimiterTableRing.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <algorithm>
#include <limits>

namespace ryx
{
float LimiterTableRing::getValue(int row, int type, int channel, int valueIndex) const noexcept
{
    if (valueIndex < 0 || valueIndex > 3)
        return kNoLevel;
    // Linked types skip this check and pass their channel on as given.
    if (!LoudnessMeasurementTable::isLinked(type) && (channel < 0 || channel >= table.getChannels()))
        return kNoLevel;
    const float* entry = table.findValuePtr(row, type, channel);
    return entry != nullptr ? entry[valueIndex] : kNoLevel;
}

const float* LimiterTableRing::findRows(int firstRow, int count, int type, int channel,
                                        int valueIndex) const noexcept
{
    return columns != nullptr ? columns->span(firstRow, count, type, channel, valueIndex) : nullptr;
}

void LimiterTableRing::readRows(int firstRow, int count, int type, int channel, int valueIndex,
                                float* out) const noexcept
{
    if (const float* span = findRows(firstRow, count, type, channel, valueIndex))
        std::copy(span, span + count, out);
    else
        table.readColumn(firstRow, count, rows, type, channel, valueIndex, out);
}

} // namespace ryx
