// Percentile ranking of the analysis table: ranks, range tests, ranks above 1, minus-infinity rows,
// series lists and chunk lengths.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/analysis/LoudnessOptimizer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ryx;

namespace
{
using ryx::test::inf;

/** A one-channel table whose momentary series holds the values, row by row. */
LoudnessMeasurementTable tableOf(const std::vector<float>& values)
{
    LoudnessMeasurementTable table;
    // Starts with no rows. Writing through a row's pointer below adds that row, so the table ends
    // up as long as the list.
    table.reset(1);
    for (int row = 0; row < static_cast<int>(values.size()); ++row)
        table.getValuePtr(row, 0, 0)[0] = values[static_cast<size_t>(row)];
    return table;
}

std::vector<float> ranksOf(const LoudnessMeasurementTable& table)
{
    // Collects field 1 of each entry, where the ranks are stored, for the same series that the
    // table helper fills.
    std::vector<float> ranks;
    for (int row = 0; row < table.getRows(); ++row)
        ranks.push_back(table.findValuePtr(row, 0, 0)[1]);
    return ranks;
}

/** Ranks the whole momentary series of channel 0 and returns the progress count. */
int rankAll(LoudnessMeasurementTable& table, LoudnessOptimizer::Range range)
{
    // Never set here, so the chunk runs to its end and the count covers every row, including rows
    // that get no rank.
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0};
    LoudnessOptimizer::rankChunk(table, {0, 0}, 0, table.getRows(), range, cancel, progress);
    return progress.load();
}
} // namespace

TEST(EngineOptimizer, RanksWithinTheSourceRange)
{
    // -0.0 and 0.0 tie; 10 lies above every value of the narrow range; -inf has no rank.
    const std::vector<float> values{-20.0f, -0.0f, 0.0f, 10.0f, -inf, -30.0f, 5.0f};
    // The expected ranks are listed in row order, with -inf for the row that has none.
    struct Case
    {
        const char* name;
        LoudnessOptimizer::Range range;
        std::vector<float> expected;
    };
    // A rank is the number of accepted values below the row's value, divided by the accepted count
    // less one. Six values are accepted in the full range, so -20 has one below it and ranks 1 / 5
    // = 0.2, both zeros have two and rank 0.4, and 10 has five and ranks 1.
    const std::vector<Case> cases{
        {"full default range", {-160.0f, 40.0f}, {0.2f, 0.4f, 0.4f, 1.0f, -inf, 0.0f, 0.8f}},
        {"wider than the default", {-200.0f, 100.0f}, {0.2f, 0.4f, 0.4f, 1.0f, -inf, 0.0f, 0.8f}},
        // Accepted: -20, -0, 0, 5 (C = 4); 10 lies above all of them and ranks 4 / 3 (no clamp).
        {"narrow range", {-25.0f, 5.0f}, {0.0f, 1.0f / 3.0f, 1.0f / 3.0f, 4.0f / 3.0f, -inf, 0.0f, 1.0f}},
        // Nothing accepted: every finite row ranks 0.
        {"range holding no value", {100.0f, 200.0f}, {0.0f, 0.0f, 0.0f, 0.0f, -inf, 0.0f, 0.0f}},
        // One accepted value: every finite row ranks 0.
        {"range holding one value", {-35.0f, -25.0f}, {0.0f, 0.0f, 0.0f, 0.0f, -inf, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto table = tableOf(values);
        // A leftover in field 3 of one row. Ranking must reset that field to -inf in each row.
        table.getValuePtr(2, 0, 0)[3] = 7.0f;
        // Rows outside the range and the -inf row count as progress too, so the total is 7 in
        // every case.
        EXPECT_EQ(rankAll(table, c.range), static_cast<int>(values.size()));
        const auto ranks = ranksOf(table);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The difference of two infinities is not a number, so an infinite rank is compared
            // exactly rather than with a tolerance.
            if (std::isinf(c.expected[i]))
                EXPECT_EQ(ranks[i], -inf) << "row " << i;
            else
                EXPECT_NEAR(ranks[i], c.expected[i], 1e-6f) << "row " << i;
            EXPECT_GE(ranks[i] == -inf ? 0.0f : ranks[i], 0.0f);
            // -0 compares equal to 0, so only the sign bit can reveal a negative zero.
            EXPECT_FALSE(ranks[i] == 0.0f && std::signbit(ranks[i])) << "row " << i << " ranks -0";
            EXPECT_EQ(table.findValuePtr(static_cast<int>(i), 0, 0)[3], -inf);
            EXPECT_EQ(table.findValuePtr(static_cast<int>(i), 0, 0)[0], values[i]);
        }
    }
}

TEST(EngineOptimizer, NaNValuesAreNotRankedAndDoNotDisturbTheOthers)
{
    // The NaN must be left out of the count as well as unranked. The three remaining values then
    // rank 0 / 2, 1 / 2 and 2 / 2; counting it would change the divisor to 3.
    auto table = tableOf({1.0f, std::nanf(""), 2.0f, 3.0f});
    rankAll(table, {});
    const auto ranks = ranksOf(table);
    EXPECT_FLOAT_EQ(ranks[0], 0.0f);
    EXPECT_EQ(ranks[1], -inf);
    EXPECT_FLOAT_EQ(ranks[2], 0.5f);
    EXPECT_FLOAT_EQ(ranks[3], 1.0f);
}

TEST(EngineOptimizer, ChunksRankAgainstTheWholeSeriesAndOnlyTheirOwnEntries)
{
    // With an even row count the window of every chunk spans the whole series.
    std::vector<float> values;
    // 101 is prime, so the 100 values are all different and have no ties. They jump about (-60,
    // -23, 14, -50 and so on), so a chunk that ranked only its own rows would give other results.
    for (int i = 0; i < 100; ++i)
        values.push_back(static_cast<float>((i * 37) % 101) - 60.0f);
    auto whole = tableOf(values);
    // The reference result, ranked as a single chunk.
    rankAll(whole, {});

    LoudnessMeasurementTable table;
    table.reset(2);
    for (int row = 0; row < 100; ++row)
    {
        table.getValuePtr(row, 0, 0)[0] = values[static_cast<size_t>(row)];
        // The second channel and type 5 get finite values as well. They would receive a rank if a
        // chunk strayed into another series.
        table.getValuePtr(row, 0, 1)[0] = 5.0f;
        table.getValuePtr(row, 5, 0)[0] = 6.0f;
    }
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0};
    // Four chunks of 25 rows add to the same counter, which must reach 100 with no row skipped or
    // counted twice.
    for (int start = 0; start < 100; start += 25)
        LoudnessOptimizer::rankChunk(table, {0, 0}, start, std::min(start + 25, 100), {}, cancel, progress);
    EXPECT_EQ(progress.load(), 100);
    for (int row = 0; row < 100; ++row)
    {
        // Exact equality is right here, since each chunk must divide the same counts as the single
        // pass.
        EXPECT_EQ(table.findValuePtr(row, 0, 0)[1], whole.findValuePtr(row, 0, 0)[1]) << row;
        EXPECT_EQ(table.findValuePtr(row, 0, 1)[1], -inf);
        EXPECT_EQ(table.findValuePtr(row, 5, 0)[1], -inf);
    }
}

