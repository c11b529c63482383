#pragma once

// One run of the offline optimisation: ranks a private copy of the engine's analysis table on
// the worker pool, polls progress, and commits the ranks back into the engine's table.

#include <ryx_loudness/engine/analysis/LoudnessOptimizer.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace ryx
{
class Loudness;
class LoudnessWorkerPool;

class LoudnessOptimizationRun : public std::enable_shared_from_this<LoudnessOptimizationRun>
{
public:
    /** Progress callback: the fraction done (0 to 1) in, false to cancel. */
    using Progress = std::function<bool(float)>;

    /** Polling interval of the progress callback. */
    static constexpr int pollMs = 10;

    LoudnessOptimizationRun(Loudness& engine, LoudnessWorkerPool& pool, bool parallel, Progress progress);

    /** True once the run has ended without being cancelled (whether it committed or the engine
        left the optimising state before the commit); false when it was cancelled or could not be
        queued. */
    std::shared_future<bool> getResult() const { return result; }

    /** Queues the run on the pool. The run first takes the engine's optimisation mutex, so the
        caller may hold it while starting. */
    void start();

private:
    void begin();
    void runSeries(std::size_t index);
    void seriesEnded();
    void poll();
    void finish();
    bool stillOptimizing() const;
    LoudnessOptimizer::Range rangeFor(int type) const;

    Loudness& engine;
    LoudnessWorkerPool& pool;
    const bool parallel;
    Progress progress;

    LoudnessMeasurementTable copy;
    std::vector<LoudnessOptimizer::Series> series;
    std::vector<LoudnessOptimizer::Range> ranges;
    int rows = 0;
    int chunk = 1;

    std::atomic<bool> cancel{false};
    std::atomic<int> ranked{0};
    std::atomic<int> remaining{0};
    std::atomic<bool> pollingLost{false};
    std::atomic<bool> finished{false};

    std::promise<bool> promise;
    std::shared_future<bool> result;
};
} // namespace ryx
