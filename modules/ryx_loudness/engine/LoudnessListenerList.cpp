/*
 * Registers and removes engine listeners under an exclusive lock and counts them under a shared
 * one, so counts can run side by side; a null listener is never added.
 */
#include <ryx_loudness/engine/LoudnessListenerList.h>

#include <mutex>
#include <shared_mutex>

namespace ryx
{
void LoudnessListenerList::add(LoudnessListener* listener)
{
    if (listener == nullptr)
        return;
    const std::unique_lock lock(listenersLock);
    listeners.push_back(listener);
}

void LoudnessListenerList::remove(LoudnessListener* listener)
{
    const std::unique_lock lock(listenersLock);
    listeners.remove(listener);
}

int LoudnessListenerList::size() const
{
    const std::shared_lock lock(listenersLock);
    return static_cast<int>(listeners.size());
}
} // namespace ryx
