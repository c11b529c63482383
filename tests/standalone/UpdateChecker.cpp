// The update check: the reply parsed into rows (bad entries skipped, a reply that is no object
// with a "projects" array a failure), a check through a fake transport with the address and
// limits it asks for, state changes heard on the message thread only, an http host refused
// without connecting, a cancelled check, and the URL transport's byte limit and watchdog.

#include "processor/ProcessorTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/update/LoudnessUpdateChecker.h>
#include <ryx_loudness/update/LoudnessUpdateInfo.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace ryx
{
namespace
{
/** Records on which thread the checker's state and the engine's state-changed are heard. */
class ThreadRecorder : public StateMachine<UpdateCheckState>::StateMachineListener, public LoudnessListener
{
public:
    // The checker's state machine calls this overload, the engine's broadcast the one without
    // arguments. The thread flag is sticky: one call from another thread turns it false for good.
    void stateChanged(UpdateCheckState, UpdateCheckState newState) override
    {
        states.push_back(newState);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void stateChanged() override
    {
        ++broadcasts;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    std::vector<UpdateCheckState> states;
    int broadcasts = 0;
    // Starts true, so it proves something only once a notification has arrived; the tests that
    // count states or broadcasts show that some did.
    bool onMessageThread = true;
};

/** An engine behind a manager, standing in for the editor the checker attaches to. */
struct CheckerRig
{
    CheckerRig()
    {
        manager.loudness = &processor->getEngine();
        processor->getEngine().addListener(&recorder);
        settings.updateHost = "https://updates.test";
        settings.webAddress = "https://www.maker.test";
    }
    // The recorder is destroyed before the processor because it is declared after it. Without this
    // removal the engine would hold a dangling listener while it shuts down.
    ~CheckerRig() { processor->getEngine().removeListener(&recorder); }

    // Hands the checker the settings as they are now, so a test must change rig.settings before
    // calling this. The recorder is added as a state listener and not removed again; the checker
    // therefore has to go before the rig, which holds when it is declared after it.
    std::unique_ptr<LoudnessUpdateChecker>
    makeChecker(LoudnessUpdateTransport::Response response,
                std::function<void(const std::function<bool()>&)> during = {})
    {
        auto checker = std::make_unique<LoudnessUpdateChecker>(
            manager,
            std::make_unique<test::FakeUpdateTransport>(log, std::move(response), std::move(during)));
        checker->setSettings(settings);
        checker->addStateListener(&recorder);
        return checker;
    }

    std::unique_ptr<LoudnessAudioProcessor> processor = test::makeProcessor(false);
    LoudnessInterfaceManager manager;
    ThreadRecorder recorder;
    // Shared with the transport, which the checker owns, so a test can read the requests without
    // reaching into the checker.
    std::shared_ptr<test::FakeUpdateTransport::Log> log = std::make_shared<test::FakeUpdateTransport::Log>();
    LoudnessUpdateSettings settings;
};

// Lets a row list be written inside the EXPECT macros. The preprocessor does not group by braces,
// so a bare braced list would be split at its commas into several macro arguments.
std::vector<UpdateRow> rowsOf(std::initializer_list<UpdateRow> rows)
{
    return rows;
}
} // namespace

TEST(UpdateInfo, RepliesParseIntoRowsOrFail)
{
    // The cases draw the line between success and failure. A "projects" array is a success even if
    // no entry is usable, and gives an empty list; anything else gives no value at all. In the
    // case with invalid entries, A lacks a download, B has a number there, and the next four are
    // not objects, so only C remains.
    const struct
    {
        const char* label;
        const char* text;
        bool ok;
        std::vector<UpdateRow> rows;
    } cases[] = {
        {"two entries in array order",
         R"({"projects":[{"name":"Quelvano","version":"5.10.0","download":"https://a"},)"
         R"({"name":"Brimwell","version":"5.9.2","download":"https://b","extra":1}],"other":true})",
         true, rowsOf({{"Quelvano", "5.10.0", "https://a"}, {"Brimwell", "5.9.2", "https://b"}})},
        {"invalid entries skipped",
         R"({"projects":[{"name":"A","version":"1"},{"name":"B","version":"2","download":3},42,"x",null,)"
         R"([1],{"name":"C","version":"3","download":"https://c"}]})",
         true, rowsOf({{"C", "3", "https://c"}})},
        {"only entry with a number download",
         R"({"projects":[{"name":"A","version":"1","download":7}]})",
         true,
         {}},
        {"empty array stays a success", R"({"projects":[]})", true, {}},
        {"UTF-8 names",
         "{\"projects\":[{\"name\":\"Qu\\u00e9lvano\",\"version\":\"1\",\"download\":\"https://q\"}]}", true,
         rowsOf({{"Qu\xc3\xa9lvano", "1", "https://q"}})},
        {"empty object", "{}", false, {}},
        {"projects not an array", R"({"projects":{"name":"A"}})", false, {}},
        {"array at the top", R"([{"projects":[]}])", false, {}},
        {"empty body", "", false, {}},
        {"html error page", "<html><body>502 Bad Gateway</body></html>", false, {}},
        {"truncated", R"({"projects":[{"name":"A")", false, {}},
    };
    for (const auto& c : cases)
    {
        const auto rows = LoudnessUpdateInfo::parse(c.text);
        // Stops the test at the first case with the wrong outcome; the rows are compared only for
        // successes.
        ASSERT_EQ(rows.has_value(), c.ok) << c.label;
        if (rows.has_value())
        {
            EXPECT_EQ(*rows, c.rows) << c.label;
        }
    }
}

TEST(UpdateSettings, OnlyHttpsHostsGiveAnAddress)
{
    const struct
    {
        const char* host;
        const char* address;
    } cases[] = {
        {"https://update.example.com", "https://update.example.com/update/latest.json"},
        {"https://update.example.com/", "https://update.example.com/update/latest.json"},
        {"HTTPS://update.example.com/base", "HTTPS://update.example.com/base/update/latest.json"},
        {"http://update.example.com", ""},
        {"ftp://update.example.com", ""},
        {"update.example.com", ""},
        {"https://", ""},
        {"https:///path", ""},
        {"https://host with blank", ""},
        {"https://host/?q=1", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        LoudnessUpdateSettings settings;
        settings.updateHost = c.host;
        EXPECT_EQ(settings.getUpdateAddress(), juce::String(c.address)) << c.host;
    }
    // This check allows a query, unlike the update host above, where a path still has to be
    // appended and would end up behind the query.
    EXPECT_TRUE(isHttpsAddress("https://www.example.com/download?id=3"));
    EXPECT_FALSE(isHttpsAddress("javascript:alert(1)"));
    EXPECT_FALSE(isHttpsAddress("file:///etc/passwd"));
    EXPECT_FALSE(isHttpsAddress("https://a\nb"));
}

TEST(UpdateSettings, StoredSettingsReplaceTheBuiltInAddresses)
{
    auto processor = test::makeProcessor(false);
    const auto builtIn = LoudnessUpdateSettings::fromSettings(&processor->getEngine());
    EXPECT_EQ(builtIn.updateHost, PluginIdentity::updateHost);
    EXPECT_EQ(builtIn.webAddress, PluginIdentity::makerWebAddress);
    EXPECT_EQ(builtIn.docsAddress, PluginIdentity::makerDocsAddress);
    // A built-in host without https would give an empty address, so this also shows that the
    // default passes the rule above.
    EXPECT_TRUE(builtIn.getUpdateAddress().startsWith("https://"));
    // No engine is a permitted input and falls back to the built-in host.
    EXPECT_EQ(LoudnessUpdateSettings::fromSettings(nullptr).updateHost, PluginIdentity::updateHost);
}

TEST(UpdateChecker, CheckFillsRowsThroughTheTransportOnTheMessageThreadsTerms)
{
    const ScopedCommandLineForTesting unattended({"--test"});
    CheckerRig rig;
    // The second entry has neither version nor download, so a single row is expected from two
    // entries.
    auto checker = rig.makeChecker(test::updateReply(
        R"({"projects":[{"name":"Quelvano","version":"5.10.0","download":"https://q"},{"name":"X"}]})"));
    EXPECT_EQ(checker->getState(), UpdateCheckState::idle);

    // The call returns only when the check is over: the state and rows are read right after it,
    // without running a message loop.
    EXPECT_TRUE(checker->check());
    EXPECT_EQ(checker->getState(), UpdateCheckState::done);
    EXPECT_EQ(checker->getRows(), rowsOf({{"Quelvano", "5.10.0", "https://q"}}));
    EXPECT_TRUE(checker->getFailureMessage().isEmpty());

    // Guards the access to the first element below, and shows that one check makes exactly one
    // request.
    ASSERT_EQ(rig.log->requests.size(), 1u);
    const auto& request = rig.log->requests[0];
    EXPECT_EQ(request.address, "https://updates.test/update/latest.json");
    EXPECT_EQ(request.connectionTimeoutMs, 3000);
    EXPECT_EQ(request.totalTimeLimitMs, 10000);
    // The limit is 1,048,576 bytes, the same value the body limit test uses.
    EXPECT_EQ(request.maxBytes, 1 << 20);

    EXPECT_EQ(rig.recorder.states,
              (std::vector<UpdateCheckState>{UpdateCheckState::checking, UpdateCheckState::done}));
    // One broadcast for each of the two state changes, to checking and to done.
    EXPECT_EQ(rig.recorder.broadcasts, 2);
    EXPECT_TRUE(rig.recorder.onMessageThread);
}

TEST(UpdateChecker, FailuresLeaveIdleWithoutRows)
{
    const ScopedCommandLineForTesting unattended({"--test"});
    // Only the error text is set and `ok` keeps its default. The first two cases fail in the
    // transport; the last two deliver a good reply whose content the parser refuses.
    LoudnessUpdateTransport::Response unreachable;
    unreachable.error = "Could not reach the update server";
    LoudnessUpdateTransport::Response notFound;
    notFound.statusCode = 404;
    notFound.error = "The update server answered with HTTP status 404";

    const struct
    {
        const char* label;
        LoudnessUpdateTransport::Response response;
    } cases[] = {
        {"no answer", unreachable},
        {"http error", notFound},
        {"not an object", test::updateReply("[]")},
        {"object without projects", test::updateReply("{}")},
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so the recorder starts from zero and the count of 2 below
        // belongs to this case alone: idle to checking, then back to idle.
        CheckerRig rig;
        auto checker = rig.makeChecker(c.response);
        EXPECT_FALSE(checker->check()) << c.label;
        EXPECT_EQ(checker->getState(), UpdateCheckState::idle) << c.label;
        EXPECT_TRUE(checker->getRows().empty()) << c.label;
        EXPECT_TRUE(checker->getFailureMessage().isNotEmpty()) << c.label;
        EXPECT_EQ(rig.recorder.broadcasts, 2) << c.label;
    }
}

TEST(UpdateChecker, ANonHttpsHostIsRefusedWithoutConnecting)
{
    const ScopedCommandLineForTesting unattended({"--test"});
    CheckerRig rig;
    rig.settings.updateHost = "http://updates.test";
    // The scripted reply would be a success, so a failure can come only from the address. The
    // empty log then shows that the transport was never asked.
    auto checker = rig.makeChecker(test::updateReply(R"({"projects":[]})"));
    EXPECT_FALSE(checker->check());
    EXPECT_TRUE(rig.log->requests.empty());
    EXPECT_EQ(checker->getState(), UpdateCheckState::idle);
    EXPECT_TRUE(checker->getFailureMessage().contains("http://updates.test"));

    // The URL transport refuses such an address by itself too.
    LoudnessUpdateUrlTransport transport;
    LoudnessUpdateTransport::Request request;
    request.address = "http://updates.test/update/latest.json";
    // An empty function is passed as the cancel query; the refusal has to come before any
    // connection is tried.
    const auto response = transport.fetch(request, {});
    EXPECT_FALSE(response.ok);
    EXPECT_TRUE(response.error.startsWith("Not an https address"));
}

TEST(UpdateChecker, ProgressWindowRunsTheFetchOnItsThreadAndCancelKeepsChecking)
{
    // This test runs without --test on the command line, so the check opens its window.
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display for the progress window";
    {
        CheckerRig rig;
        auto checker = rig.makeChecker(
            test::updateReply(R"({"projects":[{"name":"A","version":"1","download":"https://a"}]})"));
        EXPECT_TRUE(checker->check());
        ASSERT_EQ(rig.log->threads.size(), 1u);
        // The fetch runs on another thread, while the recorder below must still have heard every
        // change on the message thread.
        EXPECT_NE(rig.log->threads[0], std::this_thread::get_id());
        EXPECT_EQ(checker->getRows().size(), 1u);
        EXPECT_TRUE(rig.recorder.onMessageThread);
    }
    {
        // The user presses Cancel while the server is silent: the transport is told to stop.
        CheckerRig rig;
        // Filled in only after makeChecker() returns, since the callback has to exist before the
        // checker does. It must be set before check() starts the fetch that leads to its use.
        LoudnessUpdateChecker* target = nullptr;
        // Written on the fetching thread and read by the test, hence atomic.
        std::atomic<bool> sawCancel{false};
        auto checker = rig.makeChecker(test::updateReply(R"({"projects":[]})"),
                                       [&](const std::function<bool()>& shouldCancel)
                                       {
                                           // This code runs on the fetching thread, where
                                           // components must not be touched, so the click is
                                           // posted to the message thread. The messages are
                                           // handled there while check() is waiting.
                                           juce::MessageManager::callAsync(
                                               [&target]
                                               {
                                                   for (auto* child : target->getAlertWindow()->getChildren())
                                                       if (auto* button = dynamic_cast<juce::Button*>(child))
                                                           button->triggerClick();
                                               });
                                           // Limits the wait to five seconds, so a click that
                                           // never arrives fails the test instead of hanging it.
                                           const auto until =
                                               std::chrono::steady_clock::now() + std::chrono::seconds(5);
                                           while (!shouldCancel() && std::chrono::steady_clock::now() < until)
                                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                           // Asks once more to tell the two ways out of the loop
                                           // apart: true after a cancel, false when the time ran
                                           // out.
                                           sawCancel = shouldCancel();
                                       });
        target = checker.get();
        EXPECT_FALSE(checker->check());
        EXPECT_TRUE(sawCancel.load());
        // A failed check goes back to idle, but a cancelled one stays in checking. Code that reads
        // the state must not take checking as a sign that a fetch is still running.
        EXPECT_EQ(checker->getState(), UpdateCheckState::checking);
        EXPECT_TRUE(checker->getRows().empty());
        EXPECT_TRUE(rig.recorder.onMessageThread);
    }
}

TEST(UpdateUrlTransport, BodyLimitRefusesMoreThanTheLimit)
{
    const int limit = 1 << 20;
    // The limit is inclusive: exactly 1,048,576 bytes pass, one more is refused. The empty body
    // counts as a normal one here.
    const struct
    {
        int size;
        bool tooLarge;
    } cases[] = {{0, false}, {limit - 1, false}, {limit, false}, {limit + 1, true}, {3 * limit, true}};
    for (const auto& c : cases)
    {
        juce::MemoryBlock data(static_cast<size_t>(c.size), true);
        // The stream reads the block in place without a copy, so the block has to outlive it.
        juce::MemoryInputStream stream(data, false);
        const auto body = LoudnessUpdateUrlTransport::readBody(stream, limit);
        EXPECT_EQ(body.tooLarge, c.tooLarge) << c.size;
        if (!c.tooLarge)
        {
            EXPECT_EQ(static_cast<int>(body.bytes.getSize()), c.size);
        }
        // Holds for refused bodies too: reading three times the limit must not leave more than the
        // limit in memory.
        EXPECT_LE(static_cast<int>(body.bytes.getSize()), limit) << c.size;
    }
}

TEST(UpdateUrlTransport, WatchdogCancelsAtTheLimitOrOnRequestButNotAfterTheEnd)
{
    std::atomic<int> cancels{0};
    {
        // A stalled read: the watchdog's cancel is what ends it.
        juce::WaitableEvent released;
        // With an empty cancel query only the 100 ms limit can fire. The event is declared before
        // the watchdog and so is destroyed after it, which keeps the callback from signalling a
        // dead event.
        const LoudnessUpdateUrlTransport::Watchdog watchdog(100, {},
                                                            [&]
                                                            {
                                                                ++cancels;
                                                                released.signal();
                                                            });
        EXPECT_TRUE(released.wait(10000));
        // Read as soon as the callback has signalled, so the watchdog has to record its reason
        // before it calls back.
        EXPECT_TRUE(watchdog.timedOut());
        EXPECT_FALSE(watchdog.cancelled());
    }
    // Counted after the scope has closed and the watchdog is gone, so a second call on the way out
    // would show up.
    EXPECT_EQ(cancels.load(), 1);

    std::atomic<bool> asked{false};
    {
        juce::WaitableEvent released;
        // The limit of 60 seconds is far beyond the 10 second wait below, so only the request can
        // release it in time.
        const LoudnessUpdateUrlTransport::Watchdog watchdog(
            60000, [&] { return asked.load(); }, [&] { released.signal(); });
        // Set after the watchdog was built, so asking once at the start is not enough; it has to
        // keep asking.
        asked = true;
        EXPECT_TRUE(released.wait(10000));
        EXPECT_TRUE(watchdog.cancelled());
        EXPECT_FALSE(watchdog.timedOut());
    }

    // The first block left the count at 1.
    cancels = 0;
    {
        // Created and destroyed at once, with neither the limit reached nor a request made: ending
        // normally must not trigger the cancel.
        const LoudnessUpdateUrlTransport::Watchdog watchdog(60000, {}, [&] { ++cancels; });
    }
    EXPECT_EQ(cancels.load(), 0);
}
} // namespace ryx
