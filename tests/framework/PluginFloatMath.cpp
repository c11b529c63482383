// Vectorisable float logarithm, exponential and sine/cosine against the correctly rounded
// double-precision results, over every argument range the predicates admit, and their
// behaviour outside those ranges.

#include <ryx_loudness/framework/PluginFloatMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace
{
namespace fm = ryx::floatmath;

// Distance of `got` from the exact `reference` in units of the float spacing at the reference.
double ulpError(float got, double reference)
{
    const float nearest = static_cast<float>(reference);
    const float magnitude = std::fabs(nearest);
    const double ulp = magnitude < FLT_MIN ? double(FLT_MIN) * FLT_EPSILON
                                           : double(std::nextafter(magnitude, INFINITY)) - magnitude;
    return std::fabs(double(got) - reference) / ulp;
}

// Calls `visit(x)` for floats spread evenly over the bit patterns of [lo, hi] (both of one
// sign), about `count` of them, plus both ends.
template <typename Visit> void forFloatsBetween(float lo, float hi, std::uint32_t count, Visit visit)
{
    const std::uint32_t a = fm::bitsOf(lo) & 0x7fffffffu;
    const std::uint32_t b = fm::bitsOf(hi) & 0x7fffffffu;
    const std::uint32_t from = a < b ? a : b;
    const std::uint32_t to = a < b ? b : a;
    const std::uint32_t sign = fm::bitsOf(lo) & 0x80000000u;
    const std::uint32_t step = (to - from) / count + 1;
    for (std::uint32_t bits = from; bits < to; bits += step)
        visit(fm::floatOf(bits | sign));
    visit(fm::floatOf(to | sign));
}

TEST(FloatMath, LogIsWithinOneUlpOverAllNormalFloats)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    forFloatsBetween(FLT_MIN, FLT_MAX, 3000000,
                     [&](float x)
                     {
                         ASSERT_TRUE(fm::logInRange(x)) << x;
                         const double e = ulpError(fm::logApprox(x), std::log(double(x)));
                         if (e > worst)
                         {
                             worst = e;
                             worstAt = x;
                         }
                     });
    // Densely around 1, where the result goes through zero.
    forFloatsBetween(0.5f, 2.0f, 1000000,
                     [&](float x) { ASSERT_LE(ulpError(fm::logApprox(x), std::log(double(x))), 1.0) << x; });
    EXPECT_LE(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(fm::logApprox(1.0f), 0.0f);
}

TEST(FloatMath, ExpIsWithinOneUlpOverItsRange)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    const auto check = [&](float x)
    {
        ASSERT_TRUE(fm::expInRange(x)) << x;
        const double e = ulpError(fm::expApprox(x), std::exp(double(x)));
        if (e > worst)
        {
            worst = e;
            worstAt = x;
        }
    };
    forFloatsBetween(0.0f, fm::expHighest, 2000000, check);
    forFloatsBetween(-0.0f, fm::expLowest, 2000000, check);
    EXPECT_LE(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(fm::expApprox(0.0f), 1.0f);
    // The result stays a normal float at the lower end.
    EXPECT_GE(fm::expApprox(fm::expLowest), FLT_MIN);
}

TEST(FloatMath, SineAndCosineAreWithinFloatPrecisionOverTheirRange)
{
    double worstAbsolute = 0.0;
    double worstUlp = 0.0;
    float worstAt = 0.0f;
    const auto check = [&](float x)
    {
        ASSERT_TRUE(fm::sinCosInRange(x)) << x;
        float s = 0.0f;
        float c = 0.0f;
        fm::sinCosApprox(x, s, c);
        for (const auto& [got, exact] : {std::pair<float, double>{s, std::sin(double(x))},
                                         std::pair<float, double>{c, std::cos(double(x))}})
        {
            const double absolute = std::fabs(double(got) - exact);
            if (absolute > worstAbsolute)
            {
                worstAbsolute = absolute;
                worstAt = x;
            }
            // Away from the zeros the relative error is what counts.
            if (std::fabs(exact) > 0.25)
                worstUlp = std::max(worstUlp, ulpError(got, exact));
        }
    };
    forFloatsBetween(0.0f, fm::sinCosLargest, 3000000, check);
    forFloatsBetween(-0.0f, -fm::sinCosLargest, 3000000, check);
    EXPECT_LE(worstAbsolute, 1.2e-7) << "at " << worstAt;
    EXPECT_LE(worstUlp, 2.0);

    // Small arguments keep their relative precision: sin x = x, cos x = 1.
    for (float x : {1e-30f, -3e-20f, 1e-8f, FLT_MIN})
    {
        float s = 0.0f;
        float c = 0.0f;
        fm::sinCosApprox(x, s, c);
        EXPECT_EQ(s, x);
        EXPECT_EQ(c, 1.0f);
    }
}

TEST(FloatMath, RangePredicatesRejectWhatTheApproximationsCannotHold)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {0.0f, -1.0f, 1e-40f, inf, nan})
        EXPECT_FALSE(fm::logInRange(x)) << x;
    for (float x : {-87.5f, 88.5f, inf, -inf, nan})
        EXPECT_FALSE(fm::expInRange(x)) << x;
    for (float x : {8192.5f, -1e6f, inf, nan})
        EXPECT_FALSE(fm::sinCosInRange(x)) << x;

    // Outside the ranges the calls are safe and give finite values (callers replace them).
    for (float x : {0.0f, -1.0f, 1e-40f, inf, nan, -inf})
    {
        float s = 0.0f;
        float c = 0.0f;
        fm::sinCosApprox(x * 1e30f, s, c);
        EXPECT_TRUE(std::isfinite(fm::logApprox(x))) << x;
        EXPECT_TRUE(std::isfinite(fm::expApprox(x * 1e30f))) << x;
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(c)) << x;
    }
}
} // namespace
