#pragma once

// Per-channel state of the limiter's gain computer.

#include <cstdint>
#include <limits>

namespace ryx
{
/** Gain state of one output channel, persisting from hop to hop. Created with these values
    whenever the DSP state is rebuilt; written on the audio thread under the DSP lock. */
struct LimiterChannelState
{
    /** Set while the look-ahead is not yet filled; the first normal hop seeds the applied gain
        from the look-ahead target and clears it. */
    bool notReady = false;
    float appliedGain = 0.0f; ///< dB
    float step = 0.0f;        ///< last hop's gain step, dB per sample
    float stageAttack = 0.0f; ///< attack of the stage that limits, samples
    /** Processed-samples time of the last downward and upward gain movement (+inf: none). */
    double lastFall = std::numeric_limits<double>::infinity();
    double lastRise = std::numeric_limits<double>::infinity();
    /** Level the channel aims at before limiting (target gain + level), dB. */
    float targetLevel = -std::numeric_limits<float>::infinity();
    bool vibePhaseLow = true; ///< the vibe check aims at -6 dB while set, else at +6 dB

    // Dither generator of this measurement slot (used for every channel sharing the slot).
    uint64_t ditherDrawHop = ~uint64_t{0}; ///< hop counter value of the last draw
    uint32_t ditherState = 0;              ///< xorshift32 state, 0 until seeded
    float ditherOffset = 0.0f;             ///< dB, reused within a hop
};

} // namespace ryx
