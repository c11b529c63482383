/*
 * Takes test jobs, runs them on a Boost thread pool and turns their outcomes into log lines, a
 * JUnit-style XML report and a process exit code. A job that passes the name filter is entered in
 * `pending` and posted; the worker runs it, stores its result and only then removes it from
 * `pending`. The report is written once, under `runnerMutex`, by whichever step first finds the
 * queue declared complete and `pending` empty. Callers queue the tests, call setTestsQueued, and
 * later shut down through finishAllJobs or the destructor. Waits on the message thread keep
 * dispatching, because jobs may depend on that thread.
 */
#include <ryx_loudness/tests/PluginTests.h>
#include <ryx_loudness/tests/PluginTestsCrashState.h>

#include <RyxProduct.h>

#include <ryx_loudness/framework/PluginRunMode.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace ryx
{
namespace runner_report
{
/** The thread count of the options: absent gives half the physical cores; a value that is no
    number reads 0, and anything below 1 gives one worker (a pool without workers runs nothing). */
int threadCountOption()
{
    // Integer halving gives 4 workers for 8 cores, and 0 for a single core, which the lower bound
    // raises to 1.
    if (!hasCommandLineOption("--test-thread-count"))
        return std::max(1, juce::SystemStats::getNumPhysicalCpus() / 2);
    return std::max(1, getCommandLineValue("--test-thread-count").getIntValue());
}

/** Writes text to the standard output, unbuffered as far as the C runtime allows. */
void writeToStandardOutput(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Sums over a group of results. The milliseconds add up the time of each test, so tests running
// side by side count in full: four tests of 100 ms give 400 ms even when they overlapped.
struct ReportTotals
{
    int tests = 0;
    int failures = 0;
    std::int64_t milliseconds = 0;
};

template <class Results> ReportTotals totalsOf(const Results& subtests)
{
    ReportTotals totals;
    for (const auto& [name, result] : subtests)
    {
        ++totals.tests;
        totals.failures += result.passed ? 0 : 1;
        totals.milliseconds += result.elapsedMs;
    }
    return totals;
}

// Built from the per-suite totals, so the figures in the root element equal the sum of those in
// the suite elements.
template <class Results> ReportTotals totalsOfAll(const Results& results)
{
    ReportTotals totals;
    for (const auto& [testName, subtests] : results)
    {
        const auto suite = totalsOf(subtests);
        totals.tests += suite.tests;
        totals.failures += suite.failures;
        totals.milliseconds += suite.milliseconds;
    }
    return totals;
}

/** One start tag with its attributes, each name="value" after one blank. */
std::string startTag(int indent, const char* tag,
                     std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    // Values are inserted as they come, so callers must pass text through escapeXml first. Numbers
    // and fixed literals need no escaping.
    std::string line(static_cast<std::size_t>(indent), ' ');
    line += "<";
    line += tag;
    for (const auto& [name, value] : attributes)
        line += std::string(" ") + name + "=\"" + value + "\"";
    line += ">\n";
    return line;
}

std::string failureLine(const char* message, const char* type, const std::string& text)
{
    // Only the body is escaped; `message` and `type` go in raw and have to be plain literals
    // without XML special characters.
    return std::string(6, ' ') + "<failure message=\"" + message + "\" type=\"" + type + "\">" +
           PluginTests::escapeXml(text) + "</failure>\n";
}

constexpr const char* xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
} // namespace runner_report

// `logPath` is derived from `junitPath`, which works because the class declares `junitPath` first;
// members are initialised in declaration order, not in the order of this list.
PluginTests::PluginTests()
    : testFilter(getCommandLineValue("--test-substr").toStdString())
    , threadCount(runner_report::threadCountOption())
    , autoClose(hasCommandLineOption("--test-auto-close"))
    , junitPath(getCommandLineValue("--test-junit-path").toStdString())
    , logPath(junitPath.empty() ? std::string() : junitPath + ".log")
{
    // Has to come after the paths are set, since it copies them into the crash state, and before
    // any logging, since appendLogLine locks a mutex that lives in that state.
    installCrashHandlers();
    pool = std::make_unique<boost::asio::thread_pool>(static_cast<std::size_t>(threadCount));
    // Touching the record creates the constructing thread's crash context, including an alternate
    // signal stack if the thread has none.
    disarmCrashRecord();

    // Opening for writing truncates a log left by an earlier run; later lines are appended to it.
    if (!logPath.empty())
        if (std::FILE* file = std::fopen(logPath.c_str(), "wb"))
            std::fclose(file);
}

namespace plugin_tests_join
{
/** On the message thread, dispatches messages until `done` holds: a running job may wait for the
    message thread (the self tests make and destroy their processors there), so a join that
    blocked it would never end. Elsewhere nothing. */
template <class Done> void dispatchMessagesUntil(Done done)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || !manager->isThisTheMessageThread())
        return;
    // Works in slices of 5 ms, so the condition is tested again soon after a worker makes it true.
    // A condition that already holds dispatches nothing.
    while (!done())
        manager->runDispatchLoopUntil(5);
}
} // namespace plugin_tests_join

