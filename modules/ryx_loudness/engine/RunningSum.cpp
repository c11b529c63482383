/*
 * Keeps a windowed sum per channel at constant cost per sample: enter() adds a value and leave()
 * takes it out again, and both must treat a value alike or the sum drifts. The ring may hold more
 * values than the sum counts, since a restart shrinks only the counted part. That part is the
 * newest stretch of the ring, so sum, counted and nonZero have to change together with it.
 */
#include <ryx_loudness/engine/RunningSum.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
bool summed(double v) noexcept
{
    return !std::isinf(v);
}
} // namespace

void RunningSum::enter(Channel& ch, double v) noexcept
{
    if (!summed(v))
        return;
    ch.sum += v;
    if (v != 0.0)
        ++ch.nonZero;
}

void RunningSum::leave(Channel& ch, double v) noexcept
{
    if (!summed(v))
        return;
    ch.sum -= v;
    if (v != 0.0)
        --ch.nonZero;
}

void RunningSum::reset(int newLength, int numChannels)
{
    length = std::max(0, newLength);
    channels.clear();
    channels.resize(static_cast<std::size_t>(std::max(0, numChannels)));
    for (Channel& ch : channels)
        ch.ring.set_capacity(static_cast<std::size_t>(length));
}

void RunningSum::addSample(double value, int channel) noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()) || length == 0)
        return;
    Channel& ch = channels[static_cast<std::size_t>(channel)];
    // After a restart the ring can be full while counted is still below the length. push_back then
    // overwrites a front value that the sum does not hold, so nothing has to leave.
    if (ch.counted < length)
        ++ch.counted;
    else
        leave(ch, ch.ring.front()); // the window is full: its oldest value is also the ring's
    enter(ch, value);
    ch.ring.push_back(value);
}

void RunningSum::recount(Channel& ch, int n) noexcept
{
    ch.sum = 0.0;
    ch.nonZero = 0;
    auto it = ch.ring.rbegin();
    for (int i = 0; i < n && it != ch.ring.rend(); ++i, ++it)
        enter(ch, *it);
}

void RunningSum::keepLatest(int n) noexcept
{
    for (Channel& ch : channels)
    {
        ch.counted = std::min(std::max(0, n), static_cast<int>(ch.ring.size()));
        recount(ch, ch.counted);
    }
}

void RunningSum::setLength(int n)
{
    n = std::max(0, n);
    length = n;
    for (Channel& ch : channels)
    {
        if (static_cast<int>(ch.ring.capacity()) == n)
            continue;
        const int held = static_cast<int>(ch.ring.size());
        if (n < held)
        {
            // The dropped values that were counted are the newest (counted - n) of them.
            const int droppedCounted = std::max(0, ch.counted - n);
            // With 5 values held, 4 counted and a new length of 2, two counted values go, at
            // indices 2 and 1; index 0 is dropped too but is not in the sum.
            for (int i = 0; i < droppedCounted; ++i)
                leave(ch, ch.ring[static_cast<std::size_t>(held - n - 1 - i)]);
            ch.ring.erase_begin(static_cast<std::size_t>(held - n));
        }
        ch.counted = std::min(ch.counted, n);
        ch.ring.set_capacity(static_cast<std::size_t>(n));
    }
}

double RunningSum::getSum(int channel) const noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()))
        return 0.0;
    const Channel& ch = channels[static_cast<std::size_t>(channel)];
    return ch.nonZero > 0 ? ch.sum : 0.0;
}
} // namespace ryx
