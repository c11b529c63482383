#pragma once

// The indexed parameter store: 204 float, 72 int and 86 bool values with per-slot clamp ranges,
// latency flags, the processing sample rate and tempo, and the listeners that hear every change.

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/framework/PluginReaderPreferringLock.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace ryx
{
/** Reset veto: asked (kind, index) with the kind numbered as PluginParamKind; true keeps the
    slot's current value. */
using PluginParamVeto = std::function<bool(int kind, int index)>;

/** The raw parameter values, a plain copyable record. Assigning one PluginState to another
    copies every value without notifying anybody (see PluginParams::notifyChangedSince).
    Prefer the accessors of PluginParams, which read and write each value whole. */
struct PluginState
{
    float floats[kPluginParamFloatCount] = {};
    std::int32_t ints[kPluginParamIntCount] = {};
    std::uint8_t bools[kPluginParamBoolCount] = {}; // 0 or 1

    /** Value of a slot, 0 / 0.0 / false for an index outside the kind's slots. Any thread. */
    float getFloat(int index) const noexcept;
    int getInt(int index) const noexcept;
    bool getBool(int index) const noexcept;
};

/** Clamp range of a float slot. Unranged slots store every value unchanged. */
struct FloatRange
{
    float min = 0.0f;
    float max = 0.0f;
    float interval = 0.0f; // step of the host parameter, 0 for continuous; not used for clamping
    bool ranged = false;
};

/** Clamp range of an int slot. */
struct IntRange
{
    int min = 0;
    int max = 0;
    bool ranged = false;
};

/** Allowed values of a bool slot: low == high forces the value, low != high allows both. */
struct BoolRange
{
    bool low = false;
    bool high = false;
    bool ranged = false;
};

/** The generic parameter store.

    Values are read and written without a lock from any thread (each value is stored and loaded
    whole); setters clamp, store and then notify every listener synchronously on the calling
    thread under the listener lock held shared. Nested notifications (a listener calling a
    setter of the same store) run at once on the same thread without taking the lock again.
    addListener and removeListener take the lock exclusively: never call them from a callback.

    Getters and setters never allocate; the audio thread writes the gain-reduction value
    through them for every block. */
class PluginParams : public PluginState
{
public:
    PluginParams();
    virtual ~PluginParams();

    PluginParams(const PluginParams&) = delete;
    PluginParams& operator=(const PluginParams&) = delete;

    /** Writes the defaults of the general group and/or the block-size group; `transient` is
        passed to every listener. The veto, when set, is asked (kind, index) with the kinds
        numbered as PluginParamKind (0 int, 1 float, 2 bool) and keeps the slot when it
        returns true. */
    virtual void resetParams(bool general, bool blockSize, bool transient,
                             const PluginParamVeto& veto = {}) = 0;

    /** Tells the listeners every difference between `previous` and the current values: slots
        with the latency flag first, then the others; within each pass floats, ints, bools in
        index order. Values stay as they are (ranged floats and ints are clamped again). */
    virtual void notifyChangedSince(const PluginState& previous, bool transient);

    /** allParametersChanged on every listener. */
    virtual void notifyAllChanged();

    /** Block size (hop of the loudness evaluation) in samples. */
    virtual int getBlocksize() const = 0;

    /** Processing sample rate in Hz, never below 1. */
    virtual float getSampleRate() const;
    /** Stores rate when it is above 1, else 1 (also for NaN). Written by the prepare path. */
    virtual void setSampleRate(float rate);

    /** Host tempo of the latest audio block in BPM, minus infinity while unknown. */
    virtual float getPendingBpm() const;
    /** Stores the pending tempo only (called by the processor for every block). */
    virtual void setPendingBpm(float bpm);
    /** Tempo in BPM at which the tempo-relative sizes were last applied, -inf while unknown. */
    virtual float getBpm() const;
    /** Stores both the pending and the applied tempo. */
    virtual void setBpm(float bpm);

    /** Look-ahead in milliseconds (float lookaheadMsV2). */
    virtual float getLookaheadMs() const;

    // Values. Any thread; an index outside the kind's slots reads 0 / false and is ignored by
    // the setters. `compare`, when given, supplies the old value instead of the stored one.
    using PluginState::getBool;
    using PluginState::getFloat;
    using PluginState::getInt;
    void setFloat(int index, float value, bool transient = false, const PluginState* compare = nullptr);
    void setInt(int index, int value, bool transient = false, const PluginState* compare = nullptr);
    void setBool(int index, bool value, bool transient = false, const PluginState* compare = nullptr);

    /** True for the output values gainReduction (100) and gainChangeWrite (195), which presets,
        slot recall and the GUI's change propagation leave out. */
    static bool isTransientParamFloat(int index) noexcept;

    /** Latency flags: a change of a flagged slot alters the processing latency. False outside
        the kind's slots. */
    bool isLatencyFloatParam(int index) const noexcept;
    bool isLatencyIntParam(int index) const noexcept;
    bool isLatencyBoolParam(int index) const noexcept;
    /** Deferred flags: host changes of these slots are held back by the processor. */
    bool isLatencyDeferredFloatParam(int index) const noexcept;
    bool isLatencyDeferredIntParam(int index) const noexcept;
    bool isLatencyDeferredBoolParam(int index) const noexcept;

    // Ranges. Written by the processor on the message thread while it publishes host
    // parameters, before audio runs; an index outside the kind's slots is ignored.
    /** Ranges the float slot from the smaller to the larger of a and b. */
    void setFloatRange(int index, float a, float b, float interval = 0.0f);
    /** Ranges the int slot from the smaller to the larger of a and b. */
    void setIntRange(int index, int a, int b);
    /** Ranges the bool slot to (low, true): low true fixes the slot to true. */
    void setBoolRange(int index, bool low);
    /** False when the slot is unranged (the outputs are then 0 / false). */
    bool getFloatRange(int index, float& min, float& max) const;
    bool getIntRange(int index, int& min, int& max) const;
    bool getBoolRange(int index, bool& low, bool& high) const;

    // Listeners, in order of registration; a pointer added twice is notified twice.
    /** Appends the listener (exclusive lock; waits for running notifications). */
    void addListener(PluginParamsListener* listener);
    /** Removes every entry holding the listener (exclusive lock). */
    void removeListener(PluginParamsListener* listener);

    /** Static texts of the slots; they live for the whole program. */
    static const char* getFloatParamId(int index) noexcept;          // outside: "blockSize"
    static const char* getFloatParamName(int index) noexcept;        // outside: "Blocksize (samples)"
    static const char* getFloatParamLabel(int index) noexcept;       // outside: ""
    static const char* getFloatParamDescription(int index) noexcept; // outside: ""
    static const char* getIntParamId(int index) noexcept;            // outside: "blockSizeUnits"
    static const char* getIntParamName(int index) noexcept;          // outside: "Blocksize Units"
    static const char* getIntParamDescription(int index) noexcept;   // outside: that of slot 0
    static const char* getBoolParamId(int index) noexcept;           // outside: that of slot 0
    static const char* getBoolParamName(int index) noexcept;         // outside: that of slot 0
    static const char* getBoolParamLabel(int index) noexcept;        // outside: that of slot 0
    static const char* getBoolParamDescription(int index) noexcept;  // outside: that of slot 0

    /** Samples processed so far; the block processing adds each block's length. */
    std::atomic<std::uint64_t> processedSamples{0};

private:
    template <typename Fn> void forEachListener(Fn&& fn);

    std::atomic<float> sampleRate{1.0f};
    std::atomic<float> pendingBpm;
    std::atomic<float> appliedBpm;

    std::uint8_t latencyFloat[kPluginParamFloatCount] = {};
    std::uint8_t latencyInt[kPluginParamIntCount] = {};
    std::uint8_t latencyBool[kPluginParamBoolCount] = {};
    std::uint8_t deferredFloat[kPluginParamFloatCount] = {};
    std::uint8_t deferredInt[kPluginParamIntCount] = {};
    std::uint8_t deferredBool[kPluginParamBoolCount] = {};

    FloatRange floatRanges[kPluginParamFloatCount];
    IntRange intRanges[kPluginParamIntCount];
    BoolRange boolRanges[kPluginParamBoolCount];

    mutable PluginReaderPreferringLock listenersLock;
    std::vector<PluginParamsListener*> listeners;

    class NotifyScope;
};
} // namespace ryx
