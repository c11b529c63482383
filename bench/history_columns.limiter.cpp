// Cost of one frame of the limiter's history graph columns: folding the values that arrived
// since the last frame into the cached columns, against rebuilding every column from the whole
// history (what a geometry change costs). Items processed = frames.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/visualization/limiter/LoudnessHistoryGraph.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int historyValues = 6000;
constexpr int graphColumns = 400;

float historyColumnsBenchValue(std::int64_t k)
{
    return -23.0f + 6.0f * std::sin(static_cast<float>(k) * 0.01f);
}

/** `arrivals` new values per frame. */
void historyColumnsIncremental(benchmark::State& state)
{
    const auto arrivals = static_cast<std::int64_t>(state.range(0));
    ryx::LoudnessHistoryColumns columns;
    std::int64_t pushes = historyValues;
    const ryx::LoudnessHistoryColumns::ValueAt at = historyColumnsBenchValue;
    columns.update(graphColumns, historyValues, ryx::LOUDNESS_WINDOW_SHORT_TERM, false, pushes, historyValues,
                   at);
    for (auto _ : state)
    {
        pushes += arrivals;
        benchmark::DoNotOptimize(columns.update(graphColumns, historyValues, ryx::LOUDNESS_WINDOW_SHORT_TERM,
                                                false, pushes, historyValues, at));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(historyColumnsIncremental)->Arg(1)->Arg(4);

void historyColumnsRebuild(benchmark::State& state)
{
    const ryx::LoudnessHistoryColumns::ValueAt at = historyColumnsBenchValue;
    int width = graphColumns;
    ryx::LoudnessHistoryColumns columns;
    for (auto _ : state)
    {
        // Alternating geometry forces a rebuild every frame.
        width = width == graphColumns ? graphColumns - 1 : graphColumns;
        benchmark::DoNotOptimize(columns.update(width, historyValues, ryx::LOUDNESS_WINDOW_SHORT_TERM, false,
                                                historyValues, historyValues, at));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(historyColumnsRebuild);
} // namespace

BENCHMARK_MAIN();
