// The editor's size rules: the global UI scale, the resize limits and the gain product's mini
// mode with the standalone window's title bar.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessUiScale.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/processor/LoudnessEditorLimits.h>

#include <RyxProduct.h>

namespace ryx
{
namespace editor_size
{
/** "No maximum": the framework's own unbounded limit. */
constexpr int unlimited = 0x3fffffff;

/** The scale to apply: the option's, or the capture run's fixed one. */
float wantedScale(LoudnessAudioProcessor& processor)
{
    // A capture run draws at 2 for its landscape, square and vertical formats, else at 1.
    if (isCaptureMode())
        return LoudnessEditorCaptureFrames::getCaptureUiScale(processor.getCaptureFrames());
    return LoudnessUiScale::fromGlobalOptions();
}

bool miniModeOn(LoudnessAudioProcessor& processor)
{
    if constexpr (RyxProduct::miniMode)
        return processor.getEngine().getMiniMode();
    else
        return false;
}
} // namespace editor_size

void LoudnessAudioProcessorEditor::setSizeRules(bool resizable, int minWidth, int minHeight, int maxWidth,
                                                int maxHeight)
{
    setResizable(resizable, resizable && !isStandaloneProgram());
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

void LoudnessAudioProcessorEditor::setSizeKeepingPosition(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void LoudnessAudioProcessorEditor::applyScale(int width, int height)
{
    const bool sizeGiven = width != -1 && height != -1;
    const float scale = editor_size::wantedScale(loudnessProcessor);
    if (scale == uiScale && !sizeGiven)
        return;
    uiScale = scale;

    const bool unitTests = isUnitTestMode();
    const int minWidth = unitTests ? LoudnessEditorLimits::unitTestMinWidth : LoudnessEditorLimits::minWidth;
    const int minHeight =
        unitTests ? LoudnessEditorLimits::unitTestMinHeight : LoudnessEditorLimits::minHeight;
    setSizeRules(true, minWidth, minHeight, editor_size::unlimited, editor_size::unlimited);

    if (!unitTests && sizeGiven && gui != nullptr)
        attachObserver(gui.get());

    juce::Desktop::getInstance().setGlobalScaleFactor(scale);

    // The native window is not switched to full screen and back here: X11 window managers lay a
    // window out at the new scale from its bounds alone.
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        window->setBounds(window->getBounds());

    if (sizeGiven)
        setSizeKeepingPosition(width, height);
    else
        setSizeKeepingPosition(minWidth, minHeight);

    if (!unitTests && editor_size::miniModeOn(loudnessProcessor))
        applyMiniMode(sizeGiven);
}

void LoudnessAudioProcessorEditor::applyMiniMode(bool force)
{
    if constexpr (RyxProduct::miniMode)
    {
        if (isUnitTestMode())
            return;
        int targetWidth = LoudnessEditorLimits::miniWidth;
        int targetHeight = LoudnessEditorLimits::miniHeight;
        if (editor_size::miniModeOn(loudnessProcessor))
        {
            setSizeRules(false, targetWidth, targetHeight, targetWidth, targetHeight);
        }
        else
        {
            // Read before the new limits resize the editor, which stores its size.
            targetWidth = std::max(loudnessProcessor.editorWidth.load(), LoudnessEditorLimits::minWidth);
            targetHeight = std::max(loudnessProcessor.editorHeight.load(), LoudnessEditorLimits::minHeight);
            setSizeRules(true, LoudnessEditorLimits::minWidth, LoudnessEditorLimits::minHeight,
                         editor_size::unlimited, editor_size::unlimited);
        }
        if (force || getWidth() != targetWidth || getHeight() != targetHeight)
            setSizeKeepingPosition(targetWidth, targetHeight);
        updateWindowTitleBar();
    }
    else
    {
        juce::ignoreUnused(force);
    }
}

void LoudnessAudioProcessorEditor::updateWindowTitleBar()
{
    if constexpr (RyxProduct::miniMode)
    {
        if (isUnitTestMode() || !isStandaloneProgram())
            return;
        auto* window = findParentComponentOfClass<juce::DocumentWindow>();
        if (window == nullptr)
            return;
        const bool mini = editor_size::miniModeOn(loudnessProcessor);
        window->getProperties().set("hideDocumentWindowTitle", mini);
        for (auto* button : {window->getMinimiseButton(), window->getMaximiseButton()})
        {
            if (button == nullptr)
                continue;
            button->setEnabled(!mini);
            button->setVisible(!mini);
            if (mini)
                button->setBounds({});
        }
        if (!mini)
            window->resized();
        window->repaint();
    }
}
} // namespace ryx
