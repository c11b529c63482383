#pragma once

// Range presets applied to and matched against a parameter store.

#include <ryx_loudness/framework/LoudnessRangePresetTarget.h>
#include <ryx_loudness/framework/PluginParams.h>

namespace ryx
{
/** LoudnessRangePresetTarget over a parameter store: ids are looked up in the store's tables,
    values go through its setters (clamping, listeners, transient false). The loudness type in
    effect is int `loudnessTypeV2`. The distribution operations keep their defaults; an engine
    that has a loudness distribution derives from this and overrides them.

    An id that the tables do not know reads as 0 / false, is not written, and is remembered
    (getUnknownIds) so that a mistyped id cannot go unnoticed. Message thread. */
class LoudnessRangePresetParams : public LoudnessRangePresetTarget
{
public:
    explicit LoudnessRangePresetParams(PluginParams& store) noexcept
        : params(store)
    {
    }

    float getFloatParameter(const juce::String& id) const override;
    void setFloatParameter(const juce::String& id, float value) override;
    int getIntParameter(const juce::String& id) const override;
    bool getBoolParameter(const juce::String& id) const override;
    void setBoolParameter(const juce::String& id, bool value) override;
    int getCurrentLoudnessType() const override;

    /** Ids asked for that no parameter has. */
    const juce::StringArray& getUnknownIds() const noexcept { return unknownIds; }

    /** Slot of a parameter id, -1 when unknown. */
    static int findFloatIndex(const juce::String& id);
    static int findIntIndex(const juce::String& id);
    static int findBoolIndex(const juce::String& id);

private:
    int lookUp(int index, const juce::String& id) const;

    PluginParams& params;
    mutable juce::StringArray unknownIds;
};
} // namespace ryx
