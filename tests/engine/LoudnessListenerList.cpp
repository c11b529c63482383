/*
 * Checks that a listener list passes events to its listeners through a callable given to call, in
 * the order in which they were added. Recording listeners verify order, duplicates and removal,
 * and a plain listener shows that the callbacks have usable defaults. The last test raises events
 * on three threads while a fourth adds and removes another listener, and counts that no event is
 * lost for the listener that stays.
 */
#include <ryx_loudness/engine/LoudnessListenerList.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ryx
{
namespace
{
// Prefixes each event with its name, so one log shared by several recorders shows who was called
// and when.
struct Recorder : LoudnessListener
{
    Recorder(std::vector<std::string>& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    void latencyChanged(int samples) override { log.push_back(name + ":latency " + std::to_string(samples)); }
    void parametersChanged() override { log.push_back(name + ":parameters"); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(LoudnessListenerList, EventsReachListenersInRegistrationOrderDuplicatesTwice)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b");
    LoudnessListenerList list;
    list.add(&a);
    list.add(&b);
    list.add(&a);
    // A null listener is ignored, so the size below stays at three.
    list.add(nullptr);
    EXPECT_EQ(list.size(), 3);

    list.call([](LoudnessListener& l) { l.latencyChanged(512); });
    EXPECT_EQ(log, (std::vector<std::string>{"a:latency 512", "b:latency 512", "a:latency 512"}));

    log.clear();
    // Removes both entries of this listener, leaving one.
    list.remove(&a);
    list.call([](LoudnessListener& l) { l.parametersChanged(); });
    EXPECT_EQ(log, (std::vector<std::string>{"b:parameters"}));
}

TEST(LoudnessListenerList, DefaultCallbacksDoNothingAndAcceptTheirArguments)
{
    // The base class can be created directly, so a listener need override only the events it
    // wants.
    LoudnessListener plain;
    LoudnessListenerList list;
    list.add(&plain);
    list.call(
        [](LoudnessListener& l)
        {
            l.parametersAboutToReset(true, false, true);
            l.parametersReset(true, false, true);
            l.channelSetChanged(juce::AudioChannelSet::create5point1());
            l.channelSetChanged(std::nullopt);
            l.latencyChanged(0);
            l.parametersChanged();
            l.stateChanged();
            l.formatChanged(2, 2, 48000.0, false);
            l.optimizationStateChanged(0, 2);
            l.playbackStateChanged(1, 2);
        });
    EXPECT_EQ(list.size(), 1);
}
struct Counter : LoudnessListener
{
    // Relaxed order is enough: the increments are atomic, and the total is read only after the
    // raising threads have been joined.
    void parametersChanged() override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> count{0};
};

// Events may be raised on several threads at once while another thread changes the list.
TEST(LoudnessListenerList, ConcurrentEventsAndListChangesAreSafe)
{
    LoudnessListenerList list;
    Counter steady, coming;
    list.add(&steady);
    constexpr int eventsPerThread = 2000;
    // Holds the threads back until all of them exist, so that raising and changing overlap instead
    // of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> raisers;
    for (int t = 0; t < 3; ++t)
        raisers.emplace_back(
            [&]
            {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < eventsPerThread; ++i)
                    list.call([](LoudnessListener& l) { l.parametersChanged(); });
            });
    std::thread changer(
        [&]
        {
            while (!go)
                std::this_thread::yield();
            // How many events reach the second listener depends on timing, so its count is not
            // checked.
            for (int i = 0; i < 500; ++i)
            {
                list.add(&coming);
                list.remove(&coming);
            }
        });
    go = true;
    for (auto& thread : raisers)
        thread.join();
    changer.join();
    // The steady listener is listed throughout, so it must see 3 x 2000 = 6000 events.
    EXPECT_EQ(steady.count.load(), 3 * eventsPerThread);
    EXPECT_EQ(list.size(), 1);
}
} // namespace
} // namespace ryx
