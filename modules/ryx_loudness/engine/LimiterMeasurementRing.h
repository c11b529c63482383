#pragma once

// Read access to the limiter's look-ahead measurement ring for the gain planning.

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
};

} // namespace ryx
