#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterDither.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
constexpr float kUnlimited = std::numeric_limits<float>::infinity();
constexpr float vibeGainDb = 6.0f;
constexpr float vibeTolerance = 0.01f;
constexpr float errorAverageCoefficient = 0.2f;

/** dB to linear gain; -inf, undefined and overflowing values give silence. */
template <typename Sample> Sample gainOf(float db) noexcept
{
    if (!(db > kNoLevel))
        return Sample(0);
    const Sample gain = std::pow(Sample(10), static_cast<Sample>(db) * Sample(0.05));
    return std::isfinite(gain) ? gain : Sample(0);
}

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
    the dB gain of the last sample. */
template <typename Sample>
float applyRamp(const Sample* dry, Sample* out, int numSamples, float applied, float target,
                float step) noexcept
{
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
    for (int k = 0; k < numSamples; ++k)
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
        reached = applyRamp(dry, out, numSamples, applied, target, step);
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
