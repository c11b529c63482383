#pragma once

// Sliding sample windows with pre-allocated copy blocks.
//
// Each entry (one per channel or analysis role) keeps the newest N samples pushed into it and a
// fixed set of blocks into which a copy of the window can be taken without allocating. A taken
// block is handed back with releaseWindow() once its consumer is done. Blocks are 64-byte aligned
// and N rounded up to a multiple of 32 floats apart, and not cleared: a block is written with a
// window before anyone reads it.
//
// No lock of its own: the owner serialises pushing, taking and releasing. prepare() allocates;
// everything else allocates nothing (apart from the double-conversion scratch growing on the
// first double push of a larger count).

#include <ryx_loudness/framework/PluginAlignedBuffer.h>

#include <cstdint>
#include <vector>

namespace ryx
{
class PluginWindowPool
{
public:
    /** Sizes the pool: `entryCount` entries, each a window of `size` samples and `blockCount`
        copy blocks. `tag` only takes part in the "unchanged" test: when size, tag and block count
        are unchanged and the entry count is the same, the entries are only reset (windows zeroed,
        every block free again) and keep their memory. Negative values count as 0. */
    void prepare(int size, int tag, int blockCount, int entryCount);

    /** Maps the memory of every entry's blocks (see PluginResidentMemory), so that taking a
        window on the audio thread never faults a page in. Blocks are not cleared by prepare:
        a pool nobody takes from keeps its blocks as unmapped address space. */
    void mapBlocks() noexcept;

    /** Appends `count` samples to the entry's window, dropping the oldest; null samples clear
        the window to zeros. An entry index out of range is ignored. */
    void pushSamples(int entry, const float* samples, int count);
    void pushSamples(int entry, const double* samples, int count);

    /** With `take`: a free block holding a copy of the entry's window, which becomes the
        entry's current block; null (and no current block) when every block is taken.
        Without `take`: the current block, or null. */
    float* nextWindow(int entry, bool take);

    /** Gives back a block that nextWindow() returned for the same entry; blocks are taken again
        last in, first out. A null block, a pointer that is not one of the entry's blocks and a
        release beyond the entry's block count are ignored. */
    void releaseWindow(int entry, float* block);

    int getSize() const noexcept { return size; }
    int getPaddedSize() const noexcept { return padded; }
    int getTag() const noexcept { return tag; }
    int getBlockCount() const noexcept { return blockCount; }
    int getEntryCount() const noexcept { return static_cast<int>(entries.size()); }
    /** Number of blocks of an entry not taken at the moment (0 for an unknown entry). */
    int getFreeBlockCount(int entry) const noexcept;
    /** The entry's window, oldest sample first (getSize() values), or null. */
    const float* getWindow(int entry) const noexcept;

private:
    struct Entry
    {
        PluginAlignedBuffer<float> blocks;
        std::vector<float> window;
        std::vector<std::int32_t> freeOffsets;
        float* current = nullptr;
    };

    void resetEntry(Entry& e);
    Entry* entryAt(int index) noexcept;

    int size = 0;
    int padded = 0;
    int tag = 0;
    int blockCount = 0;
    std::vector<Entry> entries;
    std::vector<float> scratch;
};
} // namespace ryx
