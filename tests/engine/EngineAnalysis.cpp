// Whole-file analysis: chunk figures, the parallel chunk runner (progress, cancel, state changes,
// failing bodies) and the Source spectra of an analysed file.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessFileAnalysis.h>
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace ryx;
using Chunk = LoudnessFileAnalysis::Chunk;
using namespace std::chrono_literals;

namespace
{
using ryx::test::pi;

// Wraps addChunks, which appends to a queue it is given, so a test can build a fresh one in a
// single expression. The trailing 0 shows up as the first field of each chunk in the ChunkFigures
// expectations.
std::deque<Chunk> chunksOf(std::int64_t total, std::int64_t length)
{
    std::deque<Chunk> queue;
    LoudnessFileAnalysis::addChunks(queue, total, length, 0);
    return queue;
}

/** A body that counts every chunk hop by hop, like the engine's. */
LoudnessFileAnalysis::ChunkBody countingBody(int hop, std::mutex& seenMutex,
                                             std::multiset<std::int64_t>& seen)
{
    // The hop is captured by value but the mutex and the set by reference, so both must outlive
    // each run that uses the returned body.
    return [hop, &seenMutex, &seen](const Chunk& chunk, LoudnessFileAnalysis::Counters& counters)
    {
        {
            // The lock covers just the insert. Holding it through the sleeping loop below would
            // make chunks that run in parallel take turns.
            const std::lock_guard<std::mutex> lock(seenMutex);
            // A multiset keeps duplicates, so a chunk handed out twice raises the size instead of
            // vanishing.
            seen.insert(chunk.start);
        }
        // A full hop is counted per step, so the count matches the chunk length only when that is
        // a multiple of hop. The tests keep to this with lengths such as 64 * 100 and a hop of 64.
        for (std::int64_t p = chunk.start; p < chunk.end; p += hop)
        {
            // Leaving here keeps the remaining hops uncounted, so a cancelled run stays below its
            // total.
            if (counters.cancelled.load())
                return;
            // Gives the work a minimum duration: a chunk of 1000 hops sleeps at least 20 ms, which
            // leaves time for a cancel or state change to arrive in mid-chunk.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            counters.processed.fetch_add(hop);
        }
    };
}

void prepare(Loudness& engine, int hop, int channels)
{
    // These parameters, addressed by plain index, are set before prepareToPlay so that it sees
    // them. The hop goes in twice, as float parameter 0 and as the block size.
    engine.setInt(0, 0);
    engine.setFloat(0, static_cast<float>(hop));
    engine.prepareToPlay(48000.0, hop, channels, channels);
}

/** A file of `seconds` at 48 kHz: channel 0 a 1 kHz sine of amplitude 0.5 with a little
    second tone, the other channels silent. */
juce::AudioBuffer<float> sineFile(double seconds, int channels)
{
    juce::AudioBuffer<float> file(channels, static_cast<int>(seconds * 48000.0));
    // A new AudioBuffer has undefined content. Only channel 0 is written below, so the other
    // channels are silent thanks to this call.
    file.clear();
    for (int i = 0; i < file.getNumSamples(); ++i)
        file.setSample(0, i,
                       static_cast<float>(0.5 * std::sin(2.0 * pi * 1000.0 * i / 48000.0) +
                                          0.05 * std::sin(2.0 * pi * 5300.0 * i / 48000.0)));
    return file;
}

/** The Source spectrum sum of a file computed hop by hop on one thread: the window ending at
    each hop's end (zeros before the file start; a hop the file does not fill completely is
    silence), analysed as the history's analyser does. */
std::vector<double> serialSpectrumSum(const juce::AudioBuffer<float>& file, int channel, int fftSize, int hop,
                                      int windowType, float beta)
{
    PluginSpectrumAnalyzer analyzer;
    analyzer.prepare(fftSize, windowType, beta);
    // The reference is summed in double, so the tolerance of the comparison is left for the float
    // sums of the engine.
    std::vector<double> sum(static_cast<size_t>(analyzer.getBinCount()), 0.0);
    // The zero-filled window stands for the samples before the file start, so the first frames are
    // analysed with leading zeros.
    std::vector<float> window(static_cast<size_t>(fftSize), 0.0f), bins(sum.size());
    // Rounding up gives an incomplete last hop its own frame: 300 samples with a hop of 1024 give
    // a total of 1024 and one pass of the loop.
    const auto total = LoudnessFileAnalysis::roundUpToHop(file.getNumSamples(), hop);
    for (std::int64_t p = 0; p < total; p += hop)
    {
        // Moves the window on by one hop. The oldest hop wraps round to the end, where the copy or
        // the fill below overwrites it.
        std::rotate(window.begin(), window.begin() + hop, window.end());
        const bool full = p + hop <= file.getNumSamples();
        // An incomplete hop clears the whole window, not just its missing part, so its frame adds
        // nothing to the sums but still counts as a hop. Only the last hop can be incomplete, so
        // no later window inherits the cleared samples.
        if (!full)
            std::fill(window.begin(), window.end(), 0.0f);
        else
            for (int i = 0; i < hop; ++i)
                window[static_cast<size_t>(fftSize - hop + i)] =
                    file.getSample(channel, static_cast<int>(p) + i);
        analyzer.computeMagnitudes(window.data(), bins.data());
        for (size_t b = 0; b < sum.size(); ++b)
            sum[b] += bins[b];
    }
    return sum;
}
} // namespace

