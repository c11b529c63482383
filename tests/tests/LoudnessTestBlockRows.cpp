// The gain product's block table as the self tests read it: one row per processed block, the
// file's blocks measured and the silent tail after it not.

#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
using ryx::LoudnessTest;

TEST(LoudnessTestBlockRows, OneRowPerBlockAndNoneMeasuredInTheTail)
{
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    juce::File(RYX_TEST_ASSETS_DIR).setAsCurrentWorkingDirectory();
    LoudnessTest engine(22);
    engine.setBool(ryx::PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, true);
    const bool read = engine.processPinkNoiseFile();
    previous.setAsCurrentWorkingDirectory();
    ASSERT_TRUE(read);

    const int block = engine.getBlocksize();
    const auto length = static_cast<int>(engine.m_reader->lengthInSamples);
    const std::lock_guard<std::mutex> dspLock(engine.getDspMutex());
    const std::lock_guard<std::mutex> tableLock(engine.getOptimizationMutex());
    const ryx::LoudnessMeasurementTable& table = engine.getCurrentMeasurementTable();
    ASSERT_EQ(table.getRows(), engine.m_input.getNumSamples() / block);
    // The meter measures the current loudness type (momentary in the fixture) on both channels.
    for (int row = 0; row < table.getRows(); ++row)
        for (const int slot : {0, 1})
        {
            const float* cell = table.findValuePtr(row, ryx::LOUDNESS_WINDOW_MOMENTARY, slot);
            ASSERT_NE(cell, nullptr);
            if (row * block >= length)
            {
                EXPECT_TRUE(std::isinf(cell[0])) << "tail row " << row << " slot " << slot;
            }
            else if (row > 0)
            {
                EXPECT_TRUE(std::isfinite(cell[0])) << "row " << row << " slot " << slot;
            }
        }
}
} // namespace
