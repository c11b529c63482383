/*
 * Keeps each channel's candidates for the window extremum in a ring whose capacity equals the
 * window length. addSample removes what the new value supersedes, appends it and expires the
 * front, so getExtremum and getLatestSample only read the two ends. Channels exist only after
 * reset, and until then every query returns the empty value.
 */
#include <ryx_loudness/engine/meter/RunningExtremum.h>

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <algorithm>

namespace ryx
{
template <typename Traits> void RunningExtremum<Traits>::reset(int length, int numChannels)
{
    windowLength = static_cast<unsigned int>(std::max(0, length));
    channels.clear();
    channels.resize(static_cast<std::size_t>(std::max(0, numChannels)));
    for (Channel& ch : channels)
    {
        ch.entries.set_capacity(windowLength);
        PluginResidentMemory::mapRing(ch.entries);
    }
}

template <typename Traits>
void RunningExtremum<Traits>::dropOlderThan(Channel& ch, std::uint32_t length) noexcept
{
    // The unsigned subtraction keeps ages right across a counter wrap: counter 2 and index
    // 4294967295 give age 3.
    while (!ch.entries.empty() && static_cast<std::uint32_t>(ch.counter - ch.entries.front().index) >= length)
        ch.entries.pop_front();
}

template <typename Traits> void RunningExtremum<Traits>::setWindowLength(int length)
{
    const auto newLength = static_cast<unsigned int>(std::max(0, length));
    if (newLength == windowLength)
        return;
    for (Channel& ch : channels)
    {
        // Must come before set_capacity, which discards from the back, the newest entries, when
        // the ring holds more than the new capacity.
        if (newLength < windowLength)
            dropOlderThan(ch, newLength);
        // Every remaining entry is younger than the new length, so none is lost here.
        ch.entries.set_capacity(newLength);
        PluginResidentMemory::mapRing(ch.entries);
    }
    windowLength = newLength;
}

template <typename Traits> void RunningExtremum<Traits>::addSample(float value, int channel) noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()))
        return;
    Channel& ch = channels[static_cast<std::size_t>(channel)];
    ++ch.counter;
    // Values stay ordered from front to back. For a maximum over 3 values, 5, 3, 4 leaves 5, 4;
    // adding 1 brings 5 to age 3, so it is dropped and 4 becomes the front.
    while (!ch.entries.empty() && Traits::supersedes(value, ch.entries.back().value))
        ch.entries.pop_back();
    ch.entries.push_back({value, ch.counter});
    dropOlderThan(ch, windowLength);
}

template <typename Traits> float RunningExtremum<Traits>::getExtremum(int channel) const noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()))
        return Traits::empty;
    const auto& entries = channels[static_cast<std::size_t>(channel)].entries;
    return entries.empty() ? Traits::empty : entries.front().value;
}

template <typename Traits> float RunningExtremum<Traits>::getLatestSample(int channel) const noexcept
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()))
        return Traits::empty;
    const auto& entries = channels[static_cast<std::size_t>(channel)].entries;
    // The newest value is never superseded before the next one arrives, so the back is always the
    // last one added.
    return entries.empty() ? Traits::empty : entries.back().value;
}

template <typename Traits> void RunningExtremum<Traits>::clear() noexcept
{
    for (Channel& ch : channels)
    {
        ch.entries.clear();
        ch.counter = 0;
    }
}

template class RunningExtremum<RunningPeakTraits>;
template class RunningExtremum<RunningMinTraits>;
} // namespace ryx
