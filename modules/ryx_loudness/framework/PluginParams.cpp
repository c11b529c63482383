/*
 * Keeps the parameter values in plain arrays and turns each effective write into a synchronous
 * notification. A setter checks the index, clamps to the slot's range, compares with the old
 * value, stores, and then calls the listeners through forEachListener. notifyChangedSince sends
 * the current values through the same setters, with a snapshot standing in for the old values, so
 * bulk changes take the same path. Values and tempo are lock-free, while the listener list is
 * guarded by a lock that NotifyScope takes once per thread and store. The latency tables are
 * filled in the constructor, and no later code here writes to them.
 */
#include "PluginParams.h"

#include "LoudnessParamTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
// Values are shared between threads without a lock; each one is loaded and stored whole.
template <typename T> T loadRelaxed(const T& slot) noexcept
{
    T value;
    // Relaxed order keeps the single value intact but orders nothing else: a thread that sees this
    // slot's new value cannot conclude that slots written earlier are visible too.
    __atomic_load(&slot, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T> void storeRelaxed(T& slot, T value) noexcept
{
    __atomic_store(&slot, &value, __ATOMIC_RELAXED);
}

// The stores whose listener lock this thread holds shared, innermost last: a nested
// notification of the same store takes the lock once, and adding or removing a listener from
// inside a notification (which would wait for itself) is caught.
struct HeldListenerLocks
{
    static constexpr int capacity = 16;
    const void* stores[capacity] = {};
    int count = 0;

    bool holds(const void* store) const noexcept
    {
        // Only the first count entries are valid. Leaving a scope just lowers count, so stale
        // pointers may remain behind it and must not be searched.
        return std::find(stores, stores + count, store) != stores + count;
    }
};

thread_local HeldListenerLocks heldListenerLocks;
} // namespace

/** Holds the listener lock shared for one notification, unless this thread already holds it. */
class PluginParams::NotifyScope
{
public:
    explicit NotifyScope(const PluginParams& owner)
        : params(owner)
    {
        auto& held = heldListenerLocks;
        // A nested scope leaves both flags false, so its destructor does nothing and the outermost
        // scope keeps the lock until its own loop has ended.
        if (held.holds(&params))
            return;
        params.listenersLock.lock_shared();
        locked = true;
        // With 16 stores already recorded the lock is still taken and released, but holds() does
        // not know about it, so a nested notification of that store locks shared again.
        if (held.count < HeldListenerLocks::capacity)
        {
            held.stores[held.count++] = &params;
            recorded = true;
        }
    }

    ~NotifyScope()
    {
        // Scopes are stack objects and end in reverse order, so the entry dropped here is the one
        // this scope added.
        if (recorded)
            --heldListenerLocks.count;
        if (locked)
            params.listenersLock.unlock_shared();
    }

    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

private:
    const PluginParams& params;
    bool locked = false;
    bool recorded = false;
};

float PluginState::getFloat(int index) const noexcept
{
    return index >= 0 && index < kPluginParamFloatCount ? loadRelaxed(floats[index]) : 0.0f;
}

int PluginState::getInt(int index) const noexcept
{
    return index >= 0 && index < kPluginParamIntCount ? loadRelaxed(ints[index]) : 0;
}

bool PluginState::getBool(int index) const noexcept
{
    return index >= 0 && index < kPluginParamBoolCount && loadRelaxed(bools[index]) != 0;
}

// Both tempos start at minus infinity, which marks them as unknown until setPendingBpm or setBpm
// is called.
PluginParams::PluginParams()
    : pendingBpm(-std::numeric_limits<float>::infinity())
    , appliedBpm(-std::numeric_limits<float>::infinity())
{
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    // Turns a table row's flag bits into 0 or 1. The limiter-only bit counts for whichever flag is
    // asked about: a row carrying just that bit gets 1 in both the latency and the deferred table
    // in the limiter product, and 0 in both in the other products.
    const auto latencyOf = [limiter](std::uint16_t flags, std::uint16_t own) -> std::uint8_t
    { return (flags & own) != 0 || (limiter && (flags & LOUDNESS_PARAM_LIMITER_LATENCY) != 0) ? 1 : 0; };
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        const auto flags = LoudnessParamTables::floatRow(i).flags;
        latencyFloat[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY);
        deferredFloat[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY_DEFERRED);
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        const auto flags = LoudnessParamTables::intRow(i).flags;
        latencyInt[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY);
        deferredInt[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY_DEFERRED);
    }
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        const auto flags = LoudnessParamTables::boolRow(i).flags;
        latencyBool[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY);
        deferredBool[i] = latencyOf(flags, LOUDNESS_PARAM_LATENCY_DEFERRED);
    }
}

