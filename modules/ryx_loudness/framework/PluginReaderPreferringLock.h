#pragma once

// A shared lock whose readers never wait for one another, not even while a writer waits.
//
// Parameter notifications hold a store's listener lock shared while the listeners run, and a
// listener may take the engine's locks; another thread may hold one of those and notify in
// turn. With a lock that lets a waiting writer hold back new readers (as most shared mutexes do
// on some platform), the second reader would queue behind the writer, the writer behind the
// first reader, and the first reader behind the second: a deadlock. Here a writer gets the lock
// only once no reader holds it and new readers are never held back by a waiting writer, so
// readers alone can never deadlock. Writers (adding and removing listeners) are rare and must
// hold none of the locks a reader may wait for; they may wait while notifications keep coming.
//
// Satisfies SharedLockable and Lockable (std::shared_lock and std::unique_lock work with it).

#include <atomic>
#include <chrono>
#include <thread>

namespace ryx
{
class PluginReaderPreferringLock
{
public:
    void lock_shared() noexcept
    {
        for (int attempt = 0; !try_lock_shared(); ++attempt)
            backOff(attempt);
    }

    bool try_lock_shared() noexcept
    {
        int current = state.load(std::memory_order_relaxed);
        while (current >= 0)
            if (state.compare_exchange_weak(current, current + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
                return true;
        return false; // a writer holds it
    }

    void unlock_shared() noexcept { state.fetch_sub(1, std::memory_order_release); }

    void lock() noexcept
    {
        for (int attempt = 0; !try_lock(); ++attempt)
            backOff(attempt);
    }

    bool try_lock() noexcept
    {
        int expected = 0;
        return state.compare_exchange_strong(expected, writerHolds, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

    void unlock() noexcept { state.store(0, std::memory_order_release); }

private:
    static constexpr int writerHolds = -1;

    static void backOff(int attempt) noexcept
    {
        if (attempt < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

    // Readers holding the lock (0 or more), or writerHolds.
    std::atomic<int> state{0};
};
} // namespace ryx
