// Cost of one minimum-phase conversion of a linear-phase FIR kernel (real cepstrum in the
// workspace's FFT, then the rescale at 1 kHz). Arguments: kernel length L and FFT size M; the
// gain product at 48 kHz uses L = 8193, M = 65536 and rebuilds its kernel about 25-35 times per
// second of audio while the measured level moves.

#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A symmetric kernel with a loudness-contour-like response: a low-shelf lift below ~100 Hz, a
// gentle presence dip and a high-shelf lift, Blackman-windowed around its middle tap.
std::vector<double> contourLikeKernel(int length, double rate)
{
    std::vector<double> h(static_cast<std::size_t>(length));
    const double centre = (length - 1) / 2.0;
    const int bands = 64;
    for (int i = 0; i < length; ++i)
    {
        const double t = i - centre;
        double sum = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            const double f = 20.0 * std::pow(1000.0, (b + 0.5) / bands);
            const double lift = 1.0 + 3.0 / (1.0 + std::pow(f / 100.0, 2.0)) +
                                0.5 / (1.0 + std::pow(8000.0 / f, 2.0)) -
                                0.2 * std::exp(-std::pow(std::log(f / 3000.0), 2.0));
            sum += lift * std::cos(2.0 * M_PI * f * t / rate) / bands;
        }
        const double x = double(i) / (length - 1);
        const double window = 0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x);
        h[static_cast<std::size_t>(i)] = sum * window;
    }
    return h;
}

void BM_MakeMinimumPhase(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int fftSize = static_cast<int>(state.range(1));
    constexpr double rate = 48000.0;
    ryx::PluginFftWorkspace workspace;
    if (!workspace.prepare(length, fftSize))
    {
        state.SkipWithError("workspace did not prepare");
        return;
    }
    const auto original = contourLikeKernel(length, rate);
    std::vector<double> kernel(original.size());
    for (auto _ : state)
    {
        std::copy(original.begin(), original.end(), kernel.begin());
        ryx::makeMinimumPhase(workspace, kernel.data(), length, rate, 1000.0);
        benchmark::DoNotOptimize(kernel.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_MakeMinimumPhase)->Args({8193, 65536})->Args({1025, 4096})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
