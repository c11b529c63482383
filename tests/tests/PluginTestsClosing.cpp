// A runner that goes away while a test waits for the message thread (the self tests make and
// destroy their processors there): closing it on the message thread lets the waiting test finish
// instead of blocking both for good, whether it finishes the queued tests or drops them.

#include "tests/SelfTestSupport.h"

#include <ryx_loudness/framework/PluginMessageThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
class ClosingRunner : public ryx::test::NumberingRunner
{
public:
    using PluginTests::finishAllJobs;
};

TEST(PluginTestsClosing, AJobWaitingForTheMessageThreadFinishesWhileTheRunnerCloses)
{
    for (const bool finishFirst : {true, false})
    {
        ryx::test::Gate gate;
        std::atomic<bool> ranOnMessageThread{false};
        auto runner = std::make_unique<ClosingRunner>();
        runner->queueTest("Closing", "waits for the message thread",
                          [&]
                          {
                              gate.pass();
                              ryx::runOnMessageThread([&] { ranOnMessageThread = true; });
                          });
        runner->setTestsQueued();
        ASSERT_TRUE(gate.waitForArrivals(1));
        gate.openAll();
        if (finishFirst)
            runner->finishAllJobs();
        runner.reset();
        EXPECT_TRUE(ranOnMessageThread.load()) << finishFirst;
    }
}
} // namespace