PluginParams::~PluginParams() = default;

// The loop walks the vector directly, so the list must not change while it runs; the shared lock
// keeps out addListener and removeListener on other threads.
template <typename Fn> void PluginParams::forEachListener(Fn&& fn)
{
    NotifyScope scope(*this);
    for (auto* listener : listeners)
        fn(*listener);
}

void PluginParams::setFloat(int index, float value, bool transient, const PluginState* compare)
{
    if (index < 0 || index >= kPluginParamFloatCount)
        return;
    const auto& range = floatRanges[index];
    // Infinities and NaN skip the clamp and are stored as given even in a ranged slot, so minus
    // infinity survives as a level.
    if (range.ranged && std::isfinite(value))
    {
        // An empty range pins the slot to its minimum. With 0 to 10, -1 becomes 0 and 12 becomes
        // 10; with 3 to 3, 7 becomes 3.
        if (range.max <= range.min || value < range.min)
            value = range.min;
        else
            value = std::min(value, range.max);
    }
    // With a snapshot, the test is against the snapshot and not the live slot. If the slot already
    // holds 5 and the snapshot 2, passing 5 stores 5 again and reports 2 to 5; without the
    // snapshot nothing would be reported.
    const float old = compare != nullptr ? compare->getFloat(index) : getFloat(index);
    if (old == value)
        return;
    // Stored before the listeners run, so a callback that reads the slot back gets the new value.
    storeRelaxed(floats[index], value);
    forEachListener([&](PluginParamsListener& l) { l.floatParameterChanged(index, old, value, transient); });
}

void PluginParams::setInt(int index, int value, bool transient, const PluginState* compare)
{
    if (index < 0 || index >= kPluginParamIntCount)
        return;
    const auto& range = intRanges[index];
    if (range.ranged)
    {
        if (range.max <= range.min || value < range.min)
            value = range.min;
        else
            value = std::min(value, range.max);
    }
    const int old = compare != nullptr ? compare->getInt(index) : getInt(index);
    if (old == value)
        return;
    storeRelaxed(ints[index], static_cast<std::int32_t>(value));
    forEachListener([&](PluginParamsListener& l) { l.intParameterChanged(index, old, value, transient); });
}

void PluginParams::setBool(int index, bool value, bool transient, const PluginState* compare)
{
    if (index < 0 || index >= kPluginParamBoolCount)
        return;
    const auto& range = boolRanges[index];
    // A slot ranged to (true, true) turns a request for false into true; (false, true) lets both
    // values through.
    if (range.ranged && range.low == range.high)
        value = range.low;
    const bool old = compare != nullptr ? compare->getBool(index) : getBool(index);
    if (old == value)
        return;
    storeRelaxed(bools[index], static_cast<std::uint8_t>(value ? 1 : 0));
    forEachListener([&](PluginParamsListener& l) { l.boolParameterChanged(index, old, value, transient); });
}

// Each value is read when its turn comes, not up front. If a listener changes a slot that is still
// to be visited, that change is reported at once and the slot is compared with the snapshot again
// later, so listeners must cope with hearing about it twice.
void PluginParams::notifyChangedSince(const PluginState& previous, bool transient)
{
    for (const bool latencyPass : {true, false})
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if ((latencyFloat[i] != 0) == latencyPass)
                setFloat(i, getFloat(i), transient, &previous);
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if ((latencyInt[i] != 0) == latencyPass)
                setInt(i, getInt(i), transient, &previous);
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if ((latencyBool[i] != 0) == latencyPass)
                setBool(i, getBool(i), transient, &previous);
    }
}

void PluginParams::notifyAllChanged()
{
    forEachListener([](PluginParamsListener& l) { l.allParametersChanged(); });
}

float PluginParams::getSampleRate() const
{
    return sampleRate.load(std::memory_order_relaxed);
}

