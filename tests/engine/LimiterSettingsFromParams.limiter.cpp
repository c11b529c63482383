#include <ryx_loudness/engine/LimiterSettingsFromParams.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <set>

namespace ryx
{
TEST(LimiterSettingsFromParams, StagesComeFromTheirOwnSlotsInProcessingOrder)
{
    LoudnessParams p;
    struct Slots
    {
        int enable, link, threshold, ceiling, attack, lookahead;
    };
    // Processing order: Integrated, Short-term, Momentary, RMS, Peak, True Peak.
    const Slots slots[limiterStageCount] = {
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
    for (int i = 0; i < limiterStageCount; ++i)
    {
        p.setBool(slots[i].enable, i % 2 == 0);
        p.setBool(slots[i].link, i % 3 == 0);
        p.setFloat(slots[i].threshold, -10.0f - static_cast<float>(i));
        p.setFloat(slots[i].ceiling, -2.0f - 0.25f * static_cast<float>(i));
        p.setFloat(slots[i].attack, 1.0f + static_cast<float>(i));
        p.setFloat(slots[i].lookahead, 2.0f + static_cast<float>(i));
    }
    const LimiterGainSettings s = makeLimiterGainSettings(p, 1.25f);
    std::set<float> thresholds;
    for (int i = 0; i < limiterStageCount; ++i)
    {
        const LimiterStageSettings& stage = s.stages[static_cast<size_t>(i)];
        EXPECT_EQ(stage.enabled, p.getBool(slots[i].enable)) << i;
        EXPECT_EQ(stage.linked, p.getBool(slots[i].link)) << i;
        EXPECT_EQ(stage.threshold, p.getFloat(slots[i].threshold)) << i;
        EXPECT_EQ(stage.ceiling, p.getFloat(slots[i].ceiling)) << i;
        EXPECT_EQ(stage.attackMs, p.getFloat(slots[i].attack)) << i;
        EXPECT_EQ(stage.lookaheadMs, p.getFloat(slots[i].lookahead)) << i;
        thresholds.insert(stage.threshold);
    }
    EXPECT_EQ(thresholds.size(), static_cast<size_t>(limiterStageCount)) << "each stage reads its own slot";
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
    ASSERT_NE(p.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS), p.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS));
    for (int type : {0, 1, 3, 4, 8, 9, 10, 13})
    {
        p.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, type);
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
