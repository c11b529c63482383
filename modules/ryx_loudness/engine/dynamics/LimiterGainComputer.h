#pragma once

// The limiter's per-channel gain computer: target gain from the look-ahead measurement, the six
// limiting stages with the learnt compensation, dithered quantisation and ballistics, and the
// gain ramp applied to one hop.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterChannelState.h>
#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>

#include <array>
#include <cstdint>

namespace ryx
{
/** The limiting stages in processing order, with their loudness window types. */
struct LimiterStageInfo
{
    LoudnessAlgorithmType algorithmType;
    LoudnessWindowType windowUnlinked; ///< measured per channel
    LoudnessWindowType windowLinked;   ///< measured over the linked channels
};

enum LimiterStage
{
    limiterStageIntegrated = 0,
    limiterStageShortTerm,
    limiterStageMomentary,
    limiterStageRMS,
    limiterStagePeak,
    limiterStageTruePeak,
    limiterStageCount
};

inline constexpr std::array<LimiterStageInfo, limiterStageCount> limiterStages{{
    {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_WINDOW_INTEGRATED, LOUDNESS_WINDOW_INTEGRATED_LINKED},
    {LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_WINDOW_SHORT_TERM, LOUDNESS_WINDOW_SHORT_TERM_LINKED},
    {LOUDNESS_ALGORITHM_MOMENTARY, LOUDNESS_WINDOW_MOMENTARY, LOUDNESS_WINDOW_MOMENTARY_LINKED},
    {LOUDNESS_ALGORITHM_RMS, LOUDNESS_WINDOW_RMS, LOUDNESS_WINDOW_RMS_LINKED},
    {LOUDNESS_ALGORITHM_PEAK, LOUDNESS_WINDOW_PEAK, LOUDNESS_WINDOW_PEAK_LINKED},
    {LOUDNESS_ALGORITHM_TRUE_PEAK, LOUDNESS_WINDOW_TRUE_PEAK, LOUDNESS_WINDOW_TRUE_PEAK_LINKED},
}};

/** Parameters of one limiting stage. */
struct LimiterStageSettings
{
    bool enabled = false;
    bool linked = false;      ///< channel link: measure all channels as one
    float threshold = 0.0f;   ///< dB
    float ceiling = 0.0f;     ///< dB; makeup = ceiling - threshold
    float attackMs = 0.0f;    ///< ms
    float lookaheadMs = 0.0f; ///< ms
};

/** The gain computer's parameters as plain values (the engine copies them from its parameter
    store once per block). */
struct LimiterGainSettings
{
    double sampleRate = 48000.0;
    int hop = 512;                 ///< block size, samples
    bool sidechain = false;        ///< peak stages read the main input's measurement
    int lookaheadBudget = 0;       ///< samples; bounds every stage's look-ahead
    int attackBudget = 0;          ///< samples; bounds every stage's attack
    bool vibeCheck = false;        ///< already false while bypassed
    int dynamicsType = 0;          ///< bounds the target gain (see the transfer curve's modes)
    float maxRangePositive = 0.0f; ///< dB, upper bound of upward modes
    float maxRangeNegative = 0.0f; ///< dB, lower bound of downward modes
    float ditherStrength = 0.0f;   ///< quantisation step = strength x 0.25 dB
    int ballisticsType = 0; ///< 0 natural dithered, 1 natural direct, 2 inertial dithered, 3 inertial direct
    int releaseUnits = 0;   ///< selects the release hold (0 samples, 1 ms, 2 none, 3 look-ahead percent)
    float releaseHold = 0.0f; ///< samples
    float releaseHoldMs = 0.0f;
    float releaseHoldLookaheadPercent = 0.0f;
    float lookaheadMs = 0.0f;    ///< the look-ahead time, ms (signed)
    float releaseRate = 0.0f;    ///< dB per second
    int rateMode = 0;            ///< 0 free, 1 limited to releaseRate, 2 fixed at releaseRate
    int releaseSamples = 0;      ///< release length, samples
    float compensationDb = 0.0f; ///< learnt compensation in effect, added after the Integrated stage
    std::array<LimiterStageSettings, limiterStageCount> stages{};
};

/** One channel's inputs for one hop. */
struct LimiterChannelHop
{
    int channel = 0;     ///< output channel j
    int slot = 0;        ///< measurement slot m of the current loudness type
    float level = 0.0f;  ///< look-ahead level of the current loudness type, dB
    float target = 0.0f; ///< transfer-curve target for that level, dB
    bool bypass = false;
    double processedSamples = 0.0; ///< engine's processed-samples counter
    uint64_t hopCounter = 0;       ///< hops output since preparation
    const LimiterMeasurementRing* ring = nullptr;
    int readRow = 0; ///< ring row of the hop being output
};

/** Engine readouts the gain computer updates. */
struct LimiterGainReadouts
{
    float gainStep = 0.0f;         ///< per-sample step of the last processed channel, dB
    float gainErrorAverage = 0.0f; ///< average of half the distance from target to reached gain, dB
};

/** Turns one channel's measurement into its gain for one hop and applies it. Audio thread,
    under the DSP lock; no allocation. */
struct LimiterGainComputer
{
    /** Processes one hop of channel hop.channel: fills out[0..numSamples) with dry times the
        gain ramp (dry may be null for silence; out may equal dry) and returns the gain reached
        in dB, which is also stored as the channel's applied gain. `state` is the channel's
        state, `slotState` the state of its measurement slot (whose dither generator is used;
        may be the same object). The float and double forms differ only in the precision of the
        linear gains. */
    template <typename Sample>
    static float process(const LimiterGainSettings& settings, const LimiterChannelHop& hop,
                         LimiterChannelState& state, LimiterChannelState& slotState,
                         LimiterStageContext& context, LimiterGainReadouts& readouts, const Sample* dry,
                         Sample* out, int numSamples) noexcept;

    /** A stage time in whole samples: ceil(rate / 1000 x ms), within 0 .. budget. */
    static float stageSamples(double sampleRate, float ms, int budget) noexcept;

    /** Release hold in samples for `settings.releaseUnits`, never below 0. */
    static double releaseHoldSamples(const LimiterGainSettings& settings) noexcept;
};

} // namespace ryx
