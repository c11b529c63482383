// The contour product's kernel directory: layout, sizes and the designed responses.

#include "LoudnessContourFIRTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace ryx
{
namespace
{
using namespace LoudnessContourKernels;

// Gives the expected record size in bytes for a type at a rate index. A record is floats: one
// leading value, then half of the symmetric kernel up to and including the centre tap. For type 0,
// 520 bytes are 130 floats, so 129 stored taps and 2 * 129 - 1 = 257 taps in full.
int expectedBytes(int type, int rate)
{
    constexpr int iso[rateCount] = {3080, 4104, 5640, 6152, 24584};
    constexpr int other[rateCount] = {3592, 5640, 7176, 8200, 31240};
    if (type == 0)
        return 520;
    return type == 3 || type == 4 ? iso[rate] : other[rate];
}

TEST(ContourKernelDirectory, EveryEntryHoldsTwoKernelsOfTheTabulatedSize)
{
    // One entry per rate, type and level: 5 * 9 * 11 = 495, each with two sets.
    ASSERT_EQ(getEntryCount(), 495);
    ASSERT_EQ(getSetCount(), 2);
    std::set<const float*> distinct;
    for (int r = 0; r < rateCount; ++r)
    {
        std::set<const float*> perRate;
        for (int t = 0; t < 9; ++t)
            for (int i = 0; i < levelCount; ++i)
                for (int s = 0; s < 2; ++s)
                {
                    const auto rec = getEntry(contourEntryIndex(r, t, i), s);
                    ASSERT_FALSE(rec.isEmpty()) << r << " " << t << " " << i << " " << s;
                    EXPECT_EQ(rec.byteSize, expectedBytes(t, r)) << r << " " << t;
                    perRate.insert(rec.data);
                    distinct.insert(rec.data);
                    // Types that do not depend on the level share one kernel across the levels.
                    if (t < 3 || t > 5)
                    {
                        EXPECT_EQ(rec.data, getEntry(contourEntryIndex(r, t, 0), s).data);
                    }
                }
        // Per rate, the six types without level dependence give 6 * 2 = 12 kernels and types 3 to
        // 5 give 3 * 11 * 2 = 66, together 78. Over five rates that is 390, so no kernel is shared
        // between rates, types or sets.
        EXPECT_EQ(perRate.size(), 78u) << r;
    }
    EXPECT_EQ(distinct.size(), 390u);
}

TEST(ContourKernelDirectory, FlatTypeIsAUnitImpulseOf257Taps)
{
    for (int r = 0; r < rateCount; ++r)
        for (int s = 0; s < 2; ++s)
        {
            // Level 5 stands for all levels, since type 0 shares one kernel across them. Tap 128
            // is the centre of taps 0 to 256.
            const auto rec = getEntry(contourEntryIndex(r, 0, 5), s);
            EXPECT_EQ(rec.getTapCount(), 257);
            EXPECT_TRUE(test::isUnitImpulse(rec));
            EXPECT_EQ(rec.getTap(128), 1.0f);
        }
}

TEST(ContourKernelDirectory, EveryKernelHasZeroDecibelsAtOneKilohertz)
{
    for (int r = 0; r < rateCount; ++r)
        for (int t = 0; t < 9; ++t)
            for (int i = 0; i < levelCount; ++i)
                for (int s = 0; s < 2; ++s)
                {
                    const auto rec = getEntry(contourEntryIndex(r, t, i), s);
                    EXPECT_NEAR(test::recordResponseDb(rec, 1000.0, tableRates[r]), 0.0, 0.05)
                        << r << " " << t << " " << i << " " << s;
                }
}

struct Indication
{
    // One expected response: hz and db are checked on the kernel that type, level and set select
    // at rate index 3, which is 48 kHz.
    int type, level, set;
    double hz, db;
};

TEST(ContourKernelDirectory, SetZeroWeightsAndSetOneCompensatesWithALimitedBoost)
{
    const Indication cases[] = {
        {7, 0, 0, 31.5, -39.5},  {7, 0, 1, 31.5, 10.9},  // A-weighting
        {8, 0, 0, 31.5, -2.9},   {8, 0, 1, 31.5, 2.8},   // C-weighting
        {3, 0, 0, 31.5, -56.1},  {3, 0, 1, 31.5, 12.7},  // ISO 226:2003 at 20 phon
        {6, 0, 0, 6300.0, 12.2}, {6, 0, 0, 31.5, -29.9}, // ITU-R 468
        {1, 0, 0, 20.0, -13.3},                          // K-weighting
        {2, 0, 0, 100.0, -11.0},                         // ECMA-418-2 ear filter
    };
    for (const auto& c : cases)
    {
        const auto rec = getEntry(contourEntryIndex(3, c.type, c.level), c.set);
        EXPECT_NEAR(test::recordResponseDb(rec, c.hz, 48000.0), c.db, 1.0)
            << "type " << c.type << " set " << c.set << " at " << c.hz << " Hz";
    }
}

TEST(ContourKernelDirectory, LevelDependentWeightingsFlattenWithLevel)
{
    for (int t = 3; t <= 5; ++t)
    {
        // The start value lets the first level pass. After that a level may fall at most 0.5 dB
        // below the one before, so equal neighbours pass too.
        double previous = -1000.0;
        for (int i = 0; i < levelCount; i += 2)
        {
            const double db = test::recordResponseDb(getEntry(contourEntryIndex(3, t, i), 0), 63.0, 48000.0);
            EXPECT_GT(db, previous - 0.5) << t << " " << i;
            previous = db;
        }
    }
}
} // namespace
} // namespace ryx
