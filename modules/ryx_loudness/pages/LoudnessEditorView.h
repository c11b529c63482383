#pragma once

// What the pages ask of the editor that holds them: its component (capture areas are in its
// coordinates), the capture focus of a changed control and the size rules applied again. The
// editor (LoudnessAudioProcessorEditor) implements it; the pages reach it through the bundle's
// editor pointer, so they include nothing of the editor.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
class LoudnessAudioProcessorEditor;

/** Message thread. */
class LoudnessEditorView
{
public:
    /** The bundle's editor as the pages see it; null for null. Defined with the editor. */
    static LoudnessEditorView* of(LoudnessAudioProcessorEditor* editor) noexcept;

    virtual juce::Component& getEditorComponent() noexcept = 0;
    /** A control's parameter changed: its bounds (editor coordinates) under the parameter id. */
    virtual void setCaptureFocus(const char* name, juce::Rectangle<float> bounds) = 0;
    /** Applies the "scaleFactor" option and the size rules; (-1, -1) keeps the size unless the
        scale changed. */
    virtual void applyScale(int width, int height) = 0;

protected:
    ~LoudnessEditorView() = default;
};
} // namespace ryx
