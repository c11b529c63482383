// Level histograms with Fenwick trees: bucket geometry, counting, percentile ranges.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/history/LoudnessHistograms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using ryx::LoudnessHistograms;

namespace
{
using ryx::test::momentary;
using ryx::test::momentaryLinked;
using ryx::test::source;
using ryx::test::target;

// Builds the 90 dB level set the cases share: -70 to 20 in steps of 0.01, with every flag enabled.
// A case that needs other channel counts passes its own number, since linked and missing-channel
// behaviour depends on it.
LoudnessHistograms makeLevelHistograms(int channels = 2)
{
    LoudnessHistograms h;
    h.configure(channels, -70.0f, 20.0f, 0.01f, LoudnessHistograms::Flags::all());
    return h;
}
} // namespace

TEST(LoudnessHistograms, BucketGeometryOfBothEngineSets)
{
    auto levels = makeLevelHistograms();
    EXPECT_EQ(levels.getBucketCount(), 9002);
    LoudnessHistograms deltas;
    deltas.configure(1, -70.0f, 70.0f, 0.01f, LoudnessHistograms::Flags::all());
    EXPECT_EQ(deltas.getBucketCount(), 14002);
    EXPECT_EQ(deltas.bucketOf(70.0f), 14000);
}

TEST(LoudnessHistograms, ValuesLandInTheirBucketsAndOutOfRangeIsIgnored)
{
    struct Case
    {
        float value;
        int bucket;
    };
    // Values are floored to a bucket, so 20.005 still lands in 9000. The limits are checked apart
    // from the flooring: 20.01 would reach index 9001, which exists, yet is refused, and -70.001
    // must not be rounded up into bucket 0. Infinity and NaN must be refused before they are
    // turned into an index.
    const Case cases[] = {{20.0f, 9000},
                          {20.005f, 9000},
                          {-70.0f, 0},
                          {0.0f, 7000},
                          {20.01f, -1},
                          {25.0f, -1},
                          {-70.001f, -1},
                          {-std::numeric_limits<float>::infinity(), -1},
                          {std::numeric_limits<float>::quiet_NaN(), -1}};
    for (const auto& c : cases)
    {
        auto h = makeLevelHistograms();
        h.addValue(1, momentary, source, c.value);
        const auto& hist = h.getHistogram(1, momentary, source);
        if (c.bucket < 0)
        {
            EXPECT_EQ(hist.total, 0) << c.value;
            EXPECT_EQ(hist.lastBucket, -1) << c.value;
        }
        else
        {
            EXPECT_EQ(hist.total, 1) << c.value;
            EXPECT_EQ(hist.counts[static_cast<size_t>(c.bucket)], 1) << c.value;
            EXPECT_EQ(hist.lastBucket, c.bucket) << c.value;
            // The weighted sum adds bucket index times count, not the level, so a single value
            // contributes exactly its index.
            EXPECT_EQ(hist.weightedSum, c.bucket) << c.value;
        }
    }
}

// Removing a value that is no longer, or never was, in the histogram must do nothing. A count
// pushed to -1 would also corrupt the total, the weighted sum and both trees, so each of them is
// checked.
TEST(LoudnessHistograms, RemoveNeverGoesBelowZeroAndZeroAddChangesNothing)
{
    auto h = makeLevelHistograms();
    h.addValue(0, momentary, source, -23.0f);
    h.removeValue(0, momentary, source, -23.0f);
    h.removeValue(0, momentary, source, -23.0f);
    h.removeValue(0, momentary, source, -10.0f);
    const auto& hist = h.getHistogram(0, momentary, source);
    EXPECT_EQ(hist.total, 0);
    EXPECT_EQ(hist.weightedSum, 0);
    EXPECT_EQ(*std::min_element(hist.counts.begin(), hist.counts.end()), 0);
    // The prefix over the full bucket count is read from the tree, so this compares the tree with
    // the plain total.
    EXPECT_EQ(hist.prefixCount(h.getBucketCount()), 0);

    auto copy = hist;
    copy.add(100, 0);
    EXPECT_EQ(copy.countTree, hist.countTree);
    EXPECT_EQ(copy.weightTree, hist.weightTree);
    EXPECT_EQ(copy.total, 0);
}

