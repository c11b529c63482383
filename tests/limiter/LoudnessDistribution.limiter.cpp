// Distribution models: Target histograms predicted from a synthetic Source histogram by the
// uniform, skew-normal, reference and source models, values below and above the ranges, the
// skew cache and the parameters a fit reads.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/LoudnessDistribution.h>
#include <ryx_loudness/engine/history/LoudnessHistograms.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using ryx::LoudnessDistribution;
using ryx::LoudnessHistograms;

namespace
{
using ryx::test::momentary;
using ryx::test::momentaryLinked;
using ryx::test::shortTerm;
using ryx::test::source;
using ryx::test::target;
using ryx::test::truePeak;

// Levels run from -70 to 20 dB in 0.01 dB steps, so a level L falls in bucket (L + 70) / 0.01: -20
// dB gives 5000 and -14 dB gives 5600. The bucket numbers written out in the tests depend on these
// three figures.
LoudnessHistograms makeLevels(int channels = 1)
{
    LoudnessHistograms h;
    h.configure(channels, -70.0f, 20.0f, 0.01f, LoudnessHistograms::Flags::all());
    return h;
}

// The two ranges go in as source then target, lower end before upper. They are stored unchecked,
// which lets a test pass an empty or reversed range on purpose.
LoudnessDistribution::Settings settings(int model, float sMin, float sMax, float tMin, float tMax,
                                        int lowLevel = 0, float skew = 0.0f)
{
    LoudnessDistribution::Settings s;
    s.model = model;
    s.skew = skew;
    s.lowLevel = lowLevel;
    s.sourceMin = sMin;
    s.sourceMax = sMax;
    s.targetMin = tMin;
    s.targetMax = tMax;
    return s;
}

/** `count` values spread evenly over [from, to). */
void spread(LoudnessHistograms& h, int channel, int type, float from, float to, int count)
{
    // The half step puts each value in the middle of its slot, so neither `from` nor `to` itself
    // is added. With 4 values over [0, 8) the levels are 1, 3, 5 and 7.
    for (int k = 0; k < count; ++k)
        h.addValue(channel, type, source, from + (to - from) * (static_cast<float>(k) + 0.5f) / count);
}

// Returns a reference into `h` rather than a copy, so `h` has to outlive it.
const std::vector<std::int32_t>& targetCounts(const LoudnessHistograms& h, int channel = 0,
                                              int type = momentary)
{
    return h.getHistogram(channel, type, target).counts;
}

// Adds the half-open bucket range [from, to), so neighbouring ranges can share a bound without
// counting a bucket twice. Both bounds must lie within the vector, as nothing checks them here.
std::int64_t sum(const std::vector<std::int32_t>& counts, int from, int to)
{
    // The 64-bit start value sets the type of the running total; a plain 0 would add up in int.
    return std::accumulate(counts.begin() + from, counts.begin() + to, std::int64_t{0});
}

// GoogleTest builds a new fixture for each test, so the skew cache, the references and the
// histograms do not carry over from one test to the next. Within a test they do persist across
// fits.
class Distribution : public ::testing::Test
{
protected:
    LoudnessDistribution model;
    LoudnessHistograms levels = makeLevels();
    // Target range -20 .. -14 dB: buckets 5000 .. 5599.
    static constexpr int t0 = 5000, t1 = 5600;
};
} // namespace

TEST_F(Distribution, UniformFlattensTheSourceRangeOverTheTargetRange)
{
    // The fixed seed makes the run repeatable. The levels are random, but the uniform result
    // depends just on how many of them lie in the source range, here all 1000.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> inSource(-30.0f, -10.0f);
    for (int k = 0; k < 1000; ++k)
        levels.addValue(0, momentary, source, inSource(rng));
    model.fit(levels, 0, momentary, settings(LoudnessDistribution::uniformModel, -30, -10, -20, -14));

    const auto& counts = targetCounts(levels);
    for (int j = t0; j < t1; ++j)
        ASSERT_EQ(counts[static_cast<size_t>(j)], 1) << "trunc(1000 / 600) in bucket " << j;
    // The 400 values lost to truncation must not turn up elsewhere: nothing lies outside the
    // target range, and the total is 600 rather than 1000.
    EXPECT_EQ(sum(counts, 0, t0) + sum(counts, t1, static_cast<int>(counts.size())), 0);
    EXPECT_EQ(levels.getTotal(0, momentary, target), 600);
}