TEST(EngineAnalysis, ChunkFigures)
{
    // 100 s at 48 kHz with hops of 1024: 30-second chunks of 1407 hops, the last one shorter.
    const auto length = LoudnessFileAnalysis::chunkLength(48000.0, 1024);
    // 30 s are 1440000 samples or 1406.25 hops; rounded up to 1407 hops that is 1407 * 1024 =
    // 1440768.
    EXPECT_EQ(length, 1440768);
    const auto total = LoudnessFileAnalysis::roundUpToHop(4800000, 1024);
    // 4800000 / 1024 = 4687.5, so the total becomes 4688 hops.
    EXPECT_EQ(total, 4800512);
    const auto chunks = chunksOf(total, length);
    // Each chunk starts where the previous one ends. Three chunks take 4221 of the 4688 hops and
    // the last one gets the remaining 467, or 478208 samples.
    EXPECT_EQ(chunks,
              (std::deque<Chunk>{
                  {0, 0, 1440768}, {0, 1440768, 2881536}, {0, 2881536, 4322304}, {0, 4322304, 4800512}}));
    EXPECT_EQ(LoudnessFileAnalysis::totalOf(chunks), total);

    // A file shorter than one hop is one chunk of one hop.
    EXPECT_EQ(chunksOf(LoudnessFileAnalysis::roundUpToHop(300, 1024), length),
              (std::deque<Chunk>{{0, 0, 1024}}));
    // An empty file gives no chunk at all, unlike the 300-sample file above, which is rounded up
    // to one hop.
    EXPECT_TRUE(chunksOf(0, length).empty());

    // Pre-roll: one FFT window plus a hop, in whole hops.
    EXPECT_EQ(LoudnessFileAnalysis::samplesForDuration(0.0, 48000.0, 1024), 1024);
    // 2048 samples are exactly two hops, and the additional hop makes 3072.
    EXPECT_EQ(LoudnessFileAnalysis::samplesForDuration(2048.0 / 48000.0, 48000.0, 1024), 3072);
    // 144000 samples are 140.625 hops, rounded up to 141; with the additional hop, 142 * 1024 =
    // 145408.
    EXPECT_EQ(LoudnessFileAnalysis::samplesForDuration(3.0, 48000.0, 1024), 145408);

    Loudness engine;
    prepare(engine, 1024, 2);
    EXPECT_EQ(engine.getSamplesForDuration(0.0f), 1024);
    // The engine method applies the same rule with its prepared rate and hop: 46.875 hops become
    // 47, plus one is 48 * 1024 = 49152.
    EXPECT_EQ(engine.getSamplesForDuration(1.0f), 49152);
}

