// Block processing of the contour product: the chain's latency with its FIR filter, the meter
// fed only for the level-dependent contours, and bypass as the delayed input.

#include "EngineProcessRig.h"

#include <ryx_loudness/contour/LoudnessContour.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ryx;
using namespace ryx::test;

namespace
{
// The fixed seed gives the same samples on every run, so a failure can be repeated.
std::vector<float> noise(int length)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    std::vector<float> x(static_cast<size_t>(length));
    for (auto& v : x)
        v = uniform(random);
    return x;
}
} // namespace

TEST(EngineProcessContour, ImpulseAndBypassAtTheReportedLatency)
{
    // The block lengths lie below the hop of 512, at two hops and at eight hops, so hops are
    // completed across several blocks or several within one.
    for (const int block : {200, 1024, 4096})
    {
        Loudness engine;
        setProcessSizes(engine, 512, 1000);
        engine.prepareToPlay(48000.0, block, 1, 1);
        // Output type 1 is the bypass, which must return the input bit for bit, only later by the
        // reported latency; hence the exact comparison of whole vectors.
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
        const int latency = engine.getLatencySamples();
        std::vector<float> impulse(static_cast<size_t>(latency + 2 * block + 512), 0.0f);
        impulse[0] = 1.0f;
        EXPECT_EQ(streamThrough<float>(engine, {impulse}, 1, fixedBlocks(block))[0],
                  delayed(impulse, latency))
            << block;
    }
}

TEST(EngineProcessContour, MetersOnlyForTheLevelDependentContours)
{
    struct Row
    {
        int contourType;
        bool measured;
    };
    for (const Row row :
         {Row{LOUDNESS_CONTOUR_FLAT, false}, Row{LOUDNESS_CONTOUR_K_WEIGHTING, false},
          Row{LOUDNESS_CONTOUR_ISO_226_2003, true}, Row{LOUDNESS_CONTOUR_FLETCHER_MUNSON, true}})
    {
        Loudness engine;
        setProcessSizes(engine, 480, 0);
        engine.prepareToPlay(48000.0, 480, 1, 1);
        // Switched on in every row so that the contour type alone decides whether the meter is
        // fed.
        engine.setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, true);
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, row.contourType);
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
        const auto out = streamThrough<float>(engine, {noise(24000)}, 1, fixedBlocks(480));
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        // The pointer leads into the engine's own state, so it is read while the lock is held. A
        // value that was never measured is not finite.
        const float* momentary = engine.getDspState().measurements.findValuePtr(0, 0, 0);
        ASSERT_NE(momentary, nullptr);
        EXPECT_EQ(std::isfinite(momentary[0]), row.measured) << row.contourType;
        // The audio has to be finite in every row, also where the loudness value is not.
        for (const float v : out[0])
            ASSERT_TRUE(std::isfinite(v));
    }
}
