#pragma once

// A mutex-guarded holder of one enumeration value whose listeners hear every change.

#include <cstdint>
#include <list>
#include <mutex>

namespace ryx
{
/** Holds one value of the enumeration E (stored as int32) and tells its listeners about every
    change. Owners construct it and set their initial state 0. The listeners are called on the
    thread that changed the state, with the machine's mutex held: a listener must not call
    setState or change the listeners of the same machine. */
template <class E> class StateMachine
{
public:
    /** Told about every change of the state. */
    class StateMachineListener
    {
    public:
        virtual ~StateMachineListener() = default;
        virtual void stateChanged(E /*oldState*/, E /*newState*/) {}
    };

    virtual ~StateMachine() = default;

    /** Stores the new state and, when it differs from the current one, calls every listener in
        registration order with the old and the new state, holding the mutex. Setting the
        current state again notifies nobody. Any thread. */
    void setState(E newState)
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        const auto value = static_cast<std::int32_t>(newState);
        if (value == state)
            return;
        const E oldState = static_cast<E>(state);
        state = value;
        for (auto* listener : listeners)
            listener->stateChanged(oldState, newState);
    }

    /** The current state. Any thread. */
    E getState() const
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        return static_cast<E>(state);
    }

    /** Appends a listener (not owned; a second add lists it twice). Any thread, not from a
        listener of this machine. */
    void addStateListener(StateMachineListener* listener)
    {
        if (listener == nullptr)
            return;
        const std::lock_guard<std::mutex> lock(stateMutex);
        listeners.push_back(listener);
    }

    /** Removes every entry of the listener. Any thread, not from a listener of this machine. */
    void removeStateListener(StateMachineListener* listener)
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        listeners.remove(listener);
    }

protected:
    /** Guards the state and the listeners; owners that read and change the state together
        take it themselves. */
    mutable std::mutex stateMutex;
    std::int32_t state = 0;
    std::list<StateMachineListener*> listeners;
};

/** The audio-file player's state. */
enum class AudioFileState : std::int32_t
{
    empty = 0,
    loading = 1,
    loaded = 2,
    optimizing = 3
};

/** The audio-file player's fade. */
enum class AudioFadeState : std::int32_t
{
    idle = 0,
    fadeIn = 1,
    fadeOut = 2
};

/** The update checker's state. */
enum class UpdateCheckState : std::int32_t
{
    idle = 0, // also after a failed check
    checking = 1,
    done = 2
};
} // namespace ryx