TEST(EngineAnalysis, RunnerMeasuresEveryChunkOnceWithMonotonicProgress)
{
    std::mutex seenMutex;
    std::multiset<std::int64_t> seen;
    const auto body = countingBody(64, seenMutex, seen);
    std::vector<float> progress;
    // The callback uses the comma operator to record the value and then return true, which lets
    // the run go on. The state predicate is also constantly true, so nothing ends this run early.
    const bool done = LoudnessFileAnalysis::run(
        chunksOf(64 * 2000, 64 * 100), body, [&](float p) { return progress.push_back(p), true; },
        [] { return true; }, LoudnessWorkerPool::shared(), 8);
    EXPECT_TRUE(done);
    // 2000 hops in chunks of 100 make 20 chunks. Together with the 20 distinct starts checked
    // next, this shows that none was skipped or repeated.
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), 20u);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_GE(progress.front(), 0.0f);
    // Compared exactly: a completed run has to report 1.0 itself, not a value just below it.
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 1.0f);
}

TEST(EngineAnalysis, RunnerEndsWithoutCompletingEveryHop)
{
    // One row per reason for a run to end short of its total. Each row sets a single flag, so a
    // failure points to one cause.
    struct Case
    {
        const char* name;
        bool cancelByCallback;
        bool leaveAnalysing;
        bool bodyStopsEarly;
        bool bodyThrows;
    };
    for (const auto& c : {Case{"callback cancels", true, false, false, false},
                          Case{"state leaves analysing", false, true, false, false},
                          Case{"chunks stop uncounted, no callback", false, false, true, false},
                          Case{"a chunk fails", false, false, false, true}})
    {
        SCOPED_TRACE(c.name);
        std::mutex seenMutex;
        std::multiset<std::int64_t> seen;
        const auto counting = countingBody(64, seenMutex, seen);
        const LoudnessFileAnalysis::ChunkBody body =
            [&](const Chunk& chunk, LoudnessFileAnalysis::Counters& counters)
        {
            // The chunk at 0 does not throw, so the failure comes from later chunks while a normal
            // one may still be counting.
            if (c.bodyThrows && chunk.start > 0)
                throw std::runtime_error("unreadable");
            // With this flag the body returns at once and adds nothing to the counter. A runner
            // that waited for the counter to reach the total would never finish.
            if (!c.bodyStopsEarly)
                counting(chunk, counters);
        };
        // Atomic because the callback runs away from the test thread.
        std::atomic<int> calls{0};
        LoudnessFileAnalysis::Progress progress;
        // The first two calls return true and the third returns false. In the other cases the
        // callback stays empty, which run has to accept.
        if (c.cancelByCallback)
            progress = [&](float) { return ++calls < 3; };
        // Running on another thread lets the wait below have a time limit. The future is declared
        // after everything the lambda captures by reference, and its destructor waits for the
        // thread, so the captures outlive the run.
        auto result = std::async(std::launch::async,
                                 [&]
                                 {
                                     return LoudnessFileAnalysis::run(
                                         chunksOf(64 * 100000, 64 * 1000), body, progress,
                                         [&] { return !c.leaveAnalysing; }, LoudnessWorkerPool::shared(), 4);
                                 });
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
        // For the throwing case this also shows that run turned the exception into false, since
        // get() would rethrow one that had escaped.
        EXPECT_FALSE(result.get());
    }
}

