#pragma once

// Sliding-window maximum (RunningPeak) and minimum (RunningMin) per channel.
//
// Each channel keeps a monotonic deque in a ring of window-length entries: a new value removes
// every older value it equals or beats, so every value enters and leaves once (amortised constant
// work per sample) and the front is always the extremum of the last window-length values.
// Ages are unsigned 32-bit differences of a per-channel counter, so the counter may wrap.
//
// Not thread-safe; reset() and growing the window allocate, addSample() does not.

#include <boost/circular_buffer.hpp>

#include <cstdint>
#include <limits>
#include <vector>

namespace ryx
{
template <typename Traits> class RunningExtremum
{
public:
    /** Drops all channels and creates `channels` empty ones for a window of `windowLength`
        values (entries: samples, or hops when fed once per hop). Negative values count as 0. */
    void reset(int windowLength, int channels);

    /** Changes the window length, keeping what the new window still covers: a shorter window
        drops at once every entry older than its length. Nothing happens when unchanged. */
    void setWindowLength(int length);

    /** Adds the channel's next value (unknown channels are ignored). */
    void addSample(float value, int channel) noexcept;

    /** The extremum of the channel's last window-length values; the empty value (-inf for the
        maximum, +inf for the minimum) when nothing is stored or the channel is unknown. */
    float getExtremum(int channel) const noexcept;

    /** The value added last (the empty value when nothing is stored). */
    float getLatestSample(int channel) const noexcept;

    /** Empties every channel's window and restarts its counter. */
    void clear() noexcept;

    int getWindowLength() const noexcept { return static_cast<int>(windowLength); }
    int getNumChannels() const noexcept { return static_cast<int>(channels.size()); }

private:
    struct Entry
    {
        float value;
        std::uint32_t index;
    };
    struct Channel
    {
        boost::circular_buffer<Entry> entries;
        std::uint32_t counter = 0;
    };

    static void dropOlderThan(Channel& ch, std::uint32_t length) noexcept;

    unsigned int windowLength = 0;
    std::vector<Channel> channels;
};

struct RunningPeakTraits
{
    static constexpr float empty = -std::numeric_limits<float>::infinity();
    /** True when `value` makes the stored `older` value useless for the window maximum. */
    static bool supersedes(float value, float older) noexcept { return value >= older; }
};

struct RunningMinTraits
{
    static constexpr float empty = std::numeric_limits<float>::infinity();
    static bool supersedes(float value, float older) noexcept { return value <= older; }
};

extern template class RunningExtremum<RunningPeakTraits>;
extern template class RunningExtremum<RunningMinTraits>;

/** Sliding-window maximum per channel. */
class RunningPeak : public RunningExtremum<RunningPeakTraits>
{
public:
    /** Window maximum of the channel, -inf when empty. */
    float getPeak(int channel) const noexcept { return getExtremum(channel); }
};

/** Sliding-window minimum per channel. */
class RunningMin : public RunningExtremum<RunningMinTraits>
{
public:
    /** Window minimum of the channel, +inf when empty. */
    float getMin(int channel) const noexcept { return getExtremum(channel); }
};
} // namespace ryx
