// The self-test runner: options, filtering, the report written once after the last job, the log
// lines and the report layout, the failure text of an expectation, and the exit code and quit
// request of a standalone run (in child processes: a quit stops the message loop for good).

#include "tests/SelfTestSupport.h"

#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <stdexcept>

namespace
{
using ryx::PluginTests;
using ryx::ScopedCommandLineForTesting;
using ryx::test::fileLines;
using ryx::test::NumberingRunner;
using ryx::test::waitForReport;

// One command line and what the runner's getters must return for it.
struct OptionCase
{
    std::vector<const char*> arguments;
    int threads; // -1: the default (half the physical cores, at least 1)
    std::string filter;
    bool autoClose;
    std::string junit;
    std::string log;
};

// Builds a fresh runner for each row, since the options belong to the command line in force when
// the runner is made.
TEST(PluginTestsOptions, AreReadFromTheCommandLine)
{
    // Eight physical cores give 4 threads; a single core gives 0, which is raised to 1.
    const int defaultThreads = std::max(1, juce::SystemStats::getNumPhysicalCpus() / 2);
    // The row with "5" as an argument of its own expects one worker, not five: the value counts
    // only when it follows the equals sign. The last row shows that the log path is the report
    // path with ".log" added.
    const OptionCase cases[] = {
        {{}, -1, "", false, "", ""},
        {{"--test-thread-count=3"}, 3, "", false, "", ""},
        // A pool without workers would run nothing: 0, negative and non-numbers give one worker.
        {{"--test-thread-count=0"}, 1, "", false, "", ""},
        {{"--test-thread-count=-4"}, 1, "", false, "", ""},
        {{"--test-thread-count=many"}, 1, "", false, "", ""},
        {{"--test-thread-count", "5"}, 1, "", false, "", ""},
        {{"--test-substr=Blocksize-ms", "--test-auto-close"}, -1, "Blocksize-ms", true, "", ""},
        {{"--test-junit-path=out/r.xml"}, -1, "", false, "out/r.xml", "out/r.xml.log"},
    };
    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        for (const char* argument : c.arguments)
            arguments.add(argument);
        const ScopedCommandLineForTesting commandLine(arguments);
        const ryx::test::ScopedTempFolder folder;
        // The last row has a relative path, so the working directory moves to a temporary folder
        // with an "out" folder in it. That keeps the log out of the directory the program was
        // started in.
        const juce::File previous = juce::File::getCurrentWorkingDirectory();
        folder.get().getChildFile("out").createDirectory();
        folder.get().setAsCurrentWorkingDirectory();
        {
            // The inner block destroys the runner while the working directory its relative path
            // refers to is still in place.
            PluginTests runner;
            SCOPED_TRACE(arguments.joinIntoString(" ").toStdString());
            EXPECT_EQ(runner.getThreadCount(), c.threads < 0 ? defaultThreads : c.threads);
            EXPECT_EQ(runner.getTestFilter(), c.filter);
            EXPECT_EQ(runner.getAutoClose(), c.autoClose);
            EXPECT_EQ(runner.getJUnitPath(), c.junit);
            EXPECT_EQ(runner.getLogPath(), c.log);
        }
        // The process leaves the temporary folder before the folder object goes out of scope, and
        // the next row starts from the same directory as this one.
        previous.setAsCurrentWorkingDirectory();
    }
}

TEST(PluginTestsOptions, TheLogIsEmptiedWhenTheRunnerIsBuilt)
{
    const ryx::test::ScopedTempFolder folder;
    const auto junit = folder.get().getChildFile("r.xml");
    const auto log = folder.get().getChildFile("r.xml.log");
    // Leftover text from an earlier run, which would otherwise be mixed with the lines of the new
    // one.
    ASSERT_TRUE(log.replaceWithText("TEST START   an old run\n"));
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-junit-path=" + junit.getFullPathName()});
    // Building the runner is enough: no test is queued, yet the file is there afterwards with a
    // size of 0.
    const PluginTests runner;
    EXPECT_TRUE(log.existsAsFile());
    EXPECT_EQ(log.getSize(), 0);
}

/** A run of three tests whose names are given, the second failing, on one worker. */
struct RunFiles
{
    // Must stay the first member: members are initialised in the order of declaration, and both
    // paths below are made from the folder.
    ryx::test::ScopedTempFolder folder;
    juce::File junit = folder.get().getChildFile("r.xml");
    juce::File log = folder.get().getChildFile("r.xml.log");
};

