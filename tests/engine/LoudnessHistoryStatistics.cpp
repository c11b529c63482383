// Analysis statistics reset and the per-channel distribution ranges.

#include <ryx_loudness/engine/history/LoudnessHistoryStatistics.h>

#include <gtest/gtest.h>

using ryx::LoudnessHistoryRanges;
using ryx::LoudnessHistoryStatistics;

// Moves several members away from their defaults and expects reset to restore them without giving
// up vector memory.
TEST(LoudnessHistoryStatistics, ResetKeepsCapacity)
{
    LoudnessHistoryStatistics s;
    EXPECT_EQ(s.displayMinimumDb[11], -160.0f);
    EXPECT_EQ(s.displayMaximumDb[0], 40.0f);
    s.values[3].assign(1000, 1.0f);
    s.moreValues[11].push_back(2.0f);
    s.counters = {4, 5};
    s.displayMinimumDb[3] = -30.0f;
    s.texts[1] = "done";
    s.reset();
    EXPECT_TRUE(s.values[3].empty());
    // Clearing a vector keeps its allocation, so room for the 1000 floats must remain; a reset
    // that assigned a fresh vector would fail here.
    EXPECT_GE(s.values[3].capacity(), 1000u);
    EXPECT_TRUE(s.moreValues[11].empty());
    EXPECT_EQ(s.counters[0] + s.counters[1], 0);
    EXPECT_EQ(s.displayMinimumDb[3], -160.0f);
    EXPECT_TRUE(s.texts[1].isEmpty());
}

TEST(LoudnessHistoryRanges, TypesAndChannelsWritten)
{
    struct Case
    {
        const char* name;
        int type, channel;
        std::vector<std::pair<int, int>> written; // (type, channel); empty list: nothing
        bool allTypes = false;
    };
    const Case cases[] = {
        {"one type, one channel", 1, 2, {{1, 2}}},
        {"every channel", 1, -1, {{1, 0}, {1, 1}, {1, 2}}},
        {"linked type writes every channel", 6, 1, {{6, 0}, {6, 1}, {6, 2}}},
        {"automatic writes all types", 13, 1, {}, true},
        {"all types selection writes nothing", 12, 1, {}},
        {"channel out of range", 1, 3, {}},
    };
    for (const auto& c : cases)
    {
        // A fresh object per case, so a value written by an earlier case cannot pass for one
        // written by this case.
        LoudnessHistoryRanges r;
        r.resize(3);
        r.setFirst(-23.0f, c.type, c.channel);
        r.setSecond(7.0f, c.type, c.channel);
        // Types 0 to 11 are read back; 12 and 13 are selections that go to the setters only.
        for (int type = 0; type < 12; ++type)
            for (int ch = 0; ch < 3; ++ch)
            {
                // Automatic with channel 1 must fill all 12 types of channel 1 and leave channels
                // 0 and 2 alone; in the other cases only the listed pairs count as written.
                const bool expected = c.allTypes ? ch == c.channel
                                                 : std::find(c.written.begin(), c.written.end(),
                                                             std::make_pair(type, ch)) != c.written.end();
                const auto pair = r.get(type, ch);
                // Records that were not written must still hold -160 and 40, which catches a write
                // that lands in the wrong place.
                EXPECT_EQ(pair.first, expected ? -23.0f : -160.0f) << c.name << " " << type << "/" << ch;
                EXPECT_EQ(pair.second, expected ? 7.0f : 40.0f) << c.name << " " << type << "/" << ch;
            }
    }

    LoudnessHistoryRanges r;
    r.resize(1);
    r.setFirst(-1.0f, 0, 0);
    // Growing from one channel to two must keep channel 0 and give channel 1 the default range.
    r.resize(2);
    EXPECT_EQ(r.get(0, 0).first, -1.0f) << "records survive a resize";
    EXPECT_EQ(r.get(0, 1).first, -160.0f);
}
