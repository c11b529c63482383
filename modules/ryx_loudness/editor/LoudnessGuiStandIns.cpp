/*
 * Keeps a plot rectangle and lays the threshold overlay exactly over it; the engine pointer is
 * taken once, at construction, from the editor's processor.
 */
#include <ryx_loudness/editor/LoudnessGuiStandIns.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

namespace ryx
{
LoudnessVisualizationStandIn::LoudnessVisualizationStandIn(LoudnessAudioProcessorEditor* editor)
    : juce::Component("LoudnessVisualizationComponent")
{
    if (editor != nullptr)
        engine = &editor->getLoudnessProcessor().getEngine();
    addAndMakeVisible(thresholdOverlay);
    // The overlay passes clicks through to the plot.
    thresholdOverlay.setInterceptsMouseClicks(false, false);
}

LoudnessVisualizationStandIn::~LoudnessVisualizationStandIn() = default;

void LoudnessVisualizationStandIn::setVisualizationArea(juce::Rectangle<int> area)
{
    plotArea = area;
    thresholdOverlay.setBounds(area);
}

void LoudnessVisualizationStandIn::setVisualizationAreaToBounds()
{
    setVisualizationArea(getLocalBounds());
}

void LoudnessVisualizationStandIn::resized()
{
    // A resize keeps the stored plot area, so a caller that wants the whole component covered must
    // call setVisualizationAreaToBounds again afterwards.
    thresholdOverlay.setBounds(plotArea);
}

} // namespace ryx
