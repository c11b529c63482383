// The processor's side of its editors, defined with the editor so that the processor includes
// nothing of it: createEditor makes an editor, and each editor joins and leaves the processor's
// open editors and the bundle's editor pointer.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

namespace ryx
{
juce::AudioProcessorEditor* LoudnessAudioProcessor::createEditor()
{
    // The editor joins the open editors and the bundle itself (editorOpened).
    return new LoudnessAudioProcessorEditor(*this, editorWidth.load(), editorHeight.load());
}

void LoudnessAudioProcessor::editorOpened(LoudnessAudioProcessorEditor* openedEditor)
{
    if (openedEditor == nullptr)
        return;
    openEditors.add(openedEditor);
    interfacesAboutToChange();
    editor = openedEditor;
    interfacesChanged();
}

void LoudnessAudioProcessor::editorClosed(LoudnessAudioProcessorEditor* closedEditor)
{
    openEditors.remove(closedEditor);
    if (editor != closedEditor)
        return;
    interfacesAboutToChange();
    editor = dynamic_cast<LoudnessAudioProcessorEditor*>(openEditors.first());
    interfacesChanged();
}
} // namespace ryx
