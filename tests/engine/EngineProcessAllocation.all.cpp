// The block processing allocates nothing in steady operation, whatever the host block length
// up to the prepared largest block, for float and double samples and with adaptive SPL on; and
// the product's whole chain at its default settings (the limiter's stages in the limiter
// product) allocates nothing once prepared, from its first block.
//
// This file replaces the global allocation functions of the test program with counting ones;
// they count only on a thread that armed them.

#include "EngineProcessRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

// Where a replaced delete below is inlined after a `new`, GCC takes its free() for a mismatch
// with operator new; both are this file's, and they allocate with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;

void* allocate(std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

/** Counts the allocations of the calling thread while it lives. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocations = 0;
        armed = true;
    }
    ~AllocationCounter() { armed = false; }
    long count() const { return allocations; }
};
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

using namespace ryx;
using namespace ryx::test;

namespace
{
template <typename T> long steadyAllocations(bool adaptive, int outputType)
{
    constexpr int maxBlock = 2048;
    Loudness engine;
    setProcessSizes(engine, 256, 1200, 600);
    engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, adaptive);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, outputType);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 70.0f);
    engine.prepareToPlay(48000.0, maxBlock, 2, 2);

    juce::AudioBuffer<T> in(2, maxBlock), out(2, maxBlock);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-0.3f, 0.3f);
    std::uniform_int_distribution<int> length(1, maxBlock);
    std::int64_t position = 0;
    auto block = [&]
    {
        const int n = length(random);
        juce::AudioBuffer<T> inView(in.getArrayOfWritePointers(), 2, n);
        juce::AudioBuffer<T> outView(out.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                inView.setSample(c, i, static_cast<T>(sample(random)));
        engine.process(2, 2, inView, inView, outView, position, false);
        position += n;
    };
    for (int i = 0; i < 100; ++i) // warm-up: rows, windows and frames reach their steady state
        block();
    long counted = 0;
    for (int i = 0; i < 150; ++i)
    {
        const AllocationCounter counter;
        block();
        counted += counter.count();
    }
    return counted;
}
} // namespace

TEST(EngineProcessAllocation, NoneInSteadyOperation)
{
    {
        const AllocationCounter counter;
        std::vector<int> probe(10);
        ASSERT_EQ(counter.count(), 1) << "the counter sees allocations";
    }
    EXPECT_EQ(steadyAllocations<float>(false, 0), 0);
    EXPECT_EQ(steadyAllocations<float>(true, 0), 0) << "adaptive SPL";
    EXPECT_EQ(steadyAllocations<float>(true, 2), 0) << "delta";
    EXPECT_EQ(steadyAllocations<double>(true, 0), 0) << "double samples";
}

TEST(EngineProcessAllocation, DefaultChainNoneFromTheFirstBlock)
{
    constexpr int block = 512;
    Loudness engine;
    engine.prepareToPlay(48000.0, block, 2, 2);
    juce::AudioBuffer<float> in(2, block), out(2, block);
    std::mt19937 random(9);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    std::int64_t position = 0;
    long counted = 0;
    for (int b = 0; b < 4 * 48000 / block; ++b) // four seconds: every window fills and slides
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample(c, i, gauss(random) * (b % 100 < 50 ? 1.0f : 0.1f));
        const AllocationCounter counter;
        engine.process(2, 2, in, in, out, position, false);
        counted += counter.count();
        position += block;
    }
    EXPECT_EQ(counted, 0);
}
