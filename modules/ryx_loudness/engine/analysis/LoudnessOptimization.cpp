// The engine's offline optimisation: starting, finishing and reverting runs, and discarding the
// analysis.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/analysis/LoudnessOptimizationRun.h>
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>

namespace ryx
{
void Loudness::waitForOptimizationTask()
{
    // The future is copied under the lock but waited for without it, because the run needs the
    // same mutex to commit and would otherwise never end.
    std::shared_future<bool> task;
    {
        const std::lock_guard<std::mutex> lock(optimizationMutex);
        task = optimizationTask;
    }
    if (task.valid())
        task.wait();
}

void Loudness::finishOptimizing()
{
    if (getOptimizationState() != OPTIMIZATION_OPTIMIZING)
        return;
    waitForOptimizationTask();
    // The run has ended; a commit it made meanwhile (state 5) gives way to the analysed state
    // too: finishing always leaves state 3.
    setOptimizationState(OPTIMIZATION_ANALYZED);
}

bool Loudness::startOptimizing(bool wait, bool parallel, ProgressCallback progress)
{
    // An earlier run is waited for first, so two runs never commit over each other.
    finishOptimizing();
    setAnalyzed();
    // Must be set before the run starts, as the run stops ranking and skips its commit in any
    // other state.
    setOptimizationState(OPTIMIZATION_OPTIMIZING);

    std::shared_future<bool> result;
    {
        const std::lock_guard<std::mutex> lock(optimizationMutex);
        auto run = std::make_shared<LoudnessOptimizationRun>(*this, LoudnessWorkerPool::shared(), parallel,
                                                             std::move(progress));
        result = run->getResult();
        optimizationTask = result;
        run->start();
    }
    // Here true means only that the run was handed over, not that it succeeded.
    if (!wait)
        return true;
    return result.get();
}

void Loudness::optimize()
{
    startOptimizing(false, true, [](float) { return true; });
}

void Loudness::resetAnalysis()
{
    {
        // The lock is released before a running optimisation is waited for below, since its commit
        // takes this mutex too.
        const std::lock_guard<std::mutex> lock(historyMutex);
        analysisStatistics.reset();
    }
    const int state = getOptimizationState();
    if (state >= OPTIMIZATION_OPTIMIZED)
        revertOptimization();
    else if (state == OPTIMIZATION_OPTIMIZING)
        finishOptimizing();
    else if (state == OPTIMIZATION_ANALYZING)
        setAnalyzed();

    // Below the analysed state there is no finished analysis to discard.
    if (getOptimizationState() < OPTIMIZATION_ANALYZED)
        return;
    const std::lock_guard<std::mutex> lock(optimizationMutex);
    const std::lock_guard<std::mutex> historyLock(historyMutex);
    analysisTable.reset(analysisTable.getChannels());
    withLimiterHistory(
        [](auto& limiterHistory)
        {
            limiterHistory.getLevelHistograms().resetAll();
            limiterHistory.getDeltaHistograms().resetAll();
        });
    // Set while both locks are held, so a holder of either never finds the emptied table with the
    // old state.
    setOptimizationState(OPTIMIZATION_IDLE);
}
} // namespace ryx
