// The plug-in factory that JUCE's wrappers call to build the product's processor.

#include "LoudnessPlaceholderProcessor.h"

#include <RyxProduct.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ryx::LoudnessPlaceholderProcessor(ryx::RyxProduct::processorName);
}
