#pragma once

// The test window that the editor shows in test mode ("--unit-tests"): a grey frame around the
// test table, 1280 x 720 at first.

#include <ryx_loudness/tests/PluginTestGuiStandard.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class PluginTestGui : public juce::Component
{
public:
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;
    static constexpr juce::uint32 backgroundColour = 0xff505050;

    /** Builds the table (and with it the runner). Message thread. */
    PluginTestGui();
    /** Destroys the table, which first waits for the queued tests. Message thread. */
    ~PluginTestGui() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Passes the command on to the table. */
    void handleCommandMessage(int commandId) override;

    PluginTestGuiStandard& getStandard() noexcept { return standard; }
    /** The runner that the test registration is handed. */
    PluginTests& getRunner() noexcept { return standard; }

private:
    PluginTestGuiStandard standard;
};
} // namespace ryx
