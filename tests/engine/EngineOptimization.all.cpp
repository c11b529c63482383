// The engine's offline optimisation: serial and parallel runs, progress, cancel, state changes
// during a run, commit and revert, and discarding the analysis.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <utility>
#include <vector>

using namespace ryx;

namespace
{
using ryx::test::inf;

// Runs the engine's optimisation over a generated analysis table and checks the returned flag, the
// state sequence and the table contents. A run moves the state from analysed (3) through
// optimising (4) to optimised (5), and its ranks reach the table only with the commit. The first
// argument of a start chooses between waiting for the run and returning while it goes on, the
// second between parallel and serial work, and the callback can cancel by returning false. Table
// reads take the optimisation mutex, since a background run may share the table. The recorder
// keeps each state change as an old and new pair.
struct OptimizationStateRecorder : LoudnessListener
{
    std::vector<std::pair<int, int>> changes;
    void optimizationStateChanged(int o, int n) override { changes.emplace_back(o, n); }
};

/** A prepared two-channel engine analysing every type, its analysis table filled with `rows`
    rows of spread values (every seventh row of each series -inf). */
void fill(Loudness& engine, int rows)
{
    // Preparation comes first because it gives the table its two channels, which the assertion
    // below confirms before anything is stored.
    engine.prepareToPlay(48000.0, 512, 2, 2);
    engine.setBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL, true);
    // Storing takes both mutexes, the optimisation mutex first. Both are released when the
    // function returns, before a test starts a run.
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
    auto& table = engine.getAnalysisTable();
    ASSERT_EQ(table.getChannels(), 2);
    // A fixed seed fills two engines with identical tables, which the comparison of serial and
    // parallel runs depends on.
    std::uint32_t seed = 12345;
    for (int row = 0; row < rows; ++row)
        for (int type = 0; type < 12; ++type)
            for (int slot = 0; slot < table.getChannelSlots(type); ++slot)
            {
                // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every
                // platform. The first step turns 12345 into 87628868.
                seed = seed * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly and are spread over -60 to about 10. The
                // first seed gives 87628868 >> 8 = 342300 and so a value of about -58.57.
                const float value =
                    row % 7 == 3 ? -inf : -60.0f + static_cast<float>(seed >> 8) * (70.0f / 16777216.0f);
                // The value is followed by an unset rank and two markers. A commit must replace
                // the rank, leave the 1 alone and turn the 2 into -inf.
                const float entry[4]{value, -inf, 1.0f, 2.0f};
                engine.storeMeasurement(table, row, type, slot, entry);
            }
}

std::vector<LoudnessMeasurementTable::Entry> entriesOf(Loudness& engine)
{
    // The result is a copy made while the lock is held, so callers can compare it later without
    // the mutex.
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    return engine.getAnalysisTable().getEntries();
}
} // namespace

TEST(EngineOptimization, SerialAndParallelRunsCommitTheSameRanks)
{
    Loudness serial, parallel;
    fill(serial, 3000);
    fill(parallel, 3000);
    OptimizationStateRecorder recorder;
    parallel.addListener(&recorder);

    EXPECT_TRUE(serial.startOptimizing(true, false, [](float) { return false; })); // never called
    std::vector<float> seen;
    // The comma expression records the progress and then returns true, which lets the run go on.
    EXPECT_TRUE(parallel.startOptimizing(true, true, [&](float p) { return seen.push_back(p), true; }));
    parallel.removeListener(&recorder);

    EXPECT_EQ(serial.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    EXPECT_EQ(parallel.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    EXPECT_EQ(recorder.changes, (std::vector<std::pair<int, int>>{{0, 3}, {3, 4}, {4, 5}}));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);

    const auto a = entriesOf(serial), b = entriesOf(parallel);
    ASSERT_EQ(a.size(), b.size());
    int ranked = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Compares bits rather than values, so even a difference between 0 and -0 would count as a
        // mismatch.
        for (int f = 0; f < 4; ++f)
            ASSERT_EQ(std::memcmp(&a[i][f], &b[i][f], sizeof(float)), 0) << "entry " << i << " field " << f;
        // Stored as 2 before the run, so this shows that the commit reached the entry.
        EXPECT_EQ(a[i][3], -inf);
        if (std::isfinite(a[i][0]))
        {
            ++ranked;
            // Values above the source range rank above 1 (not clamped).
            EXPECT_GE(a[i][1], 0.0f);
            EXPECT_TRUE(std::isfinite(a[i][1]));
        }
        else
            EXPECT_EQ(a[i][1], -inf);
        EXPECT_EQ(a[i][2], 1.0f);
    }
    // Two channels give 18 series, and 429 of the 3000 rows are -inf. That leaves 2571 x 18 =
    // 46278 ranked entries, just above the bound of 46285 - 18 = 46267.
    EXPECT_GT(ranked, 3000 * 18 * 6 / 7 - 18);
}

