/*
 * Maintains each channel's ring and running sum when windows are made, cut short or resized. The
 * per-value work is done by addSample in the header. It relies on countdown to tell whether the
 * slot it overwrites is in the sum.
 */
#include <ryx_loudness/engine/LoudnessRunningSum.h>

#include <algorithm>

namespace ryx
{
void LoudnessRunningSum::reset(int newLength, int channels)
{
    length = std::max(newLength, 0);
    channelState.assign((size_t)std::max(channels, 0), Channel{});
    for (auto& c : channelState)
    {
        // At least one slot, since addSample writes ring[head] whatever the length.
        c.ring.assign((size_t)std::max(length, 1), 0.0);
        c.countdown = length;
    }
}

// Adding n before subtracting keeps the unsigned index from wrapping; i must be below n. With n =
// 4 and head = 1, i = 2 gives slot 2.
double LoudnessRunningSum::newestAt(const Channel& c, size_t i)
{
    const size_t n = c.ring.size();
    return c.ring[(c.head + n - 1 - i) % n];
}

void LoudnessRunningSum::recompute(Channel& c, size_t newest)
{
    c.sum = 0.0;
    c.nonZero = 0;
    for (size_t i = 0; i < newest; ++i)
        enter(c, newestAt(c, i));
}

void LoudnessRunningSum::keepLatest(int n)
{
    for (auto& c : channelState)
    {
        const size_t k = std::min((size_t)std::max(n, 0), c.held);
        recompute(c, k);
        // From a full window of 10, keepLatest(4) sets 6: six appends subtract nothing, and the
        // seventh drops the oldest of the four.
        c.countdown = std::max(length - (int)k, 0);
    }
}

void LoudnessRunningSum::setLength(int n)
{
    n = std::max(n, 0);
    length = n;
    for (auto& c : channelState)
    {
        const size_t capacity = (size_t)std::max(n, 1);
        if (c.ring.size() != capacity)
        {
            // Entries the sum holds: the newest (window - countdown) of the held ones.
            const size_t oldWindow = c.ring.size();
            const size_t inSum = std::min(c.held, (size_t)std::max((int)oldWindow - c.countdown, 0));
            const size_t keep = std::min(c.held, capacity);
            std::vector<double> newest(keep);
            for (size_t i = 0; i < keep; ++i)
                newest[keep - 1 - i] = newestAt(c, i);
            // Going from a full 10 to 4, the six oldest values leave the sum here, while the ring
            // still holds them.
            if (inSum > keep)
                for (size_t i = keep; i < inSum; ++i)
                    leave(c, newestAt(c, i));
            c.ring.assign(capacity, 0.0);
            std::copy(newest.begin(), newest.end(), c.ring.begin());
            c.held = keep;
            c.head = keep % capacity;
        }
        c.countdown = std::max(n - (int)c.held, 0);
    }
}

} // namespace ryx