// Derived parts are already destroyed here, so virtual calls no longer reach their overrides. A
// class that overrides the callbacks should call finishAllJobs in its own destructor.
PluginTests::~PluginTests()
{
    // Releases a worker that is waiting in requestQuit for the message thread; without it the join
    // below could wait on that worker forever.
    closing.store(true);
    if (!poolFinished)
    {
        // Jobs not started yet are dropped; the running ones finish first.
        stopping.store(true);
        pool->stop();
        // A job that read the stop flag as false had already raised the counter, so this wait sees
        // it. One that starts later returns before running any test code.
        plugin_tests_join::dispatchMessagesUntil([this] { return runningJobs.load() == 0; });
        pool->join();
    }
    // Comes last because running jobs still log through the crash state that this call frees.
    restoreCrashHandlers();
}

void PluginTests::finishAllJobs()
{
    closing.store(true);
    if (!poolFinished)
    {
        // Off the message thread this returns at once and the join does all the waiting. On it,
        // the join starts only when no test is pending, so it blocks for no more than a worker's
        // last steps.
        plugin_tests_join::dispatchMessagesUntil(
            [this]
            {
                const std::lock_guard<std::mutex> lock(runnerMutex);
                return pending.empty();
            });
        pool->join();
        poolFinished = true;
    }
}

int PluginTests::testAdded(const std::string&, const std::string&)
{
    return -1;
}

void PluginTests::queueJob(std::string testName, std::string subtestName, std::function<void()> fn)
{
    // A plain substring search: "gain" accepts "gain ramp" but not "Gain ramp". An empty filter is
    // found at position 0 and accepts every name.
    if (subtestName.find(testFilter) == std::string::npos)
        return;
    // Called before the lock is taken, because an override may lock the runner mutex itself and
    // std::mutex is not recursive.
    const int id = testAdded(testName, subtestName);

    const std::lock_guard<std::mutex> lock(runnerMutex);
    const int jobId = nextJobId++;
    // Entering the number and posting the job share one lock, so even a job that ends immediately
    // cannot try to erase its number before it is in the set.
    pending.insert(jobId);
    boost::asio::post(*pool, [this, testName = std::move(testName), subtestName = std::move(subtestName), id,
                              jobId, fn = std::move(fn)] { runJob(testName, subtestName, id, jobId, fn); });
}

void PluginTests::runJob(const std::string& testName, const std::string& subtestName, int id, int jobId,
                         const std::function<void()>& fn)
{
    // Counted before the stop flag is read: a runner being destroyed waits for every job that
    // got this far and drops the others.
    ++runningJobs;
    if (stopping.load())
    {
        --runningJobs;
        return;
    }
    // The text belongs to the thread and workers are reused, so a message from an earlier job
    // would otherwise be reported for this one.
    testFailureText().clear();
    // Stays ahead of the clock reading, so that writing the log line and preparing the crash
    // record are not counted as test time.
    testStarted(testName, subtestName, id);
    // Kept as an unsigned 32-bit value: a start of 4294967290 and an end of 10 still give 16 ms.
    const std::uint32_t start = juce::Time::getMillisecondCounter();
    bool passed = true;
    std::string message;
    try
    {
        fn();
    }
    catch (const std::exception& exception)
    {
        passed = false;
        message = testFailureText().empty() ? std::string(exception.what()) : testFailureText();
    }
    catch (...)
    {
        passed = false;
        message = testFailureText().empty() ? std::string("Unknown exception") : testFailureText();
    }
    // Unsigned difference: right across a wrap of the 32-bit counter.
    const auto elapsed = static_cast<std::int64_t>(juce::Time::getMillisecondCounter() - start);
    testFinished(testName, subtestName, id, passed, elapsed, message);
    // The record stays armed while the result is being stored, so a crash in testFinished is still
    // attributed to this test.
    disarmCrashRecord();

    bool quit = false;
    {
        const std::lock_guard<std::mutex> lock(runnerMutex);
        // Erased only after testFinished has stored the result, so an empty set means that every
        // result is available to the report.
        pending.erase(jobId);
        quit = reportIfDoneLocked();
    }
    // Lowered before the quit request, which may wait for the message thread; that thread may
    // itself be waiting in the destructor for this counter to reach 0.
    --runningJobs;
    // Done outside the lock, because the message thread may need the runner mutex before it can
    // process the quit.
    if (quit)
        requestQuit();
}

