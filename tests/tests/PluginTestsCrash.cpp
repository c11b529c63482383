// The runner's crash report: a crash during a test writes its attributed "TEST CRASH" line and a
// one-test JUnit report, then the handler that was there before runs. Every crash happens in a
// child process (a death test re-executing this program); the child installs its own "previous"
// handler first, so the hand-over is seen whatever a sanitizer runtime installed.

#include "tests/SelfTestSupport.h"

#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using ryx::PluginTests;
using ryx::ScopedCommandLineForTesting;
using ryx::test::fileLines;
using ryx::test::NumberingRunner;

// The child's exit status tells how it ended: 3 means that the previous handler ran to its end, 99
// that the child got past the crash.
constexpr int previousHandlerExit = 3;
// Shared by the child's set-up and by the test of restored handlers, so a signal added here is
// covered in both places.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

/** Where the child's previous handler leaves its mark (a C string made before the crash). */
char markerPath[4096];

// Runs inside a signal handler, possibly with the heap in a broken state, so it uses only
// async-signal-safe calls and builds its text on the stack. It ends the process itself and so
// never returns to the code that crashed.
void previousHandler(int signalNumber)
{
    const int fd = ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
    {
        // The number is written as two digits, which holds for signals below 100: 11 gives "11"
        // and 6 gives "06". There is no closing null, so sizeof(text) is just the ten bytes to
        // write.
        const char text[] = {'s',
                             'i',
                             'g',
                             'n',
                             'a',
                             'l',
                             ' ',
                             static_cast<char>('0' + signalNumber / 10),
                             static_cast<char>('0' + signalNumber % 10),
                             '\n'};
        [[maybe_unused]] const auto written = ::write(fd, text, sizeof(text));
        ::close(fd);
    }
    ::_exit(previousHandlerExit);
}

// Must be called before a runner is built, because the runner's constructor replaces the handlers
// it finds and can hand over only to those.
void installPreviousHandlers()
{
    for (const int signalNumber : crashSignals)
        std::signal(signalNumber, &previousHandler);
}

enum class Crash
{
    raiseSegv,
    writeReadOnlyPage,
    raiseFpe,
    abort
};

void crash(Crash kind)
{
    switch (kind)
    {
        case Crash::raiseSegv:
            std::raise(SIGSEGV);
            break;
        case Crash::writeReadOnlyPage:
        {
            // The page is mapped for reading only, so the store below is a real memory fault and
            // not a raised signal. The volatile access keeps the compiler from dropping a store
            // that nobody reads.
            void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
            break;
        }
        case Crash::raiseFpe:
            std::raise(SIGFPE);
            break;
        case Crash::abort:
            std::abort();
    }
}

// Body of the child process: it sets the marker path and the previous handlers, then lets a runner
// start a test that crashes on a worker thread.
[[noreturn]] void crashingRunChild(const juce::File& junit, Crash kind)
{
    const juce::File marker = junit.getSiblingFile("previous");
    std::snprintf(markerPath, sizeof(markerPath), "%s", marker.getFullPathName().toRawUTF8());
    installPreviousHandlers();
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-junit-path=" + junit.getFullPathName()});
    NumberingRunner runner;
    // A test that passes, so that the parent can check that the crash report holds the crashed
    // test alone.
    runner.queueTest("Quick", "passes", [] {});
    runner.queueTest("Crash test", "crashes", [kind] { crash(kind); });
    runner.setTestsQueued();
    // This thread only waits while the worker crashes; the handler's _exit cuts the sleep short.
    // Without a crash the child ends with 99 and the parent's expectation fails.
    juce::Thread::sleep(10000);
    std::_Exit(99);
}

struct CrashCase
{
    Crash kind;
    // The signal that the previous handler must have recorded in the marker file.
    int signalNumber;
    // Used for the folder and as the suffix of the test's name, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
};

class PluginTestsCrashDeathTest : public testing::TestWithParam<CrashCase>
{
};

