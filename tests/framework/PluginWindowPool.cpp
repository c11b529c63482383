// Window pool: sliding windows, block order, exhaustion, release and re-preparation.

#include <ryx_loudness/framework/PluginWindowPool.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
using ryx::PluginWindowPool;

// Each entry has its own free list, so the loop repeats the whole sequence for the second entry
// after the first one has been emptied.
TEST(PluginWindowPool, BlocksAreTakenFromTheTopOfTheFreeListUntilExhausted)
{
    PluginWindowPool pool;
    // The arguments are the window length, a tag, the blocks per entry and the number of entries.
    // The 100 samples are padded to 128, which is the distance between neighbouring blocks checked
    // below.
    pool.prepare(100, 7, 3, 2);
    EXPECT_EQ(pool.getPaddedSize(), 128);
    EXPECT_EQ(pool.getEntryCount(), 2);
    for (int entry = 0; entry < 2; ++entry)
    {
        EXPECT_EQ(pool.getFreeBlockCount(entry), 3);
        float* first = pool.nextWindow(entry, true);
        float* second = pool.nextWindow(entry, true);
        float* third = pool.nextWindow(entry, true);
        ASSERT_NE(first, nullptr);
        // Offsets 256, 128, 0 in that order.
        EXPECT_EQ(second, first - 128);
        EXPECT_EQ(third, first - 256);
        // With false the current block is returned again and nothing is taken from the free list.
        EXPECT_EQ(pool.nextWindow(entry, false), third);
        EXPECT_EQ(pool.nextWindow(entry, true), nullptr);
        EXPECT_EQ(pool.nextWindow(entry, false), nullptr) << "a failed take clears the current block";
        EXPECT_EQ(pool.getFreeBlockCount(entry), 0);

        // Given back in any order, taken again last in, first out.
        pool.releaseWindow(entry, second);
        // The block released last lies on top of the list, so third comes back before second.
        pool.releaseWindow(entry, third);
        EXPECT_EQ(pool.nextWindow(entry, true), third);
        EXPECT_EQ(pool.nextWindow(entry, true), second);
        EXPECT_EQ(pool.nextWindow(entry, true), nullptr);
    }
    // Only entries 0 and 1 exist here. An index on either side of them gives null, as an exhausted
    // entry does.
    EXPECT_EQ(pool.nextWindow(2, true), nullptr);
    EXPECT_EQ(pool.nextWindow(-1, true), nullptr);
}

TEST(PluginWindowPool, PushKeepsTheNewestSamples)
{
    PluginWindowPool pool;
    pool.prepare(100, 0, 2, 1);
    std::vector<float> first(100);
    std::iota(first.begin(), first.end(), 1.0f); // 1 .. 100
    pool.pushSamples(0, first.data(), 100);

    std::vector<float> thirty(30);
    std::iota(thirty.begin(), thirty.end(), 1001.0f);
    pool.pushSamples(0, thirty.data(), 30);
    // This pointer is read again after the later pushes, so the window has to stay at one address
    // with its samples in time order, oldest first.
    const float* w = pool.getWindow(0);
    // Pushing 30 samples into a window of 100 drops the oldest 30: the values 31 to 100 move to
    // the front and 1001 to 1030 follow.
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(w[i], float(31 + i)) << i;
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(w[70 + i], float(1001 + i)) << i;

    std::vector<double> many(150);
    std::iota(many.begin(), many.end(), 5000.0);
    // The push is longer than the window, so only its last 100 values count. Of 5000 to 5149 these
    // are 5050 to 5149, stored as float.
    pool.pushSamples(0, many.data(), 150);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(w[i], float(5050 + i)) << i;

    // The taken block is a copy of the window at this moment, which is why the null push below can
    // clear one without the other.
    float* block = pool.nextWindow(0, true);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], w[i]);

    // A null push clears the window but leaves taken blocks alone.
    pool.pushSamples(0, static_cast<const float*>(nullptr), 10);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(w[i], 0.0f);
        ASSERT_EQ(block[i], float(5050 + i));
    }
    pool.pushSamples(0, static_cast<const double*>(nullptr), 10);
    pool.pushSamples(5, first.data(), 100); // unknown entry: ignored
}

