/*
 * Routes mouse events to optional handlers after converting them to the owner's coordinates.
 * Without a hit-test handler the overlay claims no point, so the mouse reaches the components
 * beneath it.
 */
#include <ryx_loudness/visualization/LoudnessThresholdOverlayComponent.h>

namespace ryx
{
LoudnessThresholdOverlayComponent::LoudnessThresholdOverlayComponent(juce::Component* ownerComponent)
    : owner(ownerComponent)
{
    setOpaque(false);
}

bool LoudnessThresholdOverlayComponent::hitTest(int x, int y)
{
    return onHitTest ? onHitTest(juce::Point<int>(x, y).toFloat()) : false;
}

void LoudnessThresholdOverlayComponent::forward(const MouseHandler& handler, const juce::MouseEvent& e)
{
    if (handler)
        handler(owner != nullptr ? e.getEventRelativeTo(owner) : e);
}
} // namespace ryx
