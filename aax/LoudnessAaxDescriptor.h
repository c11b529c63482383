#pragma once

// The plug-in description that registration hands to the host: identity, buses, parameters
// and meters of the product, read from one processor, in storage that outlives it.

#include "LoudnessAaxParameterTable.h"
#include "RyxAaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ryx
{
class LoudnessAaxDescriptor
{
public:
    /** Describes the product from `processor` (built as the AAX layer builds its instances). */
    explicit LoudnessAaxDescriptor(const juce::AudioProcessor& processor);

    LoudnessAaxDescriptor(const LoudnessAaxDescriptor&) = delete;
    LoudnessAaxDescriptor& operator=(const LoudnessAaxDescriptor&) = delete;

    /** Points into this object; valid while it lives. */
    const RyxAaxPluginDescriptor& get() const noexcept { return descriptor; }

    /** The class identifier of the product's one effect component. */
    static RyxAaxClassId classId() noexcept;
    /** The reverse-domain identifier of the effect. */
    static const char* effectId() noexcept;

private:
    RyxAaxPluginDescriptor descriptor{};
    std::vector<RyxAaxBusInfo> buses;
    std::vector<RyxAaxParameterInfo> parameters;
    std::vector<RyxAaxMeterInfo> meters;
};
} // namespace ryx
