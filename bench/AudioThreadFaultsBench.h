#pragma once

// Minor page faults on the audio thread: a freshly prepared engine processes ten seconds of
// programme in host blocks, from its first block on, while the thread's own fault counter
// (getrusage RUSAGE_THREAD) is read around every block. A page the block processing touches for
// the first time (a ring, pool or table whose memory was never written) costs the audio thread a
// trip into the kernel, which an allocation-free block can still take. Counters: faults in the
// first four seconds ("faults_first_4s", where rings and pools fill), in the six seconds after
// them ("faults_steady") and in the block with the most ("faults_worst_block"). Code the process
// runs for the first time faults its pages in once, whatever the engine does: `warmUpCode` runs
// another engine's chain for a moment first, so that the counts are those of the engine's memory.

#include "EngineChainBench.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace ryx::bench
{
inline long threadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** Runs a second of noise through a freshly prepared engine of the product's defaults, so that
    the chain's code is mapped in the process. */
inline void warmUpCode(double rate, int block)
{
    Loudness engine;
    engine.prepareToPlay(rate, block, 2, 2);
    juce::AudioBuffer<float> in(2, block), out(2, block);
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    for (int b = 0; b < static_cast<int>(rate) / block; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample(c, i, gauss(random));
        engine.process(2, 2, in, in, out, b * static_cast<std::int64_t>(block), false);
    }
}

/** Processes ten seconds of noise with a slow swell through `engine` (already prepared for
    `rate`, stereo, host blocks of `block`) and reports the audio thread's minor faults. */
inline void countAudioThreadFaults(benchmark::State& state, Loudness& engine, double rate, int block)
{
    constexpr int channels = 2;
    const int blocks = static_cast<int>(10.0 * rate) / block;
    const int firstBlocks = static_cast<int>(4.0 * rate) / block;
    juce::AudioBuffer<float> in(channels, block), out(channels, block);
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    long first = 0, steady = 0, worst = 0;
    std::int64_t position = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const float swell = 0.55f + 0.45f * static_cast<float>(std::sin(0.02 * b));
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < block; ++i)
                    in.setSample(c, i, swell * gauss(random));
            const long before = threadMinorFaults();
            engine.process(channels, channels, in, in, out, position, false);
            const long faults = threadMinorFaults() - before;
            position += block;
            (b < firstBlocks ? first : steady) += faults;
            worst = std::max(worst, faults);
        }
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.counters["faults_first_4s"] = static_cast<double>(first);
    state.counters["faults_steady"] = static_cast<double>(steady);
    state.counters["faults_worst_block"] = static_cast<double>(worst);
    state.SetLabel("minor page faults on the audio thread, stereo 48 kHz, host blocks of 512");
}
} // namespace ryx::bench
