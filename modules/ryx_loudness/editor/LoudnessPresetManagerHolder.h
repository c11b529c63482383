#pragma once

// The window of the preset manager (mode 0) or the theme manager (mode 1).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ryx
{
class LoudnessAudioProcessor;
class LoudnessAudioProcessorEditor;
class LoudnessPresetManager;

/**
    A framework-drawn window, always on top, resizable by its border, that owns the manager as
    its content (800 x 480 at first, also its minimum) and a tooltip window. The content is
    attached to the editor's interface manager, which fills its bundle. Its close button has the
    main view delete the window. Message thread.
*/
class LoudnessPresetManagerHolder : public juce::DocumentWindow
{
public:
    static constexpr int contentWidth = 800;
    static constexpr int contentHeight = 480;

    /** Builds the window and makes it visible. Without an editor the content has no bundle. */
    LoudnessPresetManagerHolder(LoudnessAudioProcessor& processor, LoudnessAudioProcessorEditor* editor,
                                int mode);
    ~LoudnessPresetManagerHolder() override;

    LoudnessPresetManagerHolder(const LoudnessPresetManagerHolder&) = delete;
    LoudnessPresetManagerHolder& operator=(const LoudnessPresetManagerHolder&) = delete;

    /** Clears the main view's slot of this mode, which deletes this window. */
    void closeButtonPressed() override;

    int getMode() const noexcept { return mode; }
    LoudnessPresetManager* getManager() const noexcept { return content; }

private:
    int mode;
    LoudnessPresetManager* content = nullptr;
    LoudnessAudioProcessorEditor* editor;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
};
} // namespace ryx
