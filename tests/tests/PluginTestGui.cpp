// The test window: rows and their statuses through a run, status colours, column sizes,
// sorting (statuses stay with their tests), the coalesced refresh through command message 0,
// closing while the last job waits for the message thread, and a screenshot during a run.

#include "tests/SelfTestSupport.h"

#include "support/TestArtefacts.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/tests/LoudnessTest.h>
#include <ryx_loudness/tests/PluginTestGui.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ryx::PluginTestGui;
using ryx::PluginTestGuiStandard;
using ryx::ScopedCommandLineForTesting;
using ryx::test::Gate;

using Row = PluginTestGuiStandard::Row;

std::vector<std::string> statuses(PluginTestGuiStandard& window)
{
    std::vector<std::string> result;
    for (const auto& row : window.getRows())
        result.push_back(row.status);
    return result;
}

/** Runs the message loop until `condition` holds; false after 10 s. */
template <class Condition> bool pumpUntil(Condition condition)
{
    // 2000 turns of 5 ms make the 10 s. Must run on the message thread, since these turns are what
    // deliver the posted messages; the final check still counts a condition met in the last turn.
    for (int i = 0; i < 2000 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return condition();
}

TEST(PluginTestGuiRows, FollowTheRunOneWorkerAtATime)
{
    const ryx::test::ScopedTempFolder folder;
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-thread-count=1",
                          "--test-junit-path=" + folder.get().getChildFile("r.xml").getFullPathName()});
    {
        PluginTestGuiStandard window;
        Gate gate;
        // The gate is shared by reference, while the name is copied because the loop variable is
        // gone by the time a later job runs. Only b's expectation fails.
        for (const char* name : {"a", "b", "c"})
            window.queueTest("Held", name,
                             [&gate, name]
                             {
                                 gate.pass();
                                 RYX_TEST_EXPECT(std::string(name) != "b");
                             });
        // A queued job may start at once: only the first can be running before the gate lets it on.
        const auto queued = statuses(window);
        ASSERT_EQ(queued.size(), 3u);
        EXPECT_TRUE(queued[0] == "Queued" || queued[0] == "Running...") << queued[0];
        EXPECT_EQ(queued[1], "Queued");
        EXPECT_EQ(queued[2], "Queued");
        window.setTestsQueued();

        ASSERT_TRUE(gate.waitForArrivals(1));
        EXPECT_EQ(statuses(window), (std::vector<std::string>{"Running...", "Queued", "Queued"}));
        gate.releaseOne();
        // Arrivals add up over the run: the second one is b, which the single worker can reach
        // only after finishing a.
        ASSERT_TRUE(gate.waitForArrivals(2));
        EXPECT_EQ(statuses(window), (std::vector<std::string>{"Success", "Running...", "Queued"}));
        gate.openAll();
        ASSERT_TRUE(ryx::test::waitForReport(window));
        EXPECT_EQ(statuses(window), (std::vector<std::string>{"Success", "Failure", "Success"}));
        EXPECT_EQ(window.getNumRows(), 3);
    }
}

TEST(PluginTestGuiRows, StatusColours)
{
    // Differs from both fixed colours, so it shows when the text colour was kept. The last two
    // cases show that the words are searched inside the status and that Success wins over Failure.
    const juce::Colour text(0xff123456);
    const struct
    {
        const char* status;
        juce::uint32 colour;
    } cases[] = {
        {"Success", 0xff00ff00},
        {"Failure", 0xffff0000},
        {"Running...", 0xff123456},
        {"Queued", 0xff123456},
        {"Failure after Success", 0xff00ff00},
        {"no Failure here", 0xffff0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginTestGuiStandard::statusColour(c.status, text).getARGB(), c.colour) << c.status;
}

TEST(PluginTestGuiRows, ColumnsAutoSizeToTheirWidestText)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    PluginTestGuiStandard window;
    // 58 is the least width. Empty columns get it, and so do ids that are not columns, such as 7
    // here and 9 below.
    for (const int column : {1, 2, 3, 7})
        EXPECT_EQ(window.getColumnAutoSizeWidth(column), 58) << column;

    window.testAdded("Look-ahead budget test (beats)", "LookaheadBudget-beats");
    window.testAdded("Null test", "Null");
    EXPECT_GT(window.getColumnAutoSizeWidth(1), 58);
    EXPECT_GT(window.getColumnAutoSizeWidth(1), window.getColumnAutoSizeWidth(2));
    EXPECT_EQ(window.getColumnAutoSizeWidth(3), 58); // "Queued" is narrower than 50 px
    EXPECT_EQ(window.getColumnAutoSizeWidth(9), 58);
}

