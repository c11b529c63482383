#pragma once

// Rows of measured values, one value set per loudness type and channel slot.

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ryx
{
/** Per row six algorithm slots per channel (momentary, short-term, RMS, true peak, peak,
    integrated) for the per-channel loudness types, then six for the linked types. Each entry holds
    four floats: the measured value, its percentile rank and two further values (minus infinity
    when unused). Rows grow on write; new entries hold minus infinity. Not thread-safe: the owner
    guards it (the DSP mutex for the look-ahead table, the optimisation mutex for the others). */
class LoudnessMeasurementTable
{
public:
    using Entry = std::array<float, 4>;

    /** Algorithm slots per channel. */
    static constexpr int slotsPerChannel = 6;
    /** Entries reserved by reset, enough for long analyses without reallocation. */
    static constexpr std::size_t reservedEntries = 1048576;

    /** Empties the entries and sets the channel count; holds reservedEntries entries of memory
        (a table that grew past them gives the rest back). */
    void reset(int channelCount);

    /** Maps the memory of the first `rowCount` rows (as far as the reservation reaches)
        without growing the table, so that writing them later takes no page fault. */
    void mapRows(int rowCount) noexcept;

    /** Index of (row, loudness type, channel); the channel is ignored for linked types. */
    int getIndex(int row, int type, int channel) const noexcept
    {
        const int slot = getSlot(type);
        if (isLinked(type))
            return row * stride + channels * slotsPerChannel + slot;
        return row * stride + slot * channels + channel;
    }

    /** The entry's four values, growing the table first when row >= getRows(). */
    float* getValuePtr(int row, int type, int channel)
    {
        if (row >= rows)
            growTo(row + 1);
        return entries[static_cast<std::size_t>(getIndex(row, type, channel))].data();
    }

    /** Read-only access; nullptr when the row does not exist yet. */
    const float* findValuePtr(int row, int type, int channel) const noexcept;

    /** Value `valueIndex` (0..3) of (type, channel) in `count` consecutive rows of a ring of
        `ringRows` rows, from `firstRow` (taken modulo the ring, negative rows too) on, into
        out[0 .. count). Rows the table has not grown to yet, channels outside the table and
        value indices outside 0..3 read -inf; so does every row of a ring without rows. */
    void readColumn(int firstRow, int count, int ringRows, int type, int channel, int valueIndex,
                    float* out) const noexcept;

    /** Channel slots of a type: the channel count for per-channel types, 1 for linked ones. */
    int getChannelSlots(int type) const noexcept { return isLinked(type) ? 1 : channels; }

    /** Copies four values into the entry, growing the table; nothing when row is -1. */
    void store(int row, int type, int channel, const float* values);

    int getStride() const noexcept { return stride; }
    /** Rows the table reaches or can grow to within the memory it holds (no allocation). */
    int getRowsWithoutAllocation() const noexcept
    {
        return stride > 0 ? static_cast<int>(std::min<std::size_t>(
                                entries.capacity() / static_cast<std::size_t>(stride), INT32_MAX))
                          : 0;
    }
    /** Whether the table reaches or can grow to `row` within the memory it holds. */
    bool holdsRowWithoutAllocation(int row) const noexcept
    {
        return row >= 0 && row < getRowsWithoutAllocation();
    }
    /** How often reset() ran: a copy of the values taken under another count is out of date. */
    std::uint64_t getResetCount() const noexcept { return resets; }
    int getChannels() const noexcept { return channels; }
    int getRows() const noexcept { return rows; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Algorithm slot of a loudness type: momentary 0, short-term 1, RMS 2, true peak 3, peak 4,
        integrated 5; linked types share the per-channel slots; the selection values 12 and 13
        map to 0. */
    static int getSlot(int type) noexcept { return algorithmTypeOf(type); }

    /** Whether a loudness type is measured on the linked channels (5 to 9, 11 and 12). */
    static bool isLinked(int type) noexcept { return isLinkedWindowType(type); }

private:
    void growTo(int rowCount);

    std::vector<Entry> entries;
    int channels = 0;
    int rows = 0;
    int stride = slotsPerChannel;
    std::uint64_t resets = 0;
};
} // namespace ryx
