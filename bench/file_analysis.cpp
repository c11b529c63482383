// Whole-file analysis of a 10-minute stereo 48 kHz signal (Source spectra, gain product) on the
// worker pool, reported in multiples of real time.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{
// 600 s at 48 kHz makes 28,800,000 samples per channel, about 230 MB of stereo floats.
constexpr double seconds = 600.0;
constexpr double rate = 48000.0;

juce::AudioBuffer<float> makeSignal()
{
    juce::AudioBuffer<float> file(2, static_cast<int>(seconds * rate));
    // The fixed seed repeats the same noise on every run, so timings compare like with like.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int i = 0; i < file.getNumSamples(); ++i)
    {
        const auto tone = static_cast<float>(0.3 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
        // Both channels share the tone, the second at half level, but each draws its own noise, so
        // they are only partly correlated.
        file.setSample(0, i, tone + noise(random));
        file.setSample(1, i, 0.5f * tone + noise(random));
    }
    return file;
}

void FileAnalysisTenMinutesStereo(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the signal is built once, outside the timed loop.
    static const auto file = makeSignal();
    ryx::Loudness engine;
    engine.setInt(0, 0);
    engine.setFloat(0, 1024.0f);
    engine.prepareToPlay(rate, 1024, 2, 2);
    for (auto _ : state)
    {
        const bool done = engine.analyzeFile(file, {});
        benchmark::DoNotOptimize(done);
        if (!done)
            state.SkipWithError("analysis did not complete");
        engine.setAnalyzed();
    }
    // kIsRate divides by elapsed time, which UseRealTime makes wall time, so work on the pool's
    // threads counts properly: 3 passes in 12 s give 1800 / 12 = 150.
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["workers"] = ryx::LoudnessWorkerPool::hardwareThreads();
    state.counters["fft"] = engine.getFftSize();
}
BENCHMARK(FileAnalysisTenMinutesStereo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    // The engine writes per-user settings: keep them in a private temporary HOME.
    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-bench-home-XXXXXX").string();
    // mkdtemp fills in the X's in place and returns a pointer into pattern, so pattern must
    // outlive home.
    const char* home = mkdtemp(pattern.data());
    if (home == nullptr)
        return 1;
    setenv("HOME", home, 1);
    // If set, this variable would take precedence over HOME for settings paths.
    unsetenv("XDG_CONFIG_HOME");
    int result = 0;
    {
        // The inner scope shuts JUCE down before the directory is removed.
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // With an error code, a failed removal neither throws nor changes the result.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
