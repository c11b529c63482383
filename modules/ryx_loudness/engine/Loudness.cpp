/*
 * Builds and tears down the engine and hosts the small bridges that let other subsystems reach it:
 * state-change broadcasts, parameter access by id, locked or suspended tasks, measurement storage
 * and snapshot files. Construction picks the look-and-feel manager, loads the settings and then
 * registers for parameter changes; destruction ends the optimisation before it unregisters and
 * saves. Snapshot dialogs run in two steps, where the first records a row and direction and the
 * second consumes them when a file has been chosen. SuspendGuard keeps audio blocks out of the
 * engine through two atomic counters instead of a mutex.
 */
#include <ryx_loudness/engine/Loudness.h>

#include <ryx_loudness/engine/history/LoudnessSnapshotsFiles.h>
#include <ryx_loudness/framework/LoudnessRangePresetParams.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <algorithm>
#include <thread>

namespace ryx
{
namespace
{
// Not owned here. Each engine reads it once, in its constructor, so a later change does not reach
// engines that already exist.
std::atomic<LoudnessLookAndFeelManager*> globalLookAndFeelManager{nullptr};

/** The snapshot actions' view of the engine: its snapshot switches and its snapshot mutex. */
class SnapshotFilesHost : public LoudnessSnapshotsFiles::Host
{
public:
    explicit SnapshotFilesHost(Loudness& e)
        : engine(e)
    {
    }

    // Call this outside withSnapshots: switching the parameter on notifies listeners, which may
    // take the snapshot mutex themselves, and a std::mutex cannot be locked twice by one thread.
    void enableSnapshot(int row) override { engine.setSnapshotEnable(row, true); }

