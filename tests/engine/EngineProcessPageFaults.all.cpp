// The audio thread takes no page fault once the engine is prepared: every ring, pool, queue and
// table the block processing writes is mapped by the prepare path, so the product's whole chain
// at its default settings (the limiter's stages in the limiter product) runs from its first
// block without a trip into the kernel. The thread's own minor-fault counter is read around each
// block. Code the process runs for the first time faults its pages in once whatever the engine
// does, so a first engine runs the chain for a moment before the measured one is made. Under
// AddressSanitizer and ThreadSanitizer the count means nothing (the shadow memory of every fresh
// page faults in on first use), so the test skips itself there.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <random>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RYX_TEST_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RYX_TEST_SHADOW_MEMORY 1
#endif
#endif

namespace
{
long threadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** Minor faults of the calling thread in `seconds` of noise with a swell, through a freshly
    prepared engine at 48 kHz stereo in host blocks of 512, counted around each block. */
long faultsFromTheFirstBlock(ryx::Loudness& engine, int seconds)
{
    constexpr int block = 512;
    engine.prepareToPlay(48000.0, block, 2, 2);
    juce::AudioBuffer<float> in(2, block), out(2, block);
    std::mt19937 random(13);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    std::int64_t position = 0;
    long faults = 0;
    for (int b = 0; b < seconds * 48000 / block; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample(c, i, gauss(random) * (b % 200 < 100 ? 1.0f : 0.05f));
        const long before = threadMinorFaults();
        engine.process(2, 2, in, in, out, position, false);
        faults += threadMinorFaults() - before;
        position += block;
    }
    return faults;
}
} // namespace

TEST(EngineProcessPageFaults, DefaultChainNoneFromTheFirstBlock)
{
#ifdef RYX_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizer's shadow memory faults in on first use";
#endif
    {
        ryx::Loudness codeWarmUp;
        faultsFromTheFirstBlock(codeWarmUp, 1);
    }
    ryx::Loudness engine;
    // Six seconds: the meters' three-second rings wrap, the frame pools run dry and the
    // look-ahead rows go round many times.
    EXPECT_EQ(faultsFromTheFirstBlock(engine, 6), 0);

    // A re-prepare for the same format keeps (or maps again) what the blocks write.
    EXPECT_EQ(faultsFromTheFirstBlock(engine, 2), 0) << "after a second prepare";
}
#undef RYX_TEST_SHADOW_MEMORY
