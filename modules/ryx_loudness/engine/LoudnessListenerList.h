#pragma once

// The engine's registry of event listeners, guarded by a reader/writer lock: shared while an
// event is delivered (so events may run at once on several threads), exclusive while the list
// changes.

#include <ryx_loudness/engine/LoudnessListener.h>

#include <list>
#include <shared_mutex>

namespace ryx
{
class LoudnessListenerList
{
public:
    /** Appends a listener (not owned; a second add lists it twice). Any thread, never from a
        callback of this list. */
    void add(LoudnessListener* listener);

    /** Removes every entry of the listener. Any thread, never from a callback of this list. */
    void remove(LoudnessListener* listener);

    /** Number of entries. Any thread. */
    int size() const;

    /** Calls `callback(listener)` on every entry in registration order, holding the lock
        shared for the whole walk. Runs on the calling thread. */
    template <class Callback> void call(Callback&& callback) const
    {
        const std::shared_lock<std::shared_mutex> lock(listenersLock);
        for (auto* listener : listeners)
            callback(*listener);
    }

private:
    mutable std::shared_mutex listenersLock;
    std::list<LoudnessListener*> listeners;
};
} // namespace ryx
