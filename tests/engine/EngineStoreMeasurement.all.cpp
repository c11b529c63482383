// Storing a measurement entry: the table grows and takes the four values; in the limiter product
// the analysis histograms follow every finite value that replaces another.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace ryx;

namespace
{
using ryx::test::inf;
using ryx::test::shortTerm;
} // namespace

TEST(EngineStoreMeasurement, EntriesAreCopiedAndTheAnalysisHistogramsFollowThem)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    LoudnessMeasurementTable table;
    table.reset(2);

    const float first[4] = {-20.0f, -19.0f, -inf, 5.0f};
    const float second[4] = {-18.0f, -inf, -17.0f, 30.0f};
    {
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        engine.storeMeasurement(table, 3, shortTerm, 1, first);
        engine.storeMeasurement(table, 3, shortTerm, 1, second);
        engine.storeMeasurement(table, -1, shortTerm, 1, first);
    }
    ASSERT_EQ(table.getRows(), 4);
    const float* entry = table.findValuePtr(3, shortTerm, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entry[i], second[i]) << i;
    EXPECT_EQ(table.findValuePtr(2, shortTerm, 1)[0], -inf) << "rows created by growth";

    engine.withLimiterHistory(
        [](auto& history)
        {
            const auto& set = history.getAnalysisHistograms();
            // (old, new) per value index: (-20, -18) moves, (-19, -inf) keeps the old value,
            // (-inf, -17) only adds, (5, 30) removes 5 and ignores 30, which lies above the range.
            EXPECT_EQ(set.getTotal(1, shortTerm, 0), 1);
            EXPECT_EQ(set.getHistogram(1, shortTerm, 0).lastBucket, set.bucketOf(-18.0f));
            EXPECT_EQ(set.getTotal(1, shortTerm, 1), 1);
            EXPECT_EQ(set.getTotal(1, shortTerm, 2), 1);
            EXPECT_EQ(set.getTotal(1, shortTerm, 3), 0);
            EXPECT_EQ(set.getTotal(0, shortTerm, 0), 0);
        });
}
