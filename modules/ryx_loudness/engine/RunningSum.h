#pragma once

// Sliding-window sum per channel (the mean-square windows of the ITU-R BS.1770 meter).
//
// Per channel a ring of at most L values and the sum S of the newest values counted since the
// last restart (at most L of them). Infinite values are stored but never summed; NaN counts like
// a number. keepLatest() restarts the windows from their newest values, so values older than a
// restart never leave the sum, because they were never in it. A window whose counted values are
// all zero (digital silence) reads exactly 0, free of the residue that adding and subtracting
// leaves behind.
//
// Not thread-safe; reset() and growing the window allocate, addSample() does not.

#include <boost/circular_buffer.hpp>

#include <vector>

namespace ryx
{
class RunningSum
{
public:
    /** Drops all channels and creates `channels` empty windows of `length` values (negative
        values count as 0); every sum is 0. */
    void reset(int length, int channels);

    /** Appends the channel's next value; once the window is full the oldest counted value
        leaves the sum. Unknown channels are ignored. */
    void addSample(double value, int channel) noexcept;

    /** Restarts every channel's sum from its newest min(n, stored) values; 0 empties the sums
        while keeping the stored values. */
    void keepLatest(int n) noexcept;

    /** Changes the window length, keeping the newest values; a shorter window drops the oldest
        stored values (and their part of the sum). */
    void setLength(int n);

    /** The channel's windowed sum (0 for an unknown channel). */
    double getSum(int channel) const noexcept;

    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return static_cast<int>(channels.size()); }

private:
    struct Channel
    {
        boost::circular_buffer<double> ring;
        double sum = 0.0;
        int counted = 0;       ///< newest values that make up `sum` (at most the length)
        long long nonZero = 0; ///< counted values that are summed and not zero
    };

    static void enter(Channel& ch, double v) noexcept;
    static void leave(Channel& ch, double v) noexcept;
    static void recount(Channel& ch, int n) noexcept;

    int length = 0;
    std::vector<Channel> channels;
};
} // namespace ryx
