#pragma once

// The user's snapshot actions: import from and export to XML files chosen in a dialog, and
// copying one row onto another. The engine supplies its snapshot switch and snapshot mutex.

#include <ryx_loudness/engine/history/LoudnessSnapshots.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ryx
{
class LoudnessSnapshotsFiles
{
public:
    /** What the actions need of the engine. */
    struct Host
    {
        virtual ~Host() = default;
        /** Switches the row's snapshot on through the parameter store (a switch that was off
            requests a capture of every channel of the row). */
        virtual void enableSnapshot(int row) = 0;
        /** Runs fn with the store while holding the snapshot mutex. */
        virtual void withSnapshots(const std::function<void(LoudnessSnapshots&)>& fn) = 0;
    };

    explicit LoudnessSnapshotsFiles(Host& host);
    ~LoudnessSnapshotsFiles();

    /** Reads a file into a row. A missing, malformed or foreign file fails with a message and
        changes nothing (the switch stays as it was); otherwise the switch goes on and the
        file's data are stored. */
    juce::Result importFile(int row, const juce::File& file);

    /** Writes a row to a file. An existing file is replaced only when replaceExisting is set;
        a failed write fails with a message. A row without data writes nothing. */
    juce::Result exportFile(int row, const juce::File& file, bool replaceExisting);

    /** Switches the target row on and copies the source row's stored channels onto it. */
    void copySnapshot(int from, int to);

    /** Message thread: open an asynchronous file dialog ("*.xml"); each call replaces the
        previous dialog. Failures are shown in a message box. The export dialog asks before
        replacing an existing file. */
    void launchImport(int row);
    void launchExport(int row);

private:
    void launch(bool save, int row);

    Host& host;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace ryx
