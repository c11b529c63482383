#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterDither.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginVectorTargets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if RYX_HAS_AVX2_FUNCTIONS
#include <immintrin.h>
#endif

namespace ryx
{
namespace
{
constexpr float kUnlimited = std::numeric_limits<float>::infinity();
constexpr float vibeGainDb = 6.0f;
constexpr float vibeTolerance = 0.01f;
constexpr float errorAverageCoefficient = 0.2f;

constexpr double kLog2Of10 = 3.321928094887362347870319429489390175864831393;
constexpr double kLn2 = 0.693147180559945309417232121458176568;
/** 1.5 x 2^52: adding and subtracting it rounds a double well below 2^51 to a whole number. */
constexpr double kRoundingShift = 6755399441055744.0;
/** Exponents of 10^t beyond which a float is infinite or zero either way. */
constexpr double kExponentLimit = 200.0;

/** 2^f for |f| <= 1/2: the Taylor terms of e^(f ln 2) to the 11th power (relative error below
    1e-13), in Horner form; exactly 1 at 0. Works on doubles and on vectors of doubles. */
template <typename D> inline D exp2Fraction(D f) noexcept
{
    const D x = f * kLn2;
    D p = x * (1.0 / 39916800.0) + 1.0 / 3628800.0;
    p = p * x + 1.0 / 362880.0;
    p = p * x + 1.0 / 40320.0;
    p = p * x + 1.0 / 5040.0;
    p = p * x + 1.0 / 720.0;
    p = p * x + 1.0 / 120.0;
    p = p * x + 1.0 / 24.0;
    p = p * x + 1.0 / 6.0;
    p = p * x + 0.5;
    p = p * x + 1.0;
    return p * x + 1.0;
}

/** 10^t rounded to float, from 2^(t log2 10) in double precision: the nearest float to 10^t
    but for ties closer than the polynomial's error, so at least as close as powf. Exactly 1 at
    0; infinity above the float range, 0 far below it (and for NaN). */
inline float exp10Float(float t) noexcept
{
    double y = static_cast<double>(t) * kLog2Of10;
    y = y > -kExponentLimit ? (y < kExponentLimit ? y : kExponentLimit) : -kExponentLimit;
    const double n = (y + kRoundingShift) - kRoundingShift;
    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return static_cast<float>(exp2Fraction(y - n) * scale);
}

/** dB to linear gain; -inf, undefined and overflowing values give silence. Float gains come
    from exp10Float, double gains from pow. */
template <typename Sample> Sample gainOf(float db) noexcept
{
    if (!(db > kNoLevel))
        return Sample(0);
    Sample gain;
    if constexpr (std::is_same_v<Sample, float>)
        gain = exp10Float(db * 0.05f);
    else
        gain = std::pow(Sample(10), static_cast<Sample>(db) * Sample(0.05));
    return std::isfinite(gain) ? gain : Sample(0);
}

#if defined(__SSE2__)
/** 10^t of four floats: exp10Float lane by lane (the same operations in the same order). */
inline __m128 exp10Floats(__m128 t) noexcept
{
    const __m128d log2Of10 = _mm_set1_pd(kLog2Of10);
    const __m128d low = _mm_set1_pd(-kExponentLimit), high = _mm_set1_pd(kExponentLimit);
    const __m128d shift = _mm_set1_pd(kRoundingShift);
    const __m128i bias = _mm_set1_epi32(1023);
    __m128 result[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m128 part = half == 0 ? t : _mm_movehl_ps(t, t);
        __m128d y = _mm_mul_pd(_mm_cvtps_pd(part), log2Of10);
        // As the scalar clamp: a NaN (never a gain here) goes to the low limit.
        y = _mm_min_pd(_mm_max_pd(y, low), high);
        const __m128d n = _mm_sub_pd(_mm_add_pd(y, shift), shift);
        const __m128i exponent = _mm_add_epi32(_mm_cvtpd_epi32(n), bias);
        const __m128d scale =
            _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(exponent, _mm_setzero_si128()), 52));
        const __m128d f = _mm_sub_pd(y, n);
        __m128d x = _mm_mul_pd(f, _mm_set1_pd(kLn2));
        __m128d p = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(1.0 / 39916800.0)), _mm_set1_pd(1.0 / 3628800.0));
        for (const double c : {1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                               1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0})
            p = _mm_add_pd(_mm_mul_pd(p, x), _mm_set1_pd(c));
        result[half] = _mm_cvtpd_ps(_mm_mul_pd(p, scale));
    }
    return _mm_movelh_ps(result[0], result[1]);
}
#endif

