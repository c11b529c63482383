// Value histories: ring of the newest values, overwritten values handed back, running
// statistics that skip infinite values, trimming to a shorter history.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/history/LoudnessHistoryValues.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using ryx::LoudnessHistoryValues;

namespace
{
using ryx::test::inf;

// Copies a channel's ring in index order, oldest value first, so the tests can compare it with a
// plain list.
std::vector<float> contents(const LoudnessHistoryValues& v, int channel)
{
    std::vector<float> out;
    for (int i = 0; i < v.size(channel); ++i)
        out.push_back(v.at(channel, i));
    return out;
}
} // namespace

TEST(LoudnessHistoryValues, RingAndStatistics)
{
    LoudnessHistoryValues v;
    v.configure(2, 3);
    // With nothing pushed, the largest is minus infinity and the smallest plus infinity, so the
    // first finite value replaces both.
    EXPECT_EQ(v.getLargest(0), -inf);
    EXPECT_EQ(v.getSmallest(0), inf);
    EXPECT_EQ(v.getMean(0), -inf);

    EXPECT_FALSE(v.push(0, -20.0f).has_value());
    // The infinite value takes one of the three slots although the statistics skip it: the mean
    // below is (-20 - 10) / 2 = -15.
    EXPECT_FALSE(v.push(0, -inf).has_value());
    EXPECT_FALSE(v.push(0, -10.0f).has_value());
    EXPECT_FLOAT_EQ(v.getMean(0), -15.0f) << "infinite values are skipped";
    EXPECT_EQ(v.getMin(0), -20.0f);
    EXPECT_EQ(v.getMax(0), -10.0f);

    // The fourth push into a ring of three replaces the oldest value, -20, and hands it back.
    const auto overwritten = v.push(0, -30.0f);
    ASSERT_TRUE(overwritten.has_value());
    EXPECT_EQ(*overwritten, -20.0f);
    EXPECT_EQ(contents(v, 0), (std::vector<float>{-inf, -10.0f, -30.0f}));
    // Only -10 and -30 are finite now, so the mean is -20.
    EXPECT_FLOAT_EQ(v.getMean(0), -20.0f);
    EXPECT_EQ(v.getMin(0), -30.0f);
    EXPECT_EQ(v.latest(0), -30.0f);
    EXPECT_EQ(v.getLargest(0), -10.0f) << "since the last clear, not only the ring";
    EXPECT_EQ(v.getSmallest(0), -30.0f);

    // Three pushes replace the whole ring, so -30 leaves it and survives only in the smallest
    // value since the clear.
    for (int k = 0; k < 3; ++k)
        v.push(0, -5.0f);
    EXPECT_EQ(v.getMin(0), -5.0f) << "the running minimum covers the ring only";
    EXPECT_EQ(v.getSmallest(0), -30.0f);
    EXPECT_EQ(v.size(1), 0) << "channels are independent";

    v.configure(2, 3);
    EXPECT_EQ(v.size(0), 0) << "an unchanged shape is cleared";
    EXPECT_EQ(v.getLargest(0), -inf);
    // Channel 5 does not exist in a two-channel history; the push must report nothing overwritten.
    EXPECT_FALSE(v.push(5, 1.0f).has_value());
}

TEST(LoudnessHistoryValues, TrimHandsBackDroppedValues)
{
    LoudnessHistoryValues v;
    v.configure(1, 5);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        v.push(0, x);
    std::vector<float> dropped;
    // Going from five values to two hands back the three oldest, oldest first, and the statistics
    // must then cover only 4 and 5.
    v.trim(2,
           [&](int channel, float value)
           {
               EXPECT_EQ(channel, 0);
               dropped.push_back(value);
           });
    EXPECT_EQ(dropped, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(v.getLength(), 2);
    EXPECT_EQ(contents(v, 0), (std::vector<float>{4.0f, 5.0f}));
    EXPECT_FLOAT_EQ(v.getMean(0), 4.5f);
    EXPECT_EQ(v.getMin(0), 4.0f);

    // The trimmed ring is full at two values, so the next push must already overwrite.
    const auto overwritten = v.push(0, 6.0f);
    ASSERT_TRUE(overwritten.has_value());
    EXPECT_EQ(*overwritten, 4.0f);

    // Growing keeps 5 and 6 and opens two free slots, which 7 and 8 fill without displacing
    // anything.
    v.trim(4, [&](int, float) { ADD_FAILURE() << "a longer history drops nothing"; });
    v.push(0, 7.0f);
    v.push(0, 8.0f);
    EXPECT_EQ(contents(v, 0), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
}
