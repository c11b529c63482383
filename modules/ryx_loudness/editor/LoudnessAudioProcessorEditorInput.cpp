// The editor's keyboard shortcuts and its command messages.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

namespace ryx
{
namespace editor_input
{
constexpr int roleSource = 0;
constexpr int roleTarget = 2;
constexpr int roleOutput = 3;

/** The measurement role of the digit keys 1, 2 and 3 (main keys or number pad), -1 for any
    other key. X11 reports a digit typed with Shift as its shifted character, so the US
    layout's "!", "@" and "#" count as 1, 2 and 3 while Shift is held. */
int snapshotRoleOfKey(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool shift = key.getModifiers().isShiftDown();
    if (code == '1' || code == juce::KeyPress::numberPad1 || (shift && code == '!'))
        return roleSource;
    if (code == '2' || code == juce::KeyPress::numberPad2 || (shift && code == '@'))
        return roleTarget;
    if (code == '3' || code == juce::KeyPress::numberPad3 || (shift && code == '#'))
        return roleOutput;
    return -1;
}

bool isLetter(const juce::KeyPress& key, char upper)
{
    const int code = key.getKeyCode();
    return code == upper || code == upper - 'A' + 'a';
}
} // namespace editor_input

bool LoudnessAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    if (!key.getModifiers().isCommandDown())
        return false;
    return handleUndoKeys(key) || toggleSnapshotSwitch(key);
}

bool LoudnessAudioProcessorEditor::handleUndoKeys(const juce::KeyPress& key)
{
    // Plug-in hosts have their own undo on these keys.
    if (!isStandaloneProgram())
        return false;
    const bool shift = key.getModifiers().isShiftDown();
    if (editor_input::isLetter(key, 'Z') && !shift)
    {
        auto& undoManager = loudnessProcessor.getUndoManager();
        if (undoManager.canUndo() && undoManager.undo())
            loudnessProcessor.clearUndoTimestamp();
        return true;
    }
    if (editor_input::isLetter(key, 'Z') || editor_input::isLetter(key, 'Y'))
    {
        loudnessProcessor.redo();
        return true;
    }
    return false;
}

bool LoudnessAudioProcessorEditor::toggleSnapshotSwitch(const juce::KeyPress& key)
{
    const int role = editor_input::snapshotRoleOfKey(key);
    if (role < 0)
        return false;
    const auto modifiers = key.getModifiers();
    const bool shift = modifiers.isShiftDown();
    const bool alt = modifiers.isAltDown();
    if (shift && alt)
        return false;
    auto& params = loudnessProcessor.getEngine();
    if (alt)
        params.setSnapshotFill(role, !params.getSnapshotFill(role));
    else if (shift)
        params.setSnapshotShow(role, !params.getSnapshotShow(role));
    else
        params.setSnapshotEnable(role, !params.getSnapshotEnable(role));
    return true;
}

//==================================================================================================
void LoudnessAudioProcessorEditor::handleCommandMessage(int command)
{
    switch (command)
    {
        case LoudnessOpenEditors::miniModeChanged:
            applyMiniMode(false);
            return;
        case LoudnessOpenEditors::parametersWereReset:
            resetAfterParameterReset();
            return;
        default:
            break;
    }
    // The id does not choose the action: a pending refresh absorbs a pending values update.
    if (fullRefreshPending.exchange(false))
    {
        if (content != nullptr)
            content->handleCommandMessage(LoudnessOpenEditors::fullRefresh);
        valuesPending.store(false);
    }
    else if (valuesPending.exchange(false))
    {
        if (content != nullptr)
            content->handleCommandMessage(LoudnessOpenEditors::valuesChanged);
    }
}

void LoudnessAudioProcessorEditor::resetAfterParameterReset()
{
    if (gui == nullptr)
        return;
    // Slot buttons, copy button, the stored tabs of the main view and its page; the limiter
    // product also forgets its selected stage.
    gui->resetAfterParameterReset();
}
} // namespace ryx
