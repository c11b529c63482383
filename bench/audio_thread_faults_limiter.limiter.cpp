// Minor page faults on the audio thread of the limiter product's whole chain, from the first
// block after prepare (see AudioThreadFaultsBench.h): at its default settings, and with all six
// limiting stages on. One iteration each, since the figures are counts, not timings.

#include "AudioThreadFaultsBench.h"

namespace
{
void LimiterChainAudioThreadFaults(benchmark::State& state)
{
    ryx::bench::warmUpCode(48000.0, 512);
    ryx::Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    ryx::bench::countAudioThreadFaults(state, engine, 48000.0, 512);
}

void LimiterAllStagesAudioThreadFaults(benchmark::State& state)
{
    ryx::bench::warmUpCode(48000.0, 512);
    ryx::Loudness engine;
    for (int algorithm = 0; algorithm < 6; ++algorithm)
        engine.setEnable(algorithm, true);
    engine.prepareToPlay(48000.0, 512, 2, 2);
    ryx::bench::countAudioThreadFaults(state, engine, 48000.0, 512);
}
} // namespace

BENCHMARK(LimiterChainAudioThreadFaults)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LimiterAllStagesAudioThreadFaults)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
