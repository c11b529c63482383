// Channel arrangements: layout, override, defaults, derived flags, JSON forms, whole updates.

#include <ryx_loudness/engine/LoudnessChannelArrangements.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ryx::LoudnessChannelArrangements;
using States = LoudnessChannelArrangements::States;

namespace
{
// Answers the engine's two questions from plain fields, so a test can swap the defaults document
// or the prepared channel count between calls.
struct ArrangementsFakeEngine : LoudnessChannelArrangements::Context
{
    // Holds an empty counts list and no "all" list, so no defaults match and the channels come out
    // enabled, not soloed and not muted.
    juce::var defaults = juce::JSON::parse(R"({"channelArrangementDefaults": {"counts": []}})");
    int prepared = 0;

    juce::var getChannelArrangementDefaults() const override { return defaults; }
    int getPreparedInputChannels() const override { return prepared; }
};

struct Arrangements : LoudnessChannelArrangements
{
    using LoudnessChannelArrangements::LoudnessChannelArrangements;
    // Number of change notices so far; the tests compare it to see which calls notify and which
    // leave things as they were.
    int changes = 0;
    void arrangementsChanged() override { ++changes; }
};

struct Expected
{
    // The stored state comes first: type, enabled, solo, mute. The last two, active and audible,
    // are derived and are compared with getChannelFlags instead.
    int type;
    bool enabled, solo, mute, active, audible;
};

// A failed ASSERT here leaves this helper but not the calling test, so later expectations in that
// test still run. The two size checks come first because the loop indexes both lists by the
// position in `expected`.
void expectChannels(const Arrangements& a, std::initializer_list<Expected> expected)
{
    const auto states = a.getChannelStates();
    ASSERT_EQ(states.size(), expected.size());
    const auto types = a.getChannelTypes();
    ASSERT_EQ(types.size(), static_cast<int>(expected.size()));
    int i = 0;
    for (const auto& e : expected)
    {
        const auto& s = states[static_cast<size_t>(i)];
        EXPECT_EQ(s.type, e.type) << "channel " << i;
        EXPECT_EQ(types[i], e.type) << "channel " << i;
        EXPECT_EQ(s.enabled, e.enabled) << "channel " << i;
        EXPECT_EQ(s.solo, e.solo) << "channel " << i;
        EXPECT_EQ(s.mute, e.mute) << "channel " << i;
        EXPECT_EQ(a.getChannelFlags(i).active, e.active) << "channel " << i;
        EXPECT_EQ(a.getChannelFlags(i).audible, e.audible) << "channel " << i;
        ++i;
    }
}

constexpr int L = juce::AudioChannelSet::left;
constexpr int R = juce::AudioChannelSet::right;
} // namespace

TEST(LoudnessChannelArrangements, StartsEmptyAndFollowsTheLayout)
{
    ArrangementsFakeEngine engine;
    Arrangements a(&engine);
    EXPECT_FALSE(a.getChannelSet().has_value());
    EXPECT_FALSE(a.getOverride().has_value());
    EXPECT_TRUE(a.getChannelStates().empty());
    // The list is still empty here, so index 0 lies past its end; such a query has to answer
    // active instead of silencing a channel nobody has arranged yet.
    EXPECT_TRUE(a.getChannelFlags(0).active) << "unarranged channels are processed";

    a.setChannelSet(juce::AudioChannelSet::stereo());
    a.updateChannels(true);
    expectChannels(a, {{L, true, false, false, true, true}, {R, true, false, false, true, true}});
    // Setting the layout and updating add up to one notice. The second update finds nothing new
    // and must not notify again.
    EXPECT_EQ(a.changes, 1);
    a.updateChannels(false);
    EXPECT_EQ(a.changes, 1);

    // Without a layout, the prepared channel count gives default states of type 0.
    a.setChannelSet(std::nullopt);
    // The count is picked up by the next update. No layout means no speaker types to copy, hence
    // type 0 on all three channels.
    engine.prepared = 3;
    a.updateChannels(false);
    expectChannels(a, {{0, true, false, false, true, true},
                       {0, true, false, false, true, true},
                       {0, true, false, false, true, true}});
    engine.prepared = 0;
    a.updateChannels(false);
    EXPECT_TRUE(a.getChannelStates().empty());
}

