/*
 * Resets the display lists, counters and ranges to their defaults, and stores (first, second)
 * pairs per channel and loudness type. Both pair setters hand a small lambda to forEach, which
 * alone decides which channels and types a request reaches, so the two cannot differ in their
 * targets. Reading is narrower than writing: get takes one concrete type and channel and answers a
 * wildcard with the default pair.
 */
#include <ryx_loudness/engine/history/LoudnessHistoryStatistics.h>

namespace ryx
{
namespace
{
constexpr std::pair<float, float> defaultPair{LoudnessHistoryStatistics::defaultMinimumDb,
                                              LoudnessHistoryStatistics::defaultMaximumDb};
}

void LoudnessHistoryStatistics::reset()
{
    for (auto& v : values)
        v.clear();
    for (auto& v : moreValues)
        v.clear();
    counters.fill(0);
    displayMinimumDb.fill(defaultMinimumDb);
    displayMaximumDb.fill(defaultMaximumDb);
    for (auto& t : texts)
        t.clear();
}

void LoudnessHistoryRanges::resize(int channels)
{
    Record fresh;
    fresh.fill(defaultPair);
    records.resize(static_cast<size_t>(std::max(0, channels)), fresh);
}

template <typename Fn> void LoudnessHistoryRanges::forEach(int type, int channel, Fn&& fn) noexcept
{
    const bool allTypes = type == LOUDNESS_WINDOW_AUTO;
    if (!allTypes && (type < 0 || type >= kLoudnessWindowTypeCount))
        return;
    // A linked type ignores the channel argument, even an out-of-range one, and reaches every
    // record. With the automatic type the channel still counts: channel 2 writes the twelve pairs
    // of record 2 only, linked types included.
    const bool allChannels = channel == -1 || (!allTypes && isLinkedWindowType(type));
    if (!allChannels && (channel < 0 || channel >= getChannelCount()))
        return;
    for (int c = 0; c < getChannelCount(); ++c)
    {
        if (!allChannels && c != channel)
            continue;
        auto& record = records[static_cast<size_t>(c)];
        for (int t = 0; t < kLoudnessWindowTypeCount; ++t)
            if (allTypes || t == type)
                fn(record[static_cast<size_t>(t)]);
    }
}

void LoudnessHistoryRanges::setFirst(float value, int type, int channel) noexcept
{
    forEach(type, channel, [value](std::pair<float, float>& p) { p.first = value; });
}

void LoudnessHistoryRanges::setSecond(float value, int type, int channel) noexcept
{
    forEach(type, channel, [value](std::pair<float, float>& p) { p.second = value; });
}

std::pair<float, float> LoudnessHistoryRanges::get(int type, int channel) const noexcept
{
    if (type < 0 || type >= kLoudnessWindowTypeCount || channel < 0 || channel >= getChannelCount())
        return defaultPair;
    return records[static_cast<size_t>(channel)][static_cast<size_t>(type)];
}
} // namespace ryx
