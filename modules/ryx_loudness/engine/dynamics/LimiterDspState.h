#pragma once

// The limiter product's part of the DSP state: the per-channel gain states, the stages'
// planning context, the source meter's read offset and the per-hop scratch buffers.

#include <ryx_loudness/engine/dynamics/LimiterChannelState.h>
#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>
#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

namespace ryx
{
/** The limiter's readouts, written by the block processing on the audio thread and read by the
    GUI and the processor's gain-change write-back without a lock (any thread). */
struct LimiterReadouts
{
    /** Gain reached at the end of the last processed channel's hop, dB (0 when no channel was
        processed in the last hop). */
    std::atomic<float> appliedGainDb{0.0f};
    /** Per-sample gain step of the last processed channel, dB (0 while the gain holds). */
    std::atomic<float> gainStepDb{0.0f};
    /** Exponential average of half the distance between target gain and reached gain, dB. */
    std::atomic<float> gainErrorAverageDb{0.0f};
};

/** Guarded by the engine's DSP mutex, like the rest of the DSP state (except `readouts`).
    Unused (empty) in the gain and contour products. */
struct LimiterDspState
{
    /** One gain state per processed channel (the larger of the prepared input and output
        channel counts); a measurement slot's dither generator lives in the state of that index. */
    std::vector<LimiterChannelState> channels;
    LimiterStageContext stageContext;
    /** The measurement ring by column for the stages' scans; follows the DSP state's
        measurement table at the start of every block. */
    LimiterColumnRing columns;
    /** Read offset of the source meter bank in the input queue, samples: the newest input hop,
        in step with the detector bank. 0 after preparation. */
    int sourceFeedOffset = 0;
    /** Running values of the gain computer (the last processed channel's step and the error
        average), published by the block processing. */
    LimiterGainReadouts gainReadouts;
    /** What the block processing publishes; atomics, read without the DSP mutex. */
    LimiterReadouts readouts;
    /** Meter of the output with the compensation gain taken out, which compensation learning
        reads: learning against the output itself would stop half-way, since the output already
        carries the gain being learnt. Fed only while learning. */
    std::unique_ptr<LoudnessMeter> compensationProbe;
    /** One hop of output, and of the probe's feed, per sample type and channel, channel after
        channel. */
    std::vector<float> floatHop, floatProbeHop;
    std::vector<double> doubleHop, doubleProbeHop;

    /** Fresh gain states for `channelCount` channels, a stage context whose window holds the
        measurement ring's `lookaheadRows` + 2 values and room for the ring's columns. Not for
        the audio thread. */
    void resetChannels(int channelCount, int lookaheadRows);

    /** After the queues were rebuilt for hops of `hop` samples: source feed offset 0 and
        scratch buffers for one hop of `channelCount` channels. Not for the audio thread. */
    void resetFeed(int hop, int channelCount);

    template <typename T> std::vector<T>& hopBuffer() noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return floatHop;
        else
            return doubleHop;
    }
    template <typename T> std::vector<T>& probeBuffer() noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return floatProbeHop;
        else
            return doubleProbeHop;
    }
};

} // namespace ryx
