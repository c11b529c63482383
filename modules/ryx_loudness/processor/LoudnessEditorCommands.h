#pragma once

// Command messages from the processor to its open editors, and the set of open editors.

#include <ryx_loudness/processor/LoudnessCaptureFrames.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace ryx
{
/** The side of an editor that receives the processor's commands. The editor posts each command
    to itself (juce::Component::postCommandMessage) and clears the matching pending flag when it
    handles command 0 or 1 on the message thread. */
class LoudnessEditorCommandTarget
{
public:
    virtual ~LoudnessEditorCommandTarget() = default;

    /** Queues `command` for the message thread. Any thread; must not block. */
    virtual void postEditorCommand(int command) = 0;

    /** The editor's renderer as the frame source of a capture run; null when it has none. */
    virtual LoudnessCaptureFrames::FrameSource* getCaptureFrameSource() { return nullptr; }

    /** Set when a command 0 (values changed) is waiting, cleared by the editor. */
    std::atomic<bool> valuesPending{false};
    /** Set when a command 1 (full refresh) is waiting, cleared by the editor. */
    std::atomic<bool> fullRefreshPending{false};
};

/** The processor's open editors (not owned), in the order they were added. Every operation may
    run on any thread; the commands are posted with the list's lock held, so a target must not
    add or remove editors from postEditorCommand. */
class LoudnessOpenEditors
{
public:
    enum Command : int
    {
        valuesChanged = 0,
        fullRefresh = 1,
        miniModeChanged = 2,
        parametersWereReset = 3
    };

    /** Adds an editor once (a second add does nothing). */
    void add(LoudnessEditorCommandTarget* editor);
    /** Removes the editor when present. */
    void remove(LoudnessEditorCommandTarget* editor);
    int size() const;
    /** The first editor added that is still open, or null. */
    LoudnessEditorCommandTarget* first() const;

    /** Command 0 to every editor whose values-pending flag was clear (and sets it). */
    void postValuesChanged();
    /** Command 1 to every editor whose full-refresh flag was clear, then command 0 likewise. */
    void postFullRefresh();
    /** An unguarded command to every editor. */
    void postToAll(int command);

private:
    mutable std::mutex mutex;
    std::vector<LoudnessEditorCommandTarget*> editors;
};
} // namespace ryx
