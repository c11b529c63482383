/*
 * Maintains a sum over the latest values of each channel, adding the value that enters and
 * subtracting the one that leaves, which a ring per channel remembers. Single values go through
 * append; blocks go through fill until a channel is steady, then through steadyRun, which updates
 * several windows in one loop. Both paths do the same arithmetic in the same order. The count of
 * values in the sum is kept apart from the count in the ring, so keepLatest can narrow the sum
 * without discarding stored values.
 */
#include <ryx_loudness/engine/meter/RunningSum.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
/** A value as it is held and summed: infinite values take no part in the sum. */
double summand(double v) noexcept
{
    // An infinity in the sum could not be taken out again, since infinity minus infinity is NaN.
    // The replacement is made before storing, so what is later subtracted is exactly what was
    // added.
    return std::isinf(v) ? 0.0 : v;
}
} // namespace

double RunningSum::Channel::at(std::size_t age) const noexcept
{
    // Age 0 is the oldest stored value. Head and age are each below the ring size, so one
    // subtraction is enough to wrap: size 5, head 3, age 4 gives 7, then slot 2.
    const std::size_t index = head + age;
    return ring[index < ring.size() ? index : index - ring.size()];
}

void RunningSum::Channel::push(double v) noexcept
{
    // Holds the position, counted from 1, of the newest non-zero value, so 0 means there has been
    // none. silent() relies on this.
    if (v != 0.0)
        nonZeroEnd = appended + 1;
    ++appended;
    const std::size_t capacity = ring.size();
    if (capacity == 0)
        return;
    if (size < capacity)
    {
        const std::size_t index = head + size;
        ring[index < capacity ? index : index - capacity] = v;
        ++size;
        return;
    }
    // In a full ring the oldest slot takes the new value, and the next slot becomes the oldest.
    ring[head] = v;
    if (++head == capacity)
        head = 0;
}

bool RunningSum::Channel::silent() const noexcept
{
    // The difference is the number of zeros since the last non-zero value. With 10 appended and
    // the 7th the last non-zero one, a window of 3 counted values holds only zeros.
    return nonZeroEnd == 0 || appended - nonZeroEnd >= static_cast<unsigned long long>(std::max(counted, 0));
}

void RunningSum::reset(int newLength, int numChannels)
{
    length = std::max(0, newLength);
    const auto count = static_cast<std::size_t>(std::max(0, numChannels));
    if (channels.size() != count)
    {
        channels.clear();
        channels.resize(count);
    }
    for (Channel& ch : channels)
    {
        // Each channel starts afresh; its ring's memory serves again when the length is the same.
        PluginZeroedBuffer<double> ring = std::move(ch.ring);
        ch = Channel();
        ch.ring = std::move(ring);
        ch.ring.assignZeroed(static_cast<std::size_t>(length));
    }
}

RunningSum::Channel* RunningSum::channelOrNull(int channel) noexcept
{
    // A length of 0 is refused too, so the callers never work on an empty ring.
    if (channel < 0 || channel >= static_cast<int>(channels.size()) || length == 0)
        return nullptr;
    return &channels[static_cast<std::size_t>(channel)];
}

void RunningSum::addSample(double value, int channel) noexcept
{
    if (Channel* ch = channelOrNull(channel))
        append(*ch, length, value);
}

void RunningSum::append(Channel& ch, int length, double v) noexcept
{
    // The oldest value has to be read before push overwrites its slot. While the window is still
    // filling, nothing leaves the sum.
    if (ch.counted < length)
        ++ch.counted;
    else
        ch.sum -= ch.at(0); // the window is full: its oldest value is also the ring's
    const double s = summand(v);
    ch.sum += s;
    ch.push(s);
}

std::size_t RunningSum::fill(Channel& ch, int length, const double* values, std::size_t n) noexcept
{
    std::size_t i = 0;
    // Returns how many values were consumed; the caller passes the rest to steadyRun.
    for (; i < n && !ch.steady(length); ++i)
        append(ch, length, values[i]);
    return i;
}

namespace
{
/** The index of the newest value of values[0 .. n) that counts as non-zero, n for none. */
std::size_t newestNonZeroOf(const double* values, std::size_t n) noexcept
{
    for (std::size_t j = n; j-- > 0;)
        if (summand(values[j]) != 0.0)
            return j;
    return n;
}
} // namespace

