#pragma once

// The dialogs the GUI opens: modal alert windows (with an optional text field), call-out boxes,
// colour selectors and file choosers. The GUI asks the current provider for each of them, so a
// test can install its own provider and answer the dialogs without a person at the screen.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ryx
{
/**
    The standard provider shows real dialogs; derive from it and install the derived object
    with ScopedOverride to answer them in tests. Message thread.
*/
class LoudnessDialogProvider
{
public:
    /** A modal alert window. */
    struct AlertRequest
    {
        /** Title, message, icon, button texts and the associated component. Button i returns
            i + 1, the last button 0 (JUCE's convention); Return presses the first button and
            Escape the last. */
        juce::MessageBoxOptions options;
        /** The window's look and feel; null: the associated component's, else the default. */
        juce::LookAndFeel* lookAndFeel = nullptr;
        /** With a name, the window holds a single-line text field of that name showing
            `textFieldInitial`, labelled `textFieldLabel`; the field takes the keyboard focus
            and selects its whole text when it gets it. */
        juce::String textFieldName;
        juce::String textFieldInitial;
        juce::String textFieldLabel;
    };

    /** What the user chose in an alert window. */
    struct AlertAnswer
    {
        /** The result of the pressed button; 0 when the window was closed otherwise. */
        int result = 0;
        /** The text field's content (empty without a field). */
        juce::String text;
    };

    /** A file to open or to save. */
    struct FileRequest
    {
        juce::String title;
        /** The folder or file the chooser starts at. */
        juce::File initial;
        /** Wildcard patterns, such as "*.preset;*.json"; empty: every file. */
        juce::String patterns;
        /** Save instead of open (the chooser asks before overwriting). */
        bool save = false;
    };

    LoudnessDialogProvider() = default;
    virtual ~LoudnessDialogProvider() = default;
    LoudnessDialogProvider(const LoudnessDialogProvider&) = delete;
    LoudnessDialogProvider& operator=(const LoudnessDialogProvider&) = delete;

    /** Shows the alert window and waits in a modal loop until a button closes it (the GUI
        keeps handling events meanwhile). */
    virtual AlertAnswer runAlert(const AlertRequest& request);

    /** Opens `content` in a call-out box pointing at `screenArea` (screen coordinates; within
        `parent`'s coordinates when a parent is given) and returns at once; the box owns the
        content and deletes it when it closes. Returns the box, null when there was no content. */
    virtual juce::CallOutBox* launchCallOut(std::unique_ptr<juce::Component> content,
                                            juce::Rectangle<int> screenArea, juce::Component* parent);

    /** A new colour selector with juce::ColourSelector's flags. */
    virtual std::unique_ptr<juce::ColourSelector> createColourSelector(int flags);

    /** Waits in a modal loop for the user to choose a file; an invalid file (juce::File()) when
        the chooser was cancelled. */
    virtual juce::File chooseFile(const FileRequest& request);

    /** The provider in use: the innermost ScopedOverride's, else the standard one. */
    static LoudnessDialogProvider& current();

    /** Makes `provider` the current one for its lifetime (overrides nest). Message thread. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(LoudnessDialogProvider& provider);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        LoudnessDialogProvider* previous;
    };

private:
    static LoudnessDialogProvider*& installed();
};
} // namespace ryx