void PluginTests::setTestsQueued()
{
    bool quit = false;
    {
        const std::lock_guard<std::mutex> lock(runnerMutex);
        // Until this is set, an empty `pending` means nothing: the first job may end before the
        // second is queued. If all jobs have ended, or the filter let none through, the report is
        // written from here.
        testsQueued = true;
        quit = reportIfDoneLocked();
    }
    if (quit)
        requestQuit();
}

bool PluginTests::reportIfDoneLocked()
{
    // The last condition makes the report a one-time event, so only the call that writes it can
    // return true and lead to a quit.
    if (!testsQueued || !pending.empty() || reported)
        return false;
    reported = true;
    writeReport();
    return autoClose;
}

void PluginTests::requestQuit()
{
    const auto quit = [] { juce::JUCEApplicationBase::quit(); };
    // The message thread would wait for itself if it posted the call, so it quits directly.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        quit();
        return;
    }
    // Posted rather than run under a blocking wait: the message thread may be joining this
    // pool (the window closing), and then the worker must not wait for it.
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync(
        [done, quit]
        {
            quit();
            done->signal();
        });
    // Wakes every 10 ms to look at `closing`. The event is shared with the posted call, so it
    // outlives an early return here and can still be signalled later.
    while (!done->wait(10))
        if (closing.load())
            return;
}

void PluginTests::testStarted(const std::string& testName, const std::string& subtestName, int)
{
    appendLogLine("TEST START   " + threadTag() + " " + testLabel(testName, subtestName) + "\n");
    // The only place that arms the record: an override that skips the base version leaves a crash
    // in its tests logged as unattributed.
    armCrashRecord(testName, subtestName);
}

void PluginTests::testFinished(const std::string& testName, const std::string& subtestName, int, bool passed,
                               std::int64_t elapsedMs, const std::string& message)
{
    // Held across the log write as well, so the order of locks is runner mutex, then log mutex.
    // Callers must not hold the runner mutex.
    const std::lock_guard<std::mutex> lock(runnerMutex);
    // Results are keyed by both names, so a second test with the same pair replaces the first and
    // the two count as one.
    results[testName][subtestName] = TestResult{passed, elapsedMs, message};
    appendLogLine(std::string("TEST ") + (passed ? "PASS    " : "FAIL    ") + threadTag() + " " +
                  testLabel(testName, subtestName) + " (" + formatSeconds(elapsedMs) + "s)\n");
}