// Runs A channels over first and B channels over second. Each must have a full ring and a full
// window, because every step subtracts the value at the head and overwrites it. No ring may have
// size 0, or the run length would stay 0 and the loop would not end.
template <std::size_t A, std::size_t B>
void RunningSum::steadyRun(Channel* const* chs, const double* first, const double* second,
                           std::size_t n) noexcept
{
    constexpr std::size_t N = A + B;
    double sum[N];
    std::size_t head[N];
    for (std::size_t s = 0; s < N; ++s)
    {
        sum[s] = chs[s]->sum;
        head[s] = chs[s]->head;
    }
    // The newest value that counts as non-zero, found from the end (n for none in this run).
    const std::size_t newestNonZero[2] = {newestNonZeroOf(first, n), B > 0 ? newestNonZeroOf(second, n) : n};
    std::size_t i = 0;
    while (i < n)
    {
        std::size_t run = n - i;
        double* slot[N];
        for (std::size_t s = 0; s < N; ++s)
        {
            // A run stops at the nearest ring end of all the channels, so the inner loop needs no
            // wrap test. A ring of 5 with its head at 3 takes 4 values as runs of 2 and 2.
            run = std::min(run, chs[s]->ring.size() - head[s]);
            slot[s] = chs[s]->ring.data() + head[s];
        }
        for (std::size_t j = 0; j < run; ++j)
        {
            const double v[2] = {summand(first[i + j]), B > 0 ? summand(second[i + j]) : 0.0};
            for (std::size_t s = 0; s < N; ++s)
            {
                const double value = v[s < A ? 0 : 1];
                const double old = slot[s][j];
                slot[s][j] = value;
                // Subtracting before adding matches append, so the rounding is the same as when
                // values come one at a time.
                sum[s] = (sum[s] - old) + value;
            }
        }
        for (std::size_t s = 0; s < N; ++s)
        {
            head[s] += run;
            if (head[s] == chs[s]->ring.size())
                head[s] = 0;
        }
        i += run;
    }
    for (std::size_t s = 0; s < N; ++s)
    {
        Channel& ch = *chs[s];
        ch.sum = sum[s];
        ch.head = head[s];
        const std::size_t newest = newestNonZero[s < A ? 0 : 1];
        // Uses the count from before this block, so it must precede the increase of appended. With
        // 100 appended and the newest non-zero value at index 4, the result is 105, as push would
        // give.
        if (newest < n)
            ch.nonZeroEnd = ch.appended + newest + 1;
        ch.appended += n;
    }
}

// Turns the runtime count b into a template argument; b is at most 3, so the default case stands
// for 3.
template <std::size_t A>
void RunningSum::steadyRunOf(std::size_t b, Channel* const* chs, const double* first, const double* second,
                             std::size_t n) noexcept
{
    switch (b)
    {
        case 0:
            steadyRun<A, 0>(chs, first, second, n);
            break;
        case 1:
            steadyRun<A, 1>(chs, first, second, n);
            break;
        case 2:
            steadyRun<A, 2>(chs, first, second, n);
            break;
        default:
            steadyRun<A, 3>(chs, first, second, n);
            break;
    }
}

void RunningSum::addSamples(const double* values, std::size_t n, int channel) noexcept
{
    RunningSum* self = this;
    addSamplesToEach(&self, 1, values, n, channel);
}

void RunningSum::addSamplesToEach(RunningSum* const* sums, std::size_t count, const double* values,
                                  std::size_t n, int channel) noexcept
{
    addSamplesToEach(Feed{sums, count, values, channel}, Feed{}, n);
}

