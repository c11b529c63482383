#pragma once

// A value history of the limiter's loudness history: per channel a ring of the newest M
// loudness values (dB) with running mean, maximum and minimum over them and the largest and
// smallest value since the last clear.

#include <ryx_loudness/engine/meter/RunningExtremum.h>

#include <optional>
#include <vector>

namespace ryx
{
/** Not thread-safe: the owner holds the history mutex. configure() allocates; push() does not. */
class LoudnessHistoryValues
{
public:
    /** Sizes for (channels, M values); an unchanged shape is only cleared. */
    void configure(int channels, int length);

    /** Empties every ring and statistic; largest -inf, smallest +inf. */
    void clear();

    /** Forgets the largest and smallest value since the last clear (-inf and +inf); the values
        and the statistics over them stay. */
    void resetPeakHold() noexcept;

    /** Appends a value; when the ring is full the oldest value is overwritten and returned.
        Statistics skip infinite values (which still take their place in the window). */
    std::optional<float> push(int channel, float value);

    /** Drops the oldest values beyond `length` from every ring, calling dropped(channel, value)
        for each, then makes `length` the ring length. */
    template <typename Dropped> void trim(int length, Dropped&& dropped)
    {
        for (int c = 0; c < getChannelCount(); ++c)
            while (size(c) > length)
                dropped(c, popOldest(c));
        setLength(length);
    }

    int getChannelCount() const noexcept { return static_cast<int>(channels.size()); }
    int getLength() const noexcept { return length; }
    int size(int channel) const noexcept;
    /** The i-th stored value, oldest first. */
    float at(int channel, int i) const noexcept;
    /** The newest value, -inf when empty. */
    float latest(int channel) const noexcept;

    float getLargest(int channel) const noexcept;
    float getSmallest(int channel) const noexcept;
    /** Mean of the finite stored values, -inf when there are none. */
    float getMean(int channel) const noexcept;
    float getMax(int channel) const noexcept;
    float getMin(int channel) const noexcept;

private:
    struct Channel
    {
        std::vector<float> ring; // circular, capacity = length
        int head = 0;
        int count = 0;
        double finiteSum = 0.0;
        int finiteCount = 0;
        float largest = 0.0f;
        float smallest = 0.0f;
    };

    float popOldest(int channel);
    void setLength(int newLength);
    void forget(Channel& ch, float value) noexcept;
    const Channel* find(int channel) const noexcept;

    std::vector<Channel> channels;
    int length = 0;
    RunningPeak runningMax;
    RunningMin runningMin;
};
} // namespace ryx