#if RYX_HAS_AVX2_FUNCTIONS
/** exp10Floats of eight floats, four doubles per register (the same operations in the same order). */
RYX_AVX2_FUNCTION inline __m256 exp10Floats8(__m256 t) noexcept
{
    const __m256d log2Of10 = _mm256_set1_pd(kLog2Of10);
    const __m256d low = _mm256_set1_pd(-kExponentLimit), high = _mm256_set1_pd(kExponentLimit);
    const __m256d shift = _mm256_set1_pd(kRoundingShift);
    const __m256i bias = _mm256_set1_epi64x(1023);
    __m128 result[2];
    for (int half = 0; half < 2; ++half)
    {
        __m256d y = _mm256_mul_pd(
            _mm256_cvtps_pd(half == 0 ? _mm256_castps256_ps128(t) : _mm256_extractf128_ps(t, 1)), log2Of10);
        y = _mm256_min_pd(_mm256_max_pd(y, low), high);
        const __m256d n = _mm256_sub_pd(_mm256_add_pd(y, shift), shift);
        const __m256i exponent = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n)), bias);
        const __m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(exponent, 52));
        const __m256d f = _mm256_sub_pd(y, n);
        const __m256d x = _mm256_mul_pd(f, _mm256_set1_pd(kLn2));
        __m256d p = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(1.0 / 39916800.0)),
                                  _mm256_set1_pd(1.0 / 3628800.0));
        for (const double c : {1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                               1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0})
            p = _mm256_add_pd(_mm256_mul_pd(p, x), _mm256_set1_pd(c));
        result[half] = _mm256_cvtpd_ps(_mm256_mul_pd(p, scale));
    }
    return _mm256_set_m128(result[1], result[0]);
}

/** The vector loop of applyRamp for float samples, eight at a time; returns the samples done. */
RYX_AVX2_FUNCTION int applyRampAvx2(const float* dry, float* out, int numSamples, float applied, float target,
                                    float step) noexcept
{
    const __m256 start = _mm256_set1_ps(applied), slope = _mm256_set1_ps(step), end = _mm256_set1_ps(target);
    const __m256 none = _mm256_set1_ps(kNoLevel), infinite = _mm256_set1_ps(kUnlimited);
    const __m256 twentieth = _mm256_set1_ps(0.05f);
    __m256 count = _mm256_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    int k = 0;
    for (; k + 8 <= numSamples; k += 8)
    {
        const __m256 ramp = _mm256_add_ps(start, _mm256_mul_ps(count, slope));
        const __m256 level = step > 0.0f ? _mm256_min_ps(end, ramp) : _mm256_max_ps(end, ramp);
        __m256 gain = exp10Floats8(_mm256_mul_ps(level, twentieth));
        gain = _mm256_and_ps(gain, _mm256_and_ps(_mm256_cmp_ps(level, none, _CMP_GT_OQ),
                                                 _mm256_cmp_ps(gain, infinite, _CMP_LT_OQ)));
        const __m256 samples =
            dry != nullptr ? _mm256_mul_ps(_mm256_loadu_ps(dry + k), gain) : _mm256_setzero_ps();
        _mm256_storeu_ps(out + k, samples);
        count = _mm256_add_ps(count, _mm256_set1_ps(8.0f));
    }
    return k;
}
#endif

template <typename Sample>
void applyConstantGain(const Sample* dry, Sample* out, int numSamples, Sample gain) noexcept
{
    for (int k = 0; k < numSamples; ++k)
        out[k] = dry != nullptr ? dry[k] * gain : Sample(0);
}

