// Measurement-table layout: strides, entry indices, growth with minus infinity.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <gtest/gtest.h>

#include <cmath>

using ryx::LoudnessMeasurementTable;

namespace
{
using ryx::test::shortTerm;
constexpr int shortTermLinked = 6;
} // namespace

TEST(LoudnessMeasurementTable, StridesAndIndices)
{
    LoudnessMeasurementTable table;
    table.reset(2);
    // Six per-channel slots for each channel plus six linked ones: 6 x 2 + 6 = 18.
    EXPECT_EQ(table.getStride(), 18);
    // Row 3 starts at 3 x 18 = 54; slot 1 of channel 1 adds 1 x 2 + 1.
    EXPECT_EQ(table.getIndex(3, shortTerm, 1), 57);
    // Linked entries follow the 12 per-channel ones: 54 + 12 + 1 = 67.
    EXPECT_EQ(table.getIndex(3, shortTermLinked, 0), 67);
    EXPECT_EQ(table.getIndex(3, shortTermLinked, 1), 67) << "linked types ignore the channel";

    struct Case
    {
        int type, channel, index, slots;
    };
    // Row 0 of a two-channel table: per-channel slot x channels + channel, linked 12 + slot.
    const Case cases[] = {{0, 0, 0, 2},   {0, 1, 1, 2},   {2, 1, 5, 2},  {3, 0, 6, 2},  {4, 1, 9, 2},
                          {10, 0, 10, 2}, {10, 1, 11, 2}, {13, 1, 1, 2}, {5, 0, 12, 1}, {7, 0, 14, 1},
                          {9, 0, 16, 1},  {11, 0, 17, 1}, {12, 0, 12, 1}};
    // The selections share entries with real types: 13 lands on the per-channel slot of type 0,
    // and 12 on the linked slot of type 5.
    for (const auto& c : cases)
    {
        EXPECT_EQ(table.getIndex(0, c.type, c.channel), c.index) << "type " << c.type;
        EXPECT_EQ(table.getChannelSlots(c.type), c.slots) << "type " << c.type;
    }

    table.reset(6);
    EXPECT_EQ(table.getStride(), 42);
    // One row of 42, then 6 x 6 = 36 per-channel entries, then linked slot 5.
    EXPECT_EQ(table.getIndex(1, 11, 0), 42 + 36 + 5);
}

TEST(LoudnessMeasurementTable, WritingARowGrowsWithMinusInfinity)
{
    LoudnessMeasurementTable table;
    table.reset(2);
    EXPECT_EQ(table.getRows(), 0);
    // Looking up a missing row gives null and leaves the table as it is, whereas storing grows it.
    EXPECT_EQ(table.findValuePtr(0, 0, 0), nullptr);

    const float values[4] = {-23.0f, 0.5f, -20.0f, -18.0f};
    table.store(-1, shortTerm, 1, values);
    EXPECT_EQ(table.getRows(), 0) << "row -1 stores nothing";

    // Storing row 10 in an empty table creates rows 0 to 10, hence 11 rows of 18 entries.
    table.store(10, shortTerm, 1, values);
    ASSERT_EQ(table.getRows(), 11);
    ASSERT_EQ(table.getEntries().size(), 11u * 18u);
    // This is 10 x 18 + 1 x 2 + 1 = 183; all other entries, including the rest of row 10, must be
    // minus infinity.
    const int written = table.getIndex(10, shortTerm, 1);
    for (size_t i = 0; i < table.getEntries().size(); ++i)
        for (int v = 0; v < 4; ++v)
        {
            const float got = table.getEntries()[i][static_cast<size_t>(v)];
            if (static_cast<int>(i) == written)
                EXPECT_EQ(got, values[v]);
            else
                EXPECT_TRUE(std::isinf(got) && got < 0) << i;
        }

    float* p = table.getValuePtr(4, 0, 0);
    p[0] = 1.0f;
    EXPECT_EQ(table.getRows(), 11) << "writing an existing row does not grow";
    EXPECT_EQ(table.findValuePtr(4, 0, 0)[0], 1.0f);

    table.reset(2);
    EXPECT_EQ(table.getRows(), 0);
    EXPECT_TRUE(table.getEntries().empty());
}
