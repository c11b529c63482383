/*
 * Accepts a layout by its main buses alone; a disabled main input has size 0 and fails.
 */
#include <ryx_loudness/processor/LoudnessProcessorBuses.h>

namespace ryx
{
bool LoudnessProcessorBuses::isLayoutSupported(const juce::AudioProcessor::BusesLayout& layout)
{
    const auto input = layout.getMainInputChannelSet();
    return input.size() > 0 && input == layout.getMainOutputChannelSet();
}
} // namespace ryx
