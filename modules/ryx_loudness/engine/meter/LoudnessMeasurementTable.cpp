/*
 * Keeps every measured value in one flat vector, where a row is a run of stride entries and the
 * position of a value is computed, not looked up. reset derives the stride from the channel count,
 * so the index of each entry depends on it and existing rows lose their meaning when it runs.
 * Writers extend the table row by row through growTo, while the const readers leave its size alone
 * and answer a row beyond it with nullptr or minus infinity.
 */
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ryx
{
void LoudnessMeasurementTable::reset(int channelCount)
{
    // A table still within its reservation keeps that memory: every re-prepare resets the
    // tables, and giving back and taking again the same block costs a round trip to the system.
    if (entries.capacity() == reservedEntries)
        entries.clear();
    else
    {
        // The swap with an empty vector frees the memory, which clear would keep; it comes before
        // reserve so that the old and the new block are not held together.
        std::vector<Entry>().swap(entries);
        entries.reserve(reservedEntries);
    }
    rows = 0;
    channels = std::max(0, channelCount);
    // One block of six slots is added for the linked types: two channels give a stride of 18, with
    // the linked entries at 12 to 17 of each row.
    stride = (channels + 1) * slotsPerChannel;
    ++resets;
}

void LoudnessMeasurementTable::mapRows(int rowCount) noexcept
{
    const std::size_t wanted =
        static_cast<std::size_t>(std::max(0, rowCount)) * static_cast<std::size_t>(stride);
    PluginResidentMemory::mapValues(entries.data(), std::min(wanted, entries.capacity()));
}

void LoudnessMeasurementTable::growTo(int rowCount)
{
    if (rowCount <= rows)
        return;
    rows = rowCount;
    // Rows already written keep their place because the stride changes only in reset. Growing past
    // the capacity moves the entries, so pointers taken from getValuePtr or findValuePtr do not
    // survive it.
    entries.resize(static_cast<size_t>(rows) * static_cast<size_t>(stride),
                   Entry{kNoLevel, kNoLevel, kNoLevel, kNoLevel});
}

const float* LoudnessMeasurementTable::findValuePtr(int row, int type, int channel) const noexcept
{
    if (row < 0 || row >= rows)
        return nullptr;
    return entries[static_cast<size_t>(getIndex(row, type, channel))].data();
}

void LoudnessMeasurementTable::readColumn(int firstRow, int count, int ringRows, int type, int channel,
                                          int valueIndex, float* out) const noexcept
{
    if (count <= 0)
        return;
    const bool outside = !isLinked(type) && (channel < 0 || channel >= channels);
    if (ringRows <= 0 || outside || valueIndex < 0 || valueIndex > 3 || rows <= 0)
    {
        std::fill(out, out + count, kNoLevel);
        return;
    }
    // The ring is read in at most a few runs of consecutive rows; within a run the entries lie
    // one stride apart.
    const Entry* column = entries.data() + getIndex(0, type, channel);
    const auto step = static_cast<std::ptrdiff_t>(stride);
    const int readable = std::min(ringRows, rows);
    int row = firstRow % ringRows;
    if (row < 0)
        row += ringRows;
    // In a ring of 8 rows with 5 present, four rows from row 6 take two runs: rows 6 and 7 give
    // minus infinity, then rows 0 and 1 are copied.
    for (int done = 0; done < count; row = 0)
    {
        const int run = std::min(count - done, ringRows - row);
        const int present = std::max(0, std::min(run, readable - row));
        for (int i = 0; i < present; ++i)
            out[done + i] =
                column[static_cast<std::ptrdiff_t>(row + i) * step][static_cast<size_t>(valueIndex)];
        std::fill(out + done + present, out + done + run, kNoLevel);
        done += run;
    }
}

void LoudnessMeasurementTable::store(int row, int type, int channel, const float* values)
{
    if (row == -1)
        return;
    std::copy(values, values + 4, getValuePtr(row, type, channel));
}
} // namespace ryx
