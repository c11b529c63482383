// The limiter's null test can fail: a test engine that sets the learnt compensation back to 0 dB
// when learning ends makes it fail at the commit check, and it passes on the product's engine.

#include "tests/SelfTestSupport.h"

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using ryx::LoudnessTest;
using ryx::test::endsWith;
using ryx::test::failureOf;

/** Sets the learnt compensation back to 0 dB whenever learning ends. */
class DropsCommittedCompensation : public LoudnessTest
{
public:
    DropsCommittedCompensation()
        : LoudnessTest(0)
    {
    }

    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override
    {
        LoudnessTest::boolParameterChanged(index, oldValue, newValue, transient);
        if (index == ryx::PLUGIN_PARAM_BOOL_COMPENSATION_LEARN && oldValue && !newValue)
            setFloat(ryx::PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    }
};

TEST(LoudnessTestSuitesCanFail, DroppingTheCommittedCompensationFailsTheLimiterNullTest)
{
    DropsCommittedCompensation wrong;
    const std::string failure = failureOf([&] { wrong.runNullTest(); });
    EXPECT_EQ(failure.rfind("Test failure: LoudnessParams::equalUI(getCompensationGainDeltaDb(), "
                            "expectedGainDeltaDb)\n",
                            0),
              0u)
        << failure;
    EXPECT_TRUE(endsWith(failure, "  Func: runNullTest\n")) << failure;

    LoudnessTest right(0);
    EXPECT_EQ(failureOf([&] { right.runNullTest(); }), "");
}
} // namespace