TEST(PluginTestGuiRows, SortingKeepsEachStatusOnItsOwnTest)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    PluginTestGuiStandard window;
    // Added as c, a, b, so that sorting by subtest moves each row: c from 0 to 2, a from 1 to 0, b
    // from 2 to 1.
    const int idC = window.testAdded("T", "c");
    const int idA = window.testAdded("T", "a");
    const int idB = window.testAdded("T", "b");

    window.sortOrderChanged(2, true);
    window.sortOrderChanged(2, false); // the direction shown is not applied: ascending again
    // The ids were given out before sorting and must still find their tests in the new rows; used
    // as row numbers they would mark the wrong ones.
    window.testStarted("T", "a", idA);
    window.testFinished("T", "c", idC, false, 1, "broken");
    window.testFinished("T", "a", idA, true, 1, "");

    const auto rows = window.getRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].subtestName, "a");
    EXPECT_EQ(rows[0].status, "Success");
    EXPECT_EQ(rows[1].subtestName, "b");
    EXPECT_EQ(rows[1].status, "Queued");
    EXPECT_EQ(rows[2].subtestName, "c");
    EXPECT_EQ(rows[2].status, "Failure");

    // Alphabetically the order is Failure, Running..., Success. Queued also falls between Failure
    // and Success, so b keeps its row when its status changes to Running....
    window.sortOrderChanged(3, true);
    window.testStarted("T", "b", idB);
    std::vector<std::pair<std::string, std::string>> byStatus;
    for (const auto& row : window.getRows())
        byStatus.emplace_back(row.status, row.subtestName);
    EXPECT_EQ(byStatus, (std::vector<std::pair<std::string, std::string>>{
                            {"Failure", "c"}, {"Running...", "b"}, {"Success", "a"}}));
    window.sortOrderChanged(0, true);
    EXPECT_EQ(window.getRows()[0].subtestName, "c");
}

TEST(PluginTestGuiRows, WorkersRefreshTheTableThroughOneCommandMessage)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    // Counts the refresh commands and passes every command on, so that the real refresh still
    // takes place.
    struct CountingWindow : PluginTestGuiStandard
    {
        int refreshes = 0;
        void handleCommandMessage(int id) override
        {
            refreshes += id == 0 ? 1 : 0;
            PluginTestGuiStandard::handleCommandMessage(id);
        }
    } window;
    window.setBounds(0, 0, 800, 420);
    // The test thread joins without running the message loop, so all five changes are made before
    // the first command can be handled. They must share one message.
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 5; ++i)
                window.testAdded("T", std::to_string(i));
        });
    worker.join();
    EXPECT_EQ(window.getTable().getModel(), &window);
    ASSERT_TRUE(pumpUntil([&] { return window.refreshes > 0; }));
    // Gives any surplus message time to arrive; otherwise the count could be read too early.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(window.refreshes, 1);
    // A command of another id refreshes nothing; a later change posts again.
    window.handleCommandMessage(1);
    // Handling command 0 must allow the next post. If the window still held a refresh to be
    // pending, this change would send nothing and the wait would time out.
    window.testAdded("T", "late");
    ASSERT_TRUE(pumpUntil([&] { return window.refreshes == 2; }));
}

TEST(PluginTestGuiWindow, FramesTheTable)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    PluginTestGui gui;
    EXPECT_EQ(gui.getWidth(), 1280);
    EXPECT_EQ(gui.getHeight(), 720);
    EXPECT_EQ(gui.getStandard().getBounds(), juce::Rectangle<int>(0, 0, 1280, 720));
    EXPECT_EQ(gui.getStandard().getTable().getBounds(), juce::Rectangle<int>(0, 0, 1280, 720));
    gui.setSize(300, 200);
    EXPECT_EQ(gui.getStandard().getTable().getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    const auto& header = gui.getStandard().getTable().getHeader();
    EXPECT_EQ(header.getColumnName(1), "Test");
    // The first two widths, 240 + 400, put the left edge of the status column at x 640, where the
    // screenshot test probes.
    EXPECT_EQ(header.getColumnWidth(1), 240);
    EXPECT_EQ(header.getColumnName(2), "Subtest");
    EXPECT_EQ(header.getColumnWidth(2), 400);
    EXPECT_EQ(header.getColumnName(3), "Status");
    EXPECT_EQ(header.getColumnWidth(3), 100);
}

