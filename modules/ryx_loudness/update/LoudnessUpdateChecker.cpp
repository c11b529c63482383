/*
 * Carries one update check from the address to the published result. check() drives it on the
 * calling thread: it settles the address, lets fetchAndParse() produce an Outcome, and hands that
 * to applyOutcome(), which sets the rows or failure message and the state. With a progress window
 * the fetch runs in run() on the worker, whose only write to this object is `pending`. No lock
 * guards `pending`, because check() reads it after the worker has ended.
 */
#include <ryx_loudness/update/LoudnessUpdateChecker.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/update/LoudnessUpdateInfo.h>

namespace ryx
{
namespace
{
constexpr int kStopTimeoutMs = 10000;

bool canShowProgressWindow()
{
    return !isTestMode() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

LoudnessUpdateChecker::LoudnessUpdateChecker(LoudnessInterfaceManager& editor,
                                             std::unique_ptr<LoudnessUpdateTransport> transportToUse)
    : juce::ThreadWithProgressWindow("Checking for updates ...", true, true, kStopTimeoutMs)
    , manager(editor)
    , transport(transportToUse != nullptr ? std::move(transportToUse)
                                          : std::make_unique<LoudnessUpdateUrlTransport>())
{
    observerName = "LoudnessUpdateChecker";
    setState(UpdateCheckState::idle);
    // Escape (and Return) must not cancel the check: only the Cancel button does.
    if (auto* window = getAlertWindow())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                button->clearShortcuts();
    manager.attachObserver(this);
    setStatusMessage("initializing ...");
}

LoudnessUpdateChecker::~LoudnessUpdateChecker()
{
    // Waits without a time limit: the worker uses this object's transport, address and pending
    // result, so it must be over before they are destroyed.
    stopThread(-1);
    manager.detachObserver(this);
}

void LoudnessUpdateChecker::setSettings(const LoudnessUpdateSettings& settingsToUse)
{
    settings = settingsToUse;
    settingsGiven = true;
}

bool LoudnessUpdateChecker::check()
{
    // Read afresh for each check unless setSettings() was called; a null `loudness` leaves the
    // built-in addresses.
    if (!settingsGiven)
        settings = LoudnessUpdateSettings::fromSettings(loudness);

    setState(UpdateCheckState::checking);
    broadcastStateChanged();
    rows.clear();
    failureMessage.clear();
    // The default Outcome has finished == false, so a worker that ends without storing a result is
    // treated like a cancelled one.
    pending = {};

    address = settings.getUpdateAddress();
    if (address.isEmpty())
    {
        Outcome refused;
        // Marked finished so that applyOutcome() takes its failure path (message, log, idle,
        // broadcast) and not the one for a cancelled check.
        refused.finished = true;
        refused.error =
            "The update host is not an https address, so no update check is made: " + settings.updateHost;
        applyOutcome(refused);
        return getState() == UpdateCheckState::done;
    }

    setStatusMessage("fetching update info ...");
    if (canShowProgressWindow())
    {
        runThread();
        // Makes sure the worker has ended before `pending` is read below. The result of
        // runThread() is not needed, since pending.finished already tells a cancelled check apart.
        stopThread(-1);
    }
    else
    {
        pending = fetchAndParse({});
    }
    applyOutcome(pending);
    return getState() == UpdateCheckState::done;
}

void LoudnessUpdateChecker::run()
{
    pending = fetchAndParse([this] { return threadShouldExit(); });
}

LoudnessUpdateChecker::Outcome
LoudnessUpdateChecker::fetchAndParse(const std::function<bool()>& shouldCancel) const
{
    Outcome outcome;
    LoudnessUpdateTransport::Request request;
    request.address = address;
    const auto response = transport->fetch(request, shouldCancel);
    // Asked again after the fetch, so a cancel wins even over a reply that arrived complete.
    if (shouldCancel && shouldCancel())
        return outcome; // cancelled: not finished
    outcome.finished = true;
    if (!response.ok)
    {
        outcome.error = response.error;
        return outcome;
    }
    outcome.rows = LoudnessUpdateInfo::parse(response.body);
    if (!outcome.rows.has_value())
        outcome.error = "The update information is not a JSON object with a \"projects\" array";
    return outcome;
}

void LoudnessUpdateChecker::applyOutcome(const Outcome& outcome)
{
    if (!outcome.finished)
    {
        // A cancelled check stays Checking, which the Update page reports as a failure.
        failureMessage = "The update check was cancelled";
        return;
    }
    if (outcome.rows.has_value())
    {
        rows = *outcome.rows;
        setState(UpdateCheckState::done);
    }
    else
    {
        failureMessage = outcome.error;
        juce::Logger::writeToLog(failureMessage);
        setState(UpdateCheckState::idle);
    }
    broadcastStateChanged();
}

void LoudnessUpdateChecker::broadcastStateChanged()
{
    if (loudness != nullptr)
        loudness->notifyStateChanged();
}
} // namespace ryx
