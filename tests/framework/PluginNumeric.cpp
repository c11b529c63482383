// Level conversions and the tolerant comparison.

#include <ryx_loudness/framework/PluginNumeric.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(PluginNumeric, ApproximatelyEqual)
{
    using ryx::approximatelyEqual;
    EXPECT_TRUE(approximatelyEqual(1.0f, 1.0009f));
    EXPECT_FALSE(approximatelyEqual(1.0f, 1.002f));
    EXPECT_TRUE(approximatelyEqual(-inf, -inf));
    EXPECT_TRUE(approximatelyEqual(inf, inf));
    EXPECT_FALSE(approximatelyEqual(-inf, inf));
    EXPECT_FALSE(approximatelyEqual(-inf, -1e30f));
    EXPECT_FALSE(approximatelyEqual(std::nanf(""), std::nanf("")));

    EXPECT_TRUE(approximatelyEqual(1.0, 1.0009));
    EXPECT_FALSE(approximatelyEqual(1.0, 1.002));
    EXPECT_TRUE(approximatelyEqual(0.0, 0.00100000004));
    EXPECT_FALSE(approximatelyEqual(0.0, 0.0010000001));
    EXPECT_TRUE(approximatelyEqual(-double(inf), -double(inf)));
}

TEST(PluginNumeric, GainAndLevelConversions)
{
    using ryx::gainToDecibels;
    using ryx::loudnessToGain;
    EXPECT_EQ(gainToDecibels(1.0f, false), 0.0f);
    EXPECT_NEAR(gainToDecibels(1.0f, true), -0.691f, 1e-6f);
    EXPECT_EQ(gainToDecibels(0.0f, false), -inf);
    EXPECT_EQ(gainToDecibels(0.0f, true), -inf);
    EXPECT_EQ(gainToDecibels(-0.5f, false), -inf);
    EXPECT_NEAR(gainToDecibels(0.5, false), -6.0206, 1e-4);
    EXPECT_EQ(gainToDecibels(0.0, true), -double(inf));
    EXPECT_NEAR(gainToDecibels(-0.5, true), gainToDecibels(0.5, true), 1e-12) << "squared in LUFS mode";

    EXPECT_EQ(loudnessToGain(-inf, false), 0.0f);
    EXPECT_EQ(loudnessToGain(-inf, true), 0.0f);
    EXPECT_NEAR(loudnessToGain(-0.691f, true), 1.0f, 1e-6f);
    EXPECT_NEAR(loudnessToGain(-20.0f, false), 0.1f, 1e-7f);
    for (float db : {-60.0f, -23.0f, -6.0f, 0.0f, 3.0f, 12.0f})
        for (bool lufs : {false, true})
            EXPECT_NEAR(gainToDecibels(loudnessToGain(db, lufs), lufs), db, 1e-4f) << db << " " << lufs;
}

} // namespace
