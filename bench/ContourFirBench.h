#pragma once

// CPU cost of the FIR contour filter per second of stereo 48 kHz audio, in the engine's default
// hops of 2048 samples (or the given hop): at a fixed level (convolution only) and with the level
// sweeping (a new kernel and a cross-fade at every hop). One iteration is one second of audio
// (whole hops of it), so the CPU time per iteration in milliseconds divided by 10 is the share of
// one core in percent.

#include <ryx_loudness/contour/LoudnessContourFIR.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

namespace ryx::bench
{
inline void runContourFir(benchmark::State& state, bool sweep, int phaseMode, int hop = 2048)
{
    constexpr double rate = 48000.0;
    constexpr int channels = 2, seconds = 1;
    LoudnessContourFIR fir;
    LoudnessContourFIRInputs in;
    in.phaseMode = phaseMode;
    in.loudnessContourType = 3;
    in.quelvano = -6.0f;
    in.referenceSPL = 70.0f;
    in.ballisticsType = 1;
    in.attackSamples = 4800;
    in.releaseSamples = 4800;
    fir.setInputs(&in);
    fir.setEngineHopSize(hop);
    fir.prepare(channels, static_cast<float>(rate), std::nullopt, nullptr, true);

    std::vector<float> input(static_cast<std::size_t>(rate) * seconds), output(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));

    long long hops = 0;
    for (auto _ : state)
    {
        for (std::size_t at = 0; at + hop <= input.size(); at += hop)
        {
            if (sweep) // a new reference level at every hop: the filter keeps rebuilding
                in.referenceSPL = 60.0f + 30.0f * static_cast<float>((hops % 64) / 63.0);
            ++hops;
            for (int c = 0; c < channels; ++c)
                fir.processChannel(c, input.data() + at, output.data() + at, hop, 1.0);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetLabel("per second of stereo 48 kHz audio");
}
} // namespace ryx::bench
