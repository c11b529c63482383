// Sample queue: segment merges, pops across timeline jumps, block defaults, gains and a random
// push/pop run against a plain model of samples and positions.

#include <ryx_loudness/engine/LoudnessSampleFifo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace
{
using ryx::LoudnessSampleFifo;
using Segments = std::vector<std::pair<std::int64_t, std::int32_t>>;

// Copies a channel's live segments into (position, length) pairs, so a test compares the whole
// list with one EXPECT_EQ. A channel without segments gives an empty vector, and the pointer is
// then not read.
template <typename T> Segments segmentsOf(const LoudnessSampleFifo<T>& q, int channel)
{
    Segments out;
    const auto* s = q.liveSegments(channel);
    for (int i = 0; i < q.liveSegmentCount(channel); ++i)
        out.emplace_back(s[i].position, s[i].length);
    return out;
}

template <typename T> class SampleFifo : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
// Each test below runs once with float and once with double. Results are compared exactly, so
// sample values must be representable in both types.
TYPED_TEST_SUITE(SampleFifo, SampleTypes);

TYPED_TEST(SampleFifo, SegmentsMergeOnlyWhenTheyContinueExactly)
{
    using T = TypeParam;
    const std::vector<T> samples(200, T(0.5));
    struct Case
    {
        std::int64_t firstPos;
        int firstCount;
        std::int64_t secondPos;
        int secondCount;
        Segments expected;
    };
    // A push merges only where its position equals the previous start plus length: 1000 + 100 =
    // 1100 gives {1000, 150}, while 1200 leaves a gap and 900 steps back. Position -1 means none:
    // two such pushes merge, but one with a position and one without stay apart.
    const Case cases[] = {
        {1000, 100, 1100, 50, {{1000, 150}}},   {1000, 100, 1200, 50, {{1000, 100}, {1200, 50}}},
        {-1, 100, -1, 50, {{-1, 150}}},         {-1, 100, 100, 50, {{-1, 100}, {100, 50}}},
        {0, 100, -1, 50, {{0, 100}, {-1, 50}}}, {1000, 100, 900, 50, {{1000, 100}, {900, 50}}},
    };
    for (const Case& c : cases)
    {
        LoudnessSampleFifo<T> q;
        q.reset(2, 64, 512);
        q.push(1, samples.data(), c.firstPos, c.firstCount);
        q.push(1, samples.data(), c.secondPos, c.secondCount);
        EXPECT_EQ(segmentsOf(q, 1), c.expected) << c.firstPos << " then " << c.secondPos;
        EXPECT_EQ(q.available(1), c.firstCount + c.secondCount);
        EXPECT_EQ(q.available(), 0) << "channel 0 untouched";
        EXPECT_EQ(q.liveSegmentCount(0), 0);
    }
}

TYPED_TEST(SampleFifo, PopsConsumeSegmentsAcrossTimelineJumps)
{
    using T = TypeParam;
    const std::vector<T> samples(200, T(1));
    LoudnessSampleFifo<T> q;
    // The third argument is no cap on the fill: with 0 here, the 150 samples must still be stored
    // whole.
    q.reset(1, 64, 0);
    q.push(0, samples.data(), 1000, 150);
    // A pop inside a segment moves its start and shortens it: 1000 + 120 = 1120, 150 - 120 = 30.
    q.pop(0, 120);
    EXPECT_EQ(segmentsOf(q, 0), (Segments{{1120, 30}}));
    EXPECT_EQ(q.frontPosition(), 1120);
    // Taking exactly the rest removes the segment instead of leaving one of length 0. The front
    // position then reads 0, which is also a valid position, so only available() tells the two
    // apart.
    q.pop(0, 30);
    EXPECT_TRUE(segmentsOf(q, 0).empty());
    EXPECT_EQ(q.frontPosition(), 0);
    EXPECT_EQ(q.available(), 0);

    // A jump: 100 samples at 1000, then 50 at 5000, then 20 without a position.
    q.push(0, samples.data(), 1000, 100);
    q.push(0, samples.data(), 5000, 50);
    q.push(0, samples.data(), -1, 20);
    q.pop(0, 100);
    EXPECT_EQ(segmentsOf(q, 0), (Segments{{5000, 50}, {-1, 20}}));
    // This pop crosses a boundary: 50 samples finish the segment at 5000 and 10 come from the
    // next, leaving 20 - 10 = 10.
    q.pop(0, 60);
    EXPECT_EQ(segmentsOf(q, 0), (Segments{{-1, 10}})) << "-1 never moves";
    EXPECT_EQ(q.frontPosition(), -1);

    // Popping more than is stored empties the channel; the next push starts afresh.
    q.pop(0, 500);
    EXPECT_EQ(q.available(), 0);
    EXPECT_TRUE(segmentsOf(q, 0).empty());
    // The 490 samples popped in excess must not be owed by this push, so all 5 remain.
    q.push(0, samples.data(), 7, 5);
    EXPECT_EQ(segmentsOf(q, 0), (Segments{{7, 5}}));
    EXPECT_EQ(q.available(), 5);
}

TYPED_TEST(SampleFifo, BlockSizeIsTheDefaultCount)
{
    using T = TypeParam;
    std::vector<T> samples(100);
    // Each value equals its index, so the front sample shows how far the queue has been read.
    for (int i = 0; i < 100; ++i)
        samples[static_cast<std::size_t>(i)] = T(i);
    LoudnessSampleFifo<T> q;
    q.reset(1, 64, 256);
    EXPECT_EQ(q.getBlockSize(), 64);
    // One sample short of the block size: the default query fails, while an explicit count of 63
    // succeeds. front() returns null rather than a pointer to too few samples, so callers must
    // test it.
    q.push(0, samples.data(), 0, 63);
    EXPECT_FALSE(q.hasBlock());
    EXPECT_TRUE(q.hasBlock(63));
    EXPECT_EQ(q.front(0), nullptr);
    EXPECT_NE(q.front(0, 63), nullptr);
    q.push(0, samples.data() + 63, 63, 37);
    // A count of 0 stands for the block size, here 64 of the 100 stored.
    EXPECT_TRUE(q.hasBlock(0));
    ASSERT_NE(q.front(0), nullptr);
    EXPECT_EQ(q.front(0)[0], T(0));
    // Without a count one block goes: 100 - 64 = 36 remain, starting at value and position 64.
    q.pop(0);
    EXPECT_EQ(q.available(), 36);
    EXPECT_EQ(q.front(0, 36)[0], T(64));
    EXPECT_EQ(q.frontPosition(), 64);
    EXPECT_EQ(q.front(3, 1), nullptr) << "unknown channel";
}

TYPED_TEST(SampleFifo, GainScalesSamplesButNotFill)
{
    using T = TypeParam;
    const T in[3]{T(1), T(-2), T(0.5)};
    LoudnessSampleFifo<T> q;
    q.reset(1, 3, 0);
    q.push(0, in, -1, 3, T(0), 0.5f);
    // With a null source the fifth argument is stored as it is: 0.25 stays 0.25 despite the gain
    // of 4. With a source, as in the other pushes, only the gain applies.
    q.push(0, nullptr, -1, 3, T(0.25), 4.0f);
    q.push(0, in, -1, 3, T(0), 1.0f);
    q.push(0, in, -1, 1, T(0), std::nanf(""));
    // The block size is 3, yet ten samples from four pushes must be readable through one
    // contiguous pointer.
    const T* f = q.front(0, 10);
    ASSERT_NE(f, nullptr);
    const T expected[9]{T(0.5), T(-1), T(0.25), T(0.25), T(0.25), T(0.25), T(1), T(-2), T(0.5)};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f[i], expected[i]) << i;
    // NaN compares unequal to itself, so the tenth sample is left out of the loop above.
    EXPECT_TRUE(std::isnan(f[9])) << "a NaN gain scales too";
    EXPECT_EQ(segmentsOf(q, 0), (Segments{{-1, 10}}));
}

