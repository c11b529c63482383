#pragma once

// Writes the gain change that the engine applies into the host's automation ("gainChangeWrite",
// mode chosen by "gainChangeWriteMode"). Both host parameters exist in the plug-ins only; in
// the standalone programs every operation returns at once.

#include <ryx_loudness/framework/PluginOptional.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ryx
{
class LoudnessAudioProcessor;

class LoudnessGainChangeWriteFeature
    : public juce::Timer,
      public PluginOptionalFeature<LoudnessAudioProcessor, LoudnessGainChangeWriteFeature>
{
public:
    enum Mode : int
    {
        GAIN_CHANGE_WRITE_MODE_DISABLED = 0,
        GAIN_CHANGE_WRITE_MODE_NATIVE = 1,
        GAIN_CHANGE_WRITE_MODE_COMPATIBILITY = 2
    };

    /** Period of the message-thread timer that sends pending values, milliseconds. */
    static constexpr int timerPeriodMs = 16;

    /** Native mode needs the plug-in wrapper to turn per-block automation points into the
        host's output parameter changes. The stock JUCE 7 VST3 wrapper offers no such hook, so
        native mode writes the way compatibility mode does. */
    static constexpr bool hasNativeAutomationHook = false;

    /** 0 without the two host parameters; otherwise by "gainChangeWriteMode": 1 native (only
        with a native hook under VST3, else compatibility), 2 compatibility, anything else 0. */
    int getEffectiveMode() const;

    /** After every block, audio thread: the block's gain change in dB, the offset of its last
        sample and whether the host transport is playing. Never blocks or allocates. */
    void writeGainChange(float gainDb, int sampleOffset, bool changed);

    /** Sets the value without telling the host: host object (setValue) and store (transient). */
    void setGainChangeWrite(float gainDb);

    /** Ends an open change gesture and forgets what is pending; with `reset`, a value that is
        not 0 dB is set back to 0 dB. Message thread. */
    void endGainChangeWrite(bool reset);

    /** Sends the newest pending value inside one change gesture. Message thread. */
    void timerCallback() override;

    /** Whether a value waits for the timer. Any thread. */
    bool isPending() const noexcept { return pending.load(); }

private:
    juce::RangedAudioParameter* getValueParameter() const;
    float snap(float gainDb) const;

    std::atomic<float> pendingValue{0.0f};
    std::atomic<bool> pending{false};
    float lastNotifiedValue = 0.0f;
    bool hasNotified = false;
    bool gestureOpen = false;
};
} // namespace ryx
