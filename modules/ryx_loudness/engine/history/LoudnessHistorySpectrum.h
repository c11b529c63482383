#pragma once

// One analysis slot of the loudness history: per channel a ring of averaging blocks over the
// newest spectrum frames, the running sum of their magnitudes and a peak-hold spectrum.

#include <functional>
#include <vector>

namespace ryx
{
class LoudnessHistorySpectrum
{
public:
    /** Hands a frame buffer back to whoever supplied it (a window pool), with its channel. */
    using Release = std::function<void(int channel, float* frame)>;

    /** How frames are averaged; taken from the parameters by the owner. */
    struct Averaging
    {
        int framesPerBlock = 1; // N: frames summed into one ring entry
        bool hold = false;      // nothing leaves the sum when the ring drops a block
        bool showPeak = false;  // the peak-hold spectrum follows the average
    };

    /** Clears every channel for (channels, ring length M, bins); keeps the storage when the
        shape is unchanged. Buffers held by the rings are not released (their pool is reset). */
    void reset(int channels, int ringLength, int bins);

    /** Trims every ring to M blocks, releasing dropped buffers (and taking them out of the sum
        unless hold), then sets the ring length; with clear, zeroes the sums. */
    void setRingLength(int ringLength, bool hold, bool clear);

    /** Adds one magnitude frame (bins floats, or null). Immediate frames go straight into the
        sum; others are gathered in blocks of N frames, of which the block's first buffer is kept
        in the ring and the others are released at once. */
    void applyFrame(int channel, float* frame, bool immediate, const Averaging& averaging);

    /** Peak hold back to minus infinity. */
    void resetPeakHold();

    /** Restarts the block gathering of every channel, keeping the rings; the buffer of an
        unfinished block is released. */
    void resetBlockCounts();

    void setRelease(Release r) { release = std::move(r); }

    int getChannelCount() const noexcept { return static_cast<int>(records.size()); }
    int getBinCount() const noexcept { return binCount; }
    int getRingLength() const noexcept { return ringLength; }

    /** Running sum of the channel's frames, bins floats; null for an unknown channel. */
    const float* getSum(int channel) const noexcept;
    /** Peak-hold spectrum of averages; null for an unknown channel. */
    const float* getPeakHold(int channel) const noexcept;
    /** Frames in the running sum. */
    float getAveragingCount(int channel) const noexcept;
    /** Blocks (with or without buffer) held by the channel's ring. */
    int getRingSize(int channel) const noexcept;

    /** Appends the average spectrum (sum / max(1, averaging count)) to out. */
    void appendAverage(int channel, std::vector<float>& out) const;

private:
    struct Block
    {
        float* buffer = nullptr;
        int frames = 0;
    };

    struct Record
    {
        std::vector<Block> ring; // circular, capacity = ring length
        int head = 0;            // oldest entry
        int size = 0;
        std::vector<float> sum;
        std::vector<float> peak;
        float* pending = nullptr;
        float averagingCount = 0.0f;
        int blockCount = 0;

        Block popOldest();
        void push(Block b);
        void setCapacity(int capacity);
    };

    void dropOldest(int channel, Record& r, bool hold);
    void giveBack(int channel, float* frame);

    std::vector<Record> records;
    int binCount = 0;
    int ringLength = 0;
    Release release;
};
} // namespace ryx
