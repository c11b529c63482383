// The plug-in factory that JUCE's wrappers and the standalone holder call to build the
// product's processor (the wrapper sets its own type around the call).

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ryx::LoudnessAudioProcessor(ryx::RyxProduct::processorName);
}
