/*
 * Rounds dragged values to the nearest multiple of snapStep when the suffix names a level unit:
 * 3.27 dB becomes about 3.3 dB.
 */
#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>

#include <cmath>

namespace ryx
{
bool LoudnessDragSnapSlider::suffixSnaps(const juce::String& suffix)
{
    return suffix.contains("dB") || suffix.contains("LU");
}

double LoudnessDragSnapSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    if (dragMode == notDragging || !suffixSnaps(getTextValueSuffix()))
        return attemptedValue;
    return std::round(attemptedValue / snapStep) * snapStep;
}
} // namespace ryx
