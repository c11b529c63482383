#pragma once

// The GUI root: the editor's content outside self-test mode. It holds the main view, which
// fills it, and draws the header over the main view's top right corner: the light/dark switch
// (and in the gain product the mini-mode button), the A/B/C slot buttons with the copy button,
// and the three role labels. It passes the editor's command messages on to the main view.

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/framework/PluginComponentRow.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ryx
{
class LoudnessAudioProcessor;

/** Message thread. */
class LoudnessGui : public LoudnessInterfaceObserver, public juce::Component, public juce::Button::Listener
{
public:
    /** Gap of the header row, px. */
    static constexpr int headerGap = 4;

    /** Builds the main view as a visible child with the root's bounds; size 800 x 420. The
        header is built when the bundle arrives. */
    explicit LoudnessGui(LoudnessAudioProcessor& processor);
    /** Deletes the header row and the labels before the main view. */
    ~LoudnessGui() override;

    LoudnessGui(const LoudnessGui&) = delete;
    LoudnessGui& operator=(const LoudnessGui&) = delete;

    /** Builds the header again (nothing without a look-and-feel manager). */
    void interfacesChanged() override;
    /** The main view joins (leaves) the same manager. */
    void managerAttached(LoudnessInterfaceManager* manager) override;
    void managerDetached(LoudnessInterfaceManager* manager) override;

    void resized() override;
    /** Recolours the labels, updates the header's visibility, then passes the command to the
        main view. */
    void handleCommandMessage(int command) override;
    /** The slot buttons switch slots; other buttons are ignored. */
    void buttonClicked(juce::Button* button) override;

    /** "A › B" in slot A, "A ‹ B" in slot B; disabled in slot C. */
    void updateCopyButton();
    /** The header shows unless mini mode (gain product) or the visualization-only view is on. */
    void updateHeaderVisibility();
    /** The slot buttons show the processor's active slot (no notification). */
    void updateSlotButtons();
    /** After a parameter reset: slot buttons, copy button, the stored tabs, the page. */
    void resetAfterParameterReset();

    /** Lays out the main view's page again. */
    void refreshPage();

    LoudnessGuiStandard& getMainView() noexcept { return mainView; }
    LoudnessAudioProcessor& getProcessor() const noexcept { return audioProcessor; }

    // The header's parts (null before it is built).
    ComponentRow* getHeaderRow() const noexcept { return m_headerRow.get(); }
    juce::Button* getSlotButton(int slot) const noexcept;
    juce::Button* getCopySlotButton() const noexcept { return m_copySlotButton; }
    juce::Button* getMiniModeButton() const noexcept { return m_miniModeButton; }
    juce::Button* getDarkModeToggle() const noexcept { return m_darkModeToggle; }
    juce::Label* getRoleLabel(int role) const noexcept;

    /** How often command 0 or 1 reached this root (0 for other ids). */
    int getCommandCount(int command) const noexcept;

private:
    void copySlot();

    LoudnessAudioProcessor& audioProcessor;
    LoudnessGuiStandard mainView;
    std::unique_ptr<juce::Label> m_outputLabel;
    std::unique_ptr<juce::Label> m_sourceLabel;
    std::unique_ptr<juce::Label> m_targetLabel;
    std::unique_ptr<ComponentRow> m_headerRow;
    juce::Button* m_darkModeToggle = nullptr;
    juce::TextButton* m_miniModeButton = nullptr;
    juce::TextButton* m_copySlotButton = nullptr;
    std::array<juce::TextButton*, 3> m_slotButtons{};
    std::array<int, 2> commandCounts{};
};
} // namespace ryx
