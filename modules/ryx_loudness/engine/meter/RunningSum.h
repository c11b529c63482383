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
// Every append does S = (S - leaving value) + new value in this order, so a block of appends
// gives exactly the sums of the same appends made one at a time.
//
// Not thread-safe; reset() and setLength() allocate, the appends do not.

#include <ryx_loudness/framework/PluginZeroedBuffer.h>

#include <cstddef>
#include <vector>

namespace ryx
{
class RunningSum
{
public:
    /** Drops all channels and creates `channels` empty windows of `length` values (negative
        values count as 0); every sum is 0. Memory of windows of the same length is reused. */
    void reset(int length, int channels);

    /** Appends the channel's next value; once the window is full the oldest counted value
        leaves the sum. Unknown channels are ignored. */
    void addSample(double value, int channel) noexcept;

    /** Appends n values of the channel in order: the same as n calls of addSample. */
    void addSamples(const double* values, std::size_t n, int channel) noexcept;

    /** Appends the same n values of the channel to each of `count` sums (null entries are
        skipped): the same as addSamples on each, with the windows updated side by side. */
    static void addSamplesToEach(RunningSum* const* sums, std::size_t count, const double* values,
                                 std::size_t n, int channel) noexcept;

    /** One set of sums (null entries are skipped) that take the same values of one channel. */
    struct Feed
    {
        RunningSum* const* sums = nullptr;
        std::size_t count = 0;
        const double* values = nullptr;
        int channel = 0;
    };

    /** addSamplesToEach of two sets, n values each: the same as the two calls one after the
        other, with the windows of both sets updated side by side. */
    static void addSamplesToEach(const Feed& first, const Feed& second, std::size_t n) noexcept;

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
    // The ring holds each value as it takes part in the sum: an infinite value is held as +0, so
    // leaving and entering never test it (S + 0 and S - 0 are exact: S never becomes -0). The
    // silence rule needs no per-value count: the counted values are always the newest ones, so
    // they are all zero exactly when the newest non-zero value is older than `counted`.
    struct Channel
    {
        PluginZeroedBuffer<double> ring; ///< storage of `length` values; `size` of them held from `head`
        std::size_t head = 0;            ///< index of the oldest held value
        std::size_t size = 0;
        double sum = 0.0;
        int counted = 0;                   ///< newest values that make up `sum` (at most the length)
        unsigned long long appended = 0;   ///< values appended since the channel was made
        unsigned long long nonZeroEnd = 0; ///< 1 + the append index of the newest non-zero value, 0 for none

        /** The held value `age` places after the oldest (0 = oldest). */
        double at(std::size_t age) const noexcept;
        void push(double v) noexcept;
        bool silent() const noexcept;
        /** True once every appended value pushes the oldest counted one out of the sum. */
        bool steady(int length) const noexcept { return counted == length && length > 0; }
    };

    Channel* channelOrNull(int channel) noexcept;
    static void recount(Channel& ch, int n) noexcept;
    /** One append: the oldest counted value leaves once `length` values are counted. */
    static void append(Channel& ch, int length, double v) noexcept;
    /** Appends values one by one until the channel is steady; returns how many it took. */
    static std::size_t fill(Channel& ch, int length, const double* values, std::size_t n) noexcept;
    /** Appends n values to A + B steady channels: `first` to chs[0 .. A), `second` to the
        B channels after them. */
    template <std::size_t A, std::size_t B>
    static void steadyRun(Channel* const* chs, const double* first, const double* second,
                          std::size_t n) noexcept;
    /** steadyRun<A, b> for a count b of channels known only at run time (at most 3). */
    template <std::size_t A>
    static void steadyRunOf(std::size_t b, Channel* const* chs, const double* first, const double* second,
                            std::size_t n) noexcept;

    int length = 0;
    std::vector<Channel> channels;
};
} // namespace ryx