TEST(EngineOptimization, OnlyTheCurrentTypeIsRankedWithoutAnalyzeAll)
{
    Loudness engine;
    fill(engine, 50);
    // Filling switched this on, so it has to be turned off afterwards to limit the run to the type
    // chosen next.
    engine.setBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL, false);
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 1);
    ASSERT_TRUE(engine.startOptimizing(true, true, {}));
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    const auto& table = engine.getAnalysisTable();
    // The arguments are row, type and slot. Type 1 has a rank in its second channel too, while
    // types 0 and 6 keep the -inf they were stored with.
    EXPECT_NE(table.findValuePtr(0, 1, 1)[1], -inf);
    EXPECT_EQ(table.findValuePtr(0, 0, 0)[1], -inf);
    EXPECT_EQ(table.findValuePtr(0, 6, 0)[1], -inf);
}

TEST(EngineOptimization, CancelMidwayCommitsNothingAndLeavesOptimising)
{
    Loudness engine;
    // A large table keeps the run going long enough for progress to be reported before it ends.
    fill(engine, 200000);
    const auto before = entriesOf(engine);
    int calls = 0;
    EXPECT_FALSE(engine.startOptimizing(true, true, [&](float) { return ++calls, false; }));
    EXPECT_GE(calls, 1);
    // A cancelled run does not step back by itself. The caller has to finish it, which returns the
    // state to analysed.
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZING);
    EXPECT_TRUE(entriesOf(engine) == before);
    engine.finishOptimizing();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
}

TEST(EngineOptimization, AStateChangeDuringTheRunSuppressesTheCommitButIsNoCancel)
{
    Loudness engine;
    fill(engine, 200000);
    const auto before = entriesOf(engine);
    // Limits the state change to the first progress call. The later calls just let the run
    // continue.
    bool changed = false;
    // Only the callback cancels: a run whose state was changed away ends as done.
    EXPECT_TRUE(engine.startOptimizing(true, true,
                                       [&](float)
                                       {
                                           if (!changed)
                                               engine.setOptimizationState(0), changed = true;
                                           return true;
                                       }));
    EXPECT_TRUE(changed);
    // The run must not overwrite the state set from the callback, and without a commit the entries
    // stay as they were.
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_IDLE);
    EXPECT_TRUE(entriesOf(engine) == before);
}

TEST(EngineOptimization, FinishingWhileOptimisingWaitsForTheRunThenLeavesAnalysed)
{
    Loudness engine;
    fill(engine, 20000);
    OptimizationStateRecorder recorder;
    engine.addListener(&recorder);
    // Returns without waiting for the run, so the next call meets it while it is under way.
    EXPECT_TRUE(engine.startOptimizing(false, true, [](float) { return true; }));
    engine.finishOptimizing();
    engine.removeListener(&recorder);
    // The run ends before finishing returns; whether it committed first or not, the state is 3.
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
    // Without a commit the changes are 0 to 3, 3 to 4 and 4 to 3. A commit that comes first adds
    // one more, so only the minimum and the last state are fixed.
    ASSERT_GE(recorder.changes.size(), 3u);
    EXPECT_EQ(recorder.changes.back().second, LoudnessOptimizationState::OPTIMIZATION_ANALYZED);

    // Finishing in any other state changes nothing.
    ASSERT_TRUE(engine.startOptimizing(true, true, {}));
    engine.finishOptimizing();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    // The rank is still there, so finishing an optimised engine does not discard its result.
    EXPECT_NE(engine.getAnalysisTable().findValuePtr(0, 0, 0)[1], -inf);
}

