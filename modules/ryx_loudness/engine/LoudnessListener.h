#pragma once

// Engine events: callbacks the engine raises on the thread that caused them, in registration
// order. Every callback defaults to doing nothing. A callback must not add or remove listeners
// of the same engine, and should be short (post asynchronous work instead of doing it).

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace ryx
{
class LoudnessListener
{
public:
    virtual ~LoudnessListener() = default;

    /** Before a reset of the parameters; the flags of the reset. */
    virtual void parametersAboutToReset(bool /*general*/, bool /*blockSize*/, bool /*transient*/) {}
    /** After a reset of the parameters; the same flags. */
    virtual void parametersReset(bool /*general*/, bool /*blockSize*/, bool /*transient*/) {}
    /** The engine's channel set changed (empty when none is set). */
    virtual void channelSetChanged(std::optional<juce::AudioChannelSet> /*channelSet*/) {}
    /** The latency in samples changed (prepare, when the configuration changed). */
    virtual void latencyChanged(int /*latencySamples*/) {}
    /** Parameters changed in bulk. */
    virtual void parametersChanged() {}
    /** The state as a whole changed. */
    virtual void stateChanged() {}
    /** Every prepare: the channel counts and the sample rate in Hz. */
    virtual void formatChanged(int /*inputChannels*/, int /*outputChannels*/, double /*sampleRate*/,
                               bool /*forced*/)
    {
    }
    /** The optimisation state changed (old and new value). */
    virtual void optimizationStateChanged(int /*oldState*/, int /*newState*/) {}
    /** The playback state changed (old and new value); may run on the audio thread. */
    virtual void playbackStateChanged(int /*oldState*/, int /*newState*/) {}
};
} // namespace ryx
