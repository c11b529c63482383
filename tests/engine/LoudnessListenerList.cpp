#include <ryx_loudness/engine/LoudnessListenerList.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ryx
{
namespace
{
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
    list.add(nullptr);
    EXPECT_EQ(list.size(), 3);

    list.call([](LoudnessListener& l) { l.latencyChanged(512); });
    EXPECT_EQ(log, (std::vector<std::string>{"a:latency 512", "b:latency 512", "a:latency 512"}));

    log.clear();
    list.remove(&a);
    list.call([](LoudnessListener& l) { l.parametersChanged(); });
    EXPECT_EQ(log, (std::vector<std::string>{"b:parameters"}));
}

TEST(LoudnessListenerList, DefaultCallbacksDoNothingAndAcceptTheirArguments)
{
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
} // namespace
} // namespace ryx