TYPED_TEST(SampleFifo, ResetDropsEverythingAndEmptyQueuesAreSafe)
{
    using T = TypeParam;
    LoudnessSampleFifo<T> q;
    // Before the first reset there are no channels: queries answer 0 or false, and push and pop
    // must do nothing.
    EXPECT_EQ(q.available(), 0);
    EXPECT_FALSE(q.hasBlock());
    EXPECT_EQ(q.frontPosition(), 0);
    q.push(0, nullptr, 0, 10);
    q.pop(0, 10);

    q.reset(2, 16, 64);
    q.push(0, nullptr, 100, 20);
    q.setExpectedPosition(1, 4242);
    EXPECT_EQ(q.getExpectedPosition(1), 4242);
    // Channel 1 exists before and after this reset, so its expected position must be cleared, not
    // just dropped with the channel.
    q.reset(3, 8, 0);
    EXPECT_EQ(q.getNumChannels(), 3);
    EXPECT_EQ(q.available(), 0);
    EXPECT_EQ(q.getExpectedPosition(1), 0);
    EXPECT_EQ(q.liveSegmentCount(0), 0);
    // An unknown channel and counts of 0 or less must add neither samples nor an empty segment.
    q.push(-1, nullptr, 0, 10);
    q.push(0, nullptr, 0, 0);
    q.push(0, nullptr, 0, -5);
    EXPECT_EQ(q.available(), 0);
    EXPECT_EQ(q.liveSegmentCount(0), 0);
}

