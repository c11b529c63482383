// Level conversions.

#include "support/TestConstants.h"

#include <ryx_loudness/framework/PluginNumeric.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using ryx::test::inf;

// The flag selects plain decibels (false) or LUFS (true). Both directions must be given the same
// flag, or the result is off by the LUFS offset.
TEST(PluginNumeric, GainAndLevelConversions)
{
    using ryx::gainToDecibels;
    using ryx::loudnessToGain;
    EXPECT_EQ(gainToDecibels(1.0f, false), 0.0f);
    // At unit gain the logarithm is 0, so just the LUFS offset of -0.691 remains.
    EXPECT_NEAR(gainToDecibels(1.0f, true), -0.691f, 1e-6f);
    EXPECT_EQ(gainToDecibels(0.0f, false), -inf);
    EXPECT_EQ(gainToDecibels(0.0f, true), -inf);
    // A negative gain has no logarithm and counts as silence here; with the flag set its sign is
    // lost in the square, as checked below.
    EXPECT_EQ(gainToDecibels(-0.5f, false), -inf);
    EXPECT_NEAR(gainToDecibels(0.5, false), -6.0206, 1e-4);
    EXPECT_EQ(gainToDecibels(0.0, true), -double(inf));
    EXPECT_NEAR(gainToDecibels(-0.5, true), gainToDecibels(0.5, true), 1e-12) << "squared in LUFS mode";

    EXPECT_EQ(loudnessToGain(-inf, false), 0.0f);
    EXPECT_EQ(loudnessToGain(-inf, true), 0.0f);
    EXPECT_NEAR(loudnessToGain(-0.691f, true), 1.0f, 1e-6f);
    EXPECT_NEAR(loudnessToGain(-20.0f, false), 0.1f, 1e-7f);
    // Round trip: -20 dB becomes 10^(-20/20) = 0.1 and must come back as -20.
    for (float db : {-60.0f, -23.0f, -6.0f, 0.0f, 3.0f, 12.0f})
        for (bool lufs : {false, true})
            EXPECT_NEAR(gainToDecibels(loudnessToGain(db, lufs), lufs), db, 1e-4f) << db << " " << lufs;
}

} // namespace
