#pragma once

// The owner of the authoritative service bundle, which it pushes to its attached observers.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/framework/LoudnessInterfaces.h>

#include <list>
#include <shared_mutex>

namespace ryx
{
/** Keeps a list of observers (not owned, in attachment order, duplicates allowed) and gives
    them its bundle. To change the bundle, call interfacesAboutToChange(), assign the pointers,
    then interfacesChanged(), which broadcasts. Attach, detach and broadcasts run on the message
    thread; the broadcast holds the list lock shared for the whole walk, so an observer's
    interfacesAboutToChange/interfacesChanged must not attach or detach on the same manager. */
class LoudnessInterfaceManager : public LoudnessInterfacesAll
{
public:
    LoudnessInterfaceManager() = default;
    LoudnessInterfaceManager(const LoudnessInterfaceManager&) = delete;
    LoudnessInterfaceManager& operator=(const LoudnessInterfaceManager&) = delete;

    /** Forgets the observers without calling them (they learn that they are no longer
        attached, so their own destruction does not reach back here). */
    ~LoudnessInterfaceManager() override;

    /** The broadcast: for every observer in list order its interfacesAboutToChange, a copy of
        the eight pointers, its interfacesChanged. */
    void interfacesChanged() override;

    /** In order: debug line; the observer's interfacesAboutToChange; the bundle copied into it;
        its interfacesChanged; appended to the list; its managerAttached; observerAttached. */
    void attachObserver(LoudnessInterfaceObserver* observer);

    /** In order: debug line; observerDetached; the observer's managerDetached; every entry of
        it removed from the list. Also for an observer that is not attached. */
    void detachObserver(LoudnessInterfaceObserver* observer);

    /** Hook after an observer was attached. */
    virtual void observerAttached(LoudnessInterfaceObserver* /*observer*/) {}
    /** Hook when an observer is being detached. */
    virtual void observerDetached(LoudnessInterfaceObserver* /*observer*/) {}

    /** Number of list entries (an observer attached twice counts twice). */
    int getNumObservers() const;

protected:
    mutable std::shared_mutex observersLock;
    std::list<LoudnessInterfaceObserver*> observers;
};
} // namespace ryx
