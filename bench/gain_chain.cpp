// The whole block processing of the gain product (queues, meter bank, look-ahead, FIR contour
// filter, output type and dry/wet, peaks, spectrum frames) at 48 kHz stereo with the default
// settings (adaptive SPL on, minimum phase), in host blocks of 512 samples, and with single
// settings changed to show where the time goes. One iteration is one second of audio; the counter
// "x_realtime" is seconds of audio processed per second of CPU time on one core.

#include "EngineChainBench.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
template <class Setup> void runGainChain(benchmark::State& state, Setup setup)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int channels = 2;
    ryx::Loudness engine;
    setup(engine);
    engine.prepareToPlay(rate, block, channels, channels);

    const int samples = static_cast<int>(rate);
    juce::AudioBuffer<float> programme(channels, samples);
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.05f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            programme.setSample(
                c, i, gauss(random) + 0.2f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / rate)));

    ryx::bench::processChain(state, engine, programme, rate, block);
    state.SetLabel("per second of stereo 48 kHz audio, host blocks of 512");
}

void GainChainDefaults(benchmark::State& s)
{
    runGainChain(s, [](ryx::Loudness&) {});
}
/** Adaptive SPL off: the filter keeps its kernel while the parameters hold (the defaults
    rebuild the minimum-phase kernel whenever the measured level moves). */
void GainChainAdaptiveSPLOff(benchmark::State& s)
{
    runGainChain(s, [](ryx::Loudness& e) { e.setBool(ryx::PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, false); });
}
void GainChainLinearPhase(benchmark::State& s)
{
    runGainChain(s, [](ryx::Loudness& e) { e.setInt(ryx::PLUGIN_PARAM_INT_PHASE_MODE, 1); });
}
/** The chain around the filter: a flat filter in its place. */
void GainChainFlatFilter(benchmark::State& s)
{
    runGainChain(s, [](ryx::Loudness& e) { e.setContourStandInLatency(0); });
}
} // namespace

BENCHMARK(GainChainDefaults)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(GainChainAdaptiveSPLOff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(GainChainLinearPhase)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(GainChainFlatFilter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
