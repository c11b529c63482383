/*
 * Keeps a running sum of magnitude spectra per channel and the number of frames in it, so that sum
 * divided by count is the average. Queued frames are gathered in blocks: the first buffer collects
 * the following ones, is added to the sum when the block is full and stays in the ring, so that
 * exactly the same values can be subtracted when it leaves. Each queued hop takes one ring entry,
 * empty unless it completes a block, which makes the ring length a span of time. reset must size
 * the records before frames arrive.
 */
#include <ryx_loudness/engine/history/LoudnessHistorySpectrum.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{

// Needs size above 0. The caller takes over the returned buffer and has to release it.
LoudnessHistorySpectrum::Block LoudnessHistorySpectrum::Record::popOldest()
{
    const Block b = ring[static_cast<size_t>(head)];
    head = (head + 1) % static_cast<int>(ring.size());
    --size;
    return b;
}

// Needs a free entry: in a full ring the index would land on head and overwrite the oldest block,
// losing its buffer. Example: capacity 8, head 6 and size 3 write to index 1.
void LoudnessHistorySpectrum::Record::push(Block b)
{
    const int capacity = static_cast<int>(ring.size());
    ring[static_cast<size_t>((head + size) % capacity)] = b;
    ++size;
}

void LoudnessHistorySpectrum::Record::setCapacity(int capacity)
{
    capacity = std::max(1, capacity);
    if (capacity == static_cast<int>(ring.size()))
        return;
    // Keeps the newest entries; the caller has trimmed the ring to the new capacity.
    std::vector<Block> next(static_cast<size_t>(capacity));
    // Example: ring of 8 with head 5 and size 6, new capacity 4: entries 7, 0, 1 and 2 move to 0
    // to 3, oldest first, so head can restart at 0.
    const int keep = std::min(size, capacity);
    for (int i = 0; i < keep; ++i)
        next[static_cast<size_t>(i)] =
            ring[static_cast<size_t>((head + size - keep + i) % static_cast<int>(ring.size()))];
    ring.swap(next);
    head = 0;
    size = keep;
}

void LoudnessHistorySpectrum::reset(int channels, int length, int bins)
{
    channels = std::max(0, channels);
    length = std::max(1, length);
    bins = std::max(0, bins);
    // With an unchanged shape the ring storage is reused and only emptied. Buffers still
    // referenced by the records are forgotten here, not released.
    const bool sameShape =
        bins == binCount && static_cast<int>(records.size()) == channels && length == ringLength;
    if (!sameShape)
        records.assign(static_cast<size_t>(channels), Record{});
    binCount = bins;
    ringLength = length;
    for (auto& r : records)
    {
        if (!sameShape)
            r.ring.assign(static_cast<size_t>(length), Block{});
        r.head = 0;
        r.size = 0;
        r.pending = nullptr;
        r.sum.assign(static_cast<size_t>(bins), 0.0f);
        r.peak.assign(static_cast<size_t>(bins), kNoLevel);
        r.averagingCount = 0.0f;
        r.blockCount = 0;
    }
}

void LoudnessHistorySpectrum::giveBack(int channel, float* frame)
{
    if (frame != nullptr && release)
        release(channel, frame);
}

// Entries without a buffer only marked a hop, so removing them leaves sum and count alone.
void LoudnessHistorySpectrum::dropOldest(int channel, Record& r, bool hold)
{
    const Block b = r.popOldest();
    if (b.buffer == nullptr)
        return;
    // While hold is on, old blocks stay in sum and count, so the average covers more than the
    // ring; the buffer itself is returned either way.
    if (!hold)
    {
        for (int i = 0; i < binCount; ++i)
            r.sum[static_cast<size_t>(i)] -= b.buffer[i];
        // Uses the frame count stored with the block, because the block length may have changed
        // since it was pushed.
        r.averagingCount -= static_cast<float>(b.frames);
    }
    giveBack(channel, b.buffer);
}

void LoudnessHistorySpectrum::setRingLength(int length, bool hold, bool clear)
{
    length = std::max(1, length);
    for (size_t c = 0; c < records.size(); ++c)
    {
        auto& r = records[c];
        // Trimming comes before setCapacity, which would cut off old entries without releasing
        // their buffers.
        while (r.size > length)
            dropOldest(static_cast<int>(c), r, hold);
        r.setCapacity(length);
        if (clear)
            std::fill(r.sum.begin(), r.sum.end(), 0.0f);
    }
    ringLength = length;
}

