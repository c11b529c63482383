#pragma once

// The host parameters of a processor as the AAX layer shows them: every published parameter in
// publication order, except the meters (the gain-reduction value), which the layer reports as
// meters that the host only reads.

#include "RyxAaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace ryx
{
class LoudnessAaxParameterTable
{
public:
    /** Reads the processor's parameters; the processor must outlive the table. */
    explicit LoudnessAaxParameterTable(const juce::AudioProcessor& processor);

    int getNumParameters() const noexcept { return static_cast<int>(parameters.size()); }
    int getNumMeters() const noexcept { return static_cast<int>(meters.size()); }

    /** Parameter at a descriptor index; null outside the table. */
    juce::RangedAudioParameter* getParameter(int index) const noexcept;
    juce::RangedAudioParameter* getMeter(int index) const noexcept;

    /** Descriptor index of the parameter (or meter) with this id, -1 when there is none. */
    int findParameter(const char* id) const;
    int findMeter(const char* id) const;

    /** Descriptor index of the processor's parameter index, -1 for a meter or outside. Any thread. */
    int fromProcessorIndex(int processorIndex) const noexcept;

    /** The plain description of a parameter or meter; names cut to 31 characters. */
    static RyxAaxParameterInfo describeParameter(const juce::RangedAudioParameter& parameter);
    static RyxAaxMeterInfo describeMeter(const juce::RangedAudioParameter& meter);

    /** Longest name the layer reports, in characters. */
    static constexpr int maximumNameLength = 31;

private:
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<juce::RangedAudioParameter*> meters;
    std::vector<int> byProcessorIndex;
    std::unordered_map<std::string, int> parameterIds;
    std::unordered_map<std::string, int> meterIds;
};

/** Copies UTF-8 text into a fixed field, cut at a character boundary, NUL-terminated. */
void copyAaxText(char (&field)[RYX_AAX_TEXT_SIZE], const juce::String& text);
} // namespace ryx
