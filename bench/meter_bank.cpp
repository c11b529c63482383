// One meter bank as the limiter's block processing feeds it: 48 kHz stereo, hop by hop, every
// channel in turn, measuring the per-channel kinds of the six limiting stages (momentary,
// short-term, RMS, true peak, peak, integrated), their linked kinds, or all twelve. One iteration
// is one second of programme; "x_realtime" is seconds of audio per second of CPU time.

#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kChannels = 2;

// The two masks share no bit and together fill bits 0 to 11: 1055 + 3040 = 4095, the value of
// kAllKinds. Keep them disjoint when a kind moves, or the two partial runs no longer add up to the
// full one.
constexpr int kPerChannelStages = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 10);
constexpr int kLinkedStages = (1 << 5) | (1 << 6) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 11);
constexpr int kAllKinds = 4095;

// The fixed seed gives every benchmark here the same samples. One generator runs on from channel
// to channel, so the channels differ in noise but share the swell and the tone.
std::vector<std::vector<float>> programme()
{
    const int samples = static_cast<int>(kRate);
    std::vector<std::vector<float>> x(kChannels, std::vector<float>(static_cast<size_t>(samples)));
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    for (auto& channel : x)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / kRate;
            const float swell = 0.5f + 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 0.7 * t));
            channel[static_cast<size_t>(i)] =
                swell * (gauss(random) + 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * t)));
        }
    return x;
}

// Input and meter are set up before the timed loop, so only feeding and reading are measured. The
// meter is not reset between iterations: its state carries over as if the same second were played
// again and again.
void runBank(benchmark::State& state, int mask, int hop, bool adaptive)
{
    const auto x = programme();
    juce::Array<int> types;
    types.add(1);
    types.add(2);
    ryx::LoudnessMeter meter;
    // The meter gets the address of types, which is declared before it and therefore outlives it.
    meter.init(kChannels, kRate, ryx::LOUDNESS_WINDOW_ALL, hop, std::nullopt, &types);
    ryx::LoudnessMeter::Settings settings;
    settings.adaptiveEdges = adaptive;
    meter.applySettings(settings);
    meter.setKindMask(mask);
    const int samples = static_cast<int>(x[0].size());
    for (auto _ : state)
    {
        // Only whole hops are fed. A hop of 64 divides the 48000 samples into 750 hops; a hop of
        // 512 gives 93 hops, or 47616 samples, and skips the last 384.
        for (int at = 0; at + hop <= samples; at += hop)
            for (int c = 0; c < kChannels; ++c)
                meter.addFrames(c, x[static_cast<size_t>(c)].data() + at, hop);
        benchmark::DoNotOptimize(meter.getValue(0, 0, false));
    }
    // Counts only the samples really fed, so at hop 512 an iteration stands for 0.992 s, not 1 s.
    // The flag multiplies by the iteration count and divides by the measured CPU time.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples - samples % hop) / kRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void MeterBankStages(benchmark::State& s)
{
    runBank(s, kPerChannelStages, 64, false);
}
void MeterBankStagesLinked(benchmark::State& s)
{
    runBank(s, kLinkedStages, 64, false);
}
void MeterBankAllKinds(benchmark::State& s)
{
    runBank(s, kAllKinds, 64, false);
}
void MeterBankAllKindsAdaptive(benchmark::State& s)
{
    runBank(s, kAllKinds, 64, true);
}
void MeterBankStagesHop512(benchmark::State& s)
{
    runBank(s, kPerChannelStages, 512, false);
}
} // namespace

BENCHMARK(MeterBankStages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MeterBankStagesLinked)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MeterBankAllKinds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MeterBankAllKindsAdaptive)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MeterBankStagesHop512)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