void LoudnessHistorySpectrum::resetBlockCounts()
{
    for (size_t c = 0; c < records.size(); ++c)
    {
        // A pending block has not entered the sum yet, so dropping it needs no correction there.
        auto& r = records[c];
        // An unfinished block's buffer goes back rather than being lost.
        if (r.blockCount != 0)
            giveBack(static_cast<int>(c), r.pending);
        r.pending = nullptr;
        r.blockCount = 0;
    }
}

void LoudnessHistorySpectrum::applyFrame(int channel, float* frame, bool immediate,
                                         const Averaging& averaging)
{
    if (channel < 0 || channel >= getChannelCount())
        return;
    auto& r = records[static_cast<size_t>(channel)];
    const auto bins = static_cast<size_t>(binCount);

    // Immediate frames are only read and stay with the caller. They get no ring entry, so they do
    // not age out of the sum.
    if (immediate)
    {
        if (frame != nullptr)
            for (size_t i = 0; i < bins; ++i)
                r.sum[i] += frame[i];
        r.averagingCount += 1.0f;
    }
    else
    {
        // Example with n = 3: the first two hops push empty entries, the third adds the collected
        // buffer to the sum, pushes it with 3 frames and raises the count by 3. With n = 1 a frame
        // is first and last at once.
        const int n = std::max(1, averaging.framesPerBlock);
        const bool first = r.blockCount == 0;
        const bool last = r.blockCount >= n - 1;
        if (first)
            r.pending = frame;
        else if (r.pending != nullptr && frame != nullptr)
            for (size_t i = 0; i < bins; ++i)
                r.pending[i] += frame[i];

        if (last && r.pending != nullptr)
            for (size_t i = 0; i < bins; ++i)
                r.sum[i] += r.pending[i];

        // Makes room before the push below, which relies on a free entry.
        while (r.size >= ringLength)
            dropOldest(channel, r, averaging.hold);

        if (last && r.pending != nullptr)
        {
            r.push({r.pending, n});
            r.averagingCount += static_cast<float>(n);
        }
        else
        {
            r.push({});
        }
        if (last)
            r.pending = nullptr;

        // Only the block's first buffer is kept; the others were added into it.
        if (!first)
            giveBack(channel, frame);
        // The next frame after a completed block starts a new one with its own buffer.
        r.blockCount = last ? 0 : r.blockCount + 1;
    }

    if (averaging.showPeak)
    {
        // The divisor is at least 1 because the count is 0 until the first block completes.
        const float d = std::max(1.0f, r.averagingCount);
        for (size_t i = 0; i < bins; ++i)
        {
            const float a = r.sum[i] / d;
            // An infinite value would otherwise stick in the peak until it is reset.
            if (std::isfinite(a))
                r.peak[i] = std::max(r.peak[i], a);
        }
    }
}

void LoudnessHistorySpectrum::resetPeakHold()
{
    for (auto& r : records)
        std::fill(r.peak.begin(), r.peak.end(), kNoLevel);
}

const float* LoudnessHistorySpectrum::getSum(int channel) const noexcept
{
    return channel >= 0 && channel < getChannelCount() ? records[static_cast<size_t>(channel)].sum.data()
                                                       : nullptr;
}

const float* LoudnessHistorySpectrum::getPeakHold(int channel) const noexcept
{
    return channel >= 0 && channel < getChannelCount() ? records[static_cast<size_t>(channel)].peak.data()
                                                       : nullptr;
}

float LoudnessHistorySpectrum::getAveragingCount(int channel) const noexcept
{
    return channel >= 0 && channel < getChannelCount() ? records[static_cast<size_t>(channel)].averagingCount
                                                       : 0.0f;
}

// Counts hops, including the empty entries, not completed blocks.
int LoudnessHistorySpectrum::getRingSize(int channel) const noexcept
{
    return channel >= 0 && channel < getChannelCount() ? records[static_cast<size_t>(channel)].size : 0;
}

// Appends without clearing out; an unknown channel adds nothing, which the percentile code takes
// as no data.
void LoudnessHistorySpectrum::appendAverage(int channel, std::vector<float>& out) const
{
    if (channel < 0 || channel >= getChannelCount())
        return;
    const auto& r = records[static_cast<size_t>(channel)];
    const float d = std::max(1.0f, r.averagingCount);
    for (const float v : r.sum)
        out.push_back(v / d);
}
} // namespace ryx
