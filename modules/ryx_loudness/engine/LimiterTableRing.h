#pragma once

// The limiter's look-ahead measurement ring over the block processing's measurement table.

#include <ryx_loudness/engine/LimiterMeasurementRing.h>

namespace ryx
{
class LoudnessMeasurementTable;

/** Reads a LoudnessMeasurementTable as a ring of `rows` rows (the row count the block processing
    wraps its write and read rows at). Rows the table has not grown to yet, and channels outside
    the table, read -inf (nothing measured), so a scan never reads another row in their place.
    Audio thread, under the DSP lock that guards the table. */
class LimiterTableRing : public LimiterMeasurementRing
{
public:
    LimiterTableRing(const LoudnessMeasurementTable& table, int rows) noexcept
        : table(table)
        , rows(rows)
    {
    }

    int getRowCount() const noexcept override { return rows; }
    float getValue(int row, int type, int channel, int valueIndex) const noexcept override;
    /** Reads the run of rows straight from the table, one stride apart. */
    void readRows(int firstRow, int count, int type, int channel, int valueIndex,
                  float* out) const noexcept override;

private:
    const LoudnessMeasurementTable& table;
    int rows;
};

} // namespace ryx
