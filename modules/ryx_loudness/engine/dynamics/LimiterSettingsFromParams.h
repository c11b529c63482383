#pragma once

// Copies of the parameter store's values that the limiter's DSP pieces take as plain settings.

#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>

namespace ryx
{
class LoudnessParams;
class PluginParams;

/** The transfer curve of the current loudness type (int loudnessTypeV2): the dBFS range set for
    the peak types, the LUFS set for every other value. Any thread; reads without a lock. */
LoudnessTransferCurve makeTransferCurve(const PluginParams& params) noexcept;

/** The gain computer's settings: sample rate, block size, budgets and release in samples, the
    ballistics, dither, vibe check and every stage. `compensationDb` is the compensation gain in
    effect (the live learnt value while learning, else the stored one), which the engine
    resolves. The vibe check is left on here; the gain computer ignores it in bypass. Audio
    thread, once per block; reads without a lock. */
LimiterGainSettings makeLimiterGainSettings(const LoudnessParams& params, float compensationDb) noexcept;

} // namespace ryx