/** Target gain before the stages: the vibe check's phase, 0 dB without a usable measurement or
    in bypass, else the transfer curve's distance bounded by the dynamics mode. */
float initialTargetGain(const LimiterGainSettings& settings, const LimiterChannelHop& hop,
                        const LimiterChannelState& state, bool vibe) noexcept
{
    if (vibe)
        return state.vibePhaseLow ? -vibeGainDb : vibeGainDb;
    if (hop.bypass || !std::isfinite(hop.level) || !std::isfinite(hop.target))
        return 0.0f;
    const float t = hop.target - hop.level;
    switch (settings.dynamicsType)
    {
        case 1:
        case 3:
            return std::max(t, settings.maxRangeNegative);
        case 2:
        case 4:
            return std::min(t, settings.maxRangePositive);
        default:
            return t;
    }
}

/** Runs the enabled stages in order, adding the compensation after the Integrated stage, and
    keeps the attack of the stage that limits. */
void planStages(const LimiterGainSettings& settings, const LimiterChannelHop& hop, LimiterChannelState& state,
                LimiterStageContext& context, float& target) noexcept
{
    float bestAttack = kUnlimited;
    float widestAttack = 0.0f;
    for (int s = 0; s < limiterStageCount; ++s)
    {
        const LimiterStageSettings& stage = settings.stages[static_cast<size_t>(s)];
        if (stage.enabled)
        {
            const LimiterStageInfo& info = limiterStages[static_cast<size_t>(s)];
            context.type = stage.linked ? info.windowLinked : info.windowUnlinked;
            context.channel = stage.linked ? 0 : hop.channel;
            context.threshold = stage.threshold;
            context.ceiling = stage.ceiling;
            context.attack =
                LimiterGainComputer::stageSamples(settings.sampleRate, stage.attackMs, settings.attackBudget);
            context.lookahead = LimiterGainComputer::stageSamples(settings.sampleRate, stage.lookaheadMs,
                                                                  settings.lookaheadBudget);
            context.ring = hop.ring;
            context.readRow = hop.readRow;
            context.currentGain = state.appliedGain;
            if (planLookaheadGain(context, target, settings.hop, settings.sidechain))
                bestAttack = std::min(bestAttack, context.attack);
            widestAttack = std::max(widestAttack, context.attack);
        }
        if (s == limiterStageIntegrated && std::isfinite(target) && std::isfinite(settings.compensationDb))
            target += settings.compensationDb;
    }
    if (std::isfinite(bestAttack))
        state.stageAttack = bestAttack;
    if (state.stageAttack == 0.0f)
        state.stageAttack = widestAttack;
}

/** Natural ballistics take the step that reaches the target over the release length; inertial
    ones keep the previous step while it is steeper in the direction of travel. */
float shapedStep(int ballisticsType, float previous, float natural, bool rising) noexcept
{
    switch (ballisticsType)
    {
        case 0:
        case 1:
            return natural;
        case 2:
        case 3:
            return rising ? std::max(previous, natural) : std::min(previous, natural);
        default:
            return 0.0f;
    }
}

/** The rate mode: 0 free, 1 no faster than the release rate, 2 exactly the release rate
    (`rate` is signed with the direction of travel, dB per sample). */
float rateLimitedStep(int rateMode, float step, float rate, bool rising) noexcept
{
    switch (rateMode)
    {
        case 0:
            return step;
        case 1:
            return rising ? std::min(step, rate) : std::max(step, rate);
        case 2:
            return rate;
        default:
            return 0.0f;
    }
}

/** Per-sample step toward the target; updates the times of the last fall and rise. A rise
    waits for the release hold after the last fall. */