TEST(PluginTestsRun, TheFilterDropsTestsEverywhere)
{
    RunFiles files;
    const ScopedCommandLineForTesting commandLine(juce::StringArray{
        "--test-substr=Blocksize-ms", "--test-junit-path=" + files.junit.getFullPathName()});
    std::vector<std::string> added;
    // Records each name that reaches testAdded, then passes the call on so that tests are still
    // numbered as in NumberingRunner.
    struct Runner : NumberingRunner
    {
        std::vector<std::string>* added = nullptr;
        int testAdded(const std::string& test, const std::string& subtest) override
        {
            added->push_back(test + "/" + subtest);
            return NumberingRunner::testAdded(test, subtest);
        }
    } runner;
    // Has to be set before the first queueTest, because testAdded follows the pointer without a
    // check.
    runner.added = &added;
    // Atomic because the tests add to it on worker threads while this thread owns it.
    std::atomic<int> ran{0};
    // Just one of the four names contains the filter text. The lower-case "blocksize-ms" is there
    // to show that the comparison respects case.
    for (const char* subtest : {"Blocksize-base", "Blocksize-ms", "Blocksize-beats", "blocksize-ms"})
        runner.queueTest("Blocksize test", subtest, [&] { ++ran; });
    runner.setTestsQueued();
    ASSERT_TRUE(waitForReport(runner));

    // A dropped test never reaches testAdded, so it takes no number either; the checks below look
    // for it in the report and the log as well.
    EXPECT_EQ(added, std::vector<std::string>{"Blocksize test/Blocksize-ms"});
    EXPECT_EQ(ran.load(), 1);
    const auto report = files.junit.loadFileAsString();
    EXPECT_TRUE(report.contains("name=\"Blocksize-ms\""));
    EXPECT_FALSE(report.contains("Blocksize-base"));
    EXPECT_FALSE(files.log.loadFileAsString().contains("Blocksize-base"));
}

// With no job there is no last job to write the report, so setTestsQueued has to do it itself,
// before it returns. That is why isReported is checked without waiting.
TEST(PluginTestsRun, AnEmptyRunIsReportedBySetTestsQueued)
{
    RunFiles files;
    const ScopedCommandLineForTesting commandLine(juce::StringArray{
        "--test-substr=nothing matches", "--test-junit-path=" + files.junit.getFullPathName()});
    NumberingRunner runner;
    runner.queueTest("Null test", "Null", [] {});
    // Nothing is running here, but more tests could still be queued, so the report must not be
    // written yet.
    EXPECT_FALSE(runner.isReported());
    runner.setTestsQueued();
    EXPECT_TRUE(runner.isReported());

    const auto lines = fileLines(files.log);
    // The log holds just the report's path and the summary; the filtered test leaves no start or
    // result line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TEST JUNIT   " + files.junit.getFullPathName().toStdString());
    EXPECT_EQ(lines[1], "TEST SUMMARY tests=0 failures=0 time=0.000s");
    EXPECT_TRUE(files.junit.loadFileAsString().contains("tests=\"0\" failures=\"0\" time=\"0.000\""));
}

// The base runner names every test -1; the report still waits for the last of the jobs.
TEST(PluginTestsRun, TheReportFollowsTheLastJobWhateverTheIds)
{
    RunFiles files;
    // Two workers let both gated tests be inside the gate at once. With one worker the wait for
    // two arrivals below could not succeed.
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-thread-count=2", "--test-junit-path=" + files.junit.getFullPathName()});
    PluginTests runner;
    ryx::test::Gate gate;
    runner.queueTest("Gated", "first", [&] { gate.pass(); });
    runner.queueTest("Gated", "second", [&] { gate.pass(); });
    runner.queueTest("Quick", "third", [] {});
    runner.setTestsQueued();
    ASSERT_TRUE(gate.waitForArrivals(2));
    // Gives a report that is written too early the time to show up. Both workers are held, so the
    // third test has not even started.
    juce::Thread::sleep(50);
    EXPECT_FALSE(runner.isReported());
    // Frees one worker, which can then run the third test. The other gated test is still held, so
    // two finished jobs out of three must not bring the report.
    gate.releaseOne();
    juce::Thread::sleep(50);
    EXPECT_FALSE(runner.isReported());
    gate.releaseOne();
    ASSERT_TRUE(waitForReport(runner));

    const auto lines = fileLines(files.log);
    // Counts the lines that start with the text, since rfind with position 0 matches only at the
    // start. A second report would add a second such line.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("TEST JUNIT", 0) == 0; }),
              1);
    // The pair is the number of tests, then the number of failures. All three results count
    // although the base runner gave them the same id.
    EXPECT_EQ(runner.getResultCounts(), std::make_pair(3, 0));
    EXPECT_EQ(lines.back().rfind("TEST SUMMARY tests=3 failures=0 time=", 0), 0u) << lines.back();
}