// A linked type has one histogram for all channels: a value added on channel 2 shows up under
// channel 0. Lookups with no histogram behind them return one common empty object, so callers need
// no null check but must not expect any buckets in it.
TEST(LoudnessHistograms, LinkedTypesShareChannelZeroAndMissingHistogramsAreEmpty)
{
    auto h = makeLevelHistograms(3);
    h.addValue(2, momentaryLinked, source, -20.0f);
    EXPECT_EQ(h.getTotal(0, momentaryLinked, source), 1);
    EXPECT_EQ(&h.getHistogram(1, momentaryLinked, source), &h.getHistogram(0, momentaryLinked, source));

    h.addValue(0, momentary, source, -20.0f);
    // Each lookup breaks a different index: types 12 and 13, role 4, and channel 3 in a set of
    // three channels. Comparing addresses proves they all end at the same object.
    const auto& empty = h.getHistogram(0, 12, source);
    EXPECT_TRUE(empty.counts.empty());
    EXPECT_EQ(&h.getHistogram(0, 13, source), &empty);
    EXPECT_EQ(&h.getHistogram(0, momentary, 4), &empty);
    EXPECT_EQ(&h.getHistogram(3, momentary, source), &empty);

    auto flags = LoudnessHistograms::Flags::all();
    flags.roles[1] = false;
    h.configure(3, -70.0f, 20.0f, 0.01f, flags);
    h.addValue(0, momentary, 1, -20.0f);
    // The empty object keeps its address across configure, so the reference taken earlier is still
    // good for comparison. A role switched off in the flags gets this object, and adding to it
    // leaves no trace.
    EXPECT_EQ(&h.getHistogram(0, momentary, 1), &empty);
    EXPECT_EQ(h.getTotal(0, momentary, 1), 0);
    EXPECT_EQ(h.getTotal(0, momentary, source), 0) << "reconfiguration empties every histogram";
}

// Shrinking to one channel must make channel 2 unreachable, so the add there is dropped instead of
// writing into an old block. Growing to four must then supply a usable block for channel 3.
TEST(LoudnessHistograms, ReconfiguringResizesTheChannelBlocks)
{
    auto h = makeLevelHistograms(3);
    h.addValue(0, momentary, source, -20.0f);
    h.configure(1, -70.0f, 20.0f, 0.01f, LoudnessHistograms::Flags::all());
    EXPECT_EQ(h.getChannelCount(), 1);
    h.addValue(2, momentary, source, -20.0f);
    EXPECT_EQ(h.getTotal(2, momentary, source), 0);
    h.configure(4, -70.0f, 20.0f, 0.01f, LoudnessHistograms::Flags::all());
    h.addValue(3, momentary, source, -20.0f);
    EXPECT_EQ(h.getTotal(3, momentary, source), 1);
}

// The call sets an absolute count instead of adding: 7 followed by 3 leaves 3. A negative count is
// stored as 0, and bucket 9002, one past the last index 9001, is ignored.
TEST(LoudnessHistograms, TargetCountsAreSetConsistently)
{
    auto h = makeLevelHistograms();
    h.setTargetCount(0, momentary, 500, 7);
    h.setTargetCount(0, momentary, 500, 3);
    h.setTargetCount(0, momentary, 600, -5);
    h.setTargetCount(0, momentary, 9002, 5);
    const auto& hist = h.getHistogram(0, momentary, target);
    EXPECT_EQ(hist.counts[500], 3);
    EXPECT_EQ(hist.counts[600], 0);
    EXPECT_EQ(hist.total, 3);
    // 500 * 3 = 1500, so the change from 7 to 3 was also carried into the weighted sum. The prefix
    // count excludes its argument: 501 covers bucket 500, while 500 does not.
    EXPECT_EQ(hist.weightedSum, 1500);
    EXPECT_EQ(hist.prefixCount(501), 3);
    EXPECT_EQ(hist.prefixCount(500), 0);
    EXPECT_EQ(h.getSourceCount(0, momentary, 500), 0);
}

