/*
 * Produces a small repeatable gain offset per slot and hop, and rounds gain changes to whole steps
 * with it.
 */
#include <ryx_loudness/engine/dynamics/LimiterDither.h>

#include <cmath>

namespace ryx
{
uint32_t LimiterDither::xorshift32(uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint32_t LimiterDither::seedForSlot(int slot) noexcept
{
    const uint32_t seed = (static_cast<uint32_t>(slot) + 1u) * 0x9E3779B9u ^ 0xA5A5A5A5u;
    // Xorshift maps 0 to 0 forever, and a zero state also means unseeded.
    return seed != 0 ? seed : 0xA5A5A5A5u;
}

float LimiterDither::offsetForHop(LimiterChannelState& slotState, int slot, uint64_t hopCounter,
                                  float q) noexcept
{
    if (slotState.ditherState == 0)
        slotState.ditherState = seedForSlot(slot);
    if (slotState.ditherDrawHop != hopCounter)
    {
        slotState.ditherDrawHop = hopCounter;
        const uint32_t u1 = xorshift32(slotState.ditherState);
        const uint32_t u2 = xorshift32(u1);
        slotState.ditherState = u2;
        constexpr double scale = 1.0 / 4294967296.0;
        // The difference of two draws centres the offset on zero: draws scaled to 0.75 and 0.25
        // give q / 4.
        slotState.ditherOffset = static_cast<float>((u1 * scale - u2 * scale) * (q * 0.5));
    }
    return slotState.ditherOffset;
}

float LimiterDither::quantise(float target, float appliedGain, float offset, float q) noexcept
{
    // From -1 dB to -3.2 dB with q 0.5 and no offset, -4.4 steps round to -4, giving -3 dB.
    return std::round((target - appliedGain + offset) / q) * q + appliedGain;
}

} // namespace ryx
