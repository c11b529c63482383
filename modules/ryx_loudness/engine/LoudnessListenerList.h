#pragma once

// The engine's registry of event listeners, guarded by a reader/writer lock: shared while an
// event is delivered (so events may run at once on several threads), exclusive while the list
// changes. Listeners take the engine's and the processor's locks, and those locks' holders
// deliver events in turn; a reader therefore never waits for a waiting writer (see
// PluginReaderPreferringLock), so two deliveries on two threads cannot deadlock behind an add
// or a remove.

#include <ryx_loudness/engine/LoudnessListener.h>
#include <ryx_loudness/framework/PluginReaderPreferringLock.h>

#include <list>
#include <mutex>
#include <shared_mutex>

namespace ryx
{
class LoudnessListenerList
{
public:
    /** Appends a listener (not owned; a second add lists it twice). Any thread, never from a
        callback of this list, and holding none of the locks a listener takes. */
    void add(LoudnessListener* listener);

    /** Removes every entry of the listener; waits for deliveries in progress. Any thread, never
        from a callback of this list, and holding none of the locks a listener takes. */
    void remove(LoudnessListener* listener);

    /** Number of entries. Any thread. */
    int size() const;

    /** Calls `callback(listener)` on every entry in registration order, holding the lock
        shared for the whole walk. Runs on the calling thread. */
    template <class Callback> void call(Callback&& callback) const
    {
        const std::shared_lock lock(listenersLock);
        for (auto* listener : listeners)
            callback(*listener);
    }

private:
    mutable PluginReaderPreferringLock listenersLock;
    std::list<LoudnessListener*> listeners;
};
} // namespace ryx