    void withSnapshots(const std::function<void(LoudnessSnapshots&)>& fn) override
    {
        // Held for the whole of fn, so fn must not take this mutex again or one that comes earlier
        // in the engine's lock order.
        const std::lock_guard<std::mutex> lock(engine.getSnapshotMutex());
        fn(engine.getSnapshots());
    }

private:
    Loudness& engine;
};
} // namespace

void Loudness::setGlobalLookAndFeelManager(LoudnessLookAndFeelManager* manager) noexcept
{
    globalLookAndFeelManager.store(manager);
}

Loudness::Loudness()
    : Loudness(juce::File())
{
}

Loudness::Loudness(const juce::File& settingsFolder)
    : LoudnessGlobals(*this, RyxProduct::pluginName, PluginGlobals::BuiltInTexts::fromEmbeddedResources(),
                      LoudnessGlobals::BuiltInTexts::fromEmbeddedResources(), settingsFolder)
    , LoudnessChannelArrangements(this)
    , LoudnessPresets<0>(this)
    , LoudnessPresets<1>(this)
    , history(*this)
{
    auto* global = globalLookAndFeelManager.load();
    // The global manager is used only in the standalone program and only when one has been set;
    // otherwise each engine uses its own. The choice is made before attachEngine, which is handed
    // the result.
    lookAndFeelManagerInUse = isStandaloneProgram() && global != nullptr ? global : &ownLookAndFeelManager;
    distribution.attachEngine(*this, lookAndFeelManagerInUse);

    // A self-test run ("--unit-tests") leaves the user's settings file as it was; the test
    // engines keep theirs in folders of their own.
    if (settingsFolder == juce::File() && isUnitTestMode())
        setSettingsReadOnly(true);
    const auto opened = openSettings();
    if (opened.failed())
        std::cerr << RyxProduct::pluginName << ": " << opened.getErrorMessage() << std::endl;
    // The calibration table has just been read.
    updateCalibrationOffsetOf(*this);

    // Registered last, so this registration delivers no parameter change before the manager,
    // distribution and settings are in place.
    LoudnessParams::addListener(this);
}

Loudness::~Loudness()
{
    // The optimisation must be over before members go away, because its task works on this engine.
    // This call waits only in the optimising state, hence the unconditional wait after it.
    finishOptimizing();
    // A run whose state was changed away from optimising may still be ranking its copy.
    waitForOptimizationTask();
    setOptimizationState(OPTIMIZATION_ANALYZED);

    LoudnessParams::removeListener(this);

    // Settings that are not open are opened once more, since only open settings are written on
    // closing. If that fails too, the engine goes away without saving.
    if (!isOpen())
        openSettings();
    if (isOpen())
    {
        const auto written = closeSettings();
        if (written.failed())
            std::cerr << RyxProduct::pluginName << ": " << written.getErrorMessage() << std::endl;
    }
}

//==================================================================================================
void Loudness::playbackStateChangedFrom(int oldState, int newState)
{
    listeners.call([oldState, newState](LoudnessListener& l) { l.playbackStateChanged(oldState, newState); });
}

void Loudness::optimizationStateChangedFrom(int oldState, int newState)
{
    listeners.call([oldState, newState](LoudnessListener& l)
                   { l.optimizationStateChanged(oldState, newState); });
}

//==================================================================================================
Loudness::SuspendGuard::SuspendGuard(Loudness& engineToSuspend)
    : engine(engineToSuspend)
{
    // Raised before the count of blocks inside is read, both sequentially consistent (the block
    // does the same in the other order, see processAdmitted): either the block sees the counter
    // or the guard sees the block and waits here until it has left the engine.
    engine.suspendCount.fetch_add(1, std::memory_order_seq_cst);
    while (engine.blocksInEngine.load(std::memory_order_seq_cst) > 0)
        std::this_thread::yield();
}

Loudness::SuspendGuard::~SuspendGuard()
{
    // fetch_sub returns the count before the subtraction. With two nested guards the inner one
    // gets 2 and leaves 1, so blocks still pass through until the outer guard ends too.
    if (engine.suspendCount.fetch_sub(1, std::memory_order_seq_cst) - 1 < 0)
        engine.suspendCount.store(0);
}

//==================================================================================================
void Loudness::notifyParametersChanged()
{
    listeners.call([](LoudnessListener& l) { l.parametersChanged(); });
}

void Loudness::notifyStateChanged()
{
    listeners.call([](LoudnessListener& l) { l.stateChanged(); });
}

namespace
{
/** The displayed compensation gain, compiled for the feature only where the engine has it. */
template <class Engine> float displayedCompensationGainOf(const Engine& engine)
{
    // The test depends on the template parameter, so the branch not chosen is never instantiated.
    // In a plain member function both branches would have to compile, and the cast fails in
    // products without that base.
    if constexpr (pluginHasFeature<Engine, LoudnessLimiterCompensationFeature>)
        return static_cast<const LoudnessLimiterCompensationFeature&>(engine).getDisplayedGainDeltaDb(engine);
    else
        return engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
}
} // namespace

float Loudness::getDisplayedCompensationGainDeltaDb() const
{
    return displayedCompensationGainOf(*this);
}

//==================================================================================================
float Loudness::getFloatParameter(const juce::String& id) const
{
    // The adapter is built on a non-const engine, so the const getters cast constness away and
    // then only call its getters.
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getFloatParameter(id);
}

void Loudness::setFloatParameter(const juce::String& id, float value)
{
    LoudnessRangePresetParams(*this).setFloatParameter(id, value);
}

int Loudness::getIntParameter(const juce::String& id) const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getIntParameter(id);
}

bool Loudness::getBoolParameter(const juce::String& id) const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getBoolParameter(id);
}

void Loudness::setBoolParameter(const juce::String& id, bool value)
{
    LoudnessRangePresetParams(*this).setBoolParameter(id, value);
}

int Loudness::getCurrentLoudnessType() const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getCurrentLoudnessType();
}

void Loudness::runWithOptimisationLock(const std::function<void()>& task)
{
    // The mutex is not recursive: the task must not lock it again, nor take the DSP mutex, which
    // comes earlier in the lock order.
    const std::lock_guard<std::mutex> lock(optimizationMutex);
    task();
}

