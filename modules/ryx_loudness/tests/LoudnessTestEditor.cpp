/*
 * Hosts the self tests' GUI as a plugin editor: one child component fills the window, and
 * constructing the editor queues the tests on that child's runner.
 */
#include <ryx_loudness/tests/LoudnessTestEditor.h>

#include <ryx_loudness/editor/LoudnessEditorLimits.h>
#include <ryx_loudness/tests/LoudnessTest.h>

namespace ryx
{
LoudnessTestEditor::LoudnessTestEditor(juce::AudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse)
{
    addAndMakeVisible(testGui);
    setResizable(true, false);
    setResizeLimits(LoudnessEditorLimits::unitTestMinWidth, LoudnessEditorLimits::unitTestMinHeight, 16384,
                    16384);
    // The size change calls resized(), which gives testGui its first bounds.
    setSize(PluginTestGui::initialWidth, PluginTestGui::initialHeight);
    LoudnessTest::startAllTests(&testGui.getRunner());
}

LoudnessTestEditor::~LoudnessTestEditor() = default;

void LoudnessTestEditor::resized()
{
    testGui.setBounds(getLocalBounds());
}
} // namespace ryx
