// The gain product's FIR contour filter (two-level grid, 8193 taps at 48 kHz).

#include "ContourFirBench.h"

// The bool holds the level still (false) or sweeps it (true); the int is 1 for linear phase and 0
// for minimum phase.
static void GainFirFixedLevelLinearPhase(benchmark::State& s)
{
    ryx::bench::runContourFir(s, false, 1);
}
static void GainFirSweepingLevelLinearPhase(benchmark::State& s)
{
    ryx::bench::runContourFir(s, true, 1);
}
static void GainFirSweepingLevelMinimumPhase(benchmark::State& s)
{
    ryx::bench::runContourFir(s, true, 0);
}
// Only this case passes a hop of its own: 480 samples, 10 ms at 48 kHz and not a power of two.
static void GainFirFixedLevelLinearPhaseHop480(benchmark::State& s)
{
    ryx::bench::runContourFir(s, false, 1, 480);
}
BENCHMARK(GainFirFixedLevelLinearPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(GainFirFixedLevelLinearPhaseHop480)->Unit(benchmark::kMillisecond);
BENCHMARK(GainFirSweepingLevelLinearPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(GainFirSweepingLevelMinimumPhase)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
