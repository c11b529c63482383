#pragma once

// Dithered quantisation of the limiter's target gain.

#include <ryx_loudness/engine/dynamics/LimiterChannelState.h>

#include <cstdint>

namespace ryx
{
/** Deterministic dither of the limiter's target gain: one xorshift32 generator per measurement
    slot, one draw per hop. Audio thread; no allocation. */
struct LimiterDither
{
    /** One xorshift32 step (shifts 13, 17, 5). */
    static uint32_t xorshift32(uint32_t x) noexcept;

    /** Seed of the generator of measurement slot `slot`: ((slot + 1) * 0x9E3779B9) ^ 0xA5A5A5A5
        in 32-bit arithmetic, 0xA5A5A5A5 when that is 0. */
    static uint32_t seedForSlot(int slot) noexcept;

    /** The slot's dither offset in dB for hop `hopCounter` with quantisation step q dB: draws
        two values when the hop differs from the last draw (seeding a zero state first), else
        returns the stored offset. The offset lies within (-q/2, q/2). */
    static float offsetForHop(LimiterChannelState& slotState, int slot, uint64_t hopCounter,
                              float q) noexcept;

    /** Rounds the distance from `appliedGain` to `target` to a whole number of steps q, after
        adding `offset` (halves away from zero); returns the quantised target in dB. */
    static float quantise(float target, float appliedGain, float offset, float q) noexcept;
};

} // namespace ryx