// The maps are sorted by name, so the order in the report does not depend on which worker finished
// first.
std::string PluginTests::buildReportXml() const
{
    const runner_report::ReportTotals totals = runner_report::totalsOfAll(results);

    const std::string product = escapeXml(getTestSuiteName());
    std::string xml = runner_report::xmlDeclaration;
    xml += runner_report::startTag(0, "testsuites",
                                   {{"id", product},
                                    {"name", product},
                                    {"tests", std::to_string(totals.tests)},
                                    {"failures", std::to_string(totals.failures)},
                                    {"time", formatSeconds(totals.milliseconds)}});
    int suiteId = 0;
    // Runs on across suites while each suite takes the next `suiteId`: suites of two and one tests
    // hold cases 0 and 1, then 2.
    int caseId = 0;
    for (const auto& [testName, subtests] : results)
    {
        const auto suite = runner_report::totalsOf(subtests);
        const std::string suiteName = escapeXml(testLabel(getTestSuiteName(), testName));
        xml += runner_report::startTag(2, "testsuite",
                                       {{"id", std::to_string(suiteId++)},
                                        {"name", suiteName},
                                        {"tests", std::to_string(suite.tests)},
                                        {"failures", std::to_string(suite.failures)},
                                        {"time", formatSeconds(suite.milliseconds)}});
        for (const auto& [subtestName, result] : subtests)
        {
            xml += runner_report::startTag(4, "testcase",
                                           {{"id", std::to_string(caseId++)},
                                            {"classname", suiteName},
                                            {"name", escapeXml(subtestName)},
                                            {"time", formatSeconds(result.elapsedMs)}});
            if (!result.passed)
                xml += runner_report::failureLine("Test Failed", "ERROR", result.message);
            xml += "    </testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    return xml;
}

// armCrashRecord calls this before the test runs, since a signal handler could not allocate these
// strings. The counts are therefore fixed at one failed test and the time at zero.
std::string PluginTests::buildCrashReportXml(const std::string& testName, const std::string& subtestName)
{
    const std::string product = escapeXml(getTestSuiteName());
    const std::string suiteName = escapeXml(testLabel(getTestSuiteName(), testName));
    std::string xml = runner_report::xmlDeclaration;
    xml += runner_report::startTag(
        0, "testsuites",
        {{"id", product}, {"name", product}, {"tests", "1"}, {"failures", "1"}, {"time", "0.000"}});
    xml += runner_report::startTag(
        2, "testsuite",
        {{"id", "0"}, {"name", suiteName}, {"tests", "1"}, {"failures", "1"}, {"time", "0.000"}});
    xml += runner_report::startTag(
        4, "testcase",
        {{"id", "0"}, {"classname", suiteName}, {"name", escapeXml(subtestName)}, {"time", "0.000"}});
    xml += runner_report::failureLine("Crash", "CRASH",
                                      "Crash while running " + testLabel(testName, subtestName));
    xml += "    </testcase>\n  </testsuite>\n</testsuites>\n";
    return xml;
}

void PluginTests::writeReport()
{
    const runner_report::ReportTotals totals = runner_report::totalsOfAll(results);
    const std::string xml = buildReportXml();

    if (junitPath.empty())
        runner_report::writeToStandardOutput(xml);
    else
    {
        bool written = false;
        if (std::FILE* file = std::fopen(junitPath.c_str(), "wb"))
        {
            // A short write or a failed flush, as on a full disk, counts as not written.
            written = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size() && std::fflush(file) == 0;
            // The close stands first in the condition so that it runs even after a failed write;
            // its own failure counts too.
            written = std::fclose(file) == 0 && written;
        }
        if (written)
            appendLogLine("TEST JUNIT   " + junitPath + "\n");
        else
        {
            std::fprintf(stderr, "[PluginTests] Failed to write JUnit XML: %s\n", junitPath.c_str());
            // Falls back to the standard output so that the results are not lost with the file.
            runner_report::writeToStandardOutput(xml);
        }
    }
    appendLogLine("TEST SUMMARY tests=" + std::to_string(totals.tests) + " failures=" +
                  std::to_string(totals.failures) + " time=" + formatSeconds(totals.milliseconds) + "s\n");

    // There may be no application object, and then no exit code is set. Otherwise a single failure
    // gives 1, and a run without failures, even one without tests, gives 0.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->setApplicationReturnValue(totals.failures > 0 ? 1 : 0);
}

bool PluginTests::isReported()
{
    const std::lock_guard<std::mutex> lock(runnerMutex);
    return reported;
}

std::pair<int, int> PluginTests::getResultCounts()
{
    const std::lock_guard<std::mutex> lock(runnerMutex);
    const runner_report::ReportTotals totals = runner_report::totalsOfAll(results);
    return {totals.tests, totals.failures};
}

std::map<std::string, std::map<std::string, PluginTests::TestResult>> PluginTests::getResults()
{
    const std::lock_guard<std::mutex> lock(runnerMutex);
    return results;
}

const std::string& PluginTests::getTestSuiteName()
{
    // Initialised once on first use, which the language makes thread-safe; workers reach it while
    // preparing their crash reports.
    static const std::string name = std::string(RyxProduct::pluginName) + " v5.5.6";
    return name;
}

std::string PluginTests::testLabel(const std::string& testName, const std::string& subtestName)
{
    return testName + " :: " + subtestName;
}

std::string PluginTests::formatSeconds(std::int64_t milliseconds)
{
    char text[64];
    // Leading zeros are kept in the fraction, so 50 ms becomes "0.050".
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

std::string PluginTests::escapeXml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Each input character is handled once, so the ampersands of the inserted entities are not
    // escaped again. Text that is already escaped would be escaped a second time.
    for (const char c : text)
    {
        switch (c)
        {
            case '"':
                escaped += "&quot;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                // Without the cast, a UTF-8 byte such as 0xC3 would be -61 where char is signed
                // and would be dropped as a control character.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                    escaped += c;
                break;
        }
    }
    return escaped;
}

std::string& PluginTests::testFailureText()
{
    // Each thread has its own text, so parallel tests do not mix their messages. Text set on a
    // thread other than the worker running the job does not reach that job's result.
    thread_local std::string text;
    return text;
}
} // namespace ryx
