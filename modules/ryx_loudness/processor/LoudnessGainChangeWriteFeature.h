#pragma once

// Writes the gain change that the engine applies into the host's automation ("gainChangeWrite",
// mode chosen by "gainChangeWriteMode"). Both host parameters exist in the plug-ins only; in
// the standalone programs every operation returns at once.

#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/processor/LoudnessAutomationPoints.h>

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

    /** Values closer than this are the same gain, dB. */
    static constexpr float tolerance = 0.001f;

    /** Whether this instance's plug-in wrapper turns the automation points into the host's
        output parameter changes: true once our VST3 layer attached itself (the standalone
        program and the other wrappers share the library but never attach). Any thread. */
    bool hasNativeAutomationHook() const noexcept { return automationPoints.hasWrapper(); }

    /** 0 without the two host parameters; otherwise by "gainChangeWriteMode": 1 native under a
        VST3 wrapper with the hook, else compatibility; 2 compatibility; anything else 0. */
    int getEffectiveMode() const;

    /** After every block, audio thread: the block's gain change in dB, the offset of its last
        sample and whether the host transport is playing. Never blocks; allocates only if the
        point list outgrew its reserve. */
    void writeGainChange(float gainDb, int sampleOffset, bool changed);

    /** The native path, audio thread: while playing, one automation point at `sampleOffset` in
        every block where the snapped value moved by at least `tolerance`; when the host stops,
        the value returns to 0 dB silently. */
    void writeNative(float gainDb, int sampleOffset, bool changed);

    /** Sets the value without telling the host: host object (setValue) and store (transient). */
    void setGainChangeWrite(float gainDb);

    /** Ends an open change gesture and forgets what is pending; with `reset`, a value that is
        not 0 dB is set back to 0 dB. Message thread. */
    void endGainChangeWrite(bool reset);

    /** Sends the newest pending value inside one change gesture. Message thread. */
    void timerCallback() override;

    /** Whether a value waits for the timer. Any thread. */
    bool isPending() const noexcept { return pending.load(); }

    /** The points of the current block (native mode under VST3); see LoudnessAutomationPoints. */
    LoudnessAutomationPoints& getAutomationPoints() noexcept { return automationPoints; }

private:
    juce::RangedAudioParameter* getValueParameter() const;
    /** Limited to the range and rounded to its step; an undefined gain is 0 dB. */
    float snap(float gainDb) const;
    void forgetNativeValue() noexcept;

    LoudnessAutomationPoints automationPoints;
    std::atomic<float> lastNativeValue{0.0f};
    std::atomic<bool> hasLastNativeValue{false};
    std::atomic<float> pendingValue{0.0f};
    std::atomic<bool> pending{false};
    // Belong to the timer; the audio thread clears them when writing stops (disabled mode,
    // host stopped), hence atomics.
    std::atomic<float> lastNotifiedValue{0.0f};
    std::atomic<bool> hasNotified{false};
    bool gestureOpen = false;
};
} // namespace ryx
