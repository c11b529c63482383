#pragma once

// The limiter's measurement ring by column, so that the stages' scans read runs of rows as
// contiguous spans.

#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <cstdint>
#include <vector>

namespace ryx
{

/** Values 0 (detector) and 1 (source) of every (loudness type, channel slot) entry of the
    measurement ring, each column holding the ring's rows twice over, so that any run of up to
    `rows` consecutive rows from any start is one contiguous span. It mirrors the measurement
    table read as a ring of `rows` rows: follow() copies the table whenever the ring's row count,
    the table's channels or its reset count differ from the copy's, and every write into the
    table's ring rows must also be given to write(). Audio thread, under the DSP lock; allocates
    only when following a larger shape than reserved. */
class LimiterColumnRing
{
public:
    /** Reserves room for a ring of `rows` rows over `channels` channels. Not for the audio thread. */
    void reserve(int rows, int channels);

    /** Makes the columns equal the table read as a ring of `rows` rows (rows the table has not
        grown to read -inf), copying it when the copy is out of date. */
    void follow(const LoudnessMeasurementTable& table, int rows);

    /** Stores value `column` (0 or 1) of (type, slot) at ring row `row` (0 <= row < rows). */
    void write(int row, int type, int slot, int column, float value) noexcept
    {
        if (row < 0 || row >= rows || column < 0 || column > 1)
            return;
        if (!LoudnessMeasurementTable::isLinked(type) && (slot < 0 || slot >= channels))
            return;
        float* start = values.data() + columnStart(type, slot, column);
        start[row] = value;
        start[row + rows] = value;
    }

    /** Value `column` of (type, slot) in `count` consecutive rows from `firstRow` (any row, taken
        modulo the ring) as a contiguous span; nullptr when count exceeds the rows or the column
        is not 0 or 1. Channels outside the table read -inf. Valid until the next follow(). */
    const float* span(int firstRow, int count, int type, int slot, int column) const noexcept
    {
        if (count > rows || rows <= 0 || column < 0 || column > 1)
            return nullptr;
        int row = firstRow % rows;
        if (row < 0)
            row += rows;
        return values.data() + columnStart(type, slot, column) + row;
    }

    int getRows() const noexcept { return rows; }

private:
    /** Start of a column's doubled rows (the silent column for a channel outside the table). */
    std::int64_t columnStart(int type, int slot, int column) const noexcept
    {
        const auto doubled = 2 * static_cast<std::int64_t>(rows);
        if (!LoudnessMeasurementTable::isLinked(type) && (slot < 0 || slot >= channels))
            return static_cast<std::int64_t>(followed->getStride()) * 2 * doubled;
        // Entries in the order of a table row.
        const auto entry = static_cast<std::int64_t>(followed->getIndex(0, type, slot));
        return (entry * 2 + column) * doubled;
    }

    std::vector<float> values; ///< per entry and column 2 x rows values, then 2 x rows of -inf
    int rows = 0;
    int channels = -1;
    std::uint64_t resetCount = 0;
    const LoudnessMeasurementTable* followed = nullptr; ///< the table whose entry order is kept
};

/** Largest of values[0 .. count), -inf for none; NaN values are left out. Equal values that
    differ in the sign of zero may give either. */
float limiterPeakOf(const float* values, int count) noexcept;

} // namespace ryx