TEST_F(Distribution, NormalWithoutSkewIsSymmetricAboutTheMiddleOfTheTargetRange)
{
    // 200000 values over 600 buckets average about 333 per bucket, so cutting to whole counts is a
    // small error beside the shape being checked.
    spread(levels, 0, momentary, -30.0f, -10.0f, 200000);
    model.fit(levels, 0, momentary, settings(LoudnessDistribution::normalModel, -30, -10, -20, -14));
    // The loop below starts at 1 because bucket 0 would mirror to bucket 600, which is already
    // past the range; bucket 300 is its own mirror. The tolerance of 1 allows for two nearly equal
    // densities being truncated to different whole numbers.
    const auto& counts = targetCounts(levels);

    // Bucket k's lower edge sits at k / 600 of the range; its mirror is bucket 600 - k.
    for (int k = 1; k < 300; ++k)
        ASSERT_NEAR(counts[static_cast<size_t>(t0 + k)], counts[static_cast<size_t>(t0 + 600 - k)], 1) << k;
    EXPECT_EQ(*std::max_element(counts.begin() + t0, counts.begin() + t1),
              counts[static_cast<size_t>(t0 + 300)])
        << "the density peaks in the middle";
    // Normal density of mean 0.5 and deviation 0.5 over its mass inside [0, 1], times N / 600.
    for (const int k : {0, 150, 300})
    {
        // For k = 0, z is -1 and p about 0.709, giving 236.3 and a count of 236. For k = 300, z is
        // 0 and p about 1.169, giving 389.6 and a count of 389. The cast truncates as the expected
        // count must, so rounding to nearest would fail here.
        const double z = (k / 600.0 - 0.5) / 0.5;
        const double p =
            std::exp(-0.5 * z * z) / (0.5 * std::sqrt(2.0 * M_PI)) / std::erf(1.0 / std::sqrt(2.0));
        EXPECT_EQ(counts[static_cast<size_t>(t0 + k)], static_cast<int>(p * 200000.0 / 600.0)) << k;
    }
    // Density over [0, 1] renormalised: the counts add up to N, less at most one per bucket.
    const auto inRange = sum(counts, t0, t1);
    // Truncation can take up to 600 values off. The further 200 on either side leaves room for
    // sampling the density at bucket edges instead of integrating it.
    EXPECT_LE(inRange, 200000 + 200);
    EXPECT_GE(inRange, 200000 - 600 - 200);
}

TEST_F(Distribution, PositiveSkewMovesTheMassUp)
{
    spread(levels, 0, momentary, -30.0f, -10.0f, 100000);
    model.fit(levels, 0, momentary, settings(LoudnessDistribution::normalModel, -30, -10, -20, -14, 0, 4.0f));
    const auto& counts = targetCounts(levels);
    // Bucket t0 + 300 is the middle of the target range, so this asks for more than two thirds of
    // the mass in the upper half. Without skew the halves would be about equal.
    EXPECT_GT(sum(counts, t0 + 300, t1), 2 * sum(counts, t0, t0 + 300));
    // No test code calls setSkew here: the fit itself has to hand the skew from its settings to
    // the model.
    EXPECT_EQ(model.getCachedSkew(), 4.0f);
}

