// Meters 10 minutes of stereo 48 kHz programme-like noise with momentary and short-term read every
// 100 ms, integrated loudness, loudness range and true peak: our meter state against libebur128.
// Prints both real-time factors and their ratio (ours / libebur128, above 1 = we are faster).

#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr unsigned kRate = 48000;
constexpr unsigned kChannels = 2;
constexpr double kSeconds = 600.0;
constexpr size_t kChunk = 4800; // 100 ms

const std::vector<float>& programme()
{
    static const std::vector<float> x = []
    {
        const size_t frames = (size_t)(kSeconds * kRate);
        std::vector<float> out(frames * kChannels);
        // The xorshift steps below need a nonzero seed, because a state of zero would stay zero
        // forever.
        uint64_t s = 0x9E3779B97F4A7C15ull;
        auto next = [&]
        {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            // The shift keeps 53 bits; dividing by 2^52 gives 0 up to but not including 2, and
            // subtracting 1 makes the range -1 to just under 1.
            return (double)(s >> 11) / 4503599627370496.0 - 1.0;
        };
        double level = 0.1, lp[2] = {0.0, 0.0};
        for (size_t i = 0; i < frames; ++i)
        {
            // A new level every 96000 frames (2 s), shared by both channels, between -45 and -15
            // dB: a draw of 0 gives -30 dB, a factor of about 0.032. These steps give the loudness
            // range something to measure.
            if (i % (kRate * 2) == 0)
                level = std::pow(10.0, (-30.0 + 15.0 * next()) / 20.0);
            for (unsigned c = 0; c < kChannels; ++c)
            {
                // One-pole low-pass with a gain of 0.4 / (1 - 0.6) = 1 at DC, so lp stays within
                // -1 to 1. With the highest level of about 0.178 and the factor 2, the output
                // stays below 0.36.
                lp[c] = 0.6 * lp[c] + 0.4 * next();
                out[i * kChannels + c] = (float)(level * 2.0 * lp[c]);
            }
        }
        return out;
    }();
    return x;
}

// Mean wall-clock seconds of one run: slot 0 is ours, slot 1 libebur128. Zero means that the
// benchmark has not run.
double secondsPerRun[2] = {0.0, 0.0};

// Creates a new state on each call, so its construction is part of the timed run. All readings go
// into the returned sum, which keeps them from being optimised away.
double runOurs()
{
    const auto& x = programme();
    auto st = ryx::LoudnessR128State::create(
        kChannels, kRate,
        ryx::LOUDNESS_R128_MODE_SHORT_TERM | ryx::LOUDNESS_R128_MODE_INTEGRATED |
            ryx::LOUDNESS_R128_MODE_TRUE_PEAK | ryx::LOUDNESS_R128_MODE_LOUDNESS_RANGE |
            ryx::LOUDNESS_R128_MODE_HISTOGRAM,
        (int)kChunk);
    double acc = 0.0, peak = 0.0;
    const size_t frames = x.size() / kChannels;
    // Each pass hands over a full chunk without checking for a shorter rest, so kChunk must divide
    // the frame count: 28800000 / 4800 = 6000 passes. The libebur128 loop relies on the same.
    for (size_t pos = 0; pos < frames; pos += kChunk)
    {
        st->addFrames(x.data() + pos * kChannels, kChunk, 1.0);
        double m = 0.0, s = 0.0;
        st->loudnessMomentary(&m);
        st->loudnessShortTerm(&s);
        acc += m + s;
        // The peak is read per block, so the maximum over the programme is gathered here.
        for (unsigned c = 0; c < kChannels; ++c)
            peak = std::max(peak, st->getBlockTruePeak(c));
    }
    double i = 0.0, lra = 0.0;
    st->integratedLoudness(&i);
    st->loudnessRange(&lra);
    return acc + i + lra + peak;
}

double runEbur128()
{
    const auto& x = programme();
    ebur128_state* st = ebur128_init(kChannels, kRate,
                                     EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                                         EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    double acc = 0.0;
    const size_t frames = x.size() / kChannels;
    for (size_t pos = 0; pos < frames; pos += kChunk)
    {
        ebur128_add_frames_float(st, x.data() + pos * kChannels, kChunk);
        double m = 0.0, s = 0.0;
        ebur128_loudness_momentary(st, &m);
        ebur128_loudness_shortterm(st, &s);
        acc += m + s;
    }
    double i = 0.0, lra = 0.0, tp = 0.0;
    ebur128_loudness_global(st, &i);
    ebur128_loudness_range(st, &lra);
    // libebur128 keeps the true peak over everything added since init, so one read after the loop
    // is enough.
    ebur128_true_peak(st, 0, &tp);
    ebur128_destroy(&st);
    return acc + i + lra + tp;
}

// The measured function is a template argument, so each instantiation has its own slot and the
// call needs no run-time pointer. The library may call this several times with growing iteration
// counts; the last call's mean stays in the slot.
template <double (*Run)(), int Slot> void meter(benchmark::State& state)
{
    // Generates the samples ahead of the clock; otherwise the first run would also be charged for
    // making the noise.
    programme();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Run());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    secondsPerRun[Slot] = total / (double)state.iterations();
    state.counters["x_realtime"] = kSeconds / secondsPerRun[Slot];
}

BENCHMARK(meter<runOurs, 0>)
    ->Name("ours/M+S+I+LRA+TP/600s_stereo_48k")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(meter<runEbur128, 1>)
    ->Name("libebur128/M+S+I+LRA+TP/600s_stereo_48k")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
} // namespace

// Written out instead of BENCHMARK_MAIN so that the summary can be printed once both benchmarks
// have filled their slots.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one slot at zero, which would make the divisions below
    // meaningless. If ours takes 2 s and libebur128 5 s, this prints 300x, 120x and a ratio of
    // 2.50.
    if (secondsPerRun[0] > 0.0 && secondsPerRun[1] > 0.0)
        std::printf("real time: ours %.0fx, libebur128 %.0fx; ratio ours/libebur128 = %.2f\n",
                    kSeconds / secondsPerRun[0], kSeconds / secondsPerRun[1],
                    secondsPerRun[1] / secondsPerRun[0]);
    return 0;
}
