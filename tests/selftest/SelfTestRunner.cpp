// The console self-test runner of one product configuration: runs the product's built-in self
// tests without a window (for CI), with the same options, log and report as the test window.
// Exit code 1 when any test failed, else 0.

#include <ryx_loudness/tests/LoudnessTest.h>
#include <ryx_loudness/tests/PluginTests.h>

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
/** A runner that names every queued test by its own number. */
class ConsoleTestRunner : public ryx::PluginTests
{
public:
    int testAdded(const std::string&, const std::string&) override { return nextId.fetch_add(1); }

private:
    std::atomic<int> nextId{0};
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    int failures = 0;
    {
        ConsoleTestRunner runner;
        ryx::LoudnessTest::startAllTests(&runner);
        // The message loop runs the quit request of "--test-auto-close"; a console run ends with
        // its report either way.
        while (!runner.isReported())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        failures = runner.getResultCounts().second;
    }
    return failures > 0 ? 1 : 0;
}
