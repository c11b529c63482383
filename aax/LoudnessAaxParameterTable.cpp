/*
 * Splits a processor's ranged parameters into host parameters and meters, each list numbered from
 * zero in the processor's order. The constructor fills the lists, the id maps and the index
 * translation, and the lookups then read them without changing anything. The descriptor and each
 * instance build their own table, so the indexes in host callbacks fit the registered description
 * as long as both processors have the same parameters in the same order. The table keeps raw
 * pointers, so the processor must outlive it.
 */
#include "LoudnessAaxParameterTable.h"

#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <cstring>

namespace ryx
{
namespace
{
// Categories without a counterpart here, other meter categories included, become generic.
int32_t aaxCategoryOf(juce::AudioProcessorParameter::Category category) noexcept
{
    using P = juce::AudioProcessorParameter;
    switch (category)
    {
        case P::inputGain:
            return RYX_AAX_CATEGORY_INPUT_GAIN;
        case P::outputGain:
            return RYX_AAX_CATEGORY_OUTPUT_GAIN;
        case P::compressorLimiterGainReductionMeter:
            return RYX_AAX_CATEGORY_GAIN_REDUCTION_METER;
        default:
            return RYX_AAX_CATEGORY_GENERIC;
    }
}

// The kind follows from the class of the parameter. Anything that is neither a bool nor an int
// parameter, such as a choice parameter, is described as a float.
int32_t aaxKindOf(const juce::RangedAudioParameter& parameter) noexcept
{
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
        return RYX_AAX_PARAMETER_BOOL;
    if (dynamic_cast<const juce::AudioParameterInt*>(&parameter) != nullptr)
        return RYX_AAX_PARAMETER_INT;
    return RYX_AAX_PARAMETER_FLOAT;
}
} // namespace

void copyAaxText(char (&field)[RYX_AAX_TEXT_SIZE], const juce::String& text)
{
    // Zeroing the whole field supplies the terminator and leaves no stale bytes behind a short
    // text.
    std::memset(field, 0, sizeof(field));
    const juce::CharPointer_UTF8 source = text.toUTF8();
    auto cut = source;
    // Whole characters only, so that the field never ends inside a multi-byte sequence.
    while (!cut.isEmpty())
    {
        auto next = cut;
        ++next;
        // The end of the next character must stay below the field size, which keeps one byte for
        // the terminator. In a field of 8 bytes, six ASCII letters and a two-byte character would
        // end at 8, so only the six letters are copied.
        if (static_cast<size_t>(next.getAddress() - source.getAddress()) >= sizeof(field))
            break;
        cut = next;
    }
    std::memcpy(field, source.getAddress(), static_cast<size_t>(cut.getAddress() - source.getAddress()));
}

LoudnessAaxParameterTable::LoudnessAaxParameterTable(const juce::AudioProcessor& processor)
{
    const auto& all = processor.getParameters();
    // Every entry starts as -1, and only host parameters overwrite theirs.
    byProcessorIndex.assign(static_cast<size_t>(all.size()), -1);
    for (int index = 0; index < all.size(); ++index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(all[index]);
        // A skipped parameter still counts in the processor's numbering, so later indexes do not
        // shift.
        if (parameter == nullptr)
            continue;
        const auto id = parameter->getParameterID().toStdString();
        if (LoudnessHostParameters::isMeterCategory(parameter->getCategory()))
        {
            meterIds.emplace(id, static_cast<int>(meters.size()));
            meters.push_back(parameter);
            continue;
        }
        // The size before push_back is the index the parameter is about to get. For a gain, a
        // meter and a mix parameter, in that order, byProcessorIndex becomes 0, -1, 1 and the
        // meter gets index 0 in its own list.
        byProcessorIndex[static_cast<size_t>(index)] = static_cast<int>(parameters.size());
        parameterIds.emplace(id, static_cast<int>(parameters.size()));
        parameters.push_back(parameter);
    }
}

juce::RangedAudioParameter* LoudnessAaxParameterTable::getParameter(int index) const noexcept
{
    // The range test accepts the -1 of a failed lookup, so callers can pass the result of
    // findParameter straight in.
    return index >= 0 && index < getNumParameters() ? parameters[static_cast<size_t>(index)] : nullptr;
}

juce::RangedAudioParameter* LoudnessAaxParameterTable::getMeter(int index) const noexcept
{
    return index >= 0 && index < getNumMeters() ? meters[static_cast<size_t>(index)] : nullptr;
}

int LoudnessAaxParameterTable::findParameter(const char* id) const
{
    // A null id must be caught here, because the lookup would read through the pointer.
    if (id == nullptr)
        return -1;
    const auto found = parameterIds.find(id);
    return found != parameterIds.end() ? found->second : -1;
}

int LoudnessAaxParameterTable::findMeter(const char* id) const
{
    if (id == nullptr)
        return -1;
    const auto found = meterIds.find(id);
    return found != meterIds.end() ? found->second : -1;
}

int LoudnessAaxParameterTable::fromProcessorIndex(int processorIndex) const noexcept
{
    return processorIndex >= 0 && processorIndex < static_cast<int>(byProcessorIndex.size())
               ? byProcessorIndex[static_cast<size_t>(processorIndex)]
               : -1;
}

RyxAaxParameterInfo LoudnessAaxParameterTable::describeParameter(const juce::RangedAudioParameter& parameter)
{
    RyxAaxParameterInfo info{};
    copyAaxText(info.id, parameter.getParameterID());
    copyAaxText(info.name, parameter.getName(maximumNameLength));
    info.kind = aaxKindOf(parameter);
    const auto& range = parameter.getNormalisableRange();
    info.minimum = range.start;
    info.maximum = range.end;
    info.interval = range.interval;
    info.skew = range.skew;
    info.symmetricSkew = range.symmetricSkew ? 1 : 0;
    info.defaultNormalised = parameter.getDefaultValue();
    // The same default in plain units, converted through the parameter's own range, so the two
    // values always agree.
    info.defaultValue = parameter.convertFrom0to1(info.defaultNormalised);
    info.automatable = parameter.isAutomatable() ? 1 : 0;
    info.meta = parameter.isMetaParameter() ? 1 : 0;
    info.category = aaxCategoryOf(parameter.getCategory());
    return info;
}

// Meters carry only their plain limits and category, with no step, skew or default.
RyxAaxMeterInfo LoudnessAaxParameterTable::describeMeter(const juce::RangedAudioParameter& meter)
{
    RyxAaxMeterInfo info{};
    copyAaxText(info.id, meter.getParameterID());
    copyAaxText(info.name, meter.getName(maximumNameLength));
    const auto& range = meter.getNormalisableRange();
    info.minimum = range.start;
    info.maximum = range.end;
    info.category = aaxCategoryOf(meter.getCategory());
    return info;
}
} // namespace ryx
