#pragma once

// Shared parts of the whole-chain benchmarks: the engine's block processing over one second of
// programme in host blocks, and a main that keeps the engine's settings file in a private HOME.

#include <ryx_loudness/engine/Loudness.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace ryx::bench
{
/** Each iteration processes `programme` (at `rate`) through the prepared engine in host blocks
    of `block` samples; the counter "x_realtime" is seconds of audio per second of CPU time. */
inline void processChain(benchmark::State& state, Loudness& engine, const juce::AudioBuffer<float>& programme,
                         double rate, int block)
{
    const int channels = programme.getNumChannels();
    const int samples = programme.getNumSamples();
    juce::AudioBuffer<float> in(channels, block), out(channels, block);
    std::int64_t position = 0;
    for (auto _ : state)
    {
        for (int at = 0; at + block <= samples; at += block)
        {
            for (int c = 0; c < channels; ++c)
                in.copyFrom(c, 0, programme, c, at, block);
            engine.process(channels, channels, in, in, out, position, false);
            position += block;
        }
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples - samples % block) / rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

/** Runs the registered benchmarks with JUCE initialised and HOME in a temporary folder (the
    engine reads and writes its per-user settings file). */
inline int runInPrivateHome(int argc, char** argv)
{
    const auto home = juce::File::createTempFile("ryx_bench_home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    home.deleteRecursively();
    return 0;
}
} // namespace ryx::bench
