/*
 * Leaves audio untouched in place: both processBlock overloads forward to one template, which only
 * clears surplus output channels.
 */
#include "LoudnessPlaceholderProcessor.h"

#include <ryx_loudness/framework/PluginProduct.h>

namespace ryx
{
LoudnessPlaceholderProcessor::LoudnessPlaceholderProcessor(const char* processorName)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      name(processorName)
{
}

// Once the two sets are known to be equal, testing the output for being disabled covers the input
// too.
bool LoudnessPlaceholderProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet()
           && !layouts.getMainOutputChannelSet().isDisabled();
}

// Defined here rather than in the header because only the two overloads below instantiate it.
template <typename Sample>
void LoudnessPlaceholderProcessor::passThrough(juce::AudioBuffer<Sample>& buffer)
{
    // Input channels are processed in place; outputs without an input are silenced.
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
}

void LoudnessPlaceholderProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough(buffer);
}

void LoudnessPlaceholderProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    passThrough(buffer);
}

// JUCE takes ownership of the returned editor, hence the plain new.
juce::AudioProcessorEditor* LoudnessPlaceholderProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}
} // namespace ryx