// Checks the tree walk against ranks picked from a sorted list. Seeds are fixed so a failure can
// be repeated, and the expected result is compared by bucket, because the histogram cannot tell
// values within one bucket apart.
TEST(LoudnessHistograms, PercentileRangeMatchesASortedBruteForce)
{
    std::mt19937 rng(1234);
    std::normal_distribution<float> level(-23.0f, 6.0f);
    const std::pair<float, float> fractions[] = {{0.0f, 1.0f}, {0.1f, 0.95f},  {0.1f, 0.99f},
                                                 {0.5f, 0.5f}, {0.25f, 0.75f}, {1.0f, 1.0f}};
    for (int round = 0; round < 20; ++round)
    {
        auto h = makeLevelHistograms(1);
        std::vector<float> kept;
        const int n = 1 + static_cast<int>(rng() % 3000);
        for (int k = 0; k < n; ++k)
        {
            const float v = level(rng);
            h.addValue(0, momentary, source, v);
            if (h.bucketOf(v) >= 0)
                kept.push_back(v);
        }
        // Remove a third again, so the trees must follow removals too.
        for (size_t k = 0; k < kept.size() / 3; ++k)
            h.removeValue(0, momentary, source, kept[k]);
        // The same third leaves the list before it is sorted, so the removed values are spread
        // over the range instead of being the smallest ones.
        kept.erase(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 3));
        if (kept.empty())
            continue;

        std::sort(kept.begin(), kept.end());
        const auto count = static_cast<double>(kept.size());
        const int last = h.getBucketCount() - 1;
        for (const auto& [a, b] : fractions)
        {
            // The low end is the first value whose rank reaches the fraction, the high end the
            // first whose rank exceeds it. With 10 values, 0.25 gives ceil(2.5) = 3 and 0.75 gives
            // floor(7.5) + 1 = 8. The minimum of 1 keeps a fraction of 0 from indexing before the
            // first value.
            const auto lowRank = std::max<size_t>(1, static_cast<size_t>(std::ceil(count * a)));
            const auto highRank = static_cast<size_t>(std::floor(count * b)) + 1;
            const int i = h.bucketOf(kept[lowRank - 1]);
            int j = highRank > kept.size() ? last : h.bucketOf(kept[highRank - 1]);
            // The upper bucket is at least one above the lower, so 0.5 to 0.5 still yields a range
            // with width, and it never passes the last bucket.
            j = std::min(std::max(j, i + 1), last);

            // The call only widens what it is given, so an inverted infinite range lets both ends
            // take the histogram's own result.
            float low = std::numeric_limits<float>::infinity();
            float high = -std::numeric_limits<float>::infinity();
            h.extendPercentileRange(0, momentary, source, low, high, a, b);
            EXPECT_FLOAT_EQ(low, static_cast<float>(i) * 0.01f - 70.0f) << a << " " << kept.size();
            EXPECT_FLOAT_EQ(high, static_cast<float>(j) * 0.01f - 70.0f) << b << " " << kept.size();
        }
    }
}

TEST(LoudnessHistograms, PercentileRangeOnlyWidensAndSkipsEmptyHistograms)
{
    auto h = makeLevelHistograms(1);
    float low = -5.0f, high = 5.0f;
    h.extendPercentileRange(0, momentary, source, low, high, 0.0f, 1.0f);
    EXPECT_EQ(low, -5.0f);
    EXPECT_EQ(high, 5.0f);

    h.addValue(0, momentary, source, -1.0f);
    // The value's range of -1 to -0.99 lies inside -5 to 5, so neither end may move inwards.
    h.extendPercentileRange(0, momentary, source, low, high, 0.0f, 0.99f);
    EXPECT_EQ(low, -5.0f);
    EXPECT_EQ(high, 5.0f);

    // One value: the range spans its bucket, from its lower edge to the next bucket's.
    low = 0.0f;
    high = -10.0f;
    h.extendPercentileRange(0, momentary, source, low, high, 0.0f, 0.99f);
    EXPECT_NEAR(low, -1.0f, 1e-4);
    EXPECT_NEAR(high, -0.99f, 1e-4);

    // A fraction of 1 is never exceeded: the walk runs to the last bucket.
    h.extendPercentileRange(0, momentary, source, low, high, 0.0f, 1.0f);
    // Bucket 9001 starts at 9001 * 0.01 - 70 = 20.01, one step above the configured maximum.
    EXPECT_NEAR(high, 20.01f, 1e-4);
}

