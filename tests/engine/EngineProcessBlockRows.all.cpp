// Block rows of the current-measurement table: a plug-in's engine keeps none (the limiter its
// one row of current entries), an engine asked for them one row per processed hop.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>

namespace
{
struct Rows
{
    int rows = 0;
    int hops = 0; ///< whole engine hops in the two seconds
};

/** Rows of the current-measurement table after two seconds of a tone in host blocks of 512. */
Rows rowsAfterTwoSeconds(bool keep)
{
    constexpr int block = 512;
    ryx::Loudness engine;
    engine.setKeepBlockRows(keep);
    engine.setBool(ryx::PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, true);
    engine.prepareToPlay(48000.0, block, 2, 2);
    juce::AudioBuffer<float> in(2, block), out(2, block);
    std::int64_t position = 0;
    for (int b = 0; b < 2 * 48000 / block; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample(c, i, 0.2f * std::sin(0.03f * static_cast<float>(position + i)));
        engine.process(2, 2, in, in, out, position, false);
        position += block;
    }
    const std::lock_guard<std::mutex> dspLock(engine.getDspMutex());
    const std::lock_guard<std::mutex> tableLock(engine.getOptimizationMutex());
    return {engine.getCurrentMeasurementTable().getRows(),
            static_cast<int>(position / engine.getBlocksize())};
}
} // namespace

TEST(EngineProcessBlockRows, KeptOnlyWhereAskedFor)
{
    const Rows unkept = rowsAfterTwoSeconds(false);
    EXPECT_LE(unkept.rows, 1);
    if (ryx::Loudness::isLimiter)
    {
        EXPECT_EQ(unkept.rows, 1) << "the limiter's current entries";
    }
    // One row per hop, less the hops that the look-ahead still holds.
    const Rows kept = rowsAfterTwoSeconds(true);
    EXPECT_LE(kept.rows, kept.hops);
    EXPECT_GE(kept.rows, kept.hops * 3 / 4);
}
