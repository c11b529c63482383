// The learnt compensation gain in the limiter's block processing: learning brings the output's
// integrated loudness to the target on a steady programme, and switching learning off commits
// the learnt gain, which the chain then keeps applying.

#include "LimiterProcessRig.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

using namespace ryx;
using namespace ryx::test;

namespace
{
using ryx::test::second;

Planar steadyProgramme(int seconds, float rms)
{
    return {steadyNoise(seconds * second, 21, rms), steadyNoise(seconds * second, 22, rms)};
}

Planar tail(const Planar& x, int from)
{
    Planar out;
    for (const auto& channel : x)
        out.emplace_back(channel.begin() + from, channel.end());
    return out;
}
} // namespace

TEST(LimiterProcessCompensation, LearningReachesTheTargetAndCommitsOnSwitchOff)
{
    struct Row
    {
        float rms, target;
        int mode;
        bool linked;
    };
    // The programme reads about -20 LUFS (linked, and per channel as one side of the pair).
    const Row rows[] = {{0.05f, -14.0f, 1, true},
                        {0.05f, -29.0f, 1, false},
                        {0.05f, -26.0f, 0, true},
                        {0.05f, -15.0f, 0, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "target " << row.target << " mode " << row.mode
                                        << (row.linked ? " linked" : " per channel"));
        LimiterRig rig(512, 0, 0);
        rig->setChannelLink(LOUDNESS_ALGORITHM_INTEGRATED, row.linked);
        rig->setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, row.mode);
        rig->setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, row.target);
        rig.prepare(2, 1024);
        rig->setCompensationLearn(true);

        const Planar learnt = rig.render(steadyProgramme(20, row.rms), 1024);
        const float live = rig->learnState.liveGainDeltaDb;
        const auto loudness = [&](const Planar& x) {
            return row.linked ? Ebur128Measure(x, EBUR128_MODE_I).integratedLufs()
                              : perChannelIntegratedLufs(x);
        };
        EXPECT_NEAR(loudness(tail(learnt, 12 * second)), row.target, 0.5f);

        // Switching off stores the learnt gain; the chain keeps it.
        EXPECT_FLOAT_EQ(rig->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f);
        rig->setCompensationLearn(false);
        EXPECT_NEAR(rig->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), live, 0.01f);
        const Planar locked = rig.render(steadyProgramme(6, row.rms), 1024);
        EXPECT_NEAR(loudness(tail(locked, 2 * second)), row.target, 0.5f);
    }
}
