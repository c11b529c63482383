#pragma once

// What applying and matching range presets needs of the engine.

#include <juce_core/juce_core.h>

#include <functional>

namespace ryx
{
/** The parameters and loudness data that range and SPL presets set and compare.

    Parameters are named by their ids ("sourceMinLUFS"); setters go through the parameter
    store's setter, with its clamping and listener notification, on the calling (message)
    thread. The loudness-distribution operations are used by the limiter product only; their
    defaults describe an engine without a distribution. */
class LoudnessRangePresetTarget
{
public:
    virtual ~LoudnessRangePresetTarget() = default;

    virtual float getFloatParameter(const juce::String& id) const = 0;
    virtual void setFloatParameter(const juce::String& id, float value) = 0;
    virtual int getIntParameter(const juce::String& id) const = 0;
    virtual bool getBoolParameter(const juce::String& id) const = 0;
    virtual void setBoolParameter(const juce::String& id, bool value) = 0;

    /** The loudness type in effect: `loudnessTypeV2` with Auto resolved (0..12). */
    virtual int getCurrentLoudnessType() const = 0;

    /** Number of input channels of the prepared engine (0 before the first preparation). */
    virtual int getInputChannelCount() const { return 0; }

    /** Runs a task holding the engine's second processing (optimisation) mutex. */
    virtual void runWithOptimisationLock(const std::function<void()>& task) { task(); }

    /** Widens [low, high] to the distribution's levels at two fractions (0..1) for a loudness
        type and channel (the query only lowers low and raises high); takes the history mutex. */
    virtual void queryHistogramRange(float& low, float& high, float lowFraction, float highFraction, int type,
                                     int channel)
    {
        (void)low, (void)high, (void)lowFraction, (void)highFraction, (void)type, (void)channel;
    }

    /** Stores the display range (dB) of a loudness type for a channel. */
    virtual void setDisplayRange(int type, int channel, float minimum, float maximum)
    {
        (void)type, (void)channel, (void)minimum, (void)maximum;
    }
};
} // namespace ryx
