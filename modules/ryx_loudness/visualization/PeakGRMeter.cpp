#include <ryx_loudness/visualization/PeakGRMeter.h>

#include <ryx_loudness/engine/LoudnessInterfaceManager.h>

namespace ryx
{
PeakGRMeter::PeakGRMeter(LoudnessInterfaceManager* owner)
    : manager(owner)
{
    observerName = "PeakGRMeter";
    if (manager != nullptr)
        manager->attachObserver(this);
    setInterceptsMouseClicks(true, false);
    setComponentID("PeakGRMeter");
}

PeakGRMeter::~PeakGRMeter()
{
    if (manager != nullptr)
        manager->detachObserver(this);
}
} // namespace ryx
