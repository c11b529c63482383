// Resident memory per prepared instance of the contour product (see InstanceMemoryBench.h).

#include "InstanceMemoryBench.h"

namespace
{
void ContourInstanceMemory(benchmark::State& state)
{
    ryx::bench::measureInstances(state, "resident memory per prepared contour instance, 48 kHz stereo");
}
} // namespace

BENCHMARK(ContourInstanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
