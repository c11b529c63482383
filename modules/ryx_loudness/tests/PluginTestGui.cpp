/*
 * Stretches the test table over the whole window and forwards command messages to it; the setSize
 * call in the constructor triggers resized, which gives the table its first bounds.
 */
#include <ryx_loudness/tests/PluginTestGui.h>

namespace ryx
{
PluginTestGui::PluginTestGui()
    : juce::Component("PluginTestGui")
{
    addAndMakeVisible(standard);
    setSize(initialWidth, initialHeight);
}

PluginTestGui::~PluginTestGui() = default;

void PluginTestGui::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void PluginTestGui::resized()
{
    standard.setBounds(0, 0, getWidth(), getHeight());
}

void PluginTestGui::handleCommandMessage(int commandId)
{
    standard.handleCommandMessage(commandId);
}
} // namespace ryx
