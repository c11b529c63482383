#pragma once

// The runner of the built-in self tests: it queues test jobs, runs them on a pool of worker
// threads, times them, keeps every result, writes one log line per start and per result, writes
// a JUnit-style XML report once the last queued job has finished, optionally quits the
// application, and turns a crash during a test into an attributed log line and a one-test report.
//
// Options, read from the process command line (inside a plug-in host, the host's):
//   --test-substr=TEXT        only tests whose subtest name contains TEXT (case-sensitive)
//   --test-thread-count=N     worker threads (default: physical cores / 2, at least 1; a value
//                             below 1 or that is no number gives 1)
//   --test-auto-close         quit the application once the report is written
//   --test-junit-path=PATH    the report goes to PATH and the log to PATH.log (default: both
//                             to the standard output)

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace boost::asio
{
class thread_pool;
}

namespace ryx
{
class PluginTests
{
public:
    /** The outcome of one test. */
    struct TestResult
    {
        bool passed = false;
        std::int64_t elapsedMs = 0; ///< milliseconds
        std::string message;        ///< empty for a pass
    };

    /** The per-runner state the crash handler reads (fixed buffers, see PluginTestsCrash.cpp). */
    struct CrashState;
    /** The per-thread crash record armed while a test runs on the thread. */
    struct ThreadCrashState;

    /** Reads the options, creates the worker pool, empties the log file and installs the crash
        handlers. Message thread. */
    PluginTests();
    /** Stops the pool (queued jobs that have not started are dropped, running ones finish),
        restores the crash handlers that were installed before this runner and frees its state. */
    virtual ~PluginTests();

    PluginTests(const PluginTests&) = delete;
    PluginTests& operator=(const PluginTests&) = delete;

    /** Queues one test, unless its subtest name does not contain the test filter (then nothing
        of it appears anywhere). `fn` runs the test on a worker thread and signals a failure by
        throwing an exception derived from std::exception. Thread that registers the tests. */
    template <class F> void queueTest(std::string testName, std::string subtestName, F fn)
    {
        queueJob(std::move(testName), std::move(subtestName), std::function<void()>(std::move(fn)));
    }

    /** Called once after the last queueTest of a run: the report is written by whichever comes
        last, this call or the end of the last job. */
    void setTestsQueued();

    /** A test was queued; returns the id the callbacks name it by (the base: -1). Called without
        the runner mutex. */
    virtual int testAdded(const std::string& testName, const std::string& subtestName);
    /** Worker thread, right before the test runs: the start log line and the crash record. */
    virtual void testStarted(const std::string& testName, const std::string& subtestName, int id);
    /** Worker thread, after the test: the result and its log line. */
    virtual void testFinished(const std::string& testName, const std::string& subtestName, int id,
                              bool passed, std::int64_t elapsedMs, const std::string& message);
    /** Writes the JUnit XML and the summary line and sets the application's return value.
        Called with the runner mutex held. */
    virtual void writeReport();

    //==============================================================================================
    /** The product's full name followed by " v5.5.6" ("Ryx Quelvano v5.5.6"). */
    static const std::string& getTestSuiteName();
    /** testName + " :: " + subtestName. */
    static std::string testLabel(const std::string& testName, const std::string& subtestName);
    /** "[thread=0x" + the 64-bit FNV-1a hash of the calling thread's kernel id (four bytes,
        lowest first) in lowercase hexadecimal + "]". */
    static std::string threadTag();
    /** Milliseconds as seconds with three decimals ("1.234"). */
    static std::string formatSeconds(std::int64_t milliseconds);
    /** The text with the five XML special characters escaped; control characters other than
        tab, line feed and carriage return (which XML cannot hold) are dropped; every other byte
        is copied unchanged. */
    static std::string escapeXml(const std::string& text);
    /** The calling thread's text of its last failed expectation (cleared when a job starts). */
    static std::string& testFailureText();

    /** Appends one line (with its line feed) to the log file, or to the standard output when
        there is no log file or it cannot be opened. Any thread; takes the log mutex. */
    void appendLogLine(const std::string& line);

    const std::string& getTestFilter() const noexcept { return testFilter; }
    int getThreadCount() const noexcept { return threadCount; }
    bool getAutoClose() const noexcept { return autoClose; }
    const std::string& getJUnitPath() const noexcept { return junitPath; }
    const std::string& getLogPath() const noexcept { return logPath; }

    /** Whether the report has been written. Takes the runner mutex. */
    bool isReported();
    /** Number of recorded results and of failed ones. Takes the runner mutex. */
    std::pair<int, int> getResultCounts();
    /** A copy of the results. Takes the runner mutex. */
    std::map<std::string, std::map<std::string, TestResult>> getResults();

    /** The JUnit XML of the results so far. Hold the runner mutex. */
    std::string buildReportXml() const;
    /** The one-test crash report of a test. */
    static std::string buildCrashReportXml(const std::string& testName, const std::string& subtestName);

protected:
    /** Guards the pending jobs, the queued flag, the results and, in the test window, its rows. */
    std::mutex& getRunnerMutex() noexcept { return runnerMutex; }

    /** Lets every queued job run to its end and waits for them. A job that waits for the message
        thread to quit the application stops waiting, and on the message thread the wait
        dispatches messages (jobs make and destroy processors there), so the message thread may
        call this. Idempotent; no job may be queued afterwards. */
    void finishAllJobs();

private:
    void queueJob(std::string testName, std::string subtestName, std::function<void()> fn);
    void runJob(const std::string& testName, const std::string& subtestName, int id, int jobId,
                const std::function<void()>& fn);
    /** Under the runner mutex: writes the report once the queued flag is set and nothing is
        pending; returns whether the quit request must follow. */
    bool reportIfDoneLocked();
    /** Quits the application on the message thread and waits for it, unless the runner closes. */
    void requestQuit();

    void installCrashHandlers();
    void restoreCrashHandlers();
    void armCrashRecord(const std::string& testName, const std::string& subtestName);
    static void disarmCrashRecord();

    std::unique_ptr<CrashState> crashState;
    std::mutex runnerMutex;
    std::unique_ptr<boost::asio::thread_pool> pool;
    /** Jobs queued and not finished, by the runner's own job number (one per queued test,
        whatever ids testAdded returns). */
    std::set<int> pending;
    int nextJobId = 0;
    bool testsQueued = false;
    bool reported = false;
    std::map<std::string, std::map<std::string, TestResult>> results;

    std::string testFilter;
    int threadCount = 1;
    bool autoClose = false;
    std::string junitPath;
    std::string logPath;

    std::atomic<bool> closing{false};
    /** Set by the destructor: jobs that have not started return at once. */
    std::atomic<bool> stopping{false};
    /** Jobs between their start and their end. */
    std::atomic<int> runningJobs{0};
    bool poolFinished = false;
};
} // namespace ryx