TEST(PluginTestsRun, LogLinesHaveTheirExactForms)
{
    RunFiles files;
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-junit-path=" + files.junit.getFullPathName()});
    NumberingRunner runner;
    // The callbacks are called directly, without the queue, so every line carries this thread's
    // tag and the durations are fixed: 1234 ms is printed as 1.234s and 5 ms as 0.005s.
    runner.testStarted("Latency", "Latency", 0);
    runner.testFinished("Latency", "Latency", 0, true, 1234, "");
    runner.testStarted("Running", "RunningTest", 1);
    runner.testFinished("Running", "RunningTest", 1, false, 5, "Test failure: x\n");
    const std::string tag = PluginTests::threadTag();
    EXPECT_TRUE(ryx::test::isThreadTag(tag)) << tag;

    const auto lines = fileLines(files.log);
    const std::vector<std::string> expected{
        "TEST START   " + tag + " Latency :: Latency",
        "TEST PASS    " + tag + " Latency :: Latency (1.234s)",
        "TEST START   " + tag + " Running :: RunningTest",
        "TEST FAIL    " + tag + " Running :: RunningTest (0.005s)",
    };
    // Compares the whole log, so an extra line would fail too. The message of the failed test is
    // not among the lines; it belongs to the report.
    EXPECT_EQ(lines, expected);
}

TEST(PluginTestsRun, ThreadTagsTellThreadsApart)
{
    const std::string here = PluginTests::threadTag();
    std::string there;
    std::thread other([&] { there = PluginTests::threadTag(); });
    // The join comes before the comparison, so the other thread has finished writing its tag when
    // this one reads it.
    other.join();
    EXPECT_EQ(here, PluginTests::threadTag());
    EXPECT_NE(here, there);
    EXPECT_TRUE(ryx::test::isThreadTag(there)) << there;
}

// Compares the complete text, so any change of spacing, attribute order or number format shows up
// here.
TEST(PluginTestsReport, HasItsLayout)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    NumberingRunner runner;
    // Results arrive in any order; the report orders suites and cases by name, and a second
    // result for the same names replaces the first.
    runner.testFinished("pluginWindowPool", "b <2>", 1, false, 20, "Test failure: a & \"b\"\n  Line: 7\n");
    // A later result that comes first in the report, since "Latency" sorts before
    // "pluginWindowPool".
    runner.testFinished("Latency", "Latency", 0, true, 1500, "");
    runner.testFinished("pluginWindowPool", "a", 2, true, 3, "");
    runner.testFinished("pluginWindowPool", "a", 3, true, 4, "");
    const std::string suite = "Ryx Quelvano v5.5.6";
    // The second result for "a" counts, with 4 ms and not 3, so its suite takes 4 + 20 = 24 ms and
    // the whole run 1500 + 24 = 1524 ms, printed as 1.524. The case ids run on across the suites
    // as 0, 1 and 2 and follow the sorted order: "a" was last reported with id 3 and is written as
    // case 1.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                 "<testsuites id=\"" +
                                 suite + "\" name=\"" + suite +
                                 "\" tests=\"3\" failures=\"1\" time=\"1.524\">\n"
                                 "  <testsuite id=\"0\" name=\"" +
                                 suite +
                                 " :: Latency\" tests=\"1\" failures=\"0\" time=\"1.500\">\n"
                                 "    <testcase id=\"0\" classname=\"" +
                                 suite +
                                 " :: Latency\" name=\"Latency\" time=\"1.500\">\n"
                                 "    </testcase>\n"
                                 "  </testsuite>\n"
                                 "  <testsuite id=\"1\" name=\"" +
                                 suite +
                                 " :: pluginWindowPool\" tests=\"2\" failures=\"1\" time=\"0.024\">\n"
                                 "    <testcase id=\"1\" classname=\"" +
                                 suite +
                                 " :: pluginWindowPool\" name=\"a\" time=\"0.004\">\n"
                                 "    </testcase>\n"
                                 "    <testcase id=\"2\" classname=\"" +
                                 suite +
                                 " :: pluginWindowPool\" name=\"b &lt;2&gt;\" time=\"0.020\">\n"
                                 "      <failure message=\"Test Failed\" type=\"ERROR\">Test failure: a "
                                 "&amp; &quot;b&quot;\n  Line: 7\n</failure>\n"
                                 "    </testcase>\n"
                                 "  </testsuite>\n"
                                 "</testsuites>\n";
    EXPECT_EQ(runner.buildReportXml(), expected);
}

