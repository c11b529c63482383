/*
 * Builds the manager window around a content component it owns, and takes it down again. The
 * constructor keeps a raw pointer to the content, registers it with the editor, sizes it and hands
 * ownership to the window, which styles itself through the content's look-and-feel manager. The
 * destructor therefore releases everything that leans on the content before deleting it.
 */
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/editor/LoudnessPresetManager.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

namespace ryx
{
LoudnessPresetManagerHolder::LoudnessPresetManagerHolder(LoudnessAudioProcessor& /*processor*/,
                                                         LoudnessAudioProcessorEditor* editorToUse,
                                                         int modeToUse)
    : juce::DocumentWindow(
          modeToUse == 0 ? "Preset Manager" : "Theme Manager",
          juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::closeButton, true)
    , mode(modeToUse)
    , editor(editorToUse)
{
    setUsingNativeTitleBar(false);
    auto manager = std::make_unique<LoudnessPresetManager>(mode);
    content = manager.get();
    if (editor != nullptr)
        editor->attachObserver(content);
    content->setHiddenCount(mode == LoudnessPresetManager::presetMode ? 1 : 0);
    content->setSize(contentWidth, contentHeight);
    setContentOwned(manager.release(), true);

    tooltipWindow = std::make_unique<juce::TooltipWindow>(this);
    LoudnessGuiLookAndFeel::apply(content->lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *content);
    LoudnessGuiLookAndFeel::apply(content->lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *this);

    setResizable(true, false);
    // The window has already fitted itself to the content, so its current size, title bar and
    // border included, becomes the minimum.
    setResizeLimits(getWidth(), getHeight(), 1 << 29, 1 << 29);
    setAlwaysOnTop(true);
    setVisible(true);
}

LoudnessPresetManagerHolder::~LoudnessPresetManagerHolder()
{
    tooltipWindow.reset();
    // Must come before the content goes, because the look and feel was applied through the
    // content's manager.
    setLookAndFeel(nullptr);
    clearContentComponent();
}

void LoudnessPresetManagerHolder::closeButtonPressed()
{
    // The first branch deletes this window, so no member may be touched after the call.
    if (content != nullptr && content->guiStandard != nullptr)
        content->guiStandard->closePresetManager(mode);
    else
        setVisible(false);
}
} // namespace ryx
