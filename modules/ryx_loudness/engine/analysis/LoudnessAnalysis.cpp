// The engine's whole-file analysis: Source spectra of a loaded file (gain and contour
// products), or offline measurements of every analysed loudness type (limiter product), computed
// in parallel chunks on the worker pool.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessFileAnalysis.h>
#include <ryx_loudness/engine/analysis/LoudnessOptimizer.h>
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>
#include <ryx_loudness/engine/meter/LoudnessMeterSettings.h>
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace ryx
{
namespace
{
using Chunk = LoudnessFileAnalysis::Chunk;
using Counters = LoudnessFileAnalysis::Counters;

/** The figures of one run, read from the parameters before the chunks start. */
struct AnalysisSettings
{
    int hop = 1024;
    double sampleRate = 48000.0;
    int channels = 0;
    // Samples fed ahead of a chunk's start without being measured, so that its first measurement
    // already has signal behind it. It is a whole number of hops, which keeps the walk on the
    // chunk's grid.
    std::int64_t preRoll = 0;
    int fftSize = 2048;
    int windowType = 0;
    float kaiserBeta = 6.0f;
};

bool analysing(const Loudness& engine)
{
    return engine.getOptimizationState() == LoudnessOptimizationState::OPTIMIZATION_ANALYZING;
}

/** The hop at p of a file channel, or null (silence) when the file lacks the channel or the hop. */
const float* hopOf(const juce::AudioBuffer<float>& file, int channel, std::int64_t p, int hop)
{
    // A hop that the file covers only in part counts as lacking: with 2500 samples and a hop of
    // 1024, the hop at 2048 would end at 3072, so it gives null.
    if (channel >= file.getNumChannels() || static_cast<std::int64_t>(file.getNumSamples()) < p + hop)
        return nullptr;
    return file.getReadPointer(channel, static_cast<int>(p));
}

/** Walks the hops of a chunk from its pre-roll on while the engine is analysing: feed(p) for
    every hop, then, from the chunk start on, measure(p) and the hop counted; a cancel stops the
    walk before the next measured hop. */
template <class Feed, class Measure>
void walkHops(const Loudness& engine, const Chunk& chunk, const AnalysisSettings& s, Counters& counters,
              Feed&& feed, Measure&& measure)
{
    // Near the start of the file the pre-roll is cut off at sample 0. Start and pre-roll are both
    // multiples of the hop, so p lands exactly on chunk.start.
    const std::int64_t first = chunk.start - s.preRoll;
    for (std::int64_t p = first >= 1 ? first : 0; analysing(engine) && p < chunk.end; p += s.hop)
    {
        feed(p);
        if (p < chunk.start)
            continue;
        if (counters.cancelled.load())
            return;
        measure(p);
        // Counted only after the measurement, and in whole hops. Chunk bounds are multiples of the
        // hop, so the counts of all chunks add up to exactly the total that the run waits for.
        counters.processed.fetch_add(s.hop);
    }
}

/** Gain and contour products: one Source spectrum per hop and channel into the history. */
template <class History>
void analyseSpectrumChunk(Loudness& engine, History& history, const juce::AudioBuffer<float>& file,
                          const Chunk& chunk, const AnalysisSettings& s, Counters& counters)
{
    PluginSpectrumAnalyzer analyzer;
    // Leaving here counts no samples, so the run cannot reach its total and ends with false.
    if (!analyzer.prepare(s.fftSize, s.windowType, s.kaiserBeta))
        return;
    PluginWindowPool windows;
    windows.prepare(s.fftSize, s.hop, 1, s.channels);
    std::vector<float*> frames(static_cast<size_t>(s.channels), nullptr);

    const auto feed = [&](std::int64_t p)
    {
        for (int c = 0; c < s.channels; ++c)
            windows.pushSamples(c, hopOf(file, c, p, s.hop), s.hop);
    };
    const auto measure = [&](std::int64_t)
    {
        // The spectra are computed before the locks are taken, so workers can transform in
        // parallel and queue up only to write the history. A channel without a window ready leaves
        // a null entry and is skipped below.
        for (int c = 0; c < s.channels; ++c)
            if ((frames[static_cast<size_t>(c)] = windows.nextWindow(c, true)) != nullptr)
                analyzer.computeMagnitudes(frames[static_cast<size_t>(c)]);

        // The optimization mutex comes before the history mutex here, in the meter analysis and in
        // the commit of an optimisation; taking them the other way round could deadlock.
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
        for (int c = 0; c < s.channels; ++c)
            if (auto* frame = frames[static_cast<size_t>(c)]; frame != nullptr)
            {
                history.applySpectrumFrame(c, 0, frame, true);
                windows.releaseWindow(c, frame);
            }
    };
    walkHops(engine, chunk, s, counters, feed, measure);
}

/** Limiter product: the chunk's loudness type measured by a meter of its own, hop by hop, into
    the analysis table (with its histograms) and the history's Source values. */
template <class History>
void analyseMeterChunk(Loudness& engine, History& history, const juce::AudioBuffer<float>& file,
                       const Chunk& chunk, const AnalysisSettings& s, Counters& counters)
{
    LoudnessMeter meter;
    const auto types = engine.getChannelTypes();
    meter.init(s.channels, s.sampleRate, chunk.type, s.hop, engine.getChannelSet(), &types);
    applyMeterSettings(engine, meter);
    // Only the chunk at sample 0 has no earlier audio to feed; later chunks fill their windows
    // from the pre-roll instead.
    if (engine.getAdaptiveStartup() && chunk.start == 0)
        meter.restartWindows();

    auto& table = engine.getAnalysisTable();
    const auto feed = [&](std::int64_t p)
    {
        for (int c = 0; c < s.channels; ++c)
            meter.addFrames(c, hopOf(file, c, p, s.hop), s.hop);
    };
    const auto measure = [&](std::int64_t p)
    {
        // p is a multiple of the hop, so this is the hop's index in the file: p = 3072 with a hop
        // of 1024 is row 3. Chunks of one type cover separate rows, whichever worker finishes
        // first.
        const auto row = static_cast<int>(std::llround(static_cast<double>(p) / s.hop));
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
        const int mode = engine.getAnalysisMode(row);
        auto& histograms = history.getAnalysisHistograms();
        for (int slot = 0; slot < table.getChannelSlots(chunk.type); ++slot)
        {
            const float value = meter.getValue(slot, chunk.type, false);
            float* entry = table.getValuePtr(row, chunk.type, slot);
            if (std::isfinite(value))
            {
                // A row that was measured before first gives up its old value, so that measuring
                // it again does not count it twice. This needs the old table entry, which is why
                // the entry is overwritten only further down.
                if (std::isfinite(entry[0]))
                    histograms.removeValue(slot, chunk.type, 0, entry[0]);
                histograms.addValue(slot, chunk.type, 0, value);
                engine.withRanges(
                    [&](LoudnessOptimizationState::RangeVectors& vectors)
                    {
                        auto& bounds = vectors[0];
                        if (static_cast<size_t>(slot) >= bounds.size())
                            return;
                        // The bounds start at {inf, -inf}, so the first value sets both ends: -23
                        // gives {-23, -23}, and a following -18 gives {-23, -18}.
                        auto& range = bounds[static_cast<size_t>(slot)][static_cast<size_t>(chunk.type)];
                        range = {std::min(range.first, value), std::max(range.second, value)};
                    });
            }
            // The table takes values that are not finite as well; these stay out of the histograms
            // and bounds, where they would spoil the minimum and maximum.
            entry[0] = value;
            if (mode == 0 || mode == 3)
                history.pushAnalysisValue(slot, chunk.type, 0, value);
        }
    };
    walkHops(engine, chunk, s, counters, feed, measure);
}

template <class History>
void analyseChunk(Loudness& engine, History& history, const juce::AudioBuffer<float>& file,
                  const Chunk& chunk, const AnalysisSettings& s, Counters& counters)
{
    const juce::ScopedNoDenormals noDenormals;
    // The branch is chosen at compile time, so the body not taken is not instantiated and may use
    // calls that this history type does not have.
    if constexpr (std::is_same_v<History, LoudnessLimiterHistory>)
        analyseMeterChunk(engine, history, file, chunk, s, counters);
    else
        analyseSpectrumChunk(engine, history, file, chunk, s, counters);
}
} // namespace

int Loudness::getSamplesForDuration(float seconds) const
{
    return static_cast<int>(
        LoudnessFileAnalysis::samplesForDuration(seconds, getSampleRate(), getBlocksize()));
}

bool Loudness::analyzeFile(const juce::AudioBuffer<float>& file, ProgressCallback progress)
{
    // This has to come before the run: both the hop walk and the polling loop stop as soon as the
    // state is not analysing. Nothing after the run leaves that state again, whatever the result.
    setAnalyzing();

    AnalysisSettings s;
    s.hop = getBlocksize();
    s.sampleRate = getSampleRate();
    s.channels = getInputChannelCount();
    s.fftSize = getFftSize();
    s.windowType = getInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE);
    s.kaiserBeta = getFloat(PLUGIN_PARAM_FLOAT_KAISER_BETA);

    // The last hop is rounded up to a whole one: 100000 samples with a hop of 1024 become 98 hops,
    // or 100352 samples.
    const std::int64_t total = LoudnessFileAnalysis::roundUpToHop(file.getNumSamples(), s.hop);
    const std::int64_t length = LoudnessFileAnalysis::chunkLength(s.sampleRate, s.hop);
    std::deque<Chunk> queue;
    if constexpr (isLimiter)
    {
        const int current = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
        const bool all = getAnalyzeAll();
        // One pre-roll serves every chunk of the run, so a run over several types takes a fixed 3
        // s. A single type needs only its own window and a margin of 0.1 s: a 400 ms window gives
        // 0.5 s before rounding to hops.
        const double preRollSeconds =
            all || current == LOUDNESS_WINDOW_AUTO ? 3.0 : getWindowMs(current) / 1000.0 + 0.1;
        s.preRoll = LoudnessFileAnalysis::samplesForDuration(preRollSeconds, s.sampleRate, s.hop);
        const auto add = [&](int type)
        {
            // An integrated value depends on everything since the start of the file, so these
            // types get one chunk for the whole file. Such a chunk cannot be shared between
            // workers and may well be the last to end.
            const bool integrated =
                type == LOUDNESS_WINDOW_INTEGRATED || type == LOUDNESS_WINDOW_INTEGRATED_LINKED;
            LoudnessFileAnalysis::addChunks(queue, total, integrated ? total : length, type);
        };
        if (all)
            for (const int type : LoudnessOptimizer::analysisOrder())
                add(type);
        else
            add(current);
        // The per-channel bounds of the analysed types start empty and take in every finite
        // measurement of the file.
        constexpr float inf = std::numeric_limits<float>::infinity();
        // Only the types in the queue are cleared; the bounds of other types keep their earlier
        // figures. Several chunks of one type just write the same start value again. It must
        // happen before the run, as the workers only ever widen the bounds.
        withRanges(
            [&](RangeVectors& vectors)
            {
                for (auto& record : vectors[0])
                    for (const auto& chunk : queue)
                        record[static_cast<size_t>(chunk.type)] = {inf, -inf};
            });
        // With hold on, the counts of earlier analyses stay and this file's values are added to
        // them.
        if (!getHistogramHold())
        {
            const std::lock_guard<std::mutex> lock(historyMutex);
            withLimiterHistory([](auto& limiterHistory)
                               { limiterHistory.getAnalysisHistograms().resetAll(); });
        }
    }
    else
    {
        // Covers one FFT length plus a hop: 2048 samples at 48 kHz with a hop of 1024 give 3072,
        // so a later chunk starts feeding three hops early.
        s.preRoll = getSamplesForDuration(static_cast<float>(s.fftSize / s.sampleRate));
        LoudnessFileAnalysis::addChunks(queue, total, length, 0);
    }

    // Capturing the file, the settings and this by reference is possible because run() returns
    // only after every body that started has ended.
    const LoudnessFileAnalysis::ChunkBody body = [this, &file, &s](const Chunk& chunk, Counters& counters)
    { analyseChunk(*this, history, file, chunk, s, counters); };
    return LoudnessFileAnalysis::run(
        std::move(queue), body, progress, [this] { return analysing(*this); }, LoudnessWorkerPool::shared(),
        LoudnessWorkerPool::hardwareThreads());
}

