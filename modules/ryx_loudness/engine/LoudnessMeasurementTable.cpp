/*
 * Keeps four floats per row, window type and channel in one flat vector. store and getValuePtr add
 * rows on demand, while findValuePtr only looks. reset fixes the row width, so it must run before
 * the first write.
 */
#include <ryx_loudness/engine/LoudnessMeasurementTable.h>

#include <ryx_loudness/engine/LoudnessTypes.h>

#include <algorithm>
#include <limits>

namespace ryx
{
int LoudnessMeasurementTable::getSlot(int type) noexcept
{
    return algorithmTypeOf(type);
}

bool LoudnessMeasurementTable::isLinked(int type) noexcept
{
    return isLinkedWindowType(type);
}

void LoudnessMeasurementTable::reset(int channelCount)
{
    // Swapping with a temporary frees the old storage, which clear() would keep.
    std::vector<Entry>().swap(entries);
    rows = 0;
    channels = std::max(0, channelCount);
    stride = (channels + 1) * slotsPerChannel;
    entries.reserve(reservedEntries);
}

// Per-channel slots come first, a slot's channels side by side, then one entry per slot for linked
// types. With 2 channels, slot 3 of channel 1 is entry 7 of its row.
int LoudnessMeasurementTable::getIndex(int row, int type, int channel) const noexcept
{
    const int slot = getSlot(type);
    if (isLinked(type))
        return row * stride + channels * slotsPerChannel + slot;
    return row * stride + slot * channels + channel;
}

int LoudnessMeasurementTable::getChannelSlots(int type) const noexcept
{
    return isLinked(type) ? 1 : channels;
}

void LoudnessMeasurementTable::growTo(int rowCount)
{
    if (rowCount <= rows)
        return;
    rows = rowCount;
    constexpr float none = -std::numeric_limits<float>::infinity();
    entries.resize(static_cast<size_t>(rows) * static_cast<size_t>(stride), Entry{none, none, none, none});
}

// Rows added later may move the storage, which ends the pointer's validity.
float* LoudnessMeasurementTable::getValuePtr(int row, int type, int channel)
{
    growTo(row + 1);
    return entries[static_cast<size_t>(getIndex(row, type, channel))].data();
}

const float* LoudnessMeasurementTable::findValuePtr(int row, int type, int channel) const noexcept
{
    if (row < 0 || row >= rows)
        return nullptr;
    return entries[static_cast<size_t>(getIndex(row, type, channel))].data();
}

void LoudnessMeasurementTable::store(int row, int type, int channel, const float* values)
{
    if (row == -1)
        return;
    std::copy(values, values + 4, getValuePtr(row, type, channel));
}
} // namespace ryx
