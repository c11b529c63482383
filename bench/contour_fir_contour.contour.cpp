// The contour product's FIR contour filter (one level, 4097 taps at 48 kHz).

#include "ContourFirBench.h"

static void ContourFirFixedLevelLinearPhase(benchmark::State& s)
{
    ryx::bench::runContourFir(s, false, 1);
}
// Differs from the fixed-level case only in the bool, so the gap between their timings is the cost
// of a moving level.
static void ContourFirSweepingLevelLinearPhase(benchmark::State& s)
{
    ryx::bench::runContourFir(s, true, 1);
}
static void ContourFirSweepingLevelMinimumPhase(benchmark::State& s)
{
    // 0 for minimum phase is the one change from the sweeping linear case.
    ryx::bench::runContourFir(s, true, 0);
}
BENCHMARK(ContourFirFixedLevelLinearPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(ContourFirSweepingLevelLinearPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(ContourFirSweepingLevelMinimumPhase)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