TEST(EngineAnalysis, SpectraOfAnalysedFileEqualTheHopByHopComputation)
{
    Loudness engine;
    prepare(engine, 1024, 2);
    const int fftSize = engine.getFftSize();
    // 70 s (three chunks, the last one partial) of a one-channel file into a two-channel engine.
    const auto file = sineFile(70.3, 1);
    std::vector<float> progress;
    engine.setAnalyzing();
    EXPECT_TRUE(engine.analyzeFile(file, [&](float p) { return progress.push_back(p), true; }));
    // A finished analysis leaves the state at analysing; moving on from there is up to the caller.
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZING);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);

    const auto expected =
        serialSpectrumSum(file, 0, fftSize, 1024, engine.getInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE),
                          engine.getFloat(PLUGIN_PARAM_FLOAT_KAISER_BETA));
    // About 3295.3 hops, rounded up to 3296. The incomplete last hop counts as a frame.
    const auto hops =
        static_cast<float>(LoudnessFileAnalysis::roundUpToHop(file.getNumSamples(), 1024) / 1024);

    // The history is read through raw pointers below, so its mutex is held until the end of the
    // test.
    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    auto& history = engine.getHistory();
    ASSERT_EQ(history.getBinCount(), fftSize / 2 + 1);
    EXPECT_EQ(history.getAveragingCount(0, 0), hops);
    // The file has no second channel, yet the engine's channel 1 must count as many frames as
    // channel 0, each of them silent.
    EXPECT_EQ(history.getAveragingCount(1, 0), hops);
    // The buffer holds sums over the frames, not averages, which is why the last check divides by
    // hops.
    const float* sum = history.getSpectrumBuffer(0, 0, false);
    const float* silent = history.getSpectrumBuffer(1, 0, false);
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(silent, nullptr);
    double largest = 0.0;
    // The peak bin sets the scale of the tolerance, as a relative error would mean nothing in bins
    // close to zero.
    for (double v : expected)
        largest = std::max(largest, v);
    // Float sums over about 3300 frames, added in another order: within 1e-4 of the peak bin.
    for (int b = 0; b < history.getBinCount(); ++b)
    {
        EXPECT_NEAR(sum[b], expected[static_cast<size_t>(b)], 1e-4 * largest) << "bin " << b;
        EXPECT_EQ(silent[b], 0.0f);
    }
    const int peak = static_cast<int>(std::max_element(sum, sum + history.getBinCount()) - sum);
    // The 1 kHz tone may fall between two bins, so the peak may be off by one bin width, 48000 /
    // fftSize.
    EXPECT_NEAR(peak * 48000.0 / fftSize, 1000.0, 48000.0 / fftSize);
    // The average magnitude reads as the sine's amplitude. The wide tolerance allows for a tone
    // between bin centres and for the partly or fully silent frames at either end.
    EXPECT_NEAR(sum[peak] / hops, 0.5f, 0.1f);
}

TEST(EngineAnalysis, ShortFileGivesOneSilentSpectrumPerChannel)
{
    Loudness engine;
    prepare(engine, 1024, 2);
    const auto file = sineFile(300.0 / 48000.0, 2);
    engine.setAnalyzing();
    // An empty callback is accepted and does not stop the analysis.
    EXPECT_TRUE(engine.analyzeFile(file, {}));
    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    auto& history = engine.getHistory();
    EXPECT_EQ(history.getAveragingCount(0, 0), 1.0f);
    const float* sum = history.getSpectrumBuffer(0, 0, false);
    // Magnitudes are not negative, so a maximum of 0 means that all bins are 0, although the 300
    // samples hold a tone.
    EXPECT_EQ(*std::max_element(sum, sum + history.getBinCount()), 0.0f);
}

TEST(EngineAnalysis, CancelReturnsFalseAndKeepsTheSpectraAlreadyApplied)
{
    Loudness engine;
    prepare(engine, 1024, 2);
    const auto file = sineFile(90.0, 2);
    // The workers wait at their first hand-over while the history mutex is held here; once it is
    // released the first progress above 0 (at least one hop applied) cancels, long before the
    // last hop.
    std::unique_lock<std::mutex> hold(engine.getHistoryMutex());
    std::atomic<int> calls{0};
    auto result = std::async(std::launch::async,
                             [&]
                             {
                                 return engine.analyzeFile(file,
                                                           [&](float p)
                                                           {
                                                               ++calls;
                                                               // While the mutex is held no hop can be applied, so
                                                               // progress stays at 0 and this keeps returning true.
                                                               return p <= 0.0f;
                                                           });
                             });
    // Three calls prove that progress is reported repeatedly even while the workers are blocked.
    while (calls.load() < 3)
        std::this_thread::sleep_for(1ms);
    hold.unlock();
    ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    // Cancelling does not change the state, just as completing does not.
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZING);
    const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
    const float count = engine.getHistory().getAveragingCount(0, 0);
    // 4218.75 hops. A count below it proves that the analysis stopped early, and a count of at
    // least 1 that the applied frames were kept.
    const float hopsPerChannel = 90.0f * 48000.0f / 1024.0f;
    EXPECT_GE(count, 1.0f);
    EXPECT_LT(count, hopsPerChannel);
}