void PluginParams::setSampleRate(float rate)
{
    sampleRate.store(rate > 1.0f ? rate : 1.0f, std::memory_order_relaxed);
}

float PluginParams::getPendingBpm() const
{
    return pendingBpm.load(std::memory_order_relaxed);
}

void PluginParams::setPendingBpm(float bpm)
{
    pendingBpm.store(bpm, std::memory_order_relaxed);
}

float PluginParams::getBpm() const
{
    return appliedBpm.load(std::memory_order_relaxed);
}

// These are two separate stores, so another thread can briefly see the new pending tempo beside
// the old applied one.
void PluginParams::setBpm(float bpm)
{
    pendingBpm.store(bpm, std::memory_order_relaxed);
    appliedBpm.store(bpm, std::memory_order_relaxed);
}

float PluginParams::getLookaheadMs() const
{
    return getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
}

bool PluginParams::isTransientParamFloat(int index) noexcept
{
    return index == PLUGIN_PARAM_FLOAT_GAIN_REDUCTION || index == PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE;
}

bool PluginParams::isLatencyFloatParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamFloatCount && latencyFloat[index] != 0;
}

bool PluginParams::isLatencyIntParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamIntCount && latencyInt[index] != 0;
}

bool PluginParams::isLatencyBoolParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamBoolCount && latencyBool[index] != 0;
}

bool PluginParams::isLatencyDeferredFloatParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamFloatCount && deferredFloat[index] != 0;
}

bool PluginParams::isLatencyDeferredIntParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamIntCount && deferredInt[index] != 0;
}

bool PluginParams::isLatencyDeferredBoolParam(int index) const noexcept
{
    return index >= 0 && index < kPluginParamBoolCount && deferredBool[index] != 0;
}

// The bounds may come in either order: (10, 0) ranges the slot from 0 to 10. The value already
// stored is left alone and is clamped only by the next setter call. A negative or NaN interval
// becomes 0.
void PluginParams::setFloatRange(int index, float a, float b, float interval)
{
    if (index < 0 || index >= kPluginParamFloatCount)
        return;
    floatRanges[index] = {std::min(a, b), std::max(a, b), interval > 0.0f ? interval : 0.0f, true};
}

void PluginParams::setIntRange(int index, int a, int b)
{
    if (index < 0 || index >= kPluginParamIntCount)
        return;
    intRanges[index] = {std::min(a, b), std::max(a, b), true};
}

void PluginParams::setBoolRange(int index, bool low)
{
    if (index < 0 || index >= kPluginParamBoolCount)
        return;
    boolRanges[index] = {low, true, true};
}

bool PluginParams::getFloatRange(int index, float& min, float& max) const
{
    // Cleared first, so the caller gets defined outputs even when the result is false.
    min = max = 0.0f;
    if (index < 0 || index >= kPluginParamFloatCount || !floatRanges[index].ranged)
        return false;
    min = floatRanges[index].min;
    max = floatRanges[index].max;
    return true;
}

bool PluginParams::getIntRange(int index, int& min, int& max) const
{
    min = max = 0;
    if (index < 0 || index >= kPluginParamIntCount || !intRanges[index].ranged)
        return false;
    min = intRanges[index].min;
    max = intRanges[index].max;
    return true;
}

bool PluginParams::getBoolRange(int index, bool& low, bool& high) const
{
    low = high = false;
    if (index < 0 || index >= kPluginParamBoolCount || !boolRanges[index].ranged)
        return false;
    low = boolRanges[index].low;
    high = boolRanges[index].high;
    return true;
}

void PluginParams::addListener(PluginParamsListener* listener)
{
    // Called from inside a notification of this store, the exclusive lock would wait forever.
    jassert(!heldListenerLocks.holds(this));
    std::unique_lock lock(listenersLock);
    // Appending can move the vector's storage, which would break a loop in forEachListener; hence
    // the exclusive lock.
    listeners.push_back(listener);
}

void PluginParams::removeListener(PluginParamsListener* listener)
{
    jassert(!heldListenerLocks.holds(this));
    std::unique_lock lock(listenersLock);
    // Once this returns, every entry is gone and notifications that were running have finished, so
    // the listener can then be destroyed.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
} // namespace ryx
