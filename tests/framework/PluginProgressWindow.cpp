#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginProgressWindow.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ryx
{
namespace
{
TEST(PluginProgressWindow, RunsInlineWithoutWindowInTestMode)
{
    const ScopedCommandLineForTesting commandLine({"--test"});
    PluginProgressWindow progress("Loading");
    EXPECT_FALSE(progress.hasWindow());

    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    EXPECT_TRUE(progress.run(
        [&]
        {
            ranOn = std::this_thread::get_id();
            return true;
        }));
    EXPECT_EQ(ranOn, caller);
    EXPECT_FALSE(progress.shouldExit());
    EXPECT_TRUE(progress.reportProgress(0.5f));
}

TEST(PluginProgressWindow, InlineRunReturnsTheTaskResult)
{
    const ScopedCommandLineForTesting commandLine({"--captureName=intro"});
    PluginProgressWindow progress("Exporting");
    EXPECT_FALSE(progress.hasWindow());
    EXPECT_FALSE(progress.run([] { return false; }));
}

TEST(PluginProgressWindow, WithoutADisplayTheTaskRunsInline)
{
    if (test::hasDisplay())
        GTEST_SKIP() << "only without a display";
    PluginProgressWindow progress("Loading", true);
    EXPECT_FALSE(progress.hasWindow());
    EXPECT_TRUE(progress.run([] { return true; }));
}

TEST(PluginProgressWindow, WithoutTestOptionsAWindowIsMade)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    const ScopedCommandLineForTesting commandLine({"--test-substr=x", "--testing"});
    PluginProgressWindow progress("Analysing");
    EXPECT_TRUE(progress.hasWindow());
}

TEST(PluginProgressWindow, WindowRunsTheTaskOnItsOwnThread)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    PluginProgressWindow progress("Analysing", true);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> otherThread{false};
    EXPECT_TRUE(progress.run(
        [&]
        {
            otherThread = std::this_thread::get_id() != caller;
            progress.setStatusMessage("working");
            return progress.reportProgress(1.0f);
        }));
    EXPECT_TRUE(otherThread);
}

// The user cancels while the task still works. The task keeps working on its own heap data for
// a while after it sees the request; run must not return (and the holder must not go) before it
// has finished, so the sanitizers see no use after free and the result is the task's own.
TEST(PluginProgressWindow, CancelWaitsForTheRunningTask)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    std::atomic<bool> taskFinished{false};
    std::atomic<bool> sawCancel{false};
    {
        auto progress = std::make_unique<PluginProgressWindow>("Optimizing", true);
        auto data = std::make_shared<std::vector<int>>(1000, 1);
        const bool result = progress->run(
            [&, data]
            {
                juce::MessageManager::callAsync(
                    []
                    {
                        if (auto* modal = juce::Component::getCurrentlyModalComponent())
                            modal->exitModalState(0);
                    });
                while (progress->reportProgress(0.1f))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                sawCancel = true;
                // Still busy long after the request (longer than a short stop time-out would allow).
                for (int round = 0; round < 40; ++round)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    for (auto& value : *data)
                        value += round;
                }
                taskFinished = true;
                return false;
            });
        EXPECT_TRUE(sawCancel);
        EXPECT_TRUE(taskFinished);
        EXPECT_FALSE(result);
        progress.reset();
    }
    EXPECT_TRUE(taskFinished);
}
} // namespace
} // namespace ryx
