// Resident memory per prepared instance of the gain product (see InstanceMemoryBench.h).

#include "InstanceMemoryBench.h"

namespace
{
void GainInstanceMemory(benchmark::State& state)
{
    ryx::bench::measureInstances(state, "resident memory per prepared gain instance, 48 kHz stereo");
}
} // namespace

BENCHMARK(GainInstanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
