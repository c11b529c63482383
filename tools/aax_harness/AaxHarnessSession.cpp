/*
 * Brings a bundle up in a fixed order of startup, plug-in registration, component registration and
 * class factory, stopping at the first failure and keeping its message. The started flag links the
 * constructor, end() and the destructor, so that shutdown follows only a successful startup.
 * Parameter conversions rebuild the range from the descriptor on each call.
 */
#include "AaxHarnessSession.h"

#include <juce_core/juce_core.h>

namespace ryx::aaxharness
{
namespace
{
juce::NormalisableRange<float> harnessRangeOf(const RyxAaxParameterInfo& parameter)
{
    juce::NormalisableRange<float> range(parameter.minimum, parameter.maximum, parameter.interval);
    range.skew = parameter.skew;
    range.symmetricSkew = parameter.symmetricSkew != 0;
    return range;
}
} // namespace

AaxHarnessSession::AaxHarnessSession(const AaxHarnessBundle& bundle)
    : bundle_(bundle)
{
    const auto failed = [this](const char* step, int32_t result)
    {
        if (result == RYX_AAX_OK)
            return false;
        error_ = std::string(step) + " failed: " + resultName(result);
        return true;
    };
    if (failed("ACFStartup", bundle_.startup()))
        return;
    // Set before the later steps, so a session that fails in one of them is still shut down by the
    // destructor.
    started = true;
    if (failed("ACFRegisterPlugin", bundle_.registerPlugin(&descriptor_)))
        return;
    if (descriptor_ == nullptr || descriptor_->interfaceVersion != RYX_AAX_INTERFACE_VERSION)
    {
        error_ = "ACFRegisterPlugin gave no descriptor of this interface version";
        return;
    }
    if (failed("ACFRegisterComponent", bundle_.registerComponent(0, &component_)))
        return;
    failed("ACFGetClassFactory",
           bundle_.getClassFactory(&component_.classId, RYX_AAX_INTERFACE_VERSION, &factory_));
}

AaxHarnessSession::~AaxHarnessSession()
{
    end();
}

int32_t AaxHarnessSession::end()
{
    if (!started)
        return RYX_AAX_OK;
    const int32_t result = bundle_.shutdown();
    // After a failed shutdown the flag stays set, so a later end() or the destructor tries again.
    if (result == RYX_AAX_OK)
        started = false;
    return result;
}

int AaxHarnessSession::findParameter(const std::string& id) const
{
    if (descriptor_ == nullptr)
        return -1;
    for (int index = 0; index < descriptor_->numParameters; ++index)
        if (id == descriptor_->parameters[index].id)
            return index;
    return -1;
}

float AaxHarnessSession::toNormalised(const RyxAaxParameterInfo& parameter, float plain)
{
    const auto range = harnessRangeOf(parameter);
    // With a range of 0 to 10, interval 0.5 and no skew, 3.2 snaps to 3.0 and gives 0.3.
    return range.convertTo0to1(range.snapToLegalValue(plain));
}

float AaxHarnessSession::toPlain(const RyxAaxParameterInfo& parameter, float normalised)
{
    return harnessRangeOf(parameter).convertFrom0to1(normalised);
}
} // namespace ryx::aaxharness
