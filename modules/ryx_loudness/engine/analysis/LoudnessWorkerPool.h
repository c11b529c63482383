#pragma once

// The process-wide pool of worker threads for the engine's long offline jobs (whole-file
// analysis, optimisation): a fixed number of threads, one per hardware thread, shared by every
// engine of the process, so that no job ever starts a thread of its own.

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace ryx
{
class LoudnessWorkerPool
{
public:
    /** A pool of `threads` threads (at least 1). */
    explicit LoudnessWorkerPool(int threads);
    /** Stops taking work and joins the threads; queued jobs that have not started are dropped. */
    ~LoudnessWorkerPool();

    LoudnessWorkerPool(const LoudnessWorkerPool&) = delete;
    LoudnessWorkerPool& operator=(const LoudnessWorkerPool&) = delete;

    /** The pool of the process, sized to the hardware threads; built on first use. */
    static LoudnessWorkerPool& shared();

    /** Hardware threads of the machine (at least 1). */
    static int hardwareThreads() noexcept;

    /** Queues a job; false when it could not be queued (the job is then not run). Jobs run in
        queue order on any pool thread. A job must not wait for another job of the pool (it
        may wait on locks that other threads hold briefly). Any thread. */
    bool post(std::function<void()> job) noexcept;

    /** Runs `job` on a pool thread once `delay` has passed; false when it could not be queued. */
    bool postAfter(std::chrono::milliseconds delay, std::function<void()> job) noexcept;

    int getThreadCount() const noexcept { return threadCount; }

private:
    int threadCount;
    std::unique_ptr<boost::asio::thread_pool> pool;
};
} // namespace ryx