TEST(EngineAnalysis, LeavingTheAnalysingStateEndsTheAnalysisWithoutACallback)
{
    Loudness engine;
    prepare(engine, 1024, 2);
    const auto file = sineFile(90.0, 2);
    // Held so that the analysis cannot complete before the state is changed below.
    std::unique_lock<std::mutex> hold(engine.getHistoryMutex());
    auto result = std::async(std::launch::async, [&] { return engine.analyzeFile(file, {}); });
    // analyzeFile enters the analysing state itself here. Setting idle before that would be
    // overwritten and the analysis would run to its end.
    while (engine.getOptimizationState() != LoudnessOptimizationState::OPTIMIZATION_ANALYZING)
        std::this_thread::sleep_for(1ms);
    // Gives the workers time to reach the held mutex, so the state changes in the middle of their
    // work.
    std::this_thread::sleep_for(50ms);
    // The state must change before the mutex is released, or the workers could carry on applying
    // hops in between.
    engine.setOptimizationState(LoudnessOptimizationState::OPTIMIZATION_IDLE);
    hold.unlock();
    // Ends within a second; the generous wait only guards against a hang.
    ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST(EngineAnalysis, SpectraOfAnalysedFileEqualThoseOfPlayingIt)
{
    // No look-ahead, so every played hop is processed (and its Source frame taken) at once; one
    // frame per averaging block at 48 kHz with hops of 1024; the hold keeps every frame.
    const auto setUp = [](Loudness& engine)
    {
        engine.setInt(1, 0);
        engine.setInt(28, 0);
        engine.setFloat(134, 0.0f);
        engine.setFloat(4, 0.0f);
        engine.setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, true);
        prepare(engine, 1024, 2);
    };
    // 94 hops are 96256 samples, about two seconds, and end on a hop boundary, so no silent frame
    // is added for an incomplete hop.
    const int hops = 94;
    juce::AudioBuffer<float> file(2, hops * 1024);
    const auto tone = sineFile(hops * 1024 / 48000.0, 1);
    file.copyFrom(0, 0, tone, 0, 0, file.getNumSamples());
    file.copyFrom(1, 0, tone, 0, 0, file.getNumSamples());
    // The channels differ in level by a factor of four, so swapped channels would fail the
    // comparison.
    file.applyGain(1, 0, file.getNumSamples(), 0.25f);

    Loudness analysed;
    setUp(analysed);
    ASSERT_TRUE(analysed.analyzeFile(file, {}));

    Loudness played;
    setUp(played);
    played.setPlaybackState(LoudnessPlaybackState::PLAYBACK_PLAYING_FILE);
    juce::AudioBuffer<float> in(2, 1024), out(2, 1024);
    for (int h = 0; h < hops; ++h)
    {
        in.copyFrom(0, 0, file, 0, h * 1024, 1024);
        in.copyFrom(1, 0, file, 1, h * 1024, 1024);
        played.process(2, 2, in, in, out, static_cast<std::int64_t>(h) * 1024, false);
    }
    // The history applies the played frames at the pace of the audio.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The mutex is taken anew in each pass and released before the sleep, so other threads can
    // reach the history in between.
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> lock(played.getHistoryMutex());
            played.getHistory().applyDueUpdates();
            if (played.getHistory().getAveragingCount(1, 0) >= hops)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "played frames never became due";
        std::this_thread::sleep_for(20ms);
    }

    const std::lock_guard<std::mutex> lockA(analysed.getHistoryMutex());
    const std::lock_guard<std::mutex> lockP(played.getHistoryMutex());
    auto& a = analysed.getHistory();
    auto& p = played.getHistory();
    ASSERT_EQ(a.getBinCount(), p.getBinCount());
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c);
        EXPECT_EQ(a.getAveragingCount(c, 0), static_cast<float>(hops));
        EXPECT_EQ(p.getAveragingCount(c, 0), static_cast<float>(hops));
        const float* sa = a.getSpectrumBuffer(c, 0, false);
        const float* sp = p.getSpectrumBuffer(c, 0, false);
        // Taken per channel, so the quieter channel gets a proportionally tighter tolerance.
        const float peak = *std::max_element(sa, sa + a.getBinCount());
        // Two empty spectra would also be equal; this makes sure there is a signal to compare.
        ASSERT_GT(peak, 0.0f);
        // The same windows summed in the same order: equal within 1e-5 of the peak bin.
        for (int b = 0; b < a.getBinCount(); ++b)
            ASSERT_NEAR(sa[b], sp[b], 1e-5f * peak) << "bin " << b;
    }
}
