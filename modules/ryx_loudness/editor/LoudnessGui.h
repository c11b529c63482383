#pragma once

// Placeholder of the GUI root: an empty component that the editor shows as its content until
// the main view, the header and the slot buttons are built into it. It is already what the
// editor attaches to its interface manager and what it passes the command messages to.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ryx
{
class LoudnessAudioProcessor;

/** The editor's content outside self-test mode. Message thread. */
class LoudnessGui : public LoudnessInterfaceObserver, public juce::Component
{
public:
    /** The stored tab selections of the main view that a parameter reset restores. */
    struct TabIndices
    {
        int main = 0;
        int limiter = 0;
        int gate = 0;
        int leveler = 0;
        int levelerBallistics = 0;
    };

    /** Sets its size to 800 x 420; the editor gives it its own bounds afterwards. */
    explicit LoudnessGui(LoudnessAudioProcessor& processor);
    ~LoudnessGui() override;

    LoudnessGui(const LoudnessGui&) = delete;
    LoudnessGui& operator=(const LoudnessGui&) = delete;

    /** The copy button's text and state for the active slot (no button in the placeholder). */
    void updateCopyButton();
    /** Lays out the current page again (no pages in the placeholder). */
    void refreshPage();

    TabIndices& getTabIndices() noexcept { return tabIndices; }

    /** Commands 0 (apply the changed parameters) and 1 (refresh the page) from the editor; the
        placeholder counts them. */
    void handleCommandMessage(int command) override;
    /** How often command 0 or 1 reached this root (0 for other ids). */
    int getCommandCount(int command) const noexcept;

    LoudnessAudioProcessor& getProcessor() const noexcept { return audioProcessor; }

private:
    LoudnessAudioProcessor& audioProcessor;
    TabIndices tabIndices;
    std::array<int, 2> commandCounts{};
};
} // namespace ryx