float ballisticStep(const LimiterGainSettings& settings, LimiterChannelState& state, float target,
                    float applied, double now) noexcept
{
    const float distance = target - applied;
    const float rate = static_cast<float>(settings.releaseRate / settings.sampleRate);
    const float release = static_cast<float>(settings.releaseSamples);
    if (target > applied)
    {
        if (std::isinf(state.lastFall))
            state.lastFall = now;
        float length = settings.releaseUnits == 3 ? state.stageAttack : release;
        if (LimiterGainComputer::releaseHoldSamples(settings) > now - state.lastFall)
            length = kUnlimited;
        state.lastRise = now;
        const float step = shapedStep(settings.ballisticsType, state.step, distance / length, true);
        return rateLimitedStep(settings.rateMode, step, rate, true);
    }
    if (target < applied)
    {
        if (std::isinf(state.lastRise))
            state.lastRise = now;
        state.lastFall = now;
        const float step = shapedStep(settings.ballisticsType, state.step, distance / release, false);
        return rateLimitedStep(settings.rateMode, step, -rate, false);
    }
    return 0.0f;
}

/** Writes dry times the ramp from `applied` toward `target` at `step` dB per sample; returns
    the dB gain of the last sample. `wideVectors` allows AVX2 where the processor has it (the
    same values either way). */
template <typename Sample>
float applyRamp(const Sample* dry, Sample* out, int numSamples, float applied, float target, float step,
                bool wideVectors) noexcept
{
    (void)wideVectors; // without AVX2 functions
    if (std::isinf(step))
    {
        applyConstantGain(dry, out, numSamples, gainOf<Sample>(target));
        return target;
    }
    if (step == 0.0f || numSamples <= 0)
    {
        applyConstantGain(dry, out, numSamples, gainOf<Sample>(applied));
        return applied;
    }
    float db = applied;
    int k = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Sample, float>)
    {
        // Eight (with AVX2) or four samples at a time, each lane computing what the loop below
        // computes.
#if RYX_HAS_AVX2_FUNCTIONS
        if (wideVectors && pluginCpuHasAvx2())
            k = applyRampAvx2(dry, out, numSamples, applied, target, step);
#endif
        const __m128 start = _mm_set1_ps(applied), slope = _mm_set1_ps(step), end = _mm_set1_ps(target);
        const __m128 none = _mm_set1_ps(kNoLevel), infinite = _mm_set1_ps(kUnlimited);
        const __m128 twentieth = _mm_set1_ps(0.05f);
        const auto first = static_cast<float>(k);
        __m128 count = _mm_setr_ps(first + 1.0f, first + 2.0f, first + 3.0f, first + 4.0f);
        for (; k + 4 <= numSamples; k += 4)
        {
            const __m128 ramp = _mm_add_ps(start, _mm_mul_ps(count, slope));
            // std::min(ramp, target) and std::max(ramp, target): the target only when it is
            // strictly beyond the ramp.
            const __m128 level = step > 0.0f ? _mm_min_ps(end, ramp) : _mm_max_ps(end, ramp);
            __m128 gain = exp10Floats(_mm_mul_ps(level, twentieth));
            gain = _mm_and_ps(gain, _mm_and_ps(_mm_cmpgt_ps(level, none), _mm_cmplt_ps(gain, infinite)));
            const __m128 samples =
                dry != nullptr ? _mm_mul_ps(_mm_loadu_ps(dry + k), gain) : _mm_setzero_ps();
            _mm_storeu_ps(out + k, samples);
            count = _mm_add_ps(count, _mm_set1_ps(4.0f));
        }
        if (k > 0)
        {
            const float ramp = applied + static_cast<float>(k) * step;
            db = step > 0.0f ? std::min(ramp, target) : std::max(ramp, target);
        }
    }
#endif
    for (; k < numSamples; ++k)
    {
        const float ramp = applied + static_cast<float>(k + 1) * step;
        db = step > 0.0f ? std::min(ramp, target) : std::max(ramp, target);
        out[k] = dry != nullptr ? dry[k] * gainOf<Sample>(db) : Sample(0);
    }
    return db;
}
} // namespace

float LimiterGainComputer::stageSamples(double sampleRate, float ms, int budget) noexcept
{
    const double samples = std::ceil(sampleRate / 1000.0 * static_cast<double>(ms));
    if (!(samples > 0.0))
        return 0.0f;
    return static_cast<float>(std::min(samples, static_cast<double>(std::max(budget, 0))));
}

