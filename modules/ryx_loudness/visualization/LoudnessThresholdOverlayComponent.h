#pragma once

// The transparent child that lies over the whole plot and hands its mouse events, in the
// owner's coordinates, to the handlers the visualization installs.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ryx
{
class LoudnessThresholdOverlayComponent : public juce::Component
{
public:
    using MouseHandler = std::function<void(const juce::MouseEvent&)>;

    /** `owner`: the component the events are converted to (null: left as they are). */
    explicit LoudnessThresholdOverlayComponent(juce::Component* owner = nullptr);

    std::function<bool(juce::Point<float>)> onHitTest;
    MouseHandler onMouseDown, onMouseDrag, onMouseUp, onMouseDoubleClick, onMouseMove, onMouseExit;

    /** The hit-test handler's answer; false without one. */
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& e) override { forward(onMouseDown, e); }
    void mouseDrag(const juce::MouseEvent& e) override { forward(onMouseDrag, e); }
    void mouseUp(const juce::MouseEvent& e) override { forward(onMouseUp, e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { forward(onMouseDoubleClick, e); }
    void mouseMove(const juce::MouseEvent& e) override { forward(onMouseMove, e); }
    void mouseExit(const juce::MouseEvent& e) override { forward(onMouseExit, e); }

private:
    void forward(const MouseHandler& handler, const juce::MouseEvent& e);

    juce::Component* owner = nullptr;
};
} // namespace ryx
