#pragma once

// The processor's editor in test mode ("--unit-tests"), until the full editor holds the test
// window itself: the test window as its only content, and the suites started once it is built.

#include <ryx_loudness/tests/PluginTestGui.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
class LoudnessTestEditor : public juce::AudioProcessorEditor
{
public:
    /** Builds the test window at 1280 x 720 (resizable down to the test-mode minimum) and, as
        its last step, registers the suites on the window's runner. Message thread. */
    explicit LoudnessTestEditor(juce::AudioProcessor& processor);
    /** Destroys the window, which waits for the queued tests. */
    ~LoudnessTestEditor() override;

    void resized() override;

    PluginTestGui& getTestGui() noexcept { return testGui; }

private:
    PluginTestGui testGui;
};
} // namespace ryx
