#pragma once

// A float host parameter whose range can change while the host reads it on other threads.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace ryx
{
/** juce::AudioParameterFloat with a replaceable range. Every range it has held stays alive as an
    immutable snapshot until the parameter is destroyed (equal ranges share one), and the current
    one is published through an atomic pointer: readers on any thread (the host's getValue,
    convertTo0to1, getText) see one whole range without waiting, and a reference they hold stays
    valid across a change. Read the range through getNormalisableRange(); the base's `range`
    member keeps the range of construction and is hidden here. */
class LoudnessFloatParameter final : public juce::AudioParameterFloat
{
public:
    LoudnessFloatParameter(const juce::ParameterID& id, const juce::String& name,
                           juce::NormalisableRange<float> range, float defaultValue,
                           const juce::AudioParameterFloatAttributes& attributes);

    /** Sets the value in its own units, telling the host (as the base's assignment does). */
    LoudnessFloatParameter& operator=(float newValue)
    {
        juce::AudioParameterFloat::operator=(newValue);
        return *this;
    }

    /** The current range. Any thread, lock-free. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override
    {
        return *current.load(std::memory_order_acquire);
    }

    /** Makes `newRange` (a plain range: bounds, step and skew, no conversion functions) the
        current range. Any thread but the audio thread (takes a lock among writers and may
        allocate); readers are never held up. The value is not changed. */
    void setNormalisableRange(const juce::NormalisableRange<float>& newRange);

private:
    using juce::AudioParameterFloat::range;

    std::mutex writerMutex;
    std::deque<juce::NormalisableRange<float>> snapshots;
    std::atomic<const juce::NormalisableRange<float>*> current{nullptr};
};
} // namespace ryx
