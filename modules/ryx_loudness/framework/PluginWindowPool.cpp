/*
 * Keeps the newest samples of each entry in a sliding window and hands out copies of it in blocks
 * allocated beforehand. Until prepare() has run there are no entries, and the other calls have no
 * effect. After that pushSamples updates the window, nextWindow copies it into a free block, and
 * releaseWindow returns the block. Each entry keeps its blocks in one allocation and lists the
 * free ones by offset, so taking and releasing are a pop and a push.
 */
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <algorithm>
#include <cstring>

namespace ryx
{
void PluginWindowPool::prepare(int newSize, int newTag, int newBlockCount, int entryCount)
{
    newSize = std::max(0, newSize);
    newBlockCount = std::max(0, newBlockCount);
    entryCount = std::max(0, entryCount);

    const bool unchanged = newSize == size && newTag == tag && newBlockCount == blockCount &&
                           static_cast<int>(entries.size()) == entryCount;
    if (!unchanged)
    {
        size = newSize;
        tag = newTag;
        blockCount = newBlockCount;
        // The distance between block starts, in floats: a size of 100 gives 128, so the blocks
        // begin at 0, 128, 256 and so on.
        padded = paddedToSimdStride(newSize);
        entries.clear();
        entries.resize(static_cast<std::size_t>(entryCount));
        for (Entry& e : entries)
        {
            e.blocks.allocate(static_cast<std::size_t>(blockCount) * static_cast<std::size_t>(padded), false);
            e.window.assign(static_cast<std::size_t>(size), 0.0f);
            // Room for every offset at once, so the push_back calls in resetEntry and
            // releaseWindow do not allocate.
            e.freeOffsets.reserve(static_cast<std::size_t>(blockCount));
        }
    }
    // Runs on both paths. Blocks still out count as free again afterwards, so consumers must have
    // finished with them before prepare() is called.
    for (Entry& e : entries)
        resetEntry(e);
}

void PluginWindowPool::mapBlocks() noexcept
{
    for (Entry& e : entries)
        PluginResidentMemory::mapValues(e.blocks.data(), e.blocks.size());
}

void PluginWindowPool::resetEntry(Entry& e)
{
    e.current = nullptr;
    std::fill(e.window.begin(), e.window.end(), 0.0f);
    e.freeOffsets.clear();
    // Offsets go in ascending and are taken from the back: with three blocks 128 apart, the first
    // take gets offset 256.
    for (int i = 0; i < blockCount; ++i)
        e.freeOffsets.push_back(i * padded);
}

PluginWindowPool::Entry* PluginWindowPool::entryAt(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

void PluginWindowPool::pushSamples(int entry, const float* samples, int count)
{
    Entry* e = entryAt(entry);
    if (e == nullptr)
        return;
    float* window = e->window.data();
    // Tested before the count, so null samples clear the window even when count is 0.
    if (samples == nullptr)
    {
        std::fill(e->window.begin(), e->window.end(), 0.0f);
        return;
    }
    if (count <= 0 || size == 0)
        return;
    if (count >= size)
    {
        // The push replaces the whole window, so only its tail matters: size 4 and count 6 copy
        // from samples + 2.
        std::memcpy(window, samples + (count - size), static_cast<std::size_t>(size) * sizeof(float));
        return;
    }
    const auto kept = static_cast<std::size_t>(size - count);
    // Source and destination can overlap, hence memmove. With size 8 and count 3, five samples
    // move from index 3 to 0 and the new ones land at 5 to 7.
    std::memmove(window, window + count, kept * sizeof(float));
    std::memcpy(window + kept, samples, static_cast<std::size_t>(count) * sizeof(float));
}

void PluginWindowPool::pushSamples(int entry, const double* samples, int count)
{
    if (samples == nullptr || count <= 0)
    {
        pushSamples(entry, static_cast<const float*>(nullptr), samples == nullptr ? 0 : count);
        return;
    }
    // Only the newest `size` samples can stay in the window.
    const int used = std::min(count, size);
    // One scratch buffer serves all entries and only grows, so later pushes that need no more room
    // do not allocate.
    if (scratch.size() < static_cast<std::size_t>(used))
        scratch.resize(static_cast<std::size_t>(used));
    std::transform(samples + (count - used), samples + count, scratch.begin(),
                   [](double v) { return static_cast<float>(v); });
    pushSamples(entry, scratch.data(), used);
}

float* PluginWindowPool::nextWindow(int entry, bool take)
{
    Entry* e = entryAt(entry);
    if (e == nullptr)
        return nullptr;
    if (!take)
        return e->current;
    if (e->freeOffsets.empty())
    {
        // Cleared so that a later call without `take` does not return an older window as if it
        // were the newest.
        e->current = nullptr;
        return nullptr;
    }
    float* block = e->blocks.data() + e->freeOffsets.back();
    e->freeOffsets.pop_back();
    // Only `size` samples are written; the padding behind them keeps whatever it held before.
    if (size > 0)
        std::memcpy(block, e->window.data(), static_cast<std::size_t>(size) * sizeof(float));
    e->current = block;
    return block;
}

void PluginWindowPool::releaseWindow(int entry, float* block)
{
    Entry* e = entryAt(entry);
    if (e == nullptr || block == nullptr || padded == 0)
        return;
    // A pointer that is not one of this entry's blocks, or more blocks than the entry has, would
    // later be written through: such a release is dropped.
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // Compared as integers because the pointer may belong to another allocation. With padded at
    // 128 the stride is 512 bytes: base + 512 is accepted as the second block, base + 4 is
    // refused.
    const auto base = reinterpret_cast<std::uintptr_t>(e->blocks.data());
    const auto stride = static_cast<std::uintptr_t>(padded) * sizeof(float);
    if (address < base || address >= base + stride * static_cast<std::uintptr_t>(blockCount) ||
        (address - base) % stride != 0 || static_cast<int>(e->freeOffsets.size()) >= blockCount)
        return;
    // Back from bytes to floats, the unit in which nextWindow adds the offset: 512 bytes become
    // 128.
    e->freeOffsets.push_back(static_cast<std::int32_t>((address - base) / sizeof(float)));
}

int PluginWindowPool::getFreeBlockCount(int entry) const noexcept
{
    if (entry < 0 || entry >= static_cast<int>(entries.size()))
        return 0;
    return static_cast<int>(entries[static_cast<std::size_t>(entry)].freeOffsets.size());
}

const float* PluginWindowPool::getWindow(int entry) const noexcept
{
    if (entry < 0 || entry >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<std::size_t>(entry)].window.data();
}
} // namespace ryx