// Closing the window just as the last job asks the message thread to quit must not deadlock:
// the window waits for the job while the job waits for the message thread. In a child process
// (the quit request stays posted), with a watchdog.
[[noreturn]] void closeWhileQuittingChild()
{
    // A deadlock would hang the child for good. After 20 s this thread ends the process with code
    // 2, which the parent's check for 0 rejects; it is detached because nothing will join it.
    std::thread(
        []
        {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            std::_Exit(2);
        })
        .detach();
    const ryx::test::ScopedTempFolder folder;
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-auto-close", "--test-thread-count=1",
                          "--test-junit-path=" + folder.get().getChildFile("r.xml").getFullPathName()});
    {
        auto window = std::make_unique<PluginTestGuiStandard>();
        window->queueTest("Last", "job", [] {});
        window->setTestsQueued();
        // Sleeping here rather than running the message loop keeps the job's quit request from
        // being served, which sets up the situation under test.
        while (!window->isReported())
            juce::Thread::sleep(1);
        juce::Thread::sleep(50); // the job now waits for the message thread
        // The step under test: the destructor runs on the message thread and must let the waiting
        // job finish.
        window.reset();
    }
    std::_Exit(0);
}

TEST(PluginTestGuiDeathTest, ClosingWhileTheLastJobQuitsDoesNotDeadlock)
{
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a fork, which matters since the parent may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeWhileQuittingChild(), testing::ExitedWithCode(0), "");
}

TEST(PluginTestGuiWindow, ScreenshotDuringARun)
{
    const ryx::test::ScopedTempFolder folder;
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-thread-count=1",
                          "--test-junit-path=" + folder.get().getChildFile("r.xml").getFullPathName()});
    {
        PluginTestGui gui;
        auto& window = gui.getStandard();
        Gate gate;
        // With one worker the jobs run in this order. The first three finish, the fourth is held
        // at the gate and the last two stay queued, so one picture shows all four statuses.
        window.queueTest("Null test", "Null", [] {});
        window.queueTest("Contour frequency response", "Initial stereo response", [] {});
        window.queueTest("Blocksize test", "Blocksize-base", [] { RYX_TEST_EXPECT(1 == 2); });
        window.queueTest("Latency", "Latency", [&gate] { gate.pass(); });
        for (const char* interval : {"128", "256"})
            window.queueTest("pluginWindowPool",
                             std::string("pluginWindowPool (interval: ") + interval +
                                 ", blockSize: 1, windowCount: 5, channels: 1)",
                             [] {});
        window.setTestsQueued();
        ASSERT_TRUE(gate.waitForArrivals(1));
        // The table learns of the rows through a posted command, so the loop must run until it
        // shows all six before the picture is taken.
        ASSERT_TRUE(pumpUntil([&] { return window.getTable().getNumRows() == 6; }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

        const auto image = ryx::test::writeComponentPng(gui, "selftest/test-window-run");
        EXPECT_EQ(image.getWidth(), 1280);
        EXPECT_EQ(image.getHeight(), 720);

        // Probes of the status column (x 640 .. 740): the rows' texts in their colours.
        const int rowHeight = window.getTable().getRowHeight();
        const int headerHeight = window.getTable().getHeader().getHeight();
        // Counts pixels of exactly this colour in one row's status cell, with x from 641 to 738 to
        // stay off the column's edges. Blended pixels at the edges of letters do not match, so the
        // checks ask for more than 10, not for an exact number.
        const auto countIn = [&](int row, juce::uint32 argb)
        {
            int count = 0;
            for (int y = headerHeight + row * rowHeight; y < headerHeight + (row + 1) * rowHeight; ++y)
                for (int x = 641; x < 739; ++x)
                    count += image.getPixelAt(x, y).getARGB() == argb ? 1 : 0;
            return count;
        };
        const auto rows = window.getRows();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[0].status, "Success");
        EXPECT_EQ(rows[2].status, "Failure");
        EXPECT_EQ(rows[3].status, "Running...");
        EXPECT_EQ(rows[4].status, "Queued");
        EXPECT_GT(countIn(0, 0xff00ff00), 10);
        EXPECT_GT(countIn(2, 0xffff0000), 10);
        EXPECT_EQ(countIn(3, 0xff00ff00) + countIn(3, 0xffff0000), 0);
        EXPECT_EQ(countIn(4, 0xff00ff00) + countIn(4, 0xffff0000), 0);
        // The table's own background is black below the rows; the frame is never seen.
        EXPECT_EQ(image.getPixelAt(600, 700).getARGB(), 0xff000000);
        // Lets the held job go on, because the window waits for its job when it is closed.
        gate.openAll();
    }
}
} // namespace
