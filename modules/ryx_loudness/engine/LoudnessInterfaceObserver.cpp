/*
 * Keeps one back-reference per attachment, so that an observer being destroyed can detach from its
 * remaining managers.
 */
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>

#include <algorithm>

namespace ryx
{
LoudnessInterfaceObserver::~LoudnessInterfaceObserver()
{
    for (;;)
    {
        LoudnessInterfaceManager* manager = nullptr;
        {
            // The lock must end before detachObserver, which locks the same mutex again through
            // noteDetached. That call erases every entry of the manager, so each pass shortens the
            // list and the loop ends.
            const std::lock_guard<std::mutex> lock(managersMutex);
            if (managers.empty())
                break;
            manager = managers.back();
        }
        manager->detachObserver(this);
    }
}

void LoudnessInterfaceObserver::noteAttached(LoudnessInterfaceManager* manager)
{
    const std::lock_guard<std::mutex> lock(managersMutex);
    managers.push_back(manager);
}

void LoudnessInterfaceObserver::noteDetached(LoudnessInterfaceManager* manager)
{
    const std::lock_guard<std::mutex> lock(managersMutex);
    managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
}
} // namespace ryx