TEST(LoudnessChannelArrangements, OverrideSoloMuteAndDisable)
{
    ArrangementsFakeEngine engine;
    Arrangements a(&engine);
    a.setChannelSet(juce::AudioChannelSet::stereo());

    // Type 0 in an override entry means "keep the layout's type", so the channels are still L and
    // R below. The solo on R makes L inactive and inaudible although L is enabled and not muted.
    a.setOverride({{0, true, false, false}, {0, true, true, false}});
    expectChannels(a, {{L, true, false, false, false, false}, {R, true, true, false, true, true}});
    EXPECT_TRUE(a.hasAnySolo());

    // Mute takes away audible but not active: a muted channel is still processed. Without a solo
    // the other channel is not affected.
    a.setOverride({{0, true, false, true}, {0, true, false, false}});
    expectChannels(a, {{L, true, false, true, true, false}, {R, true, false, false, true, true}});

    // Keys left out of an entry take the values enabled, not soloed, not muted, so {} describes a
    // plain channel. Disabling is the reverse of muting: the channel is no longer active but can
    // still be heard.
    a.setChannelsFromVar(juce::JSON::parse(R"({"channels": [{"enabled": false}, {}]})"));
    expectChannels(a, {{L, false, false, false, false, true}, {R, true, false, false, true, true}});
    EXPECT_FALSE(a.hasAnySolo());
    // One notice for each of the two overrides and the JSON list; setting the layout beforehand
    // adds none.
    EXPECT_EQ(a.changes, 3);
}

TEST(LoudnessChannelArrangements, OverrideTypesAndLengths)
{
    ArrangementsFakeEngine engine;
    Arrangements a(&engine);
    a.setChannelSet(juce::AudioChannelSet::stereo());

    // A type may arrive as text: "5" is read as 5, while 0 leaves the layout's L in place.
    a.setChannelsFromVar(juce::JSON::parse(R"({"channels": [{"type": 0}, {"type": "5"}]})"));
    expectChannels(a, {{L, true, false, false, true, true}, {5, true, false, false, true, true}});

    // Fewer entries than channels: the extra channel is disabled but stays audible.
    a.setChannelsFromVar(juce::JSON::parse(R"({"channels": [{"type": 3.0, "mute": true}]})"));
    // The number 3.0 is read as type 3. R has no entry, so it keeps its layout type while being
    // switched off.
    expectChannels(a, {{3, true, false, true, true, false}, {R, false, false, false, false, true}});

    // More entries than channels: the extra ones are ignored. Non-objects are skipped.
    a.setChannelsFromVar(juce::JSON::parse(R"({"channels": [7, {"solo": true}, {}, {"solo": true}]})"));
    // Skipping the 7 moves the entries up: the first solo lands on L and {} on R. The last solo
    // has no channel left and must not count, so R is inactive because L alone is soloed.
    expectChannels(a, {{L, true, true, false, true, true}, {R, true, false, false, false, false}});
}

TEST(LoudnessChannelArrangements, MalformedOrEmptyListsDropTheOverride)
{
    ArrangementsFakeEngine engine;
    Arrangements a(&engine);
    a.setChannelSet(juce::AudioChannelSet::stereo());
    // In turn: an empty list, a list without objects, an object where the list belongs, a bare
    // array without the "channels" key, and a number.
    for (const char* text :
         {R"({"channels": []})", R"({"channels": [1, 2]})", R"({"channels": {}})", "[]", "5"})
    {
        // Every round starts from a fresh override that disables L, so the drop is due to this
        // round's text and the enabled L afterwards shows that the states were rebuilt too.
        a.setOverride({{0, false, false, false}});
        ASSERT_TRUE(a.getOverride().has_value());
        a.setChannelsFromVar(juce::JSON::parse(text));
        EXPECT_FALSE(a.getOverride().has_value()) << text;
        expectChannels(a, {{L, true, false, false, true, true}, {R, true, false, false, true, true}});
    }
    a.setOverride({{0, false, false, false}});
    a.setChannelsFromVar(juce::var());
    EXPECT_FALSE(a.getOverride().has_value()) << "a void value drops the override";
}

TEST(LoudnessChannelArrangements, JsonRoundTrip)
{
    // The second argument puts the JSON on one line. The comparison is on exact text, so the order
    // in which channelsToVar sets the keys matters.
    EXPECT_EQ(juce::JSON::toString(LoudnessChannelArrangements::channelsToVar({}), true),
              R"({"channels": []})");

    // The values are type, enabled, solo and mute in that order; the three entries differ so that
    // swapped flags would show up in the text.
    const States states{{1, true, false, true}, {2, false, true, false}, {0, true, false, false}};
    const auto v = LoudnessChannelArrangements::channelsToVar(states);
    EXPECT_EQ(juce::JSON::toString(v, true),
              R"({"channels": [{"type": 1, "enabled": true, "solo": false, "mute": true}, )"
              R"({"type": 2, "enabled": false, "solo": true, "mute": false}, )"
              R"({"type": 0, "enabled": true, "solo": false, "mute": false}]})");
    EXPECT_EQ(LoudnessChannelArrangements::parseChannels(v), states);
    EXPECT_EQ(LoudnessChannelArrangements::parseChannels(juce::JSON::toString(v)), states)
        << "the JSON text of a stored override parses as well";
}

