#pragma once

// One plug-in instance behind the AAX layer: the product's processor with the host's callbacks.
// Host parameter changes, gestures and latency reach the host through a juce::AudioProcessorListener
// on the processor; the host's transport reaches the processor as its play head.

#include "LoudnessAaxParameterTable.h"
#include "LoudnessAaxRuntime.h"
#include "RyxAaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ryx
{
class LoudnessAaxInstance final : private juce::AudioProcessorListener, private juce::AudioPlayHead
{
public:
    /** Takes the processor and a copy of the callbacks (checked with checkCallbacks). Message thread. */
    LoudnessAaxInstance(LoudnessAaxRuntime::ProcessorPtr processor, const RyxAaxHostCallbacks& callbacks);
    /** Detaches from the processor and deletes it. Message thread. */
    ~LoudnessAaxInstance() override;

    LoudnessAaxInstance(const LoudnessAaxInstance&) = delete;
    LoudnessAaxInstance& operator=(const LoudnessAaxInstance&) = delete;

    /** RYX_AAX_OK for a table of this interface version with every callback set. */
    static int32_t checkCallbacks(const RyxAaxHostCallbacks* callbacks) noexcept;

    /** Stereo main buses and a mono or no sidechain; reports a latency change through the host
        callback. While not processing. */
    int32_t prepare(double sampleRate, int32_t maximumBlockSize, int32_t sidechainChannels);
    /** In place, 2 or 3 channels as prepared. Audio thread; never allocates. */
    int32_t process(float* const* channels, int32_t numSamples, bool bypass) noexcept;

    int32_t getLatency(int32_t& latencySamples) const noexcept;
    /** The saved state; the size is set also when the buffer is too small. Message thread. */
    int32_t getChunk(void* data, int32_t capacity, int32_t& size);
    /** Restores a saved state; a foreign or damaged one changes nothing. Message thread. */
    int32_t setChunk(const void* data, int32_t size);

    /** Normalised value of the parameter with this id. Any thread. */
    int32_t getParameter(const char* id, float& normalised) const;
    /** Sets a parameter as the host; the change is not echoed to the host. Any thread. */
    int32_t setParameter(const char* id, float normalised);
    /** Plain value of the meter with this id. Any thread. */
    int32_t getMeter(const char* id, float& value) const;

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;

    juce::Optional<PositionInfo> getPosition() const override;

    const RyxAaxHostCallbacks callbacks;
    LoudnessAaxRuntime::ProcessorPtr processor;
    const LoudnessAaxParameterTable table;
    juce::MidiBuffer midi;
    /** Channels that process expects (2 + sidechain); 0 until prepared. */
    std::atomic<int> preparedChannels{0};
    std::atomic<int> preparedBlockSize{0};
    std::atomic<double> preparedRate{0.0};
};
} // namespace ryx
