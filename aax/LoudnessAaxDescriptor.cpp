/*
 * Gathers everything the host needs to know about the product in one constructor pass. Buses are
 * read from the processor itself, while parameters and meters go through a temporary
 * LoudnessAaxParameterTable that decides their order. The descriptor is filled last, since it
 * holds counts and raw pointers into the three vectors.
 */
#include "LoudnessAaxDescriptor.h"

#include <ryx_loudness/framework/PluginProduct.h>

#include <RyxProduct.h>

namespace ryx
{
namespace
{
// Reads four characters without checking the length, so the code must have at least four.
constexpr uint32_t aaxFourCharCode(const char* code) noexcept
{
    return RYX_AAX_FOUR_CHAR(code[0], code[1], code[2], code[3]);
}

/** AAX hosts offer a sidechain as one mono input that they may leave unconnected. */
RyxAaxBusInfo describeAaxBus(const juce::AudioProcessor::Bus& bus, bool isInput)
{
    RyxAaxBusInfo info{};
    copyAaxText(info.name, bus.getName());
    info.direction = isInput ? RYX_AAX_BUS_INPUT : RYX_AAX_BUS_OUTPUT;
    const bool sidechain = isInput && !bus.isMain();
    // A main bus reports the size of its default layout, so stereo gives 2, while a sidechain
    // reports 1 whatever its default layout is.
    info.channels = sidechain ? 1 : bus.getDefaultLayout().size();
    info.optional = sidechain ? 1 : 0;
    return info;
}
} // namespace

RyxAaxClassId LoudnessAaxDescriptor::classId() noexcept
{
    const uint32_t product = aaxFourCharCode(RyxProduct::aaxProductCode);
    // The product code serves as the plug-in code too, and sameAaxClass compares both.
    return {aaxFourCharCode(PluginIdentity::aaxManufacturerCode), product, product};
}

const char* LoudnessAaxDescriptor::effectId() noexcept
{
    return RYX_AAX_EFFECT_ID;
}

LoudnessAaxDescriptor::LoudnessAaxDescriptor(const juce::AudioProcessor& processor)
{
    for (const bool isInput : {true, false})
        for (int index = 0; index < processor.getBusCount(isInput); ++index)
            if (const auto* bus = processor.getBus(isInput, index))
                buses.push_back(describeAaxBus(*bus, isInput));

    // The table can be a local because the describe functions copy texts and numbers into the info
    // structs.
    const LoudnessAaxParameterTable table(processor);
    for (int index = 0; index < table.getNumParameters(); ++index)
        parameters.push_back(LoudnessAaxParameterTable::describeParameter(*table.getParameter(index)));
    for (int index = 0; index < table.getNumMeters(); ++index)
        meters.push_back(LoudnessAaxParameterTable::describeMeter(*table.getMeter(index)));

    descriptor.interfaceVersion = RYX_AAX_INTERFACE_VERSION;
    copyAaxText(descriptor.pluginName, RyxProduct::pluginName);
    copyAaxText(descriptor.manufacturerName, PluginIdentity::makerName);
    copyAaxText(descriptor.processorName, processor.getName());
    copyAaxText(descriptor.effectId, effectId());
    const auto id = classId();
    descriptor.manufacturerCode = id.manufacturerCode;
    descriptor.productCode = id.productCode;
    descriptor.category = PluginIdentity::aaxCategoryEQ;
    descriptor.version = PluginIdentity::versionNumber;
    // These pointers are taken after the last push_back. Adding an element later could move a
    // vector's storage and leave its pointer dangling.
    descriptor.numBuses = static_cast<int32_t>(buses.size());
    descriptor.buses = buses.data();
    descriptor.numParameters = static_cast<int32_t>(parameters.size());
    descriptor.parameters = parameters.data();
    descriptor.numMeters = static_cast<int32_t>(meters.size());
    descriptor.meters = meters.data();
}
} // namespace ryx
