/*
 * Checks how a parameter set becomes the limiter's gain settings and the loudness transfer curve.
 * Each test writes parameters, builds the result with makeLimiterGainSettings or
 * makeTransferCurve, and compares its fields largely with what the same parameter object gives
 * back. Reading the expected values back, instead of repeating the literals, keeps the comparison
 * on the mapping itself, whatever the setters store. The tests share no state.
 */
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

namespace ryx
{
TEST(LimiterSettingsFromParams, StagesFollowTheProcessingOrderNotTheParameterOrder)
{
    // The stages run Integrated, Short-term, Momentary, RMS, Peak, True Peak; the parameter
    // families list Momentary first and Integrated last.
    struct Case
    {
        int stage;
        int enable;
    };
    const Case cases[] = {
        {limiterStageIntegrated, PLUGIN_PARAM_BOOL_ENABLE_INTEGRATED},
        {limiterStageShortTerm, PLUGIN_PARAM_BOOL_ENABLE_SHORT_TERM},
        {limiterStageMomentary, PLUGIN_PARAM_BOOL_ENABLE_MOMENTARY},
        {limiterStageRMS, PLUGIN_PARAM_BOOL_ENABLE_RMS},
        {limiterStagePeak, PLUGIN_PARAM_BOOL_ENABLE_PEAK},
        {limiterStageTruePeak, PLUGIN_PARAM_BOOL_ENABLE_TRUE_PEAK},
    };
    for (const Case& k : cases)
    {
        // One stage is switched on per pass and all six flags are written, so the parameter
        // defaults have no influence. A mapping that went by position in the parameter family
        // would enable the wrong index and fail here.
        LoudnessParams p;
        for (const Case& other : cases)
            p.setBool(other.enable, other.stage == k.stage);
        const LimiterGainSettings s = makeLimiterGainSettings(p, 0.0f);
        for (int i = 0; i < limiterStageCount; ++i)
            EXPECT_EQ(s.stages[static_cast<size_t>(i)].enabled, i == k.stage)
                << "enabled " << k.stage << ", stage " << i;
    }

    LoudnessParams p;
    // The first and last stages get opposite link flags, and other values go to one of the two, so
    // a value that lands in the wrong stage shows up.
    p.setBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_INTEGRATED, true);
    p.setBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_TRUE_PEAK, false);
    p.setFloat(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_INTEGRATED, -20.0f);
    p.setFloat(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_TRUE_PEAK, -1.5f);
    p.setFloat(PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_TRUE_PEAK, 3.0f);
    p.setFloat(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_INTEGRATED, 7.0f);
    const LimiterGainSettings s = makeLimiterGainSettings(p, 1.25f);
    const LimiterStageSettings& integrated = s.stages[limiterStageIntegrated];
    const LimiterStageSettings& truePeak = s.stages[limiterStageTruePeak];
    EXPECT_TRUE(integrated.linked);
    EXPECT_FALSE(truePeak.linked);
    EXPECT_EQ(integrated.threshold, p.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_INTEGRATED));
    EXPECT_EQ(integrated.lookaheadMs, p.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_INTEGRATED));
    EXPECT_EQ(truePeak.ceiling, p.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_TRUE_PEAK));
    EXPECT_EQ(truePeak.attackMs, p.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_TRUE_PEAK));
    // The compensation is passed as an argument and must arrive unchanged; 1.25 has an exact float
    // form, so testing for equality is fine.
    EXPECT_EQ(s.compensationDb, 1.25f);
    EXPECT_EQ(s.hop, p.getBlocksize());
    EXPECT_EQ(s.releaseSamples, p.getRelease());
    EXPECT_EQ(s.lookaheadBudget, p.getLookaheadBudget());
    EXPECT_EQ(s.attackBudget, p.getAttackBudget());
}

TEST(LimiterSettingsFromParams, TransferCurveUsesTheRangeSetOfTheLoudnessType)
{
    LoudnessParams p;
    p.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -41.0f);
    p.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS, -33.0f);
    p.setFloat(PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS, -23.0f);
    p.setFloat(PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS, -3.0f);
    // If both minimums were stored as the same number, the sourceMin check below could not tell
    // which range set was used.
    ASSERT_NE(p.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS), p.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS));
    for (int type : {0, 1, 3, 4, 8, 9, 10, 13})
    {
        p.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, type);
        // The stored type, not the requested one, decides which range set is expected, so the
        // check still holds if the setter adjusts the value.
        const int stored = p.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
        const bool dbfs = LoudnessTransferCurve::usesDbfsRangeSet(stored);
        const LoudnessTransferCurve c = makeTransferCurve(p);
        EXPECT_EQ(c.sourceMin,
                  p.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS))
            << type;
        EXPECT_EQ(c.threshold,
                  p.getFloat(dbfs ? PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS : PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS))
            << type;
        EXPECT_EQ(c.dynamicsType, p.getInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE));
        EXPECT_EQ(c.lowLevelType, p.getInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3));
    }
}

} // namespace ryx
