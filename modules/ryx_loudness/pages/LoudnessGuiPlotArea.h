#pragma once

// What the page layouts need of the loudness visualization: the component that draws the plot,
// its peak and gain-reduction meter, the plot area and the room its axis labels take. The main
// view hands it to the tab (LoudnessGuiTab::getPlotArea); the layouts never hold on to it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
/** Message thread. */
class LoudnessGuiPlotArea
{
public:
    virtual ~LoudnessGuiPlotArea() = default;

    /** The visualization component (named "LoudnessVisualizationComponent"). */
    virtual juce::Component& getPlotComponent() = 0;
    /** The peak and gain-reduction meter, a child of the main view; null when there is none. */
    virtual juce::Component* getPeakMeter() = 0;
    /** Stores the plot area in the plot component's coordinates; an empty area hides the plot. */
    virtual void setVisualizationArea(const juce::Rectangle<float>& area) = 0;
    /** The plot area last stored, in the plot component's coordinates. */
    virtual juce::Rectangle<float> getVisualizationArea() = 0;
    /** The area less the width and height the shown axis labels take. */
    virtual juce::Rectangle<float> getAreaWithoutAxisLabels(juce::Rectangle<float> area) = 0;
    /** Width of the vertical-axis labels and height of the horizontal-axis labels, px (the
        limiter product's plot trims by one of them). */
    virtual float getVerticalAxisLabelWidth() = 0;
    virtual float getHorizontalAxisLabelHeight() = 0;
};
} // namespace ryx
