#pragma once

// Resident memory per plug-in instance, as a host sees it: one processor of the product is
// made, prepared for 48 kHz stereo in blocks of 512 and run for 50 blocks, then four more the
// same way. The counters give the resident bytes the first instance added and the mean that each
// further one added ("further_MiB"); one iteration, since the figures are not timings.

#include "EngineChainBench.h"

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace ryx::bench
{
inline double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline std::unique_ptr<LoudnessAudioProcessor> makeRunningInstance()
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto processor = std::make_unique<LoudnessAudioProcessor>();
    processor->prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < 50; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, 0.1f * std::sin(0.05f * static_cast<float>(b * block + i)));
        processor->processBlock(buffer, midi);
    }
    return processor;
}

/** One instance, then four more: the counters "first_MiB" and "further_MiB". */
inline void measureInstances(benchmark::State& state, const char* label)
{
    constexpr int further = 4;
    double first = 0.0, perFurther = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<LoudnessAudioProcessor>> instances;
        const double before = residentMiB();
        instances.push_back(makeRunningInstance());
        const double afterFirst = residentMiB();
        for (int i = 0; i < further; ++i)
            instances.push_back(makeRunningInstance());
        first = afterFirst - before;
        perFurther = (residentMiB() - afterFirst) / further;
    }
    state.counters["first_MiB"] = first;
    state.counters["further_MiB"] = perFurther;
    state.SetLabel(label);
}
} // namespace ryx::bench
