#pragma once

// The buses of a loudness processor and the layouts it accepts.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
struct LoudnessProcessorBuses
{
    /** "Input" and "Output", stereo and active; a stereo "Sidechain" input as well when not
        standalone. `Properties` is juce::AudioProcessor::BusesProperties, named by the processor
        (the type is visible to processors only). */
    template <typename Properties> static Properties createBusesProperties(bool standalone)
    {
        auto properties = Properties()
                              .withInput("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput("Output", juce::AudioChannelSet::stereo(), true);
        if (!standalone)
            properties = properties.withInput("Sidechain", juce::AudioChannelSet::stereo(), true);
        return properties;
    }

    /** True when the main input and main output carry the same channel set of at least one
        channel; the sidechain may have any layout. */
    static bool isLayoutSupported(const juce::AudioProcessor::BusesLayout& layout);
};
} // namespace ryx
