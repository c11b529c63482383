#pragma once

// An object that receives the service bundle from a LoudnessInterfaceManager.

#include <ryx_loudness/framework/LoudnessInterfaces.h>

#include <mutex>
#include <vector>

namespace ryx
{
class LoudnessInterfaceManager;

/** Attached to a manager, the observer holds a copy of the manager's bundle and is told before
    and after every change. Derived classes set `observerName` to their class name (used for
    diagnostics only) and detach themselves from their destructors; as a last guard this base
    detaches from every manager it is still attached to when it is destroyed. Message thread. */
class LoudnessInterfaceObserver : public LoudnessInterfacesAll
{
public:
    LoudnessInterfaceObserver() = default;
    LoudnessInterfaceObserver(const LoudnessInterfaceObserver&) = delete;
    LoudnessInterfaceObserver& operator=(const LoudnessInterfaceObserver&) = delete;
    ~LoudnessInterfaceObserver() override;

    /** After the observer was attached and received the bundle: attach child observers and
        register parameter and engine listeners here. */
    virtual void managerAttached(LoudnessInterfaceManager* /*manager*/) {}
    /** When the observer is being detached (it keeps its last bundle). */
    virtual void managerDetached(LoudnessInterfaceManager* /*manager*/) {}

    /** The derived class's name, for diagnostics. */
    const char* observerName = "LoudnessInterfaceObserver";

private:
    friend class LoudnessInterfaceManager;

    void noteAttached(LoudnessInterfaceManager* manager);
    void noteDetached(LoudnessInterfaceManager* manager);

    std::mutex managersMutex;
    std::vector<LoudnessInterfaceManager*> managers; // one entry per attachment
};
} // namespace ryx