// The crash report is built by a static function from the two names alone, so it needs no runner
// and no results. Its time is given as 0.000.
TEST(PluginTestsReport, TheCrashReportHasItsLayout)
{
    const std::string suite = "Ryx Quelvano v5.5.6";
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<testsuites id=\"" +
        suite + "\" name=\"" + suite +
        "\" tests=\"1\" failures=\"1\" time=\"0.000\">\n"
        "  <testsuite id=\"0\" name=\"" +
        suite +
        " :: Latency\" tests=\"1\" failures=\"1\" time=\"0.000\">\n"
        "    <testcase id=\"0\" classname=\"" +
        suite +
        " :: Latency\" name=\"L&apos;1\" time=\"0.000\">\n"
        "      <failure message=\"Crash\" type=\"CRASH\">Crash while running Latency :: L&apos;1</failure>\n"
        "    </testcase>\n"
        "  </testsuite>\n"
        "</testsuites>\n";
    // The apostrophe must come out as an entity both in the name attribute and in the failure
    // text.
    EXPECT_EQ(PluginTests::buildCrashReportXml("Latency", "L'1"), expected);
}

TEST(PluginTestsReport, EscapesTextSoThatTheFileParses)
{
    // Markup characters become entities, while tab, line feed and carriage return stay: they are
    // the only characters below 0x20 that XML 1.0 allows. Other control characters are dropped, so
    // an escape sequence loses its first byte and leaves "[0m". Bytes of multi-byte UTF-8
    // characters pass through unchanged.
    const struct
    {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"a<b>&\"c\"'d'", "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;"},
        {"line\nnext\ttab\r", "line\nnext\ttab\r"},
        {"bell\x07 escape\x1b[0m nul", "bell escape[0m nul"},
        {"\xc3\xa4 \xe2\x80\x94", "\xc3\xa4 \xe2\x80\x94"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginTests::escapeXml(c.text), c.escaped);

    const ScopedCommandLineForTesting commandLine(juce::StringArray{});
    NumberingRunner runner;
    // Control characters go into the test name, the subtest name and the message, as one of them
    // left in any of the three would make the document unreadable. The message is 11 bytes long;
    // without the two control bytes it is "bad text" and a line feed.
    runner.testFinished("Control \x01 chars", "sub\x1f", 0, false, 1, std::string("bad\x02\x03 text\n", 11));
    // Parsing the built report with a real XML parser checks what comparing strings cannot: that
    // the result is well formed.
    const auto document = juce::parseXML(juce::String::fromUTF8(runner.buildReportXml().c_str()));
    ASSERT_NE(document, nullptr);
    const auto* failure =
        document->getChildByName("testsuite")->getChildByName("testcase")->getChildByName("failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getAllSubText(), "bad text\n");
}

TEST(PluginTestsRun, AFailedExpectationCarriesItsFullText)
{
    RunFiles files;
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--test-junit-path=" + files.junit.getFullPathName()});
    NumberingRunner runner;
    // Filled in by the test on its worker thread and read here only after the report has been
    // seen.
    int line = 0;
    runner.queueTest("Checks", "fails",
                     [&line]
                     {
                         // Names the line right below, where the expectation stands. The two must
                         // stay next to each other, or the expected line number is wrong.
                         line = __LINE__ + 1;
                         RYX_TEST_EXPECT(1 + 1 == 3);
                     });
    // An exception that leaves a test counts as its failure, with the text of what() as the
    // message and no file or line. The worker goes on to the next test.
    runner.queueTest("Checks", "throws", [] { throw std::out_of_range("index 9"); });
    runner.queueTest("Checks", "passes", [] { RYX_TEST_EXPECT(2 > 1); });
    runner.setTestsQueued();
    ASSERT_TRUE(waitForReport(runner));

    // Results are kept by test name, then by subtest name.
    const auto results = runner.getResults().at("Checks");
    // The text holds the expression as written in the source. The function is "operator()" because
    // the expectation stands in a lambda.
    const std::string expected = "Test failure: 1 + 1 == 3\n  File: " + std::string(__FILE__) +
                                 "\n  Line: " + std::to_string(line) + "\n  Func: operator()\n";
    EXPECT_FALSE(results.at("fails").passed);
    EXPECT_EQ(results.at("fails").message, expected);
    EXPECT_FALSE(results.at("throws").passed);
    EXPECT_EQ(results.at("throws").message, "index 9");
    EXPECT_TRUE(results.at("passes").passed);
    EXPECT_EQ(results.at("passes").message, "");

    const auto lines = fileLines(files.log);
    // One line for the failed expectation and one for the exception.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("TEST FAIL    ", 0) == 0; }),
              2);
    const auto report = juce::parseXML(files.junit);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->getStringAttribute("failures"), "2");
    EXPECT_TRUE(files.junit.loadFileAsString().contains("Test failure: 1 + 1 == 3\n  File: "));
}

