#pragma once

// Per-channel sum over a sliding window of the newest values, kept in O(1) per value. Infinite
// values are held but never added or subtracted. A window that holds only zeros (digital
// silence) reads exactly 0, free of the rounding residue that adding and subtracting leaves.

#include <cmath>
#include <cstddef>
#include <vector>

namespace ryx
{
class LoudnessRunningSum
{
public:
    /** Drops all channels; makes `channels` empty windows of length `length`. Not real-time. */
    void reset(int length, int channels);

    /** Appends a value to a channel's window; once the window is full the oldest value leaves. */
    void addSample(double value, int channel)
    {
        Channel& c = channelState[(size_t)channel];
        double& slot = c.ring[c.head];
        if (c.countdown > 0)
            --c.countdown;
        else
            leave(c, slot);
        enter(c, value);
        slot = value;
        if (++c.head == c.ring.size())
            c.head = 0;
        if (c.held < c.ring.size())
            ++c.held;
    }

    /** Keeps only the newest n values of every channel in the sum; the window then refills. */
    void keepLatest(int n);

    /** Changes the window length, keeping the newest values. Not real-time when it grows. */
    void setLength(int n);

    /** The windowed sum of a channel. */
    double getSum(int channel) const
    {
        const Channel& c = channelState[(size_t)channel];
        return c.nonZero > 0 ? c.sum : 0.0;
    }

    int getLength() const { return length; }
    int getNumChannels() const { return (int)channelState.size(); }

private:
    struct Channel
    {
        std::vector<double> ring; // capacity = window length
        size_t head = 0;          // next write position (oldest entry when full)
        size_t held = 0;
        double sum = 0.0;
        long long nonZero = 0; // finite non-zero values inside the sum
        int countdown = 0;     // values still to append before values start leaving
    };

    /** Infinite values are held but never summed; NaN counts like a number. */
    static bool counts(double v) { return !std::isinf(v); }
    static void enter(Channel& c, double v)
    {
        if (counts(v))
        {
            c.sum += v;
            if (v != 0.0)
                ++c.nonZero;
        }
    }
    static void leave(Channel& c, double v)
    {
        if (counts(v))
        {
            c.sum -= v;
            if (v != 0.0)
                --c.nonZero;
        }
    }
    static void recompute(Channel& c, size_t newest);
    /** The i-th newest held value (0 = newest). */
    static double newestAt(const Channel& c, size_t i);

    int length = 0;
    std::vector<Channel> channelState;
};

} // namespace ryx
