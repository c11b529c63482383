#pragma once

// Stand-in for the part of the main view that is built elsewhere: the visualization, with its
// peak meter and threshold overlay. It has the name, children and the few operations the main
// view calls, and no content of its own.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class LoudnessAudioProcessorEditor;
class Loudness;

/** Stand-in of the visualization: a component named "LoudnessVisualizationComponent" with the
    plot area and two children, the peak and gain-reduction meter and the threshold overlay. It
    draws nothing (the editor's frame does). Message thread. */
class LoudnessVisualizationStandIn : public juce::Component
{
public:
    explicit LoudnessVisualizationStandIn(LoudnessAudioProcessorEditor* editor);
    ~LoudnessVisualizationStandIn() override;

    /** The plot area, in the visualization's coordinates. */
    void setVisualizationArea(juce::Rectangle<int> area);
    /** The plot area becomes the whole component. */
    void setVisualizationAreaToBounds();
    juce::Rectangle<int> getVisualizationArea() const noexcept { return plotArea; }

    /** The engine it draws: the editor's processor's engine; null without an editor. */
    Loudness* getEngine() const noexcept { return engine; }

    juce::Component& getPeakGRMeter() noexcept { return peakMeter; }
    juce::Component& getThresholdOverlay() noexcept { return thresholdOverlay; }

    void resized() override;

private:
    Loudness* engine = nullptr;
    juce::Rectangle<int> plotArea;
    juce::Component peakMeter{"PeakGRMeter"};
    juce::Component thresholdOverlay{"LoudnessThresholdOverlayComponent"};
};

} // namespace ryx