TYPED_TEST(SampleFifo, SteadyHopsStayInTheReservedStorage)
{
    using T = TypeParam;
    const int hop = 64;
    LoudnessSampleFifo<T> q;
    q.reset(1, hop, 4 * hop);
    q.push(0, nullptr, -1, 2 * hop); // latency pre-fill
    // Taken before any pop, so this is the lowest address the read pointer should have.
    const T* base = q.front(0, 1);
    std::vector<T> block(hop, T(1));
    for (int i = 0; i < 1000; ++i)
    {
        q.push(0, block.data(), i * hop, hop);
        const T* f = q.front(0);
        // The fill peaks at three hops, two of pre-fill and one just pushed, within a reserve of
        // four. The 64000 samples passing through must reuse those 256 places without
        // reallocation.
        ASSERT_GE(f, base);
        ASSERT_LT(f, base + 4 * hop) << "storage moved at hop " << i;
        q.pop(0);
    }
    EXPECT_EQ(q.available(), 2 * hop);
}

// Random pushes and pops against a deque of (value, position) samples.
TYPED_TEST(SampleFifo, RandomRunMatchesModel)
{
    using T = TypeParam;
    std::mt19937 rng(1234);
    LoudnessSampleFifo<T> q;
    q.reset(2, 32, 128);
    // The model keeps a position for every sample, so it checks segments without repeating the
    // merge rule.
    std::deque<std::pair<T, std::int64_t>> model[2];
    std::int64_t timeline[2]{0, 5000};
    // At most 4000 * 99 = 396000 values are pushed, below 2^24, so float also holds each one
    // exactly.
    T next = T(0);
    std::vector<T> buf(300);

    for (int step = 0; step < 4000; ++step)
    {
        const int ch = static_cast<int>(rng() % 2);
        auto& m = model[ch];
        const int op = static_cast<int>(rng() % 10);
        const int count = static_cast<int>(rng() % 100);
        if (op < 5)
        {
            // Push: continue the timeline, jump, or carry no position.
            std::int64_t pos = timeline[ch];
            const int kind = static_cast<int>(rng() % 6);
            if (kind == 0)
                pos += 1 + static_cast<std::int64_t>(rng() % 1000);
            else if (kind == 1)
                pos = -1;
            for (int i = 0; i < count; ++i)
                buf[static_cast<std::size_t>(i)] = next++;
            q.push(ch, buf.data(), pos, count);
            for (int i = 0; i < count; ++i)
                m.emplace_back(buf[static_cast<std::size_t>(i)], pos == -1 ? -1 : pos + i);
            // A push without a position leaves the timeline where it was; the next one may
            // continue from there, but in a new segment.
            if (pos != -1)
                timeline[ch] = pos + count;
        }
        else
        {
            q.pop(ch, count);
            // A pop of 0 takes a block of 32, and a pop beyond the fill takes what is there; the
            // model has to follow both rules.
            const int n = std::min<int>(count == 0 ? 32 : count, static_cast<int>(m.size()));
            m.erase(m.begin(), m.begin() + n);
        }

        ASSERT_EQ(q.available(ch), static_cast<int>(m.size())) << "step " << step;
        // Samples, then positions reconstructed from the live segments.
        const T* f = q.front(ch, static_cast<int>(m.size()));
        // For an empty model the count passed to front() is 0, which asks for a full block, so the
        // pointer is not checked.
        if (!m.empty())
        {
            ASSERT_NE(f, nullptr);
            for (std::size_t i = 0; i < m.size(); ++i)
                ASSERT_EQ(f[i], m[i].first) << "step " << step;
        }
        std::size_t i = 0;
        for (const auto& [position, length] : segmentsOf(q, ch))
        {
            ASSERT_GT(length, 0);
            for (std::int32_t k = 0; k < length; ++k, ++i)
            {
                // Checked before the model is indexed, since segments that are too long would read
                // past its end.
                ASSERT_LT(i, m.size()) << "segments longer than the samples at step " << step;
                ASSERT_EQ(position == -1 ? -1 : position + k, m[i].second) << "step " << step;
            }
        }
        // Catches the opposite error, segments that end before the samples do.
        ASSERT_EQ(i, m.size()) << "segment lengths must add up to the unread count at step " << step;
    }
}
} // namespace
