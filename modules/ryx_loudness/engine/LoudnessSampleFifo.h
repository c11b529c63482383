#pragma once

// Multichannel sample queue whose samples carry host timeline positions.
//
// Each channel is a vector that grows at the back and is compacted in place once at least half
// of it has been consumed, so every sample moves at most about once and storage is never given
// back between resets. Alongside the samples each channel keeps (position, length) segments:
// consecutive runs of stored samples with the timeline position of the run's first sample, or
// -1 when the run has none. The live segment lengths always add up to the unread sample count.
//
// Not thread-safe: the owner serialises access (the engine's DSP mutex). reset() allocates;
// push() stays within the reserved capacity in steady operation; pop() never allocates.

#include <cstdint>
#include <vector>

namespace ryx
{
template <typename T> class LoudnessSampleFifo
{
public:
    struct Segment
    {
        std::int64_t position; ///< timeline position of the run's first sample, -1 for none
        std::int32_t length;   ///< samples in the run
    };

    /** Drops everything, creates `channels` empty channels with the default block size
        `blockSize` and reserves `capacity` samples per channel (the block size when capacity is
        0 or less) and 16 segments. Not for the audio thread. */
    void reset(int channels, int blockSize, int capacity);

    /** Appends `count` samples at timeline `position` (-1 for none): `fill` repeated when
        `samples` is null, else the samples times `gain` (copied unchanged when gain is exactly 1).
        Nothing happens for an unknown channel or a count of 0 or less. */
    void push(int channel, const T* samples, std::int64_t position, int count, T fill = T(0),
              float gain = 1.0f);

    /** Records `count` new samples at `position` in the channel's segment list: they extend the
        last live segment when they continue it exactly (runs without a position merge with
        each other), else they start a new segment. */
    void appendSegment(int channel, std::int64_t position, int count);

    /** Consumes `count` samples (0 = the block size) and their segments. Popping more than is
        stored empties the channel. */
    void pop(int channel, int count = 0);

    /** Unread samples of channel 0 (0 when there are no channels). */
    int available() const noexcept;
    /** Unread samples of a channel (0 for an unknown channel). */
    int available(int channel) const noexcept;
    /** True when channel 0 holds at least `count` samples (0 = the block size). */
    bool hasBlock(int count = 0) const noexcept;
    /** The first unread sample of the channel when it holds at least `count` samples
        (0 = the block size), else null. */
    const T* front(int channel, int count = 0) const noexcept;
    /** Timeline position of channel 0's first live segment; 0 when it has none. */
    std::int64_t frontPosition() const noexcept;

    int getNumChannels() const noexcept { return static_cast<int>(channels.size()); }
    int getBlockSize() const noexcept { return blockSize; }

    /** The channel's live segments, oldest first (null / 0 when it has none). */
    const Segment* liveSegments(int channel) const noexcept;
    int liveSegmentCount(int channel) const noexcept;

    /** Timeline position the channel's next hop should start at, kept by the block
        processing's timeline check; 0 after reset. */
    std::int64_t getExpectedPosition(int channel) const noexcept;
    void setExpectedPosition(int channel, std::int64_t position) noexcept;

private:
    struct Channel
    {
        std::vector<T> samples;
        std::size_t readOffset = 0;
        std::vector<Segment> segments;
        std::size_t segmentRead = 0;
        std::int64_t expectedPosition = 0;
    };

    Channel* channelAt(int index) noexcept;
    const Channel* channelAt(int index) const noexcept;
    static void consumeSegments(Channel& ch, std::int64_t count) noexcept;

    int blockSize = 0;
    std::vector<Channel> channels;
};

extern template class LoudnessSampleFifo<float>;
extern template class LoudnessSampleFifo<double>;
} // namespace ryx
