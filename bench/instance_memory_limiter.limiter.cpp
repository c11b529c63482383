// Resident memory per prepared instance of the limiter product (see InstanceMemoryBench.h).

#include "InstanceMemoryBench.h"

namespace
{
void LimiterInstanceMemory(benchmark::State& state)
{
    ryx::bench::measureInstances(state, "resident memory per prepared limiter instance, 48 kHz stereo");
}
} // namespace

BENCHMARK(LimiterInstanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
