#pragma once

// Helpers of the tests of the self-test runner: a runner that names each test by its own
// number, waiting for a report while the message loop runs, files read as lines, and a gate
// that holds a test job until the test lets it go.

#include <ryx_loudness/tests/PluginTests.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ryx::test
{
/** A runner whose testAdded returns 0, 1, 2 ... in the order the tests are queued. */
class NumberingRunner : public PluginTests
{
public:
    int testAdded(const std::string&, const std::string&) override { return nextId.fetch_add(1); }

private:
    std::atomic<int> nextId{0};
};

/** "[thread=0x" + lowercase hexadecimal digits + "]". */
inline bool isThreadTag(std::string_view text)
{
    constexpr std::string_view head = "[thread=0x";
    if (text.size() <= head.size() + 1 || text.substr(0, head.size()) != head || text.back() != ']')
        return false;
    for (const char c : text.substr(head.size(), text.size() - head.size() - 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

/** Seconds with three decimals and the unit: "12.345s". */
inline bool isSecondsText(std::string_view text)
{
    const auto point = text.find('.');
    if (point == std::string_view::npos || point == 0 || text.size() != point + 5 || text.back() != 's')
        return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (i != point && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    return true;
}

/** The text between `prefix` and `suffix` when `line` has both, else nothing. */
inline std::optional<std::string> between(const std::string& line, const std::string& prefix,
                                          const std::string& suffix)
{
    if (line.size() < prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    return line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
}

/** Runs the message loop until the runner has written its report; false after `timeoutMs`. */
inline bool waitForReport(PluginTests& runner, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!runner.isReported())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

/** The lines of a text file (without line feeds); empty when it cannot be read. */
inline std::vector<std::string> fileLines(const juce::File& file)
{
    std::vector<std::string> lines;
    juce::StringArray text;
    file.readLines(text);
    for (const auto& line : text)
        lines.push_back(line.toStdString());
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

/** A folder that a death test and its child share. The child re-runs the test from its start in
    a fresh process (with its own HOME), so the parent makes the folder and the child finds it
    again through the environment. Only the parent's object removes it: the child ends with
    _exit. */
class DeathTestFolder
{
public:
    explicit DeathTestFolder(const std::string& name)
        : key("RYX_DEATH_TEST_FOLDER_" + name)
    {
        if (const char* existing = std::getenv(key.c_str()))
        {
            folder = juce::File(existing);
            return;
        }
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("ryx-death-test", "", false);
        folder.createDirectory();
        setenv(key.c_str(), folder.getFullPathName().toRawUTF8(), 1);
    }
    ~DeathTestFolder()
    {
        unsetenv(key.c_str());
        folder.deleteRecursively();
    }
    DeathTestFolder(const DeathTestFolder&) = delete;
    DeathTestFolder& operator=(const DeathTestFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    std::string key;
    juce::File folder;
};

/** Runs one self-test body and returns the failure text it left (empty when it passed). */
inline std::string failureOf(const std::function<void()>& body)
{
    PluginTests::testFailureText().clear();
    try
    {
        body();
    }
    catch (const std::runtime_error&)
    {
        return PluginTests::testFailureText();
    }
    return {};
}

inline bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/** Holds test jobs until opened; counts the jobs that reached it. */
class Gate
{
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [this] { return released > 0 || open; });
        if (!open)
            --released;
    }
    /** Lets one waiting job go on. */
    void releaseOne()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++released;
        changed.notify_all();
    }
    /** Lets every job go on from now on. */
    void openAll()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    /** Waits until `count` jobs have reached the gate; false after 10 s. */
    bool waitForArrivals(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int released = 0;
    bool open = false;
};
} // namespace ryx::test