double LimiterGainComputer::releaseHoldSamples(const LimiterGainSettings& settings) noexcept
{
    const double rate = settings.sampleRate;
    double hold;
    switch (settings.releaseUnits)
    {
        case 1:
            hold = std::ceil(rate / 1000.0 * static_cast<double>(settings.releaseHoldMs));
            break;
        case 2:
            hold = 0.0;
            break;
        case 3:
            hold = std::ceil(std::abs(static_cast<double>(settings.lookaheadMs) *
                                      static_cast<double>(settings.releaseHoldLookaheadPercent) * 0.01) *
                             rate / 1000.0);
            break;
        default:
            hold = std::ceil(static_cast<double>(settings.releaseHold));
    }
    return std::max(0.0, hold);
}

template <typename Sample>
float LimiterGainComputer::process(const LimiterGainSettings& settings, const LimiterChannelHop& hop,
                                   LimiterChannelState& state, LimiterChannelState& slotState,
                                   LimiterStageContext& context, LimiterGainReadouts& readouts,
                                   const Sample* dry, Sample* out, int numSamples) noexcept
{
    const bool vibe = settings.vibeCheck && !hop.bypass;
    float target = initialTargetGain(settings, hop, state, vibe);
    const float unlimitedTarget = target;

    context.beginChannel();
    if (!hop.bypass)
        planStages(settings, hop, state, context, target);

    float applied = state.appliedGain + context.minimumMargin;

    const bool dithered = settings.ballisticsType != 1 && settings.ballisticsType != 3;
    const float q = settings.ditherStrength * 0.25f;
    if (dithered && !hop.bypass && std::isfinite(target) && std::isfinite(applied) && q > 0.0f)
    {
        const float offset = LimiterDither::offsetForHop(slotState, hop.slot, hop.hopCounter, q);
        target = LimiterDither::quantise(target, applied, offset, q);
    }

    state.targetLevel = unlimitedTarget + hop.level;

    float reached;
    if (std::isinf(context.bestSlope) && context.bestSlope > 0.0f && LoudnessParams::equal(applied, target))
    {
        applyConstantGain(dry, out, numSamples, gainOf<Sample>(target));
        state.step = 0.0f;
        state.lastFall = std::numeric_limits<double>::infinity();
        state.lastRise = std::numeric_limits<double>::infinity();
        reached = target;
    }
    else
    {
        float step = ballisticStep(settings, state, target, applied, hop.processedSamples);
        if (step > context.bestSlope)
        {
            const float planned = static_cast<float>(numSamples) * context.bestSlope + applied;
            if (target > planned)
            {
                target = planned;
                step = context.bestSlope;
            }
        }
        state.step = step;
        reached = applyRamp(dry, out, numSamples, applied, target, step, context.wideVectors);
    }
    readouts.gainStep = state.step;

    const float error = 0.5f * (target - reached);
    if (std::isfinite(error))
        readouts.gainErrorAverage =
            (1.0f - errorAverageCoefficient) * readouts.gainErrorAverage + errorAverageCoefficient * error;

    state.appliedGain = reached;

    if (vibe && std::isfinite(reached))
    {
        if (state.vibePhaseLow && reached <= std::max(target, -vibeGainDb) + vibeTolerance)
            state.vibePhaseLow = false;
        else if (!state.vibePhaseLow && reached >= std::min(target, vibeGainDb) - vibeTolerance)
            state.vibePhaseLow = true;
    }
    return reached;
}

template float LimiterGainComputer::process<float>(const LimiterGainSettings&, const LimiterChannelHop&,
                                                   LimiterChannelState&, LimiterChannelState&,
                                                   LimiterStageContext&, LimiterGainReadouts&, const float*,
                                                   float*, int) noexcept;
template float LimiterGainComputer::process<double>(const LimiterGainSettings&, const LimiterChannelHop&,
                                                    LimiterChannelState&, LimiterChannelState&,
                                                    LimiterStageContext&, LimiterGainReadouts&, const double*,
                                                    double*, int) noexcept;

} // namespace ryx
