/*
 * Puts the export's two questions to the user, where to save and whether to run the batch, and
 * returns the neutral answer (invalid file, 0) at once when there is no display. A single static
 * pointer holds the installed provider, and current() falls back to a standard one while it is
 * null. Each ScopedOverride keeps the pointer it replaced and puts it back.
 */
#include <ryx_loudness/player/LoudnessAudioFileDialogs.h>

#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>

namespace ryx
{
namespace
{
bool hasDisplayForDialogs()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

juce::File LoudnessAudioFileDialogs::chooseExportTarget()
{
    if (!hasDisplayForDialogs())
        return {};
    juce::FileChooser chooser("Select an audio file", {}, "*.wav");
    return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
}

int LoudnessAudioFileDialogs::runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog> dialog,
                                             const BatchWindow& window)
{
    if (!hasDisplayForDialogs())
        return 0;
    juce::DialogWindow::LaunchOptions options;
    // Ownership passes on here; when the display check returns early, the unique_ptr deletes the
    // dialog instead.
    options.content.setOwned(dialog.release());
    options.dialogTitle = "Batch Export";
    options.dialogBackgroundColour = window.background;
    options.componentToCentreAround = window.centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    return options.runModal();
}

LoudnessAudioFileDialogs*& LoudnessAudioFileDialogs::installed()
{
    static LoudnessAudioFileDialogs* provider = nullptr;
    return provider;
}

LoudnessAudioFileDialogs& LoudnessAudioFileDialogs::current()
{
    static LoudnessAudioFileDialogs standard;
    auto* provider = installed();
    return provider != nullptr ? *provider : standard;
}

LoudnessAudioFileDialogs::ScopedOverride::ScopedOverride(LoudnessAudioFileDialogs& provider)
    : previous(installed())
{
    installed() = &provider;
}

// Overrides must end in reverse order of their creation, as nested scopes do.
LoudnessAudioFileDialogs::ScopedOverride::~ScopedOverride()
{
    installed() = previous;
}
} // namespace ryx
