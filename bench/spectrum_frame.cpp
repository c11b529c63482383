// Cost of one FFT-magnitude frame (copy, window, forward real FFT, magnitudes) by FFT size and
// window, of taking a frame copy from the window pool, and of the raw real FFT round trip.

#include <ryx_loudness/framework/PluginRealFft.h>
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine(int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = float(std::sin(0.01 * i));
    return v;
}

// Arguments: FFT size, window type (0 rectangular, 1 Hann, 4 Kaiser).
void BM_MagnitudeFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ryx::PluginSpectrumAnalyzer analyser;
    analyser.prepare(n, static_cast<int>(state.range(1)), 6.0);
    const auto input = sine(n);
    std::vector<float> frame(static_cast<std::size_t>(n));
    for (auto _ : state)
    {
        analyser.computeMagnitudes(input.data(), frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ns_per_sample"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Push one hop into a window and take a copy, then give it back: the audio thread's share.
void BM_WindowPoolTake(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int hop = 512;
    ryx::PluginWindowPool pool;
    pool.prepare(n, hop, 4, 1);
    const auto input = sine(hop);
    for (auto _ : state)
    {
        pool.pushSamples(0, input.data(), hop);
        float* block = pool.nextWindow(0, true);
        benchmark::DoNotOptimize(block);
        pool.releaseWindow(0, block);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RealFftRoundTrip(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ryx::PluginRealFft fft;
    fft.prepare(n);
    ryx::PluginAlignedBuffer<double> time(static_cast<std::size_t>(n));
    ryx::PluginAlignedBuffer<std::complex<double>> bins(static_cast<std::size_t>(n / 2 + 1));
    time[1] = 1.0;
    for (auto _ : state)
    {
        fft.forward(time.data(), bins.data());
        fft.inverse(bins.data(), time.data());
        benchmark::DoNotOptimize(time.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MagnitudeFrame)
    ->Args({1024, 1})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({2048, 4})
    ->Args({8192, 1});
BENCHMARK(BM_WindowPoolTake)->Arg(2048)->Arg(8192);
BENCHMARK(BM_RealFftRoundTrip)->Arg(2048)->Arg(8192)->Arg(65536);
} // namespace

BENCHMARK_MAIN();
