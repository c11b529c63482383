#pragma once

// Read access to the limiter's look-ahead measurement ring for the gain planning.

#include <limits>

namespace ryx
{
/** The rows of measured loudness that the limiter's stages scan ahead of the hop being output.
    Row r holds, per loudness type and measurement channel, the value of the detector (value
    index 0) and of the source signal (value index 1) after hop r was measured. The ring wraps
    at getRowCount rows. Read on the audio thread under the owner's lock; no allocation. */
class LimiterMeasurementRing
{
public:
    virtual ~LimiterMeasurementRing() = default;

    /** Rows of the ring (the row count the block processing wraps at). */
    virtual int getRowCount() const noexcept = 0;

    /** Value `valueIndex` (0 detector, 1 source) of loudness type `type` (a LoudnessWindowType)
        and measurement channel `channel` at `row` (0 <= row < getRowCount), in dB; -inf when
        nothing was measured. */
    virtual float getValue(int row, int type, int channel, int valueIndex) const noexcept = 0;

    /** getValue of `count` consecutive rows from `firstRow` (>= 0; rows from getRowCount on
        wrap round) into out[0 .. count), in row order. Rings that can read a run of rows at
        once override it; this form asks getValue row by row. */
    virtual void readRows(int firstRow, int count, int type, int channel, int valueIndex,
                          float* out) const noexcept
    {
        const int rows = getRowCount();
        for (int i = 0; i < count; ++i)
        {
            const int row = firstRow + i;
            out[i] = rows > 0 ? getValue(row < rows ? row : row % rows, type, channel, valueIndex)
                              : -std::numeric_limits<float>::infinity();
        }
    }

    /** The values readRows would give, where the ring holds them as one contiguous span: valid
        until the ring changes. nullptr (this form) when the ring has no such span. */
    virtual const float* findRows(int firstRow, int count, int type, int channel,
                                  int valueIndex) const noexcept
    {
        (void)firstRow, (void)count, (void)type, (void)channel, (void)valueIndex;
        return nullptr;
    }
};

} // namespace ryx
