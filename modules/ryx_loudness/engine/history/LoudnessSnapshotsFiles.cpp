/*
 * Runs snapshot import, export and row copies against a store reached only through the host's
 * withSnapshots callback, and offers file dialogs for the first two. The launch methods open an
 * asynchronous dialog whose callback calls importFile or exportFile and shows a failure in a
 * message box. Import and copy enable the target row before filling it.
 */
#include <ryx_loudness/engine/history/LoudnessSnapshotsFiles.h>

namespace ryx
{
LoudnessSnapshotsFiles::LoudnessSnapshotsFiles(Host& h)
    : host(h)
{
}

LoudnessSnapshotsFiles::~LoudnessSnapshotsFiles() = default;

juce::Result LoudnessSnapshotsFiles::importFile(int row, const juce::File& file)
{
    // Parsing needs no store, so it is done before withSnapshots is entered.
    juce::ValueTree tree;
    if (auto result = LoudnessSnapshots::readFile(file, tree); result.failed())
        return result;
    int readable = 0;
    // The result is used right after the call, so withSnapshots has to run its callback before it
    // returns.
    host.withSnapshots([&](LoudnessSnapshots& s) { readable = s.countReadableChannels(tree, row); });
    if (readable == 0)
        return juce::Result::fail("Snapshot file holds no data for this store: " + file.getFullPathName());

    // Reached only once the file is known to hold data for the row, so a failed import enables
    // nothing.
    host.enableSnapshot(row);
    host.withSnapshots([&](LoudnessSnapshots& s) { s.fromValueTree(tree, row); });
    return juce::Result::ok();
}

juce::Result LoudnessSnapshotsFiles::exportFile(int row, const juce::File& file, bool replaceExisting)
{
    auto result = juce::Result::ok();
    host.withSnapshots([&](LoudnessSnapshots& s) { result = s.exportFile(row, file, replaceExisting); });
    return result;
}

void LoudnessSnapshotsFiles::copySnapshot(int from, int to)
{
    // Runs even when both rows are the same, where copyRow itself does nothing.
    host.enableSnapshot(to);
    host.withSnapshots([&](LoudnessSnapshots& s) { s.copyRow(from, to); });
}

void LoudnessSnapshotsFiles::launchImport(int row)
{
    launch(false, row);
}

void LoudnessSnapshotsFiles::launchExport(int row)
{
    launch(true, row);
}

void LoudnessSnapshotsFiles::launch(bool save, int row)
{
    const juce::String title = save ? "Export snapshot..." : "Import snapshot...";
    // Held in a member because the chooser must outlive this function while its dialog is open; a
    // new launch replaces the previous one.
    chooser = std::make_unique<juce::FileChooser>(title, juce::File(), "*.xml", true);
    const int flags =
        juce::FileBrowserComponent::canSelectFiles |
        (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
              : juce::FileBrowserComponent::openMode);
    chooser->launchAsync(flags,
                         [this, save, row, title](const juce::FileChooser& fc)
                         {
                             const auto url = fc.getURLResult();
                             // A cancelled dialog gives an empty URL, which is not a local file,
                             // so it ends here without a message.
                             if (!url.isLocalFile())
                                 return;
                             // The dialog has asked before a file is replaced.
                             const auto result = save ? exportFile(row, url.getLocalFile(), true)
                                                      : importFile(row, url.getLocalFile());
                             if (result.failed())
                                 juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                                                        title, result.getErrorMessage());
                         });
}
} // namespace ryx
