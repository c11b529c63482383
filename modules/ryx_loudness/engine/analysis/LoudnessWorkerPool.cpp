/*
 * Runs jobs on a fixed set of threads, either at once through post or after a delay through
 * postAfter. Both report failure by returning false, and jobs given to either share the same
 * threads.
 */
#include <ryx_loudness/engine/analysis/LoudnessWorkerPool.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <thread>

namespace ryx
{
LoudnessWorkerPool::LoudnessWorkerPool(int threads)
    : threadCount(std::max(1, threads))
    , pool(std::make_unique<boost::asio::thread_pool>(static_cast<std::size_t>(threadCount)))
{
}

LoudnessWorkerPool::~LoudnessWorkerPool()
{
    // Without the stop, join would wait for all outstanding work to finish.
    pool->stop();
    pool->join();
}

LoudnessWorkerPool& LoudnessWorkerPool::shared()
{
    static LoudnessWorkerPool instance(hardwareThreads());
    return instance;
}

int LoudnessWorkerPool::hardwareThreads() noexcept
{
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool LoudnessWorkerPool::post(std::function<void()> job) noexcept
{
    if (!job)
        return false;
    try
    {
        boost::asio::post(*pool, std::move(job));
        return true;
    }
    catch (...)
    {
        // An exception leaving a noexcept function would end the process.
        return false;
    }
}

bool LoudnessWorkerPool::postAfter(std::chrono::milliseconds delay, std::function<void()> job) noexcept
{
    if (!job)
        return false;
    try
    {
        auto timer = std::make_shared<boost::asio::steady_timer>(*pool, delay);
        // The handler holds the timer itself, since destroying the timer would cancel the wait.
        timer->async_wait(
            [timer, job = std::move(job)](const boost::system::error_code& error)
            {
                if (!error)
                    job();
            });
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace ryx