juce::var Loudness::getChannelArrangementDefaults() const
{
    const auto& stored = PluginGlobals::getChannelArrangementDefaults();
    // Both stored forms leave here in one shape: an object that already has the property is
    // returned as it is, and a bare value X becomes an object holding X under that name.
    if (stored.hasProperty("channelArrangementDefaults"))
        return stored;
    auto* document = new juce::DynamicObject();
    document->setProperty("channelArrangementDefaults", stored);
    return juce::var(document);
}
void Loudness::storeMeasurement(LoudnessMeasurementTable& table, int row, int type, int channel,
                                const float* values)
{
    if (row == -1)
        return;
    float* entry = table.getValuePtr(row, type, channel);
    // Must run before the copy below, while entry still holds the old values. If -20 is replaced
    // by -18, the histogram drops -20 and gains -18; after the copy both sides would read -18 and
    // the old count would stay.
    withLimiterHistory(
        [&](auto& limiterHistory)
        { limiterHistory.getAnalysisHistograms().replaceEntry(channel, type, entry, values); });
    std::copy(values, values + 4, entry);
}

void Loudness::runWithProcessingSuspended(const std::function<void()>& task)
{
    // Released when the scope ends, so processing resumes even if the task throws.
    SuspendGuard guard(*this);
    task();
}

//==================================================================================================
juce::Result Loudness::importSnapshot(int type, juce::Component*)
{
    return startSnapshotChooser(type, false);
}

juce::Result Loudness::exportSnapshot(int type, juce::Component*)
{
    return startSnapshotChooser(type, true);
}

juce::Result Loudness::startSnapshotChooser(int type, bool save)
{
    if (type < 0 || type >= LoudnessSnapshots::numRows)
        return juce::Result::fail("No such snapshot: " + juce::String(type));

    const juce::String title = save ? "Export snapshot..." : "Import snapshot...";
    snapshotChooser = std::make_unique<juce::FileChooser>(title, juce::File(), "*.xml", true);
    snapshotChooserRow = type;
    snapshotChooserSaves = save;
    // Kept as a member so that it stays available after this function returns, as the dialog
    // closes later.
    snapshotChooserCallback = [this, title](const juce::FileChooser& chooser)
    {
        const auto result = completeSnapshotChoice(chooser.getURLResult(), true);
        if (result.failed())
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title,
                                                   result.getErrorMessage());
    };
    // The save dialog asks before it returns an existing file.
    const int flags =
        juce::FileBrowserComponent::canSelectFiles |
        (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
              : juce::FileBrowserComponent::openMode);
    if (launchSnapshotChooser(*snapshotChooser, flags, snapshotChooserCallback))
        return juce::Result::ok();

    // No dialog opened, so the request is withdrawn; otherwise a later completeSnapshotChoice
    // would act on an import or export already reported as failed.
    snapshotChooserRow = -1;
    snapshotChooserCallback = nullptr;
    snapshotChooser.reset();
    // Dropping three characters removes the dots, so the message starts with "Export snapshot: no
    // file dialog".
    return juce::Result::fail(title.dropLastCharacters(3) +
                              ": no file dialog can be shown without a display");
}

bool Loudness::launchSnapshotChooser(juce::FileChooser& chooser, int flags,
                                     const std::function<void(const juce::FileChooser&)>& callback)
{
    // JUCE draws its windows through X11 here, which needs a display.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return false;
    chooser.launchAsync(flags, callback);
    return true;
}

juce::Result Loudness::completeSnapshotChoice(const juce::URL& chosen, bool replaceExisting)
{
    const int row = snapshotChooserRow;
    const bool save = snapshotChooserSaves;
    // Cleared before any file work, so one request completes at most once, whether it succeeds,
    // fails or is cancelled.
    snapshotChooserRow = -1;
    // A cancelled dialog gives an empty URL, which is not a local file; it counts as success so
    // that no warning box appears.
    if (row < 0 || !chosen.isLocalFile())
        return juce::Result::ok();

    SnapshotFilesHost host(*this);
    LoudnessSnapshotsFiles files(host);
    return save ? files.exportFile(row, chosen.getLocalFile(), replaceExisting)
                : files.importFile(row, chosen.getLocalFile());
}

void Loudness::copySnapshot(int from, int to)
{
    // Rows outside the table are ignored without a report, unlike in startSnapshotChooser, which
    // returns a failure.
    if (from < 0 || from >= LoudnessSnapshots::numRows || to < 0 || to >= LoudnessSnapshots::numRows)
        return;
    SnapshotFilesHost host(*this);
    LoudnessSnapshotsFiles(host).copySnapshot(from, to);
}
} // namespace ryx
