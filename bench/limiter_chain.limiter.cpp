// The whole block processing of the limiter product with all six limiting stages on (Integrated,
// Short-term, Momentary, RMS, Peak, True Peak) at 48 kHz stereo, in host blocks of 512 samples,
// per channel or linked, at the product's default block size (64 samples) and look-ahead
// budget, and with a block size of 512 samples. One iteration is one second of loud programme; the counter
// "x_realtime" is seconds of audio processed per second of CPU time on one core.

#include "EngineChainBench.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
void runLimiterChain(benchmark::State& state, bool linked, bool learning, int hop = 0)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int channels = 2;
    ryx::Loudness engine;
    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        engine.setEnable(algorithm, true);
        engine.setChannelLink(algorithm, linked);
    }
    engine.setCompensationLearn(learning);
    if (hop > 0)
    {
        engine.setInt(ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
        engine.setFloat(ryx::PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(hop));
    }
    engine.prepareToPlay(rate, block, channels, channels);

    const int samples = static_cast<int>(rate);
    juce::AudioBuffer<float> programme(channels, samples);
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const float swell = 0.5f + 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 0.7 * i / rate));
            programme.setSample(
                c, i,
                swell * (gauss(random) + 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * i / rate))));
        }

    ryx::bench::processChain(state, engine, programme, rate, block);
    state.SetLabel("per second of stereo 48 kHz audio, host blocks of 512");
}

void LimiterChainAllStages(benchmark::State& s)
{
    runLimiterChain(s, false, false);
}
void LimiterChainAllStagesLinked(benchmark::State& s)
{
    runLimiterChain(s, true, false);
}
void LimiterChainAllStagesLearning(benchmark::State& s)
{
    runLimiterChain(s, false, true);
}
/** The same chain measuring and planning every 512 samples instead of every 64. */
void LimiterChainAllStagesHop512(benchmark::State& s)
{
    runLimiterChain(s, false, false, 512);
}
} // namespace

BENCHMARK(LimiterChainAllStages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LimiterChainAllStagesLinked)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LimiterChainAllStagesLearning)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LimiterChainAllStagesHop512)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