TEST(PluginWindowPool, UnchangedPreparationKeepsMemoryAndResetsEntries)
{
    PluginWindowPool pool;
    pool.prepare(64, 1, 2, 1);
    const std::vector<float> ones(64, 1.0f);
    pool.pushSamples(0, ones.data(), 64);
    float* a = pool.nextWindow(0, true);
    float* b = pool.nextWindow(0, true);
    EXPECT_EQ(pool.nextWindow(0, true), nullptr);

    // The same arguments again: both blocks count as free although neither was released, no block
    // is current, and the window is zero.
    pool.prepare(64, 1, 2, 1);
    EXPECT_EQ(pool.getFreeBlockCount(0), 2);
    EXPECT_EQ(pool.nextWindow(0, false), nullptr);
    EXPECT_EQ(pool.getWindow(0)[63], 0.0f);
    // Getting the same addresses in the same order shows that the memory was kept and the free
    // list put back in its first order.
    EXPECT_EQ(pool.nextWindow(0, true), a);
    EXPECT_EQ(pool.nextWindow(0, true), b);

    // Another tag rebuilds the entries: all blocks are free again and the windows zero.
    pool.prepare(64, 2, 3, 1);
    EXPECT_EQ(pool.getTag(), 2);
    EXPECT_EQ(pool.getFreeBlockCount(0), 3);
    EXPECT_EQ(pool.getWindow(0)[0], 0.0f);
}

TEST(PluginWindowPool, ForeignAndSurplusReleasesAreIgnored)
{
    PluginWindowPool pool;
    pool.prepare(40, 0, 2, 2);
    float* a = pool.nextWindow(0, true);
    pool.releaseWindow(0, a);
    pool.releaseWindow(0, a); // second release of the same block: the list is already full
    EXPECT_EQ(pool.getFreeBlockCount(0), 2);

    float* other = pool.nextWindow(1, true);
    a = pool.nextWindow(0, true);
    // A release counts only for a pointer to the start of one of the entry's own blocks. One of
    // two blocks is out, so the count must stay at 1 through all four refused calls.
    pool.releaseWindow(0, other); // another entry's block
    pool.releaseWindow(0, a + 1); // not a block start
    float local[4]{};
    pool.releaseWindow(0, local);
    pool.releaseWindow(0, nullptr);
    EXPECT_EQ(pool.getFreeBlockCount(0), 1);
    pool.releaseWindow(0, a);
    EXPECT_EQ(pool.getFreeBlockCount(0), 2);
}

// Each taken window holds the samples that were pushed last, in order, and is 32-byte aligned.
struct PoolRun
{
    int interval, block, windows, channels;
};

class PluginWindowPoolRun : public ::testing::TestWithParam<PoolRun>
{
};

// Nothing is released between the takes, so the pool must hold one block for each round. The
// contents are compared after the last round, which also shows that later pushes leave earlier
// blocks alone.
TEST_P(PluginWindowPoolRun, TakenWindowsHoldThePushedBlocks)
{
    const PoolRun r = GetParam();
    PluginWindowPool pool;
    pool.prepare(r.interval, r.block, r.windows, r.channels);
    std::vector<std::vector<float*>> out(static_cast<std::size_t>(r.windows));
    std::vector<float> input(static_cast<std::size_t>(r.block));
    for (int k = 0; k < r.windows; ++k)
    {
        std::fill(input.begin(), input.end(), float(k));
        for (int c = 0; c < r.channels; ++c)
        {
            pool.pushSamples(c, input.data(), r.block);
            out[static_cast<std::size_t>(k)].push_back(pool.nextWindow(c, true));
        }
    }
    for (int k = 0; k < r.windows; ++k)
        for (int c = 0; c < r.channels; ++c)
        {
            const float* samples = out[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
            ASSERT_NE(samples, nullptr);
            EXPECT_EQ(reinterpret_cast<std::intptr_t>(samples) % 32, 0);
            for (int p = 0; p < r.interval; ++p)
            {
                // The position of sample p in the stream of everything pushed, negative before the
                // first push. With interval 100, block 30 and k = 1 it runs from -40 to 59.
                const int n = r.block * (k + 1) - r.interval + p;
                // Push number j consists of the value j, so the integer division gives the sample.
                // In that example 40 untouched zeros come first, then 30 samples of push 0 and 30
                // of push 1.
                const float expected = n < 0 ? 0.0f : float(n / r.block);
                ASSERT_EQ(samples[p], expected) << "window " << k << " channel " << c << " sample " << p;
            }
        }
}

// The sizes cover windows that are a whole multiple of the block, no multiple of it (100 and 30),
// equal to it, and shorter than it (10 and 32).
INSTANTIATE_TEST_SUITE_P(Sizes, PluginWindowPoolRun,
                         ::testing::Values(PoolRun{1024, 256, 8, 2}, PoolRun{100, 30, 5, 3},
                                           PoolRun{64, 64, 4, 1}, PoolRun{10, 32, 3, 2},
                                           PoolRun{4096, 512, 16, 2}));
} // namespace
