// The longest single audio callback of the gain product at its default settings (adaptive SPL,
// minimum phase, blocks of 2048 samples), 48 kHz stereo, in host blocks of 32, 64 and 128
// samples; and the same with a Quelvano gain of 6 dB, where every level change builds a contour
// kernel of the grid (at 0 dB the kernel stays the flat one). Most callbacks only queue their samples; the
// one that completes a block runs the whole block processing (meter, look-ahead, the contour filter with its
// kernel rebuild and cross-fade), so that callback decides whether a small host buffer can be served in time.
//
// Each iteration runs four seconds of programme through the engine after one second of warm-up;
// the counters give the worst callback of the run as a fraction of the host block period:
// "worst_cpu" by the thread's CPU time (what the code costs, whatever else the machine runs) and
// "worst_wall" by the clock on the wall (it also counts time the thread was not running);
// "mean_cpu" is the mean callback and "x_realtime" the seconds of audio per second of CPU time.
// Run it beside an older build with bench/compare_builds.py, or pinned on its own:
//     taskset -c 7 build-bench/bench/ryx_bench_gain_callbacks --benchmark_repetitions=5

#include "EngineChainBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace
{
double threadSeconds() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wallSeconds() noexcept
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runCallbacks(benchmark::State& state, float quelvanoDb)
{
    constexpr double rate = 48000.0;
    constexpr int channels = 2;
    const int block = static_cast<int>(state.range(0));
    const double period = block / rate;

    ryx::Loudness engine;
    engine.setFloat(ryx::PLUGIN_PARAM_FLOAT_QUELVANO_V3, quelvanoDb);
    engine.prepareToPlay(rate, block, channels, channels);

    // Noise with a slowly swelling sine: the measured level keeps moving, as in programme.
    const int warmUp = static_cast<int>(rate);
    const int measured = 4 * static_cast<int>(rate);
    const int samples = warmUp + measured;
    juce::AudioBuffer<float> programme(channels, samples);
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.05f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const double swell = 0.5 + 0.45 * std::sin(2.0 * M_PI * 0.3 * t);
            programme.setSample(
                c, i, gauss(random) + static_cast<float>(swell * 0.3 * std::sin(2.0 * M_PI * 220.0 * t)));
        }

    juce::AudioBuffer<float> in(channels, block), out(channels, block);
    std::int64_t position = 0;
    double worstCpu = 0.0, worstWall = 0.0, totalCpu = 0.0;
    long long callbacks = 0;
    for (auto _ : state)
    {
        for (int at = 0; at + block <= samples; at += block)
        {
            for (int c = 0; c < channels; ++c)
                in.copyFrom(c, 0, programme, c, at, block);
            const double wall0 = wallSeconds();
            const double cpu0 = threadSeconds();
            engine.process(channels, channels, in, in, out, position, false);
            const double cpu = threadSeconds() - cpu0;
            const double wall = wallSeconds() - wall0;
            position += block;
            if (at < warmUp)
                continue;
            worstCpu = std::max(worstCpu, cpu);
            worstWall = std::max(worstWall, wall);
            totalCpu += cpu;
            ++callbacks;
        }
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.counters["worst_cpu"] = worstCpu / period;
    state.counters["worst_wall"] = worstWall / period;
    state.counters["mean_cpu"] = callbacks > 0 ? totalCpu / static_cast<double>(callbacks) / period : 0.0;
    state.counters["x_realtime"] = totalCpu > 0.0 ? static_cast<double>(callbacks) * period / totalCpu : 0.0;
    state.SetLabel("fraction of the host block period, stereo 48 kHz");
}

void GainCallbacksDefaults(benchmark::State& state)
{
    runCallbacks(state, 0.0f);
}
void GainCallbacksQuelvanoGain(benchmark::State& state)
{
    runCallbacks(state, 6.0f);
}
} // namespace

BENCHMARK(GainCallbacksDefaults)->Arg(32)->Arg(64)->Arg(128)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(GainCallbacksQuelvanoGain)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
