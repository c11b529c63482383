#pragma once

// The update check: fetches the maker's update information on a worker thread behind a modal
// progress window and keeps the rows it lists, for the Update page.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/framework/StateMachine.h>
#include <ryx_loudness/update/LoudnessUpdateSettings.h>
#include <ryx_loudness/update/LoudnessUpdateTransport.h>
#include <ryx_loudness/update/UpdateRow.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ryx
{
class LoudnessInterfaceManager;

/**
    One checker serves one check: build it (on the stack), call check(), read getState() and
    getRows(), destroy it.

    The worker thread only fetches and parses. Every state change, the engine's state-changed
    broadcast and the rows happen on the message thread, before the thread starts and after it
    has ended, so listeners are never called from the worker.

    States: Idle after construction and after a failed check, Checking while a check runs (and
    after a check the user cancelled), Done after a reply that is a JSON object with a
    "projects" array (also an empty one).
*/
class LoudnessUpdateChecker : public LoudnessInterfaceObserver,
                              public juce::ThreadWithProgressWindow,
                              public StateMachine<UpdateCheckState>
{
public:
    /** Attaches to `editor` (for the engine of its bundle, whose settings give the addresses)
        and sets the status text "initializing ...". Without a transport the check goes through
        LoudnessUpdateUrlTransport. Message thread. */
    explicit LoudnessUpdateChecker(LoudnessInterfaceManager& editor,
                                   std::unique_ptr<LoudnessUpdateTransport> transport = nullptr);
    /** Stops the thread (waiting for it), detaches from the manager. Message thread. */
    ~LoudnessUpdateChecker() override;

    /** Replaces the addresses read from the engine's settings. Message thread, before check(). */
    void setSettings(const LoudnessUpdateSettings& settingsToUse);
    const LoudnessUpdateSettings& getSettings() const noexcept { return settings; }

    /** Runs one check: state Checking and a state-changed broadcast; the fetch on the worker
        thread behind the progress window (or on this thread when no window can be shown or in
        test mode), the message loop running meanwhile; then the rows and the final state with
        a second broadcast. An update host that is no https address is refused without
        connecting. Returns true when the state is Done. Message thread. */
    bool check();

    /** The rows of the last check, in the order of the "projects" array. */
    const std::vector<UpdateRow>& getRows() const noexcept { return rows; }
    /** Why the last check failed; empty after a success. */
    const juce::String& getFailureMessage() const noexcept { return failureMessage; }

    /** Worker thread: fetches and parses into the pending result. */
    void run() override;

private:
    struct Outcome
    {
        bool finished = false;
        std::optional<std::vector<UpdateRow>> rows;
        juce::String error;
    };

    Outcome fetchAndParse(const std::function<bool()>& shouldCancel) const;
    void applyOutcome(const Outcome& outcome);
    void broadcastStateChanged();

    LoudnessInterfaceManager& manager;
    std::unique_ptr<LoudnessUpdateTransport> transport;
    LoudnessUpdateSettings settings;
    bool settingsGiven = false;
    juce::String address;
    Outcome pending;
    std::vector<UpdateRow> rows;
    juce::String failureMessage;
};
} // namespace ryx
