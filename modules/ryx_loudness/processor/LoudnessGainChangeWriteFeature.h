#pragma once

// Writes the gain change that the engine applies into the host's automation ("gainChangeWrite",
// mode chosen by "gainChangeWriteMode"). Both host parameters exist in the plug-ins only; in
// the standalone programs every operation returns at once.

#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/processor/LoudnessAutomationPoints.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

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

    /** Forgets what is pending and has the timer's next tick end an open change gesture; with
        `reset`, that tick also sets a value that is not 0 dB back to 0 dB. Any thread: only the
        timer's thread touches the gesture. */
    void endGainChangeWrite(bool reset);

    /** Ends a requested gesture, then sends the newest pending value inside one change gesture.
        Message thread (the timer's). */
    void timerCallback() override;

    /** Whether a value waits for the timer. Any thread. */
    bool isPending() const noexcept
    {
        return (pendingWord.load(std::memory_order_acquire) & pendingFlag) != 0;
    }

    /** The points of the current block (native mode under VST3); see LoudnessAutomationPoints. */
    LoudnessAutomationPoints& getAutomationPoints() noexcept { return automationPoints; }

private:
    juce::RangedAudioParameter* getValueParameter() const;
    /** Limited to the range and rounded to its step; an undefined gain is 0 dB. */
    float snap(float gainDb) const;
    void forgetNativeValue() noexcept;
    /** Publishes the value for the timer, or none, in one atomic store. */
    void publishPending(bool isPendingValue, float value) noexcept;
    /** Ends an open gesture now (see endGainChangeWrite). The timer's thread, or while the timer
        does not run. */
    void endGestureOnTimerThread(bool reset);
    /** Ends the gesture if one was requested. The timer's thread, or while the timer does not run. */
    void serveEndRequest();

    /** The pending value's float bits with a flag above them, so that the timer never sees the
        flag of one value with the bits of another. */
    static constexpr std::uint64_t pendingFlag = std::uint64_t{1} << 32;
    enum EndRequest : int
    {
        END_NONE = 0,
        END_GESTURE = 1,
        END_GESTURE_AND_RESET = 2
    };

    LoudnessAutomationPoints automationPoints;
    std::atomic<float> lastNativeValue{0.0f};
    std::atomic<bool> hasLastNativeValue{false};
    std::atomic<std::uint64_t> pendingWord{0};
    /** An EndRequest for the timer's next tick (the strongest one asked for since the last). */
    std::atomic<int> endRequest{END_NONE};
    // Belong to the timer; the audio thread clears them when writing stops (disabled mode,
    // host stopped), hence atomics.
    std::atomic<float> lastNotifiedValue{0.0f};
    std::atomic<bool> hasNotified{false};
    /** The timer's thread only (and construction and destruction, while the timer is stopped). */
    bool gestureOpen = false;
};
} // namespace ryx
