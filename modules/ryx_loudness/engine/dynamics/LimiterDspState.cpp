/*
 * Rebuilds the limiter's per-channel state and its hop buffers, sizing them ahead of block
 * processing.
 */
#include <ryx_loudness/engine/dynamics/LimiterDspState.h>

#include <algorithm>

namespace ryx
{
void LimiterDspState::resetChannels(int channelCount, int lookaheadRows)
{
    channels.assign(static_cast<size_t>(std::max(channelCount, 0)), LimiterChannelState{});
    stageContext.reset(std::max(lookaheadRows, 1) + 2);
    // Reserves capacity only; the ring's contents are filled by its follow().
    columns.reserve(std::max(lookaheadRows, 1), channelCount);
    gainReadouts = LimiterGainReadouts{};
}

void LimiterDspState::resetFeed(int hop, int channelCount)
{
    sourceFeedOffset = 0;
    const auto size = static_cast<size_t>(std::max(hop, 0)) * static_cast<size_t>(std::max(channelCount, 1));
    // Assigning also clears old samples; a hop of 0 or less leaves the buffers empty.
    floatHop.assign(size, 0.0f);
    floatProbeHop.assign(size, 0.0f);
    doubleHop.assign(size, 0.0);
    doubleProbeHop.assign(size, 0.0);
}

} // namespace ryx