TEST(EngineOptimizer, CancelStopsBeforeTheNextRow)
{
    auto table = tableOf({1.0f, 2.0f, 3.0f});
    // Set before the start, while the callback would let the run continue. Only the flag can
    // therefore be what stops it, before any row is counted or ranked.
    std::atomic<bool> cancel{true};
    std::atomic<int> progress{0};
    LoudnessOptimizer::rankSeries(table, {0, 0}, {}, 4, cancel, progress, [] { return true; });
    EXPECT_EQ(progress.load(), 0);
    EXPECT_EQ(ranksOf(table), (std::vector<float>{-inf, -inf, -inf}));
}

TEST(EngineOptimizer, SeriesListsAndChunkLengths)
{
    LoudnessMeasurementTable table;
    table.reset(2);
    const auto all = LoudnessOptimizer::makeSeries(table, true, 0);
    ASSERT_EQ(all.size(), 18u); // six per-channel types x 2 channels, six linked types x 1 slot
    EXPECT_EQ(all[0], (LoudnessOptimizer::Series{0, 0}));
    EXPECT_EQ(all[1], (LoudnessOptimizer::Series{0, 1}));
    // Both channels of a type are neighbours, so index 4 starts the third type. That is type 10,
    // so the list does not follow the type numbers. The linked types start at index 12, after 6 x
    // 2 entries.
    EXPECT_EQ(all[4], (LoudnessOptimizer::Series{10, 0}));
    EXPECT_EQ(all[12], (LoudnessOptimizer::Series{5, 0}));
    EXPECT_EQ(all[17], (LoudnessOptimizer::Series{9, 0}));

    // Without the all-types flag only the requested type is listed, with two slots for type 13 and
    // one for the linked type 8.
    const auto autoType = LoudnessOptimizer::makeSeries(table, false, 13);
    EXPECT_EQ(autoType, (std::vector<LoudnessOptimizer::Series>{{13, 0}, {13, 1}}));
    EXPECT_EQ(LoudnessOptimizer::makeSeries(table, false, 8),
              (std::vector<LoudnessOptimizer::Series>{{8, 0}}));

    struct Case
    {
        int rows, threads, expected;
    };
    // The expected length is the row count rounded up to an even number: 7 gives 8, 101 gives 102
    // and 0 stays 0. At these small sizes one chunk covers the whole series, whatever the thread
    // count.
    for (const auto& c : std::vector<Case>{{0, 8, 0}, {7, 8, 8}, {100, 8, 100}, {101, 4, 102}, {5, 1, 6}})
        EXPECT_EQ(LoudnessOptimizer::chunkLength(c.rows, c.threads), c.expected) << c.rows << " rows";
}
