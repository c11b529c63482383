// Host programs are the entries of the global preset list.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
TEST(LoudnessAudioProcessorPrograms, ProgramsAreThePresetList)
{
    const auto processor = test::makeProcessor(false);
    const int count = processor->getNumPrograms();
    ASSERT_EQ(count, processor->getEngine().LoudnessPresets<0>::getNumPresets());
    ASSERT_GT(count, 0);

    // The last entry that is not "Full Reset": applying it makes it the current program.
    int chosen = count - 1;
    while (chosen > 0 && processor->getProgramName(chosen) == LoudnessPresets<0>::fullResetName)
        --chosen;
    processor->setCurrentProgram(chosen);
    const int current = processor->getCurrentProgram();
    EXPECT_TRUE(current == chosen || processor->getProgramName(current) == processor->getProgramName(chosen))
        << "current " << current << ", chosen " << chosen;

    const auto oldName = processor->getProgramName(0);
    processor->changeProgramName(0, "Renamed");
    EXPECT_EQ(processor->getProgramName(0), "Renamed");
    processor->changeProgramName(0, oldName);

    // Indices outside the list are ignored.
    EXPECT_EQ(processor->getProgramName(count), juce::String());
    processor->setCurrentProgram(count);
    processor->changeProgramName(-1, "x");
}
} // namespace ryx
