/*
 * Cuts a file into chunks and has pool jobs drain them from one shared queue, each job taking the
 * next chunk until none is left. The calling thread measures nothing itself: it polls the sample
 * count, reports progress and decides how the run ends. Closing the run and waiting for the active
 * jobs lets the caller's objects go out of scope safely, although jobs may still sit in the pool's
 * queue.
 */
#include <ryx_loudness/engine/analysis/LoudnessFileAnalysis.h>

#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ryx
{
namespace
{
/** What the jobs of one run share; outlives the run while queued jobs still hold it. */
struct RunState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<LoudnessFileAnalysis::Chunk> queue;
    LoudnessFileAnalysis::Counters counters;
    // Points to the caller's function and is valid only until run() returns; a job may use it only
    // after registering in `active`.
    const LoudnessFileAnalysis::ChunkBody* body = nullptr;
    bool closed = false;
    int active = 0;
    int ended = 0;
    bool failed = false;
};

void workerLoop(RunState& state)
{
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        // A job that the pool starts after the run was closed must leave at once, since the body
        // may no longer exist.
        if (state.closed)
        {
            ++state.ended;
            state.changed.notify_all();
            return;
        }
        ++state.active;
    }
    while (!state.counters.cancelled.load())
    {
        LoudnessFileAnalysis::Chunk chunk;
        {
            const std::lock_guard<std::mutex> lock(state.mutex);
            if (state.queue.empty())
                break;
            chunk = state.queue.front();
            state.queue.pop_front();
        }
        try
        {
            (*state.body)(chunk, state.counters);
        }
        catch (...)
        {
            // The exception ends here instead of reaching the pool. The polling loop sees the flag
            // and cancels the other jobs.
            const std::lock_guard<std::mutex> lock(state.mutex);
            state.failed = true;
            break;
        }
    }
    const std::lock_guard<std::mutex> lock(state.mutex);
    --state.active;
    ++state.ended;
    state.changed.notify_all();
}
} // namespace

std::int64_t LoudnessFileAnalysis::roundUpToHop(std::int64_t n, int hop) noexcept
{
    const std::int64_t b = std::max(1, hop);
    n = std::max<std::int64_t>(0, n);
    return (n + b - 1) / b * b;
}

std::int64_t LoudnessFileAnalysis::samplesForDuration(double seconds, double sampleRate, int hop) noexcept
{
    // 0.5 s at 48 kHz with a hop of 1024 is 24000 + 1024 = 25024 samples, rounded up to 25 hops or
    // 25600.
    return roundUpToHop(static_cast<std::int64_t>(sampleRate * seconds + std::max(1, hop)), hop);
}

std::int64_t LoudnessFileAnalysis::chunkLength(double sampleRate, int hop) noexcept
{
    return roundUpToHop(static_cast<std::int64_t>(chunkSeconds * sampleRate), hop);
}

void LoudnessFileAnalysis::addChunks(std::deque<Chunk>& queue, std::int64_t total, std::int64_t length,
                                     int type)
{
    // A length of 0 would never advance the loop. Total 100 and length 40 give [0, 40), [40, 80)
    // and [80, 100).
    length = std::max<std::int64_t>(1, length);
    for (std::int64_t start = 0; start < total; start += length)
        queue.push_back({type, start, std::min(start + length, total)});
}

std::int64_t LoudnessFileAnalysis::totalOf(const std::deque<Chunk>& queue) noexcept
{
    std::int64_t total = 0;
    for (const auto& chunk : queue)
        total += chunk.end - chunk.start;
    return total;
}

bool LoudnessFileAnalysis::run(std::deque<Chunk> queue, const ChunkBody& body, const Progress& progress,
                               const std::function<bool()>& isAnalysing, LoudnessWorkerPool& pool,
                               int workers)
{
    const std::int64_t total = totalOf(queue);
    const int jobs =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(1, workers)), queue.size()));
    auto state = std::make_shared<RunState>();
    state->queue = std::move(queue);
    state->body = &body;

    int posted = 0;
    for (int i = 0; i < jobs; ++i)
        if (pool.post([state] { workerLoop(*state); }))
            ++posted;

    bool complete = total == 0;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        while (posted > 0 && !complete)
        {
            const std::int64_t processed = state->counters.processed.load();
            if (processed >= total && state->queue.empty())
            {
                complete = true;
                break;
            }
            // Jobs need the lock to end, so none can end between reading the count above and this
            // test; a run whose last job has just finished its work is not taken for a failed one.
            if (state->failed || state->ended >= posted || !isAnalysing())
                break;
            if (progress)
            {
                // Released so that jobs can fetch chunks while the callback runs.
                lock.unlock();
                const bool goOn =
                    progress(static_cast<float>(static_cast<double>(processed) / static_cast<double>(total)));
                lock.lock();
                if (!goOn)
                    break;
            }
            state->changed.wait_for(lock, std::chrono::milliseconds(pollMs));
        }

        state->closed = true;
        if (!complete)
            state->counters.cancelled.store(true);
        // Waits only for jobs that have started; those still queued find the run closed.
        state->changed.wait(lock, [&] { return state->active == 0; });
        complete = complete && !state->failed;
    }
    if (complete && progress)
        progress(1.0f);
    return complete;
}
} // namespace ryx
