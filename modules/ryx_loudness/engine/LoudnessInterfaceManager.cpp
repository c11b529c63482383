/*
 * Hands one service bundle to a list of observers and keeps each side's record of the other in
 * step. The list lock is taken before an observer's own mutex wherever both are held.
 */
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginMessageThread.h>

#include <mutex>

namespace ryx
{
LoudnessInterfaceManager::~LoudnessInterfaceManager()
{
    const std::unique_lock<std::shared_mutex> lock(observersLock);
    // An observer listed twice loses all its entries for this manager at the first call; the
    // second finds nothing.
    for (auto* observer : observers)
        observer->noteDetached(this);
    observers.clear();
}

void LoudnessInterfaceManager::interfacesChanged()
{
    const std::shared_lock<std::shared_mutex> lock(observersLock);
    for (auto* observer : observers)
    {
        observer->interfacesAboutToChange();
        observer->assignInterfaces(*this);
        observer->interfacesChanged();
    }
}

void LoudnessInterfaceManager::attachObserver(LoudnessInterfaceObserver* observer)
{
    if (observer == nullptr)
        return;
    debugLog("LoudnessInterfaceManager::attachObserver: %s\n", observer->observerName);
    observer->interfacesAboutToChange();
    observer->assignInterfaces(*this);
    observer->interfacesChanged();
    {
        const std::unique_lock<std::shared_mutex> lock(observersLock);
        observers.push_back(observer);
        observer->noteAttached(this);
    }
    // Called with the lock released, so that the observer can attach child observers to this
    // manager from here.
    observer->managerAttached(this);
    observerAttached(observer);
}

void LoudnessInterfaceManager::detachObserver(LoudnessInterfaceObserver* observer)
{
    if (observer == nullptr)
        return;
    debugLog("LoudnessInterfaceManager::detachObserver: %s\n", observer->observerName);
    observerDetached(observer);
    observer->managerDetached(this);
    const std::unique_lock<std::shared_mutex> lock(observersLock);
    // Removes every entry of the observer, as noteDetached does on its side; neither changes
    // anything when it was not attached.
    observers.remove(observer);
    observer->noteDetached(this);
}

int LoudnessInterfaceManager::getNumObservers() const
{
    const std::shared_lock<std::shared_mutex> lock(observersLock);
    return static_cast<int>(observers.size());
}
} // namespace ryx