TEST(PluginTestsRun, ZeroThreadsStillRunEveryTest)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{"--test-thread-count=0"});
    // The capture starts before the runner is built, so that nothing it prints is missed.
    testing::internal::CaptureStdout();
    NumberingRunner runner;
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        runner.queueTest("Count", std::to_string(i), [&] { ++ran; });
    runner.setTestsQueued();
    // The result is kept and asserted later. Asserting here would leave the test with the capture
    // still active if the wait failed.
    const bool reported = waitForReport(runner);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reported);
    EXPECT_EQ(ran.load(), 3);
    // Without a JUnit path the log lines and the report go to the standard output.
    EXPECT_NE(output.find("TEST SUMMARY tests=3 failures=0"), std::string::npos);
    EXPECT_NE(output.find("<testsuites id="), std::string::npos);
}

//==================================================================================================
// A standalone run: the application's return value follows the failures and "--test-auto-close"
// quits the message loop once the report is written. Each case runs in a child process.
class MinimalApplication : public juce::JUCEApplicationBase
{
public:
    // The base class leaves these functions pure virtual. The test needs only an application
    // object that holds a return value, so they do nothing.
    const juce::String getApplicationName() override { return "selftest"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
};

// Body of the child process: it runs one test in a runner, keeps the message loop going until the
// runner asks to quit, and exits with the application's return value.
[[noreturn]] void runStandaloneChild(const juce::File& junit, bool failing)
{
    const ScopedCommandLineForTesting commandLine(juce::StringArray{
        "--unit-tests", "--test-auto-close", "--test-junit-path=" + junit.getFullPathName()});
    MinimalApplication application;
    // Neither expected exit code is 7, so a 0 or 1 at the end must have been set by the runner.
    // Starting from 0, a passing run could not be told from one that sets nothing.
    application.setApplicationReturnValue(7);
    {
        NumberingRunner runner;
        runner.queueTest("Standalone", failing ? "fails" : "passes",
                         [failing] { RYX_TEST_EXPECT(!failing); });
        // The quit request needs this thread's message loop to act on it, so the loop is started
        // right after the last test is queued.
        runner.setTestsQueued();
        // Returns when the quit request has stopped the loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20000);
        // The loop can also end because 20 seconds have gone by. Then there is no report, and 99
        // keeps that apart from the expected codes.
        if (!runner.isReported())
            std::_Exit(99);
    }
    // Read after the runner has been destroyed. _Exit then ends the process without running the
    // destructors of what is left.
    std::_Exit(application.getApplicationReturnValue());
}

class PluginTestsStandaloneDeathTest : public testing::TestWithParam<bool>
{
};

TEST_P(PluginTestsStandaloneDeathTest, QuitsWithTheExitCodeOfItsResults)
{
    // The child starts the program afresh, so it has a message loop of its own to stop and the
    // parent's stays usable for later tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool failing = GetParam();
    const ryx::test::DeathTestFolder folder(failing ? "failing" : "passing");
    const auto junit = folder.get().getChildFile("r.xml");
    // One failed test gives exit code 1 and a clean run gives 0.
    EXPECT_EXIT(runStandaloneChild(junit, failing), testing::ExitedWithCode(failing ? 1 : 0), "");
    const auto lines = fileLines(junit.getSiblingFile("r.xml.log"));
    ASSERT_FALSE(lines.empty());
    // The duration differs from run to run, so the line is matched up to "time=" and the rest is
    // checked only for its form.
    const auto seconds = ryx::test::between(
        lines.back(), std::string("TEST SUMMARY tests=1 failures=") + (failing ? "1" : "0") + " time=", "");
    EXPECT_TRUE(seconds && ryx::test::isSecondsText(*seconds)) << lines.back();
    // The report must carry the full text of the failure in a standalone run too. File and line
    // are matched by their labels only.
    if (failing)
    {
        const auto report = junit.loadFileAsString();
        EXPECT_TRUE(report.contains("Test failure: !failing\n  File: "));
        EXPECT_TRUE(report.contains("\n  Line: "));
        EXPECT_TRUE(report.contains("\n  Func: operator()\n</failure>"));
    }
}

// The parameter is the "failing" flag: false runs the test that passes and expects 0, true runs
// the one that fails and expects 1.
INSTANTIATE_TEST_SUITE_P(Results, PluginTestsStandaloneDeathTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Failing" : "Passing"; });
} // namespace