// Unlike the uniform model, which drops the remainder in every bucket, these models have to place
// each in-range source value, so the sums are compared exactly.
TEST_F(Distribution, CumulativeModelsPutExactlyTheSourceCountIntoTheTargetRange)
{
    struct Case
    {
        int model;
        std::vector<float> reference;
    };
    const Case cases[] = {{LoudnessDistribution::referenceModel, {}},
                          {LoudnessDistribution::referenceModel, {0.1f, 0.2f, 0.3f, 0.4f}},
                          {LoudnessDistribution::sourceModel, {}}};
    std::mt19937 rng(5);
    std::normal_distribution<float> level(-22.0f, 4.0f);
    for (int k = 0; k < 12345; ++k)
        levels.addValue(0, momentary, source, level(rng));
    // The levels have mean -22 and deviation 4, so some fall below -30 dB, two deviations down.
    // The expected count is therefore read back from the source buckets instead of being taken as
    // 12345.
    const int s0 = levels.bucketOf(-30.0f), s1 = levels.bucketOf(-10.0f);
    const auto n = sum(levels.getHistogram(0, momentary, source).counts, s0, s1);

    for (const auto& c : cases)
    {
        // The model is shared by the cases, so the reference is set each time; the empty list in
        // the last case also clears the one left by the case before.
        model.setReference(momentary, c.reference);
        // Each fit has to replace the Target counts of the previous one. If it added to them, the
        // second case would find 2n.
        model.fit(levels, 0, momentary, settings(c.model, -30, -10, -20, -14));
        const auto& counts = targetCounts(levels);
        EXPECT_EQ(sum(counts, t0, t1), n) << c.model << " " << c.reference.size();
        if (c.model == LoudnessDistribution::referenceModel && c.reference.empty())
        {
            // With no reference the cumulative curve is a straight line, so each bucket gets n /
            // 600 give or take the rounding of its two ends.
            for (int j = t0; j < t1; ++j)
                ASSERT_NEAR(counts[static_cast<size_t>(j)], static_cast<double>(n) / 600.0, 1.0) << j;
        }
        if (!c.reference.empty())
        {
            // The largest reference value is 0.4 of the range, which is bucket 240 of 600, so the
            // cumulative curve has reached 1 before the middle.
            EXPECT_EQ(sum(counts, t0, t0 + 300), n) << "the reference lies in the lower half";
        }
    }
}

TEST_F(Distribution, SourceModelKeepsTheShapeOfTheSource)
{
    std::mt19937 rng(8);
    std::normal_distribution<float> level(-20.0f, 5.0f);
    for (int k = 0; k < 20000; ++k)
        levels.addValue(0, shortTerm, source, level(rng));
    // Taken once, before the fits: a fit writes the Target histogram and must leave this Source
    // one as it was.
    const auto& src = levels.getHistogram(0, shortTerm, source).counts;

    // Equal ranges reproduce the source; a range 5 dB lower of the same width shifts it.
    for (const float shift : {0.0f, -5.0f})
    {
        model.fit(levels, 0, shortTerm,
                  settings(LoudnessDistribution::sourceModel, -30, -10, -30 + shift, -10 + shift));
        const auto& counts = targetCounts(levels, 0, shortTerm);
        const int s0 = levels.bucketOf(-30.0f), s1 = levels.bucketOf(-10.0f);
        // In buckets: 0 for equal ranges and -500 for the 5 dB shift. The bucket width is 0.01 dB
        // on both sides, so source bucket j is compared directly with target bucket j + offset.
        const int offset = levels.bucketOf(-30.0f + shift) - s0;
        for (int j = s0; j < s1; ++j)
            ASSERT_NEAR(counts[static_cast<size_t>(j + offset)], src[static_cast<size_t>(j)], 1)
                << shift << " " << j;
    }
}

TEST_F(Distribution, ValuesOutsideTheRangesMoveAlongOrLeaveByTheLowLevelChoice)
{
    struct Case
    {
        int lowLevel;
        int countBelow; // values of the -45 dB bucket found 5 dB lower
    };
    // Choice 0 moves the low values along by the distance between the lower ends, -35 - (-30) = -5
    // dB, so the 700 values at -45 land at -50. Choices 1 to 3 leave them out of the Target.
    const Case cases[] = {{0, 700}, {1, 0}, {2, 0}, {3, 0}};
    levels.addValue(0, momentary, source, -45.0f); // below the source range
    for (int k = 0; k < 699; ++k)
        levels.addValue(0, momentary, source, -45.0f);
    levels.addValue(0, momentary, source, -3.0f); // above it
    levels.addValue(0, momentary, source, -3.0f);
    spread(levels, 0, momentary, -30.0f, -10.0f, 500);

    for (const auto& c : cases)
    {
        // Target 5 dB below the source at the low end, 2 dB below at the high end.
        model.fit(levels, 0, momentary,
                  settings(LoudnessDistribution::sourceModel, -30, -10, -35, -12, c.lowLevel));
        const auto& counts = targetCounts(levels);
        EXPECT_EQ(counts[static_cast<size_t>(levels.bucketOf(-50.0f))], c.countBelow) << c.lowLevel;
        // Comparing the whole stretch below the target range with the single bucket shows that no
        // low value landed anywhere else.
        EXPECT_EQ(sum(counts, 0, levels.bucketOf(-35.0f)), c.countBelow) << c.lowLevel;
        // The upper ends differ by -12 - (-10) = -2 dB, so -3 becomes -5, whichever low-level
        // choice is in force.
        EXPECT_EQ(counts[static_cast<size_t>(levels.bucketOf(-5.0f))], 2)
            << "above: by the upper ends' distance";
        // The total is 1202 for choice 0 and 502 for the others: the 500 values inside the range
        // and the 2 above it are kept in each case.
        EXPECT_EQ(levels.getTotal(0, momentary, target), c.countBelow + 500 + 2) << "counts conserved";
    }
}

