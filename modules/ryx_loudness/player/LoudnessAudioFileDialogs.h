#pragma once

// The dialogs of the audio-file export: the save chooser for a single file and the window of the
// batch export dialog. The player asks the current provider for each of them, so a test can
// answer them without a person at the screen.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ryx
{
class LoudnessAudioFileExportDialog;

/**
    The standard provider shows the real dialogs modally; derive from it and install the derived
    object with ScopedOverride to answer them. Message thread.
*/
class LoudnessAudioFileDialogs
{
public:
    /** Where the batch export dialog's window goes. */
    struct BatchWindow
    {
        /** The window's background (the Normal role's colour). */
        juce::Colour background;
        /** The window is centred on it; null: on the screen. */
        juce::Component* centreAround = nullptr;
    };

    LoudnessAudioFileDialogs() = default;
    virtual ~LoudnessAudioFileDialogs() = default;
    LoudnessAudioFileDialogs(const LoudnessAudioFileDialogs&) = delete;
    LoudnessAudioFileDialogs& operator=(const LoudnessAudioFileDialogs&) = delete;

    /** "Select an audio file": a modal chooser for saving one "*.wav" file that warns before
        overwriting. An invalid file (juce::File()) when the user cancels or there is no display. */
    virtual juce::File chooseExportTarget();

    /** Shows `dialog` modally in a "Batch Export" window that owns it, closes on Escape, has a
        title bar drawn by the look and feel and cannot be resized. Returns how it ended: 1 OK,
        0 otherwise (also without a display). */
    virtual int runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog> dialog,
                               const BatchWindow& window);

    /** The provider in use: the innermost ScopedOverride's, else the standard one. */
    static LoudnessAudioFileDialogs& current();

    /** Makes `provider` the current one for its lifetime (overrides nest). Message thread. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(LoudnessAudioFileDialogs& provider);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        LoudnessAudioFileDialogs* previous;
    };

private:
    static LoudnessAudioFileDialogs*& installed();
};
} // namespace ryx