TEST(LoudnessChannelArrangements, DefaultsByChannelCountThenAll)
{
    ArrangementsFakeEngine engine;
    // For six channels the first match has an empty list and does not parse, so the search goes on
    // to the last entry, whose count is the text "6". The bare 5 is not an object and is passed
    // over.
    engine.defaults = juce::JSON::parse(R"({"channelArrangementDefaults": {
        "counts": [5, {"channelCount": 6, "arrangement": {"channels": []}},
                   {"channelCount": 2, "arrangement": {"channels": [{"mute": true}]}},
                   {"channelCount": "6", "arrangement": {"channels": [{"solo": true}]}}],
        "all": {"channels": [{"enabled": false}]}}})");
    Arrangements a(&engine);

    a.setChannelSet(juce::AudioChannelSet::create5point1());
    a.updateChannels(true);
    auto states = a.getChannelStates();
    ASSERT_EQ(states.size(), 6u);
    EXPECT_TRUE(states[0].solo) << "the first count entry that parses wins";
    // Channel 0 is soloed by the entry, which leaves channel 1 inactive.
    EXPECT_FALSE(a.getChannelFlags(1).active);

    // No entry has a count of four, so the "all" list is used; its single entry disables channel
    // 0, and the channels beyond the list are disabled as well.
    a.setChannelSet(juce::AudioChannelSet::quadraphonic());
    a.updateChannels(true);
    states = a.getChannelStates();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_FALSE(states[0].enabled) << "the all list";
    EXPECT_FALSE(states[1].enabled) << "shorter than the channels";

    a.setChannelSet(juce::AudioChannelSet::stereo());
    a.updateChannels(true);
    // The entry for two channels mutes L and says nothing about R, so R is disabled yet audible,
    // just as with a short override.
    expectChannels(a, {{L, true, false, true, true, false}, {R, false, false, false, false, true}});

    // An override wins over the defaults.
    a.setOverride({{0, true, false, false}, {0, true, false, false}});
    expectChannels(a, {{L, true, false, false, true, true}, {R, true, false, false, true, true}});

    // Zero channels get no defaults even though this document still has an "all" list.
    EXPECT_FALSE(a.getDefaults(0).has_value());
    engine.defaults = juce::JSON::parse(R"({"channelArrangementDefaults": {"counts": []}})");
    EXPECT_FALSE(a.getDefaults(2).has_value()) << "the built-in document applies nothing";
    engine.defaults = juce::var();
    EXPECT_FALSE(a.getDefaults(2).has_value());
}

TEST(LoudnessChannelArrangements, AudioThreadSeesEveryUpdateWhole)
{
    ArrangementsFakeEngine engine;
    Arrangements a(&engine);
    a.setChannelSet(juce::AudioChannelSet::create7point1());
    const States allOn(8, {0, true, false, false});
    States soloLast(8, {0, true, false, false});
    soloLast[7].solo = true;
    // Set before the reader starts, so that its first copy already finds eight channels.
    a.setOverride(allOn);

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader(
        [&]
        {
            LoudnessChannelArrangements::ChannelFlags flags[8];
            while (!stop.load())
            {
                // A copy of fewer than eight flags also counts as torn, and the rest of the array
                // is not looked at.
                if (a.copyChannelFlags(flags, 8) != 8)
                {
                    ++torn;
                    continue;
                }
                // Either every channel processed and heard, or only the soloed last one.
                const bool first = flags[0].active;
                // In both overrides the first seven channels share one value for both flags; a mix
                // means that parts of two updates were copied together.
                for (int i = 0; i < 7; ++i)
                    if (flags[i].active != first || flags[i].audible != first)
                        ++torn;
                // The last channel is active and audible in both overrides, so there is no moment
                // at which either flag may be false.
                if (!flags[7].active || !flags[7].audible)
                    ++torn;
            }
        });
    // Even rounds set the solo and odd rounds clear it. As the start was allOn, every call really
    // changes the flags.
    for (int k = 0; k < 2000; ++k)
        a.setOverride((k % 2) ? allOn : soloLast);
    // The join must come before `torn` is read and before the objects the thread holds by
    // reference go out of scope.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