TEST_F(Distribution, EmptyAndReversedTargetRangesWriteNothingInside)
{
    spread(levels, 0, momentary, -30.0f, -10.0f, 1000);
    for (const int m : {0, 1, 2, 3})
    {
        // A range of zero width has no buckets to fill. As all 1000 source values lie inside the
        // source range, none moves along outside it either, and the whole Target must be empty.
        model.fit(levels, 0, momentary, settings(m, -30, -10, -20, -20));
        EXPECT_EQ(levels.getTotal(0, momentary, target), 0) << m;
        model.fit(levels, 0, momentary, settings(m, -30, -10, -14, -20));
        // For the reversed range the check covers the stretch between the two bounds, taken in
        // rising order so that sum gets a valid range.
        EXPECT_EQ(sum(targetCounts(levels), levels.bucketOf(-20.0f), levels.bucketOf(-14.0f)), 0) << m;
    }
}

TEST_F(Distribution, LinkedTypesFitChannelZeroAndDisabledHistogramsAreLeftAlone)
{
    auto twoChannels = makeLevels(2);
    spread(twoChannels, 0, momentaryLinked, -30.0f, -10.0f, 600);
    // Channel 1 is asked for although the values sit in channel 0. A linked type has to read and
    // write channel 0, where 600 values over 600 buckets give one each.
    model.fit(twoChannels, 1, momentaryLinked,
              settings(LoudnessDistribution::uniformModel, -30, -10, -20, -14));
    EXPECT_EQ(twoChannels.getTotal(0, momentaryLinked, target), 600);

    LoudnessHistograms noTarget;
    auto flags = LoudnessHistograms::Flags::all();
    // Turns off the Target role alone; the Source still collects its 600 values, so the total of 0
    // comes from the fit skipping a disabled histogram and not from missing input.
    flags.roles[target] = false;
    noTarget.configure(1, -70.0f, 20.0f, 0.01f, flags);
    spread(noTarget, 0, momentary, -30.0f, -10.0f, 600);
    model.fit(noTarget, 0, momentary, settings(LoudnessDistribution::uniformModel, -30, -10, -20, -14));
    EXPECT_EQ(noTarget.getTotal(0, momentary, target), 0);
}

TEST(DistributionUpdateAll, EveryEnabledTypeAndChannelIsFitted)
{
    // Without an engine the ranges are all 0 dB: every value moves by nothing, so each Target
    // histogram becomes a copy of its Source.
    LoudnessDistribution model;
    auto levels = makeLevels(2);
    for (int type = 0; type < LoudnessHistograms::numTypes; ++type)
        for (int channel = 0; channel < 2; ++channel)
            spread(levels, channel, type, -40.0f + static_cast<float>(type), 5.0f, 100 + channel);
    levels.updateAll(model);
    for (int type = 0; type < LoudnessHistograms::numTypes; ++type)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(levels.getHistogram(channel, type, target).counts,
                      levels.getHistogram(channel, type, source).counts)
                << type << " " << channel;
}