// An entry holds one value per role, and the call swaps the old value for the new one in each. The
// second call covers the four combinations: finite to finite, finite to infinite, infinite to
// finite, and finite to out of range.
TEST(LoudnessHistograms, ReplacingATableEntryMovesItsFiniteValues)
{
    auto h = makeLevelHistograms(2);
    constexpr float none = -std::numeric_limits<float>::infinity();
    const float empty[4] = {none, none, none, none};
    const float first[4] = {-20.0f, -30.0f, none, 5.0f};
    const float second[4] = {-10.0f, none, -40.0f, 25.0f};
    h.replaceEntry(1, momentary, empty, first);
    h.replaceEntry(1, momentary, first, second);

    EXPECT_EQ(h.getTotal(1, momentary, 0), 1);
    EXPECT_EQ(h.getHistogram(1, momentary, 0).counts[static_cast<size_t>(h.bucketOf(-10.0f))], 1);
    EXPECT_EQ(h.getTotal(1, momentary, 1), 1) << "an infinite new value keeps the old one";
    EXPECT_EQ(h.getTotal(1, momentary, 2), 1);
    EXPECT_EQ(h.getTotal(1, momentary, 3), 0) << "5 dB left, 25 dB is out of range";
    EXPECT_EQ(h.getTotal(0, momentary, 0), 0);
}

// Deactivating a role freezes its histogram: adds and removals are skipped, but the counts stay in
// memory. The total reports 0 for such a role, so code that needs the held counts has to read the
// histogram itself.
TEST(LoudnessHistograms, InactiveRolesKeepTheirCountsAndIgnoreNewValues)
{
    auto h = makeLevels();
    h.addValue(0, momentary, source, -20.0f);
    h.setTargetCount(0, momentary, 5000, 3);
    for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
        h.setRoleActive(role, role == 3);

    h.addValue(0, momentary, source, -10.0f);
    h.removeValue(0, momentary, source, -20.0f);
    const auto& held = h.getHistogram(0, momentary, source);
    EXPECT_EQ(held.total, 1) << "neither the new value nor the removal counts";
    EXPECT_EQ(held.counts[static_cast<size_t>(h.bucketOf(-20.0f))], 1);
    EXPECT_EQ(h.getTotal(0, momentary, source), 0);
    // Reading and the prediction still reach the inactive roles.
    EXPECT_EQ(h.getSourceCount(0, momentary, h.bucketOf(-20.0f)), 1);
    h.setTargetCount(0, momentary, 5000, 7);
    EXPECT_EQ(h.getHistogram(0, momentary, target).total, 7);
    float low = 0.0f, high = -70.0f;
    h.extendPercentileRange(0, momentary, source, low, high, 0.0f, 1.0f);
    // The tolerance is slightly more than one bucket width, so the result may be off by one bucket
    // from float rounding.
    EXPECT_NEAR(low, -20.0f, 0.011f);

    h.addValue(0, momentary, 3, -15.0f);
    EXPECT_EQ(h.getTotal(0, momentary, 3), 1) << "the active role counts";
    EXPECT_FALSE(h.isRoleActive(4));
    h.setRoleActive(-1, true); // ignored

    h.configure(2, -70.0f, 20.0f, 0.01f, LoudnessHistograms::Flags::all());
    for (int role = 0; role < LoudnessHistograms::numRoles; ++role)
        EXPECT_TRUE(h.isRoleActive(role)) << "configure activates every role";
}
