// The gain product's kernel directory: layout, sizes and the designed responses.

#include "LoudnessContourFIRTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace ryx
{
namespace
{
using namespace LoudnessContourKernels;

// Tap counts of the equal-loudness types (3 and 4, then 5) by rate index.
constexpr int kIsoBytes[rateCount] = {7176, 10248, 13832, 15368, 55304};
// Both tables hold record sizes in bytes and are compared with byteSize. At rate index 3, 16392
// bytes are 4098 floats: the leading value and 4097 stored taps, which unfold to 8193 taps.
constexpr int kFmBytes[rateCount] = {7688, 10760, 15368, 16392, 55304};

TEST(GainKernelDirectory, HoldsOnlyTheEqualLoudnessTypesAtTheTabulatedSizes)
{
    // The index covers all nine types although only three hold kernels: 5 rates * 9 types * 11 *
    // 11 level pairs = 5445 entries.
    ASSERT_EQ(getEntryCount(), 5445);
    ASSERT_EQ(getSetCount(), 1);
    std::set<const float*> distinct;
    long long totalBytes = 0;
    for (int r = 0; r < rateCount; ++r)
        for (int t = 0; t < 9; ++t)
            for (int a = 0; a < levelCount; ++a)
                for (int b = 0; b < levelCount; ++b)
                {
                    const auto rec = getEntry(gainEntryIndex(r, t, a, b), 0);
                    if (t < 3 || t > 5)
                    {
                        // The other types keep their places in the index but must return empty
                        // records, which count neither as kernels nor as bytes.
                        EXPECT_TRUE(rec.isEmpty()) << r << " " << t;
                        continue;
                    }
                    ASSERT_FALSE(rec.isEmpty());
                    EXPECT_EQ(rec.byteSize, t == 5 ? kFmBytes[r] : kIsoBytes[r]) << r << " " << t;
                    distinct.insert(rec.data);
                    totalBytes += rec.byteSize;
                }
    // 5 rates * 3 types * 121 level pairs = 1815, so even the unit impulses have their own
    // storage. The byte total is 121 * (2 * 101928 + 105512), where the two sums are those of the
    // size tables and the first counts twice for types 3 and 4.
    EXPECT_EQ(distinct.size(), 1815u);
    EXPECT_EQ(totalBytes, 37433528);
}

TEST(GainKernelDirectory, OutOfRangeLookupsAreEmpty)
{
    // The valid indices are 0 to 5444, so these two lie just outside either end. The third lookup
    // has a valid entry but asks for set 1, and this product has only set 0.
    EXPECT_TRUE(getEntry(-1, 0).isEmpty());
    EXPECT_TRUE(getEntry(5445, 0).isEmpty());
    EXPECT_TRUE(getEntry(gainEntryIndex(3, 3, 0, 0), 1).isEmpty());
}

TEST(GainKernelDirectory, DiagonalKernelsAreUnitImpulsesAndOthersAreNot)
{
    for (int r = 0; r < rateCount; ++r)
        for (int t = 3; t <= 5; ++t)
            for (int a = 0; a < levelCount; ++a)
                for (int b = 0; b < levelCount; ++b)
                {
                    const auto rec = getEntry(gainEntryIndex(r, t, a, b), 0);
                    // Fletcher-Munson keeps the 100-phon contour above 100 phon (see tools/kernels).
                    const bool sameContour = a == b || (t == 5 && a >= 8 && b >= 8);
                    // The comparison works both ways: a pair of different contours must not be an
                    // impulse either. For type 5, levels 8 and 10 give an impulse, while levels 7
                    // and 8 must not.
                    EXPECT_EQ(test::isUnitImpulse(rec), sameContour) << r << " " << t << " " << a << " " << b;
                    if (sameContour)
                    {
                        EXPECT_EQ(rec.getGainDb(), 0.0f);
                    }
                }
}

TEST(GainKernelDirectory, EveryKernelIsSymmetricWithZeroDecibelsAtOneKilohertz)
{
    for (int r = 0; r < rateCount; ++r)
        for (int t = 3; t <= 5; ++t)
            for (int a = 0; a < levelCount; ++a)
                for (int b = 0; b < levelCount; ++b)
                {
                    const auto rec = getEntry(gainEntryIndex(r, t, a, b), 0);
                    const int taps = rec.getTapCount();
                    // An odd count is needed for a single centre tap. The response helper sums
                    // cosines around that tap, which is valid only for a symmetric kernel. With
                    // 7681 taps the centre is 3840, and taps 3833 and 3847 are compared.
                    ASSERT_EQ(taps % 2, 1);
                    EXPECT_EQ(rec.getTap(0), rec.getTap(taps - 1));
                    EXPECT_EQ(rec.getTap(taps / 2 - 7), rec.getTap(taps / 2 + 7));
                    EXPECT_NEAR(test::recordResponseDb(rec, 1000.0, tableRates[r]), 0.0, 0.05)
                        << r << " " << t << " " << a << " " << b;
                }
}

struct Indication
{
    // The kernel is selected by rate index, type, row level and column level; db is its expected
    // response at hz.
    int rate, type, row, column;
    double hz, db;
};

TEST(GainKernelDirectory, ResponsesFollowTheContourDifferences)
{
    // Row level minus column level of the relative contours, ISO 226:2003 at 48 kHz.
    const Indication cases[] = {
        {3, 3, 0, 10, 31.5, 44.8},  {3, 3, 0, 10, 250.0, 14.4},  {3, 3, 0, 10, 2000.0, -3.7},
        {3, 3, 10, 0, 31.5, -45.4}, {3, 3, 10, 0, 250.0, -14.4}, {3, 3, 10, 0, 2000.0, 3.7},
    };
    // Swapping row and column turns a boost into a cut of about the same size, 44.8 dB against
    // -45.4 dB at 31.5 Hz, so a mixed-up index order fails here.
    for (const auto& c : cases)
    {
        const auto rec = getEntry(gainEntryIndex(c.rate, c.type, c.row, c.column), 0);
        EXPECT_NEAR(test::recordResponseDb(rec, c.hz, tableRates[c.rate]), c.db, 1.0) << c.hz << " Hz";
    }
    // The same kernel at every table rate agrees below 10 kHz within the design accuracy.
    for (int r = 0; r < rateCount; ++r)
        for (double hz : {63.0, 250.0, 4000.0})
        {
            const auto rec = getEntry(gainEntryIndex(r, 4, 2, 8), 0);
            const auto ref = getEntry(gainEntryIndex(3, 4, 2, 8), 0);
            EXPECT_NEAR(test::recordResponseDb(rec, hz, tableRates[r]),
                        test::recordResponseDb(ref, hz, 48000.0), 0.5)
                << r << " " << hz;
        }
}

TEST(GainKernelDirectory, GainValueIsNegativeWhereTheKernelBoosts)
{
    // The first kernel boosts 31.5 Hz by about 45 dB and must carry a strongly negative gain
    // value. The swapped pair mainly cuts, with 3.7 dB of boost at 2 kHz, and its value must stay
    // within 3 dB of zero.
    EXPECT_LT(getEntry(gainEntryIndex(3, 3, 0, 10), 0).getGainDb(), -20.0f);
    EXPECT_LT(std::abs(getEntry(gainEntryIndex(3, 3, 10, 0), 0).getGainDb()), 3.0f);
}
} // namespace
} // namespace ryx