TEST(DistributionSkew, TheNormalModelIsRebuiltOnlyForANewSkew)
{
    LoudnessDistribution model;
    // Minus infinity equals no finite skew, so the first setSkew, even with 0, finds a mismatch
    // and builds the model. Until then the normaliser is 1.
    EXPECT_EQ(model.getCachedSkew(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(model.getNormaliser(), 1.0f);

    model.setSkew(0.0f);
    EXPECT_EQ(model.getCachedSkew(), 0.0f);
    EXPECT_NEAR(model.getNormaliser(), std::erf(1.0 / std::sqrt(2.0)), 1e-6) << "mass within one sigma";
    EXPECT_NEAR(model.normalDensity(0.5f),
                1.0 / (0.5 * std::sqrt(2.0 * M_PI)) / std::erf(1.0 / std::sqrt(2.0)), 1e-5);
    EXPECT_NEAR(model.normalDensity(0.2f), model.normalDensity(0.8f), 1e-6);
    // Densities are defined over the target range scaled to [0, 1] and are 0 outside it, which is
    // why the normal one needs dividing by its mass inside.
    EXPECT_EQ(model.normalDensity(1.01f), 0.0f);
    EXPECT_EQ(model.uniformDensity(0.3f), 1.0f);
    EXPECT_EQ(model.uniformDensity(-0.1f), 0.0f);

    model.setSkew(3.0f);
    const float skewed = model.getNormaliser();
    EXPECT_EQ(model.getCachedSkew(), 3.0f);
    EXPECT_GT(model.normalDensity(0.8f), model.normalDensity(0.2f));
    model.setSkew(3.0f);
    // Compared exactly: setting the same skew again must leave the normaliser untouched.
    EXPECT_EQ(model.getNormaliser(), skewed);

    // NaN does not compare equal even to itself, so a cached NaN would look like a new skew on
    // every call. It is stored as 0 instead.
    model.setSkew(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(model.getCachedSkew(), 0.0f) << "a non-finite skew is the symmetric normal";
    EXPECT_NEAR(model.getNormaliser(), std::erf(1.0 / std::sqrt(2.0)), 1e-6);
}

TEST(DistributionSettings, PeakTypesReadTheDbfsRanges)
{
    ryx::LoudnessParams params;
    params.setInt(ryx::PLUGIN_PARAM_INT_DISTRIBUTION_TYPE, 2);
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_DISTRIBUTION_SKEW, 1.5f);
    params.setInt(ryx::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 3);
    // The LUFS and dBFS bounds get different values, so reading from the wrong set shows up: -41
    // against -31 for the source minimum, -11 against -1 for the target maximum.
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -41.0f);
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, -11.0f);
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS, -31.0f);
    params.setFloat(ryx::PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS, -1.0f);

    const auto lufs = LoudnessDistribution::settingsFrom(params, shortTerm);
    EXPECT_EQ(lufs.model, 2);
    EXPECT_EQ(lufs.skew, 1.5f);
    EXPECT_EQ(lufs.lowLevel, 3);
    EXPECT_EQ(lufs.sourceMin, -41.0f);
    EXPECT_EQ(lufs.targetMax, -11.0f);
    const auto dbfs = LoudnessDistribution::settingsFrom(params, truePeak);
    EXPECT_EQ(dbfs.sourceMin, -31.0f);
    EXPECT_EQ(dbfs.targetMax, -1.0f);
}

TEST(DistributionReference, FractionsBelowTheSortedReference)
{
    LoudnessDistribution model;
    EXPECT_FALSE(model.hasReference(momentary));
    EXPECT_EQ(model.referenceFraction(momentary, 0.3f), 0.3f) << "no reference: the identity";
    EXPECT_EQ(model.referenceFraction(momentary, 1.7f), 1.0f);
    // Passed unsorted on purpose. Sorted it is 0.1, 0.3, 0.5, 0.9, and the fraction is the number
    // of entries strictly below x over 4: at 0.3 that is 1 / 4, as the equal entry does not count,
    // and at 0.31 it is 2 / 4.
    model.setReference(momentary, {0.9f, 0.1f, 0.5f, 0.3f});
    EXPECT_TRUE(model.hasReference(momentary));
    EXPECT_EQ(model.referenceFraction(momentary, 0.0f), 0.0f);
    EXPECT_EQ(model.referenceFraction(momentary, 0.3f), 0.25f);
    EXPECT_EQ(model.referenceFraction(momentary, 0.31f), 0.5f);
    EXPECT_EQ(model.referenceFraction(momentary, 1.0f), 1.0f);
    // An empty list removes the reference, which brings back the identity.
    model.setReference(momentary, {});
    EXPECT_FALSE(model.hasReference(momentary));
    // Type 12 takes no reference: the call has to be ignored, and asking about it afterwards must
    // answer false.
    model.setReference(12, {0.5f});
    EXPECT_FALSE(model.hasReference(12));
}
