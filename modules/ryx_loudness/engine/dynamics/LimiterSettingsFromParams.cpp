/*
 * Reads the parameter store and fills two plain structs by value, so the code that uses them needs
 * no parameter slots and keeps the numbers it was given when a parameter changes later. One
 * function fills the transfer curve and picks between two sets of range slots by loudness type.
 * The other fills the gain settings, walking a table that maps a stage index to that stage's six
 * slots. Values are copied as read, with no clamping or unit conversion here, and the two
 * functions share no state and need no call order.
 */
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/framework/LoudnessParams.h>

namespace ryx
{
namespace
{
/** Parameter slots of one stage, in the order of limiterStages. */
struct StageSlots
{
    // Read with getBool, as is link; the four slots after them are read with getFloat. All six are
    // plain ints filled by position, so swapping two in a table row still compiles but reads the
    // wrong parameter.
    int enable;
    int link;
    int threshold;
    int ceiling;
    int attack;
    int lookahead;
};

// The row index is also the index into the settings' stages, so rows and limiterStages must be
// reordered together. If limiterStageCount grows without a new row here, the extra row is
// zero-filled and silently reads slot 0 for all six values.
constexpr StageSlots stageSlots[limiterStageCount] = {
    {PLUGIN_PARAM_BOOL_ENABLE_INTEGRATED, PLUGIN_PARAM_BOOL_CHANNEL_LINK_INTEGRATED,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_INTEGRATED, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_INTEGRATED,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_INTEGRATED, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_INTEGRATED},
    {PLUGIN_PARAM_BOOL_ENABLE_SHORT_TERM, PLUGIN_PARAM_BOOL_CHANNEL_LINK_SHORT_TERM,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_SHORT_TERM, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_SHORT_TERM,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_SHORT_TERM, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_SHORT_TERM},
    {PLUGIN_PARAM_BOOL_ENABLE_MOMENTARY, PLUGIN_PARAM_BOOL_CHANNEL_LINK_MOMENTARY,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_MOMENTARY, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_MOMENTARY,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_MOMENTARY, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY},
    {PLUGIN_PARAM_BOOL_ENABLE_RMS, PLUGIN_PARAM_BOOL_CHANNEL_LINK_RMS,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_RMS, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_RMS,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_RMS, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_RMS},
    {PLUGIN_PARAM_BOOL_ENABLE_PEAK, PLUGIN_PARAM_BOOL_CHANNEL_LINK_PEAK,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_PEAK, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_PEAK,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_PEAK, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_PEAK},
    {PLUGIN_PARAM_BOOL_ENABLE_TRUE_PEAK, PLUGIN_PARAM_BOOL_CHANNEL_LINK_TRUE_PEAK,
     PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_TRUE_PEAK, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_TRUE_PEAK,
     PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_TRUE_PEAK, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_TRUE_PEAK},
};
} // namespace

LoudnessTransferCurve makeTransferCurve(const PluginParams& params) noexcept
{
    // Read once and reused, so the five range values below come from the same set even if the
    // loudness type changes during the call.
    const bool dbfs =
        LoudnessTransferCurve::usesDbfsRangeSet(params.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    LoudnessTransferCurve c;
    c.sourceMin =
        params.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS);
    c.sourceMax =
        params.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS);
    c.targetMin =
        params.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS);
    c.targetMax =
        params.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS);
    c.threshold =
        params.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS : PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS);
    // Knee, ratios and the two type choices have a single slot each, shared by both range sets.
    c.knee = params.getFloat(PLUGIN_PARAM_FLOAT_KNEE);
    c.ratioCompress = params.getFloat(PLUGIN_PARAM_FLOAT_RATIO_COMPRESS);
    c.ratioExpand = params.getFloat(PLUGIN_PARAM_FLOAT_RATIO_EXPAND);
    c.dynamicsType = params.getInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE);
    c.lowLevelType = params.getInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3);
    return c;
}

LimiterGainSettings makeLimiterGainSettings(const LoudnessParams& params, float compensationDb) noexcept
{
    LimiterGainSettings s;
    s.sampleRate = params.getSampleRate();
    s.hop = params.getBlocksize();
    s.sidechain = params.getBool(PLUGIN_PARAM_BOOL_SIDECHAIN);
    s.lookaheadBudget = params.getLookaheadBudget();
    s.attackBudget = params.getAttackBudget();
    s.vibeCheck = params.getBool(PLUGIN_PARAM_BOOL_VIBE_CHECK);
    // The same slot makeTransferCurve reads, each as of its own call.
    s.dynamicsType = params.getInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE);
    s.maxRangePositive = params.getFloat(PLUGIN_PARAM_FLOAT_MAX_RANGE_POSITIVE);
    s.maxRangeNegative = params.getFloat(PLUGIN_PARAM_FLOAT_MAX_RANGE_NEGATIVE);
    s.ditherStrength = params.getFloat(PLUGIN_PARAM_FLOAT_DITHER_STRENGTH);
    s.ballisticsType = params.getInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE);
    s.releaseUnits = params.getInt(PLUGIN_PARAM_INT_RELEASE_UNITS);
    // All three forms of the hold are copied, whatever releaseUnits says; no choice between them
    // is made here.
    s.releaseHold = params.getFloat(PLUGIN_PARAM_FLOAT_RELEASE_HOLD);
    s.releaseHoldMs = params.getFloat(PLUGIN_PARAM_FLOAT_RELEASE_HOLD_MS);
    s.releaseHoldLookaheadPercent = params.getFloat(PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT);
    s.lookaheadMs = params.getLookaheadMs();
    s.releaseRate = params.getFloat(PLUGIN_PARAM_FLOAT_RELEASE_RATE);
    s.rateMode = params.getInt(PLUGIN_PARAM_INT_RATE_MODE);
    s.releaseSamples = params.getRelease();
    s.compensationDb = compensationDb;
    // Row i fills stage i: i = 1 takes the short-term slots into stages[1]. Disabled stages are
    // filled too, so their thresholds and times are valid whatever the enable flag says.
    for (int i = 0; i < limiterStageCount; ++i)
    {
        const StageSlots& slots = stageSlots[i];
        LimiterStageSettings& stage = s.stages[static_cast<size_t>(i)];
        stage.enabled = params.getBool(slots.enable);
        stage.linked = params.getBool(slots.link);
        stage.threshold = params.getFloat(slots.threshold);
        stage.ceiling = params.getFloat(slots.ceiling);
        stage.attackMs = params.getFloat(slots.attack);
        stage.lookaheadMs = params.getFloat(slots.lookahead);
    }
    return s;
}

} // namespace ryx
