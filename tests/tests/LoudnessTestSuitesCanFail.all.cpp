// The self-test suites can fail: test engines that get one thing wrong on purpose (a latency one
// sample off, a parameter the reset leaves alone) make the matching suite fail with its own
// message, and the same suites pass on the product's engine.

#include "tests/SelfTestSupport.h"

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using ryx::LoudnessTest;
using ryx::test::endsWith;
using ryx::test::failureOf;

/** Reports the engine's latency one sample late. */
class LatencyOffByOne : public LoudnessTest
{
public:
    LatencyOffByOne()
        : LoudnessTest(32)
    {
    }

protected:
    int getProcessingLatency() override { return LoudnessTest::getProcessingLatency() + 1; }
};

/** A reset that keeps one published parameter as it is. */
class ResetSkipsOneParameter : public LoudnessTest
{
public:
    ResetSkipsOneParameter()
        : LoudnessTest(42)
    {
    }

protected:
    void resetParamsOf(ryx::Loudness& engine) override
    {
        engine.resetParams(true, true, true,
                           [](int kind, int index) {
                               return kind == ryx::PLUGIN_PARAM_KIND_FLOAT &&
                                      index == ryx::PLUGIN_PARAM_FLOAT_PANEL_PARAM1;
                           });
    }
};

TEST(LoudnessTestSuitesCanFail, ALatencyOneSampleOffFailsTheLatencySuite)
{
    LatencyOffByOne wrong;
    const std::string failure = failureOf([&] { wrong.runLatencyTest(); });
    EXPECT_EQ(failure.rfind("Test failure: detectedSample == latencySamples\n", 0), 0u) << failure;
    EXPECT_TRUE(endsWith(failure, "  Func: operator ()\n")) << failure;

    LoudnessTest right(32);
    EXPECT_EQ(failureOf([&] { right.runLatencyTest(); }), "");
}

TEST(LoudnessTestSuitesCanFail, AResetThatSkipsAParameterFailsTheResetCoverageSuite)
{
    ResetSkipsOneParameter wrong;
    const std::string failure = failureOf([&] { wrong.runResetParamsCoverageTest(); });
    EXPECT_EQ(failure.rfind("Test failure: resetParams did not set 1 dirty registered parameter(s):\n"
                            "  float panelParam1\n",
                            0),
              0u)
        << failure;
    EXPECT_TRUE(endsWith(failure, "  Func: runResetParamsCoverageTest\n")) << failure;

    LoudnessTest right(42);
    EXPECT_EQ(failureOf([&] { right.runResetParamsCoverageTest(); }), "");
}

} // namespace
