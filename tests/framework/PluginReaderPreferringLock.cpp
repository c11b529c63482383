// The listener lock: readers pass a waiting writer, a writer excludes everyone.

#include <ryx_loudness/framework/PluginReaderPreferringLock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace ryx
{
namespace
{
TEST(PluginReaderPreferringLock, ANewReaderPassesAWaitingWriter)
{
    // Reader 1 holds the lock; a writer waits for it. A second reader must still get in: were
    // it held back, a first reader waiting for something the second one holds would never end.
    PluginReaderPreferringLock lock;
    lock.lock_shared();
    std::atomic<bool> writerStarted{false}, writerHolds{false};
    std::thread writer(
        [&]
        {
            writerStarted = true;
            const std::unique_lock exclusive(lock);
            writerHolds = true;
        });
    while (!writerStarted)
        std::this_thread::yield();
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield(); // give the writer time to start waiting

    EXPECT_FALSE(writerHolds.load());
    ASSERT_TRUE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock()); // readers hold it
    lock.unlock_shared();
    EXPECT_FALSE(writerHolds.load());
    lock.unlock_shared();
    writer.join();
    EXPECT_TRUE(writerHolds.load());

    // Released by the writer, it is free for either again.
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();
}

TEST(PluginReaderPreferringLock, WritersExcludeReadersAndEachOther)
{
    // Writers change two values together; no reader may ever see them apart, and no write is lost.
    PluginReaderPreferringLock lock;
    long first = 0, second = 0;
    std::atomic<bool> apart{false};
    constexpr int writers = 3, readers = 3, rounds = 2000;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    const std::unique_lock exclusive(lock);
                    ++first;
                    ++second;
                }
            });
    for (int r = 0; r < readers; ++r)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    const std::shared_lock shared(lock);
                    if (first != second)
                        apart = true;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(apart.load());
    EXPECT_EQ(first, static_cast<long>(writers) * rounds);
    EXPECT_EQ(second, first);
}
} // namespace
} // namespace ryx