void Loudness::updateSourceRanges(int type)
{
    const int state = getOptimizationState();
    if (state != OPTIMIZATION_ANALYZED && state != OPTIMIZATION_OPTIMIZING)
        return;
    withRanges(
        [type](RangeVectors& vectors)
        {
            auto& bounds = vectors[0];
            auto& minMax = vectors[1];
            auto& centreWidth = vectors[2];
            // The smallest of the three sizes bounds every index below, should the vectors differ
            // in length.
            const int channels =
                static_cast<int>(std::min({bounds.size(), minMax.size(), centreWidth.size()}));
            const auto update = [&](int t)
            {
                // A linked type is measured in slot 0 only, yet its range is written to every
                // channel below.
                const int slots = LoudnessMeasurementTable::isLinked(t) ? std::min(1, channels) : channels;
                // The start values also act as limits: low never ends above 20 and high never
                // below -70. Channels spanning -30 to -10 and -25 to -8 give {-30, -8}, so centre
                // -19 and width 22. If no finite value was measured, {20, -70} remains, with a
                // negative width.
                float low = 20.0f, high = -70.0f;
                for (int c = 0; c < slots; ++c)
                {
                    low = std::min(low, bounds[static_cast<size_t>(c)][static_cast<size_t>(t)].first);
                    high = std::max(high, bounds[static_cast<size_t>(c)][static_cast<size_t>(t)].second);
                }
                for (int c = 0; c < channels; ++c)
                {
                    minMax[static_cast<size_t>(c)][static_cast<size_t>(t)] = {low, high};
                    centreWidth[static_cast<size_t>(c)][static_cast<size_t>(t)] = {(low + high) * 0.5f,
                                                                                   high - low};
                }
            };
            // The auto type has no range of its own here and refreshes all types of the analysis
            // order instead. Other values outside the table are ignored, which keeps the index
            // valid.
            if (type == LOUDNESS_WINDOW_AUTO)
                for (const int t : LoudnessOptimizer::analysisOrder())
                    update(t);
            else if (type >= 0 && type < kLoudnessWindowTypeCount)
                update(type);
        });
}

void Loudness::queryHistogramRange(float* low, float* high, float lowFraction, float highFraction, int type,
                                   int channel)
{
    const std::lock_guard<std::mutex> lock(historyMutex);
    *low = 0.0f;
    *high = -70.0f;
    // The results start inverted, 0 and -70, and are then widened slot by slot, so a low above the
    // high means that no slot contributed.
    if (type == LOUDNESS_WINDOW_AUTO)
        type = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    withLimiterHistory(
        [&](auto& limiterHistory)
        {
            auto& histograms = limiterHistory.getAnalysisHistograms();
            const int slots = LoudnessMeasurementTable::isLinked(type) ? 1 : getInputChannelCount();
            // A negative channel covers all slots of the type, so -1 with two input channels
            // visits 0 and 1; channel 2 visits just 2.
            for (int c = channel < 0 ? 0 : channel; c < (channel < 0 ? slots : channel + 1); ++c)
                histograms.extendPercentileRange(c, type, 0, *low, *high, lowFraction, highFraction);
        });
}
} // namespace ryx