TEST_P(PluginTestsCrashDeathTest, ACrashIsAttributedReportedAndHandedOn)
{
    // In this style the child starts the program again and runs this test from its top down to
    // EXPECT_EXIT. Both processes must therefore arrive at the same r.xml path, since the parent
    // reads what the child wrote.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashCase& c = GetParam();
    const ryx::test::DeathTestFolder folder(c.name);
    const juce::File junit = folder.get().getChildFile("r.xml");
    EXPECT_EXIT(crashingRunChild(junit, c.kind), testing::ExitedWithCode(previousHandlerExit), "");

    const auto lines = fileLines(junit.getSiblingFile("r.xml.log"));
    std::string startTag;
    std::string crashLine;
    // The thread tag is not known beforehand, so it is taken from the start line of the crashing
    // test and then expected in the crash line.
    for (const auto& line : lines)
    {
        if (const auto tag = ryx::test::between(line, "TEST START   ", " Crash test :: crashes");
            tag && ryx::test::isThreadTag(*tag))
            startTag = *tag;
        if (line.rfind("TEST CRASH   ", 0) == 0)
            crashLine = line;
    }
    ASSERT_FALSE(startTag.empty()) << junit.getSiblingFile("r.xml.log").loadFileAsString();
    EXPECT_EQ(crashLine, "TEST CRASH   " + startTag + " Crash test :: crashes");

    // The crash report replaced the report; the other test is not in it.
    const auto report = juce::parseXML(junit);
    ASSERT_NE(report, nullptr) << junit.loadFileAsString();
    EXPECT_EQ(report->getStringAttribute("tests"), "1");
    const auto* failure =
        report->getChildByName("testsuite")->getChildByName("testcase")->getChildByName("failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getStringAttribute("type"), "CRASH");
    EXPECT_EQ(failure->getAllSubText(), "Crash while running Crash test :: crashes");

    // The marker proves that the hand-over took place with the right signal: with SIGABRT as 6 the
    // text is "signal 06".
    EXPECT_EQ(junit.getSiblingFile("previous").loadFileAsString(),
              "signal " + juce::String(c.signalNumber / 10) + juce::String(c.signalNumber % 10) + "\n");
}

// Two rows end in SIGSEGV: one raises it, the other gets it from a real fault.
INSTANTIATE_TEST_SUITE_P(Signals, PluginTestsCrashDeathTest,
                         testing::Values(CrashCase{Crash::raiseSegv, SIGSEGV, "raisedSegv"},
                                         CrashCase{Crash::writeReadOnlyPage, SIGSEGV, "readOnlyPageWrite"},
                                         CrashCase{Crash::raiseFpe, SIGFPE, "raisedFpe"},
                                         CrashCase{Crash::abort, SIGABRT, "abort"}),
                         [](const testing::TestParamInfo<CrashCase>& info)
                         { return std::string(info.param.name); });

[[noreturn]] void unattributedCrashChild(const juce::File& junit)
{
    const juce::File marker = junit.getSiblingFile("previous");
    std::snprintf(markerPath, sizeof(markerPath), "%s", marker.getFullPathName().toRawUTF8());
    installPreviousHandlers();
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-junit-path=" + junit.getFullPathName()});
    NumberingRunner runner;
    ryx::test::Gate gate;
    // The gate is never opened, so the worker stays inside this test and a test is certain to be
    // running when the other thread crashes.
    runner.queueTest("Held", "running", [&gate] { gate.pass(); });
    runner.setTestsQueued();
    gate.waitForArrivals(1);
    // A crash on this thread, which runs no test, while a test runs on a worker.
    std::raise(SIGSEGV);
    std::_Exit(99);
}

TEST(PluginTestsUnattributedDeathTest, ACrashOutsideATestIsUnattributedAndKeepsTheReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ryx::test::DeathTestFolder folder("unattributed");
    const juce::File junit = folder.get().getChildFile("r.xml");
    // Stands for an earlier report. It must come through unchanged, because a crash that belongs
    // to no test has nothing to put in its place.
    ASSERT_TRUE(junit.replaceWithText("<testsuites/>\n", false, false, "\n"));
    EXPECT_EXIT(unattributedCrashChild(junit), testing::ExitedWithCode(previousHandlerExit), "");
    const auto lines = fileLines(junit.getSiblingFile("r.xml.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "TEST CRASH   [unattributed]");
    EXPECT_EQ(junit.loadFileAsString(), "<testsuites/>\n");
}

// Runs in this process, without a crash, so it has to save and restore the real handlers itself.
TEST(PluginTestsCrash, TheRunnerPutsThePreviousHandlersBack)
{
    struct sigaction mine
    {
    };
    mine.sa_handler = &previousHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved[std::size(crashSignals)];
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        ASSERT_EQ(sigaction(crashSignals[i], &mine, &saved[i]), 0);

    // A null new action makes sigaction report the current handler without changing it.
    const auto handlerOf = [](int signalNumber)
    {
        struct sigaction current
        {
        };
        sigaction(signalNumber, nullptr, &current);
        return reinterpret_cast<void*>(current.sa_handler);
    };
    {
        const ScopedCommandLineForTesting commandLine(juce::StringArray{});
        // The constructor takes the signals over and the destructor gives them back, so the
        // block's end is the step under test.
        const PluginTests runner;
        for (const int signalNumber : crashSignals)
            EXPECT_NE(handlerOf(signalNumber), reinterpret_cast<void*>(&previousHandler)) << signalNumber;
    }
    for (const int signalNumber : crashSignals)
        EXPECT_EQ(handlerOf(signalNumber), reinterpret_cast<void*>(&previousHandler)) << signalNumber;

    // Puts back the full saved actions, flags and masks included, for the tests that run later in
    // this process.
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        sigaction(crashSignals[i], &saved[i], nullptr);
}
} // namespace
