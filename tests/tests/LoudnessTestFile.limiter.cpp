// The self tests' file processing in whole-file mode (the limiter product, whose analysis writes
// one measurement row per engine block): no latency offset, the row count, and every measured
// type metered when asked for.

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ryx::LoudnessTest;
using ryx::ReadFileArgs;

TEST(LoudnessTestFileWhole, AnalysesTheFileIntoOneRowPerBlock)
{
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    juce::File(RYX_TEST_ASSETS_DIR).setAsCurrentWorkingDirectory();
    {
        LoudnessTest engine(0);
        engine.setBool(ryx::PLUGIN_PARAM_BOOL_ANALYZE_ALL, true);
        ReadFileArgs args;
        args.fileName = LoudnessTest::pinkNoiseAsset;
        args.fastAnalyze = true;
        args.measureAllTypes = true;
        ASSERT_TRUE(engine.readFile(std::move(args)));

        const int length = 5 * 44100;
        const int block = engine.getBlocksize();
        const int rows = (length + block - 1) / block;
        EXPECT_EQ(engine.m_input.getNumSamples(), rows * block);
        EXPECT_EQ(engine.m_output.getNumSamples(), rows * block + block);
        {
            const std::lock_guard<std::mutex> dsp(engine.getDspMutex());
            const std::lock_guard<std::mutex> table(engine.getOptimizationMutex());
            EXPECT_EQ(engine.getTestMeasurementTable(true).getRows(), rows);
        }
        // The whole-file analysis leaves the audio as it was.
        for (int i = 0; i < rows * block; i += 997)
            ASSERT_EQ(engine.m_output.getSample(1, i), engine.m_input.getSample(1, i)) << i;

        EXPECT_EQ(engine.m_meteredInput.size(), 12u);
        for (const int type : LoudnessTest::measuredTypes)
        {
            const bool linked = ryx::LoudnessMeasurementTable::isLinked(type);
            EXPECT_EQ(engine.m_meteredInput[type].size(), linked ? 1u : 2u) << type;
            EXPECT_TRUE(std::isfinite(engine.m_meteredInput[type][0])) << type;
            EXPECT_EQ(engine.m_meteredInput[type][0], engine.m_meteredOutput[type][0]) << type;
        }
        // The engine's own averages of the analysed Source values are those of pink noise at
        // -20 dBFS RMS: momentary loudness near -20 LUFS.
        EXPECT_NEAR(engine.m_engineSourceAverages[0][0], -20.0f, 3.0f);
        EXPECT_TRUE(engine.unchanged(0.0f, 0.0f));
    }
    previous.setAsCurrentWorkingDirectory();
}
} // namespace
