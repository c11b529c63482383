#pragma once

// The content of the "Batch Export" dialog: the export folder and the file-name pattern of a
// batch export, both global settings of the engine.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class Loudness;

/** Shows the engine's `exportDirectory` (read-only; changed through "Browse...") and
    `exportPattern`. "Reset" stores the default pattern at once; "OK" stores both fields and
    ends the enclosing dialog window with 1; "Cancel" ends it with 0. Without an enclosing
    dialog window OK still stores and nothing closes. Message thread. */
class LoudnessAudioFileExportDialog : public juce::Component, public juce::Button::Listener
{
public:
    /** 600 x 140 pixels, filled from the engine's settings. */
    explicit LoudnessAudioFileExportDialog(Loudness& engine);
    ~LoudnessAudioFileExportDialog() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::TextEditor& getDirectoryField() noexcept { return directoryField; }
    juce::TextEditor& getPatternField() noexcept { return patternField; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    /** Layout sizes in pixels. */
    static constexpr int width = 600;
    static constexpr int height = 140;
    static constexpr int margin = 10;
    static constexpr int rowHeight = 22;
    static constexpr int gap = 8;
    static constexpr int sideWidth = 120;

protected:
    /** Browse's modal folder chooser, starting in the home folder; an invalid file when the
        user cancels or no chooser can be shown. */
    virtual juce::File chooseDirectory();

private:
    Loudness* engine;
    juce::Label directoryLabel;
    juce::Label patternLabel;
    juce::TextEditor directoryField;
    juce::TextEditor patternField;
    juce::Label noteLabel;
    juce::TextButton browseButton;
    juce::TextButton resetButton;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
};
} // namespace ryx
