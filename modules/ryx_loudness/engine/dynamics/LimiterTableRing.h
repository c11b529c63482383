#pragma once

// The limiter's look-ahead measurement ring over the block processing's measurement table.

#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LimiterMeasurementRing.h>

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
    /** `columns`, when given, follows the table as a ring of `rows` rows; runs of rows are then
        read from it. */
    LimiterTableRing(const LoudnessMeasurementTable& table, int rows,
                     const LimiterColumnRing* columns = nullptr) noexcept
        : table(table)
        , rows(rows)
        , columns(columns != nullptr && columns->getRows() == rows ? columns : nullptr)
    {
    }

    int getRowCount() const noexcept override { return rows; }
    float getValue(int row, int type, int channel, int valueIndex) const noexcept override;
    /** Reads the run of rows from the columns, else straight from the table. */
    void readRows(int firstRow, int count, int type, int channel, int valueIndex,
                  float* out) const noexcept override;
    /** The run of rows in the columns, when they follow the table. */
    const float* findRows(int firstRow, int count, int type, int channel,
                          int valueIndex) const noexcept override;

private:
    const LoudnessMeasurementTable& table;
    int rows;
    const LimiterColumnRing* columns;
};

} // namespace ryx