TEST(EngineOptimization, OptimizeRunsInTheBackgroundAndANewRunFinishesThePreviousOne)
{
    Loudness engine;
    fill(engine, 20000);
    OptimizationStateRecorder recorder;
    engine.addListener(&recorder);
    engine.optimize();
    // Waits for the background run to end before starting its own, so the first commit is recorded
    // ahead of the second run's changes.
    EXPECT_TRUE(engine.startOptimizing(true, false, {}));
    engine.removeListener(&recorder);
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    // First run: 0 -> 3 -> 4 -> 5; second: 5 -> 3 -> 4 -> 5.
    EXPECT_EQ(recorder.changes,
              (std::vector<std::pair<int, int>>{{0, 3}, {3, 4}, {4, 5}, {5, 3}, {3, 4}, {4, 5}}));
}

TEST(EngineOptimization, EmptyTableGoesStraightToTheCommit)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    // A callback that refuses would cancel a run that asked it. Success here means that an empty
    // table is committed without being stopped by it.
    EXPECT_TRUE(engine.startOptimizing(true, true, [](float) { return false; }));
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
}

TEST(EngineOptimization, ResetAnalysisUnwindsAndEmptiesTheTable)
{
    Loudness engine;
    fill(engine, 100);
    ASSERT_TRUE(engine.startOptimizing(true, true, {}));
    engine.resetAnalysis();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_IDLE);
    {
        // The inner block ends the lock before the table is filled again. Filling locks the same
        // mutex, which is not recursive.
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        EXPECT_EQ(engine.getAnalysisTable().getRows(), 0);
        EXPECT_EQ(engine.getAnalysisTable().getChannels(), 2);
    }

    fill(engine, 10);
    // In state 1 a reset must do nothing: the state stays and all 10 rows remain.
    engine.setOptimizationState(1);
    engine.resetAnalysis();
    EXPECT_EQ(engine.getOptimizationState(), 1);
    const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
    EXPECT_EQ(engine.getAnalysisTable().getRows(), 10);
}

TEST(EngineOptimization, RevertGoesBackToAnalysed)
{
    Loudness engine;
    fill(engine, 10);
    ASSERT_TRUE(engine.startOptimizing(true, true, {}));
    engine.revertOptimization();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
    // The engine is already in the analysed state, so finishing leaves it there.
    engine.finishOptimizing();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
}

TEST(EngineOptimization, DestroyingTheEngineWaitsForARunWhoseStateWasChangedAway)
{
    // Held by pointer so that destruction happens at a chosen point, while the variables captured
    // by the callback are still alive.
    auto engine = std::make_unique<Loudness>();
    fill(*engine, 100000);
    std::promise<void> called;
    bool first = true;
    EXPECT_TRUE(engine->startOptimizing(false, true,
                                        [&](float)
                                        {
                                            // A promise may be fulfilled only once and throws on a
                                            // second attempt, so later progress calls skip it.
                                            if (std::exchange(first, false))
                                                called.set_value();
                                            return true;
                                        }));
    // Proves that the run has started. Without the wait the engine might be destroyed before there
    // is a run to wait for.
    called.get_future().wait();
    // The state no longer tells that a run is active, so the destructor cannot rely on it to
    // decide whether to wait.
    engine->setOptimizationState(0);
    engine.reset(); // must not return while the run still uses the engine
    SUCCEED();
}