void RunningSum::addSamplesToEach(const Feed& first, const Feed& second, std::size_t n) noexcept
{
    // Windows that become steady after the same number of values run side by side from there,
    // those of the first set before those of the second; any other runs on its own.
    constexpr std::size_t most = 3;
    Channel* together[2 * most] = {};
    std::size_t used[2] = {0, 0};
    std::size_t start = 0;
    bool started = false;
    const Feed* const sets[2] = {&first, &second};
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t k = 0; k < sets[set]->count; ++k)
        {
            RunningSum* sum = sets[set]->sums[k];
            Channel* ch = sum != nullptr ? sum->channelOrNull(sets[set]->channel) : nullptr;
            if (ch == nullptr)
                continue;
            const double* values = sets[set]->values;
            const std::size_t filled = fill(*ch, sum->length, values, n);
            // The first usable channel sets the common start. If fill returns 10, 10 and 50 for a
            // block of 100, the first two run together from 10 and the third runs alone over its
            // last 50 values. A fourth match within one set also runs alone.
            if (!started || (used[set] < most && filled == start))
            {
                start = filled;
                started = true;
                together[set * most + used[set]++] = ch;
                continue;
            }
            Channel* const alone[1] = {ch};
            steadyRun<1, 0>(alone, values + filled, nullptr, n - filled);
        }
    if (!started)
        return;
    // A second set alone runs in the place of the first.
    const bool firstSet = used[0] > 0;
    const std::size_t a = firstSet ? used[0] : used[1];
    const std::size_t b = firstSet ? used[1] : 0;
    Channel* chs[2 * most];
    // Packs the channels without gaps, those of the first set ahead, as steadyRun picks the input
    // by position.
    std::copy(together + (firstSet ? 0 : most), together + (firstSet ? 0 : most) + a, chs);
    std::copy(together + most, together + most + b, chs + a);
    const double* rest = (firstSet ? first.values : second.values) + start;
    const double* secondRest = b > 0 ? second.values + start : nullptr;
    const std::size_t left = n - start;
    switch (a)
    {
        case 1:
            steadyRunOf<1>(b, chs, rest, secondRest, left);
            break;
        case 2:
            steadyRunOf<2>(b, chs, rest, secondRest, left);
            break;
        default:
            steadyRunOf<3>(b, chs, rest, secondRest, left);
            break;
    }
}

void RunningSum::recount(Channel& ch, int n) noexcept
{
    // Rebuilds the sum from the stored values, newest first, which also discards rounding error
    // gathered by the running updates.
    ch.sum = 0.0;
    const int held = static_cast<int>(ch.size);
    for (int i = 0; i < n && i < held; ++i)
        ch.sum += ch.at(static_cast<std::size_t>(held - 1 - i));
}

void RunningSum::keepLatest(int n) noexcept
{
    for (Channel& ch : channels)
    {
        // Older values stay in the ring but no longer count. As new values arrive the count grows
        // again with those alone, so the older ones never return to the sum.
        ch.counted = std::min(std::max(0, n), static_cast<int>(ch.size));
        recount(ch, ch.counted);
    }
}

void RunningSum::setLength(int n)
{
    n = std::max(0, n);
    length = n;
    for (Channel& ch : channels)
    {
        if (static_cast<int>(ch.ring.size()) == n)
            continue;
        const int held = static_cast<int>(ch.size);
        int first = 0;
        if (n < held)
        {
            // The dropped values that were counted are the newest (counted - n) of them.
            const int droppedCounted = std::max(0, ch.counted - n);
            // Holding 10 values with 6 counted, a new length of 4 drops ages 0 to 5. Only ages 5
            // and 4 were in the sum, so just those 2 are subtracted.
            for (int i = 0; i < droppedCounted; ++i)
                ch.sum -= ch.at(static_cast<std::size_t>(held - n - 1 - i));
            first = held - n;
        }
        PluginZeroedBuffer<double> ring(static_cast<std::size_t>(n));
        // Copies the kept values oldest first to the start of the new ring, which is why the head
        // returns to 0. When growing, everything is kept and the sum is unchanged.
        for (int i = first; i < held; ++i)
            ring[static_cast<std::size_t>(i - first)] = ch.at(static_cast<std::size_t>(i));
        ch.ring = std::move(ring);
        ch.head = 0;
        ch.size = static_cast<std::size_t>(held - first);
        ch.counted = std::min(ch.counted, n);
    }
}

double RunningSum::getSum(int channel) const noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()))
        return 0.0;
    const Channel& ch = channels[static_cast<std::size_t>(channel)];
    // Repeated adding and subtracting can leave a small rounding remainder, so a window holding
    // only zeros reports exactly 0.
    return ch.silent() ? 0.0 : ch.sum;
}
} // namespace ryx
