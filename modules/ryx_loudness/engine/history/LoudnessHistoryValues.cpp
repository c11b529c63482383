/*
 * Keeps a circular buffer of values per channel and updates the statistics as values enter and
 * leave, so that no reading has to walk the ring. The mean comes from a sum and count of the
 * finite values still stored, the largest and smallest are held until clear or resetPeakHold, and
 * the windowed maximum and minimum come from two running extremum objects fed by push. trim drops
 * old values through popOldest and then calls setLength, which relies on the rings already
 * fitting. Until configure has run there are no channels, and push stores nothing.
 */
#include <ryx_loudness/engine/history/LoudnessHistoryValues.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
constexpr float kAboveAnyLevel = std::numeric_limits<float>::infinity();
}

void LoudnessHistoryValues::configure(int channelCount, int newLength)
{
    channelCount = std::max(0, channelCount);
    newLength = std::max(1, newLength);
    if (channelCount != getChannelCount() || newLength != length)
    {
        channels.assign(static_cast<size_t>(channelCount), Channel{});
        for (auto& ch : channels)
            ch.ring.assign(static_cast<size_t>(newLength), 0.0f);
        length = newLength;
        runningMax.reset(length, channelCount);
        runningMin.reset(length, channelCount);
    }
    // Needed after a rebuild too: a fresh Channel starts with largest and smallest at 0, and a
    // largest of 0 would hide a first value of -23 dB.
    clear();
}

void LoudnessHistoryValues::clear()
{
    for (auto& ch : channels)
    {
        ch.head = 0;
        ch.count = 0;
        ch.finiteSum = 0.0;
        ch.finiteCount = 0;
        ch.largest = kNoLevel;
        ch.smallest = kAboveAnyLevel;
    }
    runningMax.clear();
    runningMin.clear();
}

void LoudnessHistoryValues::resetPeakHold() noexcept
{
    for (auto& ch : channels)
    {
        ch.largest = kNoLevel;
        ch.smallest = kAboveAnyLevel;
    }
}

void LoudnessHistoryValues::forget(Channel& ch, float value) noexcept
{
    if (std::isfinite(value))
    {
        ch.finiteSum -= value;
        --ch.finiteCount;
        // Repeated adding and subtracting can leave a rounding residue in the sum. With no finite
        // value left the true sum is zero, so the residue is dropped here instead of shifting
        // later means.
        if (ch.finiteCount == 0)
            ch.finiteSum = 0.0;
    }
}

std::optional<float> LoudnessHistoryValues::push(int channel, float value)
{
    if (channel < 0 || channel >= getChannelCount())
        return std::nullopt;
    auto& ch = channels[static_cast<size_t>(channel)];
    std::optional<float> overwritten;
    const int capacity = static_cast<int>(ch.ring.size());
    if (ch.count == capacity)
    {
        // In a full ring head is both the oldest value and the next slot to write, so the value is
        // read and taken out of the sum before it is overwritten. With capacity 3 and head 2, slot
        // 2 takes the new value and head wraps to 0.
        overwritten = ch.ring[static_cast<size_t>(ch.head)];
        forget(ch, *overwritten);
        ch.ring[static_cast<size_t>(ch.head)] = value;
        ch.head = (ch.head + 1) % capacity;
    }
    else
    {
        // With capacity 4, head 3 and count 2 the stored values lie in slots 3 and 0, and the new
        // one goes to (3 + 2) % 4 = 1.
        ch.ring[static_cast<size_t>((ch.head + ch.count) % capacity)] = value;
        ++ch.count;
    }
    if (std::isfinite(value))
    {
        ch.finiteSum += value;
        ++ch.finiteCount;
        ch.largest = std::max(ch.largest, value);
        ch.smallest = std::min(ch.smallest, value);
    }
    // Every value takes a window place; infinite values never become the extremum.
    const bool finite = std::isfinite(value);
    // Each window gets the value that cannot win there: minus infinity for the maximum, plus
    // infinity for the minimum. A raw -inf would otherwise be the minimum until it left the
    // window.
    runningMax.addSample(finite ? value : kNoLevel, channel);
    runningMin.addSample(finite ? value : kAboveAnyLevel, channel);
    return overwritten;
}

// Checks neither the channel nor for an empty ring; trim calls it only for existing channels whose
// size exceeds the wanted length.
float LoudnessHistoryValues::popOldest(int channel)
{
    auto& ch = channels[static_cast<size_t>(channel)];
    const float value = ch.ring[static_cast<size_t>(ch.head)];
    ch.head = (ch.head + 1) % static_cast<int>(ch.ring.size());
    --ch.count;
    forget(ch, value);
    return value;
}

void LoudnessHistoryValues::setLength(int newLength)
{
    // At least one slot keeps the modulo by the ring size defined.
    newLength = std::max(1, newLength);
    if (newLength == length)
        return;
    for (auto& ch : channels)
    {
        // The caller has trimmed every ring to the new length.
        std::vector<float> next(static_cast<size_t>(newLength));
        // Unrolls the ring oldest first, which lets head restart at 0. With 4 slots, head 3 and
        // count 2, slots 3 and 0 move to 0 and 1. A count above newLength would write past the end
        // of next.
        for (int i = 0; i < ch.count; ++i)
            next[static_cast<size_t>(i)] =
                ch.ring[static_cast<size_t>((ch.head + i) % static_cast<int>(ch.ring.size()))];
        ch.ring.swap(next);
        ch.head = 0;
    }
    length = newLength;
    runningMax.setWindowLength(length);
    runningMin.setWindowLength(length);
}

const LoudnessHistoryValues::Channel* LoudnessHistoryValues::find(int channel) const noexcept
{
    return channel >= 0 && channel < getChannelCount() ? &channels[static_cast<size_t>(channel)] : nullptr;
}

int LoudnessHistoryValues::size(int channel) const noexcept
{
    const auto* ch = find(channel);
    return ch != nullptr ? ch->count : 0;
}

float LoudnessHistoryValues::at(int channel, int i) const noexcept
{
    const auto* ch = find(channel);
    if (ch == nullptr || i < 0 || i >= ch->count)
        return kNoLevel;
    return ch->ring[static_cast<size_t>((ch->head + i) % static_cast<int>(ch->ring.size()))];
}

float LoudnessHistoryValues::latest(int channel) const noexcept
{
    // An empty or unknown channel gives index -1, which at answers with kNoLevel.
    return at(channel, size(channel) - 1);
}

float LoudnessHistoryValues::getLargest(int channel) const noexcept
{
    const auto* ch = find(channel);
    return ch != nullptr ? ch->largest : kNoLevel;
}

float LoudnessHistoryValues::getSmallest(int channel) const noexcept
{
    const auto* ch = find(channel);
    return ch != nullptr ? ch->smallest : kAboveAnyLevel;
}

float LoudnessHistoryValues::getMean(int channel) const noexcept
{
    const auto* ch = find(channel);
    if (ch == nullptr || ch->finiteCount == 0)
        return kNoLevel;
    return static_cast<float>(ch->finiteSum / ch->finiteCount);
}

float LoudnessHistoryValues::getMax(int channel) const noexcept
{
    return runningMax.getExtremum(channel);
}

float LoudnessHistoryValues::getMin(int channel) const noexcept
{
    return runningMin.getExtremum(channel);
}
} // namespace ryx
