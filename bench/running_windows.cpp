// Cost per sample of the sliding-window peak, minimum and sum (one value at a time, and the meter's
// three windows in blocks), and of the timeline-tagged sample queue's push and pop, on random
// input (items processed = samples).

#include <ryx_loudness/engine/LoudnessSampleFifo.h>
#include <ryx_loudness/engine/meter/RunningExtremum.h>
#include <ryx_loudness/engine/meter/RunningSum.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int blockSamples = 4096;

std::vector<float> noise()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(blockSamples);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

template <typename Window> void runExtremum(benchmark::State& state)
{
    const auto input = noise();
    Window w;
    w.reset(static_cast<int>(state.range(0)), 1);
    for (auto _ : state)
    {
        for (float x : input)
            w.addSample(x, 0);
        benchmark::DoNotOptimize(w.getExtremum(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSamples);
}

void BM_RunningPeak(benchmark::State& state)
{
    runExtremum<ryx::RunningPeak>(state);
}
void BM_RunningMin(benchmark::State& state)
{
    runExtremum<ryx::RunningMin>(state);
}

void BM_RunningSum(benchmark::State& state)
{
    const auto input = noise();
    ryx::RunningSum sum;
    sum.reset(static_cast<int>(state.range(0)), 1);
    for (auto _ : state)
    {
        for (float x : input)
            sum.addSample(double(x) * x, 0);
        benchmark::DoNotOptimize(sum.getSum(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSamples);
}

// The meter state's three windows (gating and momentary 400 ms, short-term 3 s at 48 kHz) fed
// the same values in blocks of 64, side by side (items processed = samples).
void BM_RunningSumThreeWindowsInBlocks(benchmark::State& state)
{
    const auto input = noise();
    std::vector<double> squares(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        squares[i] = double(input[i]) * input[i];
    ryx::RunningSum gating, momentary, shortTerm;
    gating.reset(19200, 1);
    momentary.reset(19200, 1);
    shortTerm.reset(144000, 1);
    ryx::RunningSum* const sums[3] = {&momentary, &shortTerm, &gating};
    for (auto _ : state)
    {
        for (std::size_t at = 0; at < squares.size(); at += 64)
            ryx::RunningSum::addSamplesToEach(sums, 3, squares.data() + at, 64, 0);
        benchmark::DoNotOptimize(shortTerm.getSum(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSamples);
}

// One hop pushed and one popped per iteration, as the block processing does.
void BM_SampleFifoHop(benchmark::State& state)
{
    const int hop = static_cast<int>(state.range(0));
    const auto input = noise();
    ryx::LoudnessSampleFifo<float> fifo;
    fifo.reset(1, hop, 4 * hop);
    fifo.push(0, nullptr, -1, 2 * hop);
    std::int64_t position = 0;
    for (auto _ : state)
    {
        fifo.push(0, input.data(), position, hop, 0.0f, 0.5f);
        position += hop;
        benchmark::DoNotOptimize(fifo.front(0));
        fifo.pop(0);
    }
    state.SetItemsProcessed(state.iterations() * hop);
}

BENCHMARK(BM_RunningPeak)->Arg(441)->Arg(19200)->Arg(144000);
BENCHMARK(BM_RunningMin)->Arg(441)->Arg(19200);
BENCHMARK(BM_RunningSum)->Arg(19200)->Arg(144000);
BENCHMARK(BM_RunningSumThreeWindowsInBlocks);
BENCHMARK(BM_SampleFifoHop)->Arg(64)->Arg(512)->Arg(4096);
} // namespace

BENCHMARK_MAIN();
