// Minor page faults on the audio thread of the gain product's whole chain at its default
// settings, from the first block after prepare (see AudioThreadFaultsBench.h). One iteration,
// since the figures are counts, not timings.

#include "AudioThreadFaultsBench.h"

namespace
{
void GainChainAudioThreadFaults(benchmark::State& state)
{
    ryx::bench::warmUpCode(48000.0, 512);
    ryx::Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    ryx::bench::countAudioThreadFaults(state, engine, 48000.0, 512);
}
} // namespace

BENCHMARK(GainChainAudioThreadFaults)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
