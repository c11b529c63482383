/*
 * Ranks the analysed table's series on the worker pool and writes the result back in one commit.
 * begin() works on a private copy of the table, so the engine's table stays free during the
 * ranking. In parallel mode each series is a job of its own and poll() keeps posting itself until
 * none remain; otherwise one job does everything in turn. All paths end in finish(), which commits
 * and fulfils the promise once.
 */
#include <ryx_loudness/engine/analysis/LoudnessOptimizationRun.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>

#include <chrono>
#include <mutex>

namespace ryx
{
LoudnessOptimizationRun::LoudnessOptimizationRun(Loudness& owner, LoudnessWorkerPool& workers,
                                                 bool runParallel, Progress callback)
    : engine(owner)
    , pool(workers)
    , parallel(runParallel)
    , progress(std::move(callback))
    , result(promise.get_future().share())
{
}

void LoudnessOptimizationRun::start()
{
    // Each posted job holds a reference to the run, so it lives on after the caller lets go; it
    // must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    if (!pool.post([self] { self->begin(); }))
        promise.set_value(false);
}

bool LoudnessOptimizationRun::stillOptimizing() const
{
    return engine.getOptimizationState() == LoudnessOptimizationState::OPTIMIZATION_OPTIMIZING;
}

LoudnessOptimizer::Range LoudnessOptimizationRun::rangeFor(int type) const
{
    if (engine.isPeakWindowType(type))
        return {engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS),
                engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS)};
    return {engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS),
            engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS)};
}

void LoudnessOptimizationRun::begin()
{
    const juce::ScopedNoDenormals noDenormals;
    {
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        copy = engine.getAnalysisTable();
    }
    rows = copy.getRows();
    chunk = LoudnessOptimizer::chunkLength(rows, parallel ? LoudnessWorkerPool::hardwareThreads() : 1);
    if (rows > 0)
        series = LoudnessOptimizer::makeSeries(copy, engine.getAnalyzeAll(),
                                               engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    // Read once up front, so ranges[i] belongs to series[i] and the jobs read no parameters for
    // it.
    for (const auto& s : series)
        ranges.push_back(rangeFor(s.type));

    if (!parallel)
    {
        for (std::size_t i = 0; i < series.size(); ++i)
            runSeries(i);
        finish();
        return;
    }

    // Set before the first post, because a series may end before the next one is posted.
    remaining.store(static_cast<int>(series.size()));
    auto self = shared_from_this();
    // A series the pool refuses is ranked right here, so the counter still reaches 0.
    for (std::size_t i = 0; i < series.size(); ++i)
        if (!pool.post([self, i] { self->runSeries(i), self->seriesEnded(); }))
            runSeries(i), seriesEnded();
    poll();
}

void LoudnessOptimizationRun::runSeries(std::size_t index)
{
    const juce::ScopedNoDenormals noDenormals;
    LoudnessOptimizer::rankSeries(copy, series[index], ranges[index], chunk, cancel, ranked,
                                  [this] { return stillOptimizing(); });
}

void LoudnessOptimizationRun::seriesEnded()
{
    // fetch_sub gives the value before the decrement, so 1 marks the last series.
    if (remaining.fetch_sub(1) == 1 && pollingLost.load())
        finish();
}

void LoudnessOptimizationRun::poll()
{
    if (remaining.load() == 0)
    {
        finish();
        return;
    }
    const auto total = static_cast<float>(rows) * static_cast<float>(series.size());
    // With 1000 rows and 4 series, a ranked count of 1000 reports 0.25. A cancel only sets the
    // flag; polling goes on until the series have ended.
    if (progress && total > 0.0f && !progress(static_cast<float>(ranked.load()) / total))
        cancel.store(true);

    auto self = shared_from_this();
    if (!pool.postAfter(std::chrono::milliseconds(pollMs), [self] { self->poll(); }))
    {
        // Without polling the last series to end commits.
        pollingLost.store(true);
        // The last series may have ended before the flag was set and so not have finished the run.
        // If both sides see it, finish() lets one through.
        if (remaining.load() == 0)
            finish();
    }
}

void LoudnessOptimizationRun::finish()
{
    // Setting the promise a second time would throw.
    if (finished.exchange(true))
        return;
    const juce::ScopedNoDenormals noDenormals;
    {
        const std::lock_guard<std::mutex> lock(engine.getOptimizationMutex());
        // Checked under the lock, so the state is the one the commit acts on.
        if (stillOptimizing() && !cancel.load())
        {
            const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
            // Built again from the present settings, which may have changed during the run.
            const auto now = LoudnessOptimizer::makeSeries(copy, engine.getAnalyzeAll(),
                                                           engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
            auto& table = engine.getAnalysisTable();
            for (const auto& s : now)
                for (int row = 0; row < rows; ++row)
                    engine.storeMeasurement(table, row, s.type, s.slot,
                                            copy.findValuePtr(row, s.type, s.slot));
            ranked.store(0);
            engine.setOptimizationState(LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
        }
    }
    // Only a cancel counts as not done; a run whose state was changed away simply ends.
    promise.set_value(!cancel.load());
}
} // namespace ryx
