/*
 * Ties the loudness engine to the host: builds and tears down the processor, and answers program
 * changes, slot actions, undo grouping and audio-file loading. During construction the engine is
 * reset and given its default preset, then the result is mirrored into the state tree. Slot and
 * file operations share one recursive mutex, so they can call each other, while program changes go
 * straight to the engine. Undo grouping rests on one timestamp, in which zero means that the next
 * change opens a new step.
 */
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessProcessorBuses.h>
#include <ryx_loudness/processor/LoudnessStateSerialization.h>

#include <algorithm>

namespace ryx
{
// Static because the base class needs the layout in the constructor's initialiser list, before any
// member exists.
LoudnessAudioProcessor::BusesProperties LoudnessAudioProcessor::createBusesProperties()
{
    return LoudnessProcessorBuses::createBusesProperties<BusesProperties>(isStandaloneProgram());
}

LoudnessAudioProcessor::LoudnessAudioProcessor(const char* processorName)
    : LoudnessAudioProcessor(processorName, juce::File())
{
}

// Members are built in the order the header declares them, not in the order of this list.
// undoManager must therefore stay declared before valueTreeState, which keeps a pointer to it, and
// hostParameters before slots, which takes it.
LoudnessAudioProcessor::LoudnessAudioProcessor(const char* processorName, const juce::File& settingsFolder)
    : juce::AudioProcessor(createBusesProperties())
    , valueTreeState(*this, &undoManager)
    , engine(settingsFolder)
    , playback(*this)
    , slots(hostParameters)
{
    // The bundle: engine, its look-and-feel manager, this processor and the player.
    LoudnessInterfaceManager::interfacesAboutToChange();
    loudness = &engine;
    lookAndFeelManager = &engine.getLookAndFeelManager();
    processor = this;
    audioFile = &audioFilePlayer;
    // Puts this processor on the engine's listener lists, so the reset below already reaches
    // parametersReset. The loudness pointer must be set by now, as a null one skips the
    // registration.
    interfacesChanged();
    audioFilePlayer.loudness = &engine;
    audioFilePlayer.lookAndFeelManager = &engine.getLookAndFeelManager();
    audioFilePlayer.fadesEnabled = true;

    // The type of this tree is also the tag that restoreState compares, so a state saved under
    // another name is refused. A name with a character unfit for an identifier, such as a space,
    // gives the default Identifier.
    valueTreeState.state =
        juce::ValueTree(juce::Identifier::isValidIdentifier(processorName) ? juce::Identifier(processorName)
                                                                           : juce::Identifier());

    hostParameters.publish(*this, engine, *this);

    // The reset refills the three slots (parametersReset); the default preset follows.
    engine.resetParams(true, true, true);
    // Of the engine's two preset bases, LoudnessPresets<0> serves the host's programs and
    // LoudnessPresets<1> the themes.
    engine.LoudnessPresets<0>::applyPreset(engine.getDefaultPreset(), false);

    // The listener is tied to this ValueTree object, so it stays registered when replaceState
    // points the object at another tree; valueTreeRedirected reports that change.
    valueTreeState.state.addListener(this);
    writeParametersToState();
    // The start values are no user edit, so undo must not be able to go back past them.
    undoManager.clearUndoHistory();
    undoTimestamp.store(0);

    endGainChangeWrite(false);
    setGainChangeWrite(0.0f);
    if (hostParameters.getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE) != nullptr)
        startTimer(timerPeriodMs);
}

LoudnessAudioProcessor::~LoudnessAudioProcessor()
{
    // Stopped first, so that no timer callback meets a processor that is partly torn down.
    stopTimer();
    endGainChangeWrite(true);
    setGainChangeWrite(0.0f);
    valueTreeState.state.removeListener(this);
    {
        const std::lock_guard<std::recursive_mutex> lock(stateMutex);
        audioFilePlayer.close(playback);
    }
    slots.clear();
    captureFrames.releaseWriters();
    // Leaves the engine's lists while the engine still exists; members are destroyed only after
    // this body.
    interfacesAboutToChange();
}

//==================================================================================================
void LoudnessAudioProcessor::interfacesAboutToChange()
{
    if (loudness != nullptr)
    {
        // The plain call reaches the list of engine events, the qualified one below the parameter
        // list of the LoudnessParams base. Both must be left, or the engine would go on calling
        // this object.
        loudness->removeListener(this);
        loudness->LoudnessParams::removeListener(this);
    }
}

// Call this after the bundle's pointers are set, and interfacesAboutToChange before they change;
// otherwise the former engine would keep this processor in its lists.
void LoudnessAudioProcessor::interfacesChanged()
{
    if (loudness != nullptr)
    {
        loudness->LoudnessParams::addListener(this);
        loudness->addListener(this);
    }
    LoudnessInterfaceManager::interfacesChanged();
}

//==================================================================================================
int LoudnessAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program: an empty list has one empty program.
    return std::max(1, engine.LoudnessPresets<0>::getNumPresets());
}

int LoudnessAudioProcessor::getCurrentProgram()
{
    return engine.LoudnessPresets<0>::lastMatchIndex.load();
}

namespace
{
// A missing list or an outside index gives a void var. With an empty list, the one program that
// getNumPrograms still reports therefore has an empty name, and selecting it does nothing.
juce::var presetEntry(const Loudness& engine, int index)
{
    const auto* list = engine.getPresets()["presets"].getArray();
    return list != nullptr && index >= 0 && index < list->size() ? list->getReference(index) : juce::var();
}
} // namespace

void LoudnessAudioProcessor::setCurrentProgram(int index)
{
    const auto entry = presetEntry(engine, index);
    if (!entry.isObject())
        return;
    engine.LoudnessPresets<0>::resetBeforeApply(entry);
    bool loadVisuals = false;
    {
        // The option is copied and the lock released before any preset is applied, so nothing that
        // a preset sets off runs under the global lock.
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        loadVisuals = PluginGlobalOptions::get().loadPresetVisuals;
    }
    if (loadVisuals)
    {
        // The theme goes on before the preset, so where both set the same value the preset has the
        // last word.
        const auto theme =
            engine.LoudnessPresets<1>::findPreset(entry.getProperty("themeNameHint", {}).toString());
        engine.LoudnessPresets<1>::applyPreset(theme, true);
        if (lookAndFeelManager != nullptr)
            lookAndFeelManager->loadThemeColours(engine);
    }
    engine.LoudnessPresets<0>::applyPreset(entry, true);
    engine.LoudnessPresets<0>::findMatchingPreset();
    engine.notifyStateChanged();
}

const juce::String LoudnessAudioProcessor::getProgramName(int index)
{
    return presetEntry(engine, index).getProperty("name", {}).toString();
}

void LoudnessAudioProcessor::changeProgramName(int index, const juce::String& newName)
{
    // Copying a juce::var shares the object it holds, so the name is written into the entry that
    // was found, not into a private copy.
    auto entry = presetEntry(engine, index);
    if (auto* object = entry.getDynamicObject())
        object->setProperty("name", newName);
}

//==================================================================================================
void LoudnessAudioProcessor::storeSlot(int slot)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    slots.store(slot, engine);
}

void LoudnessAudioProcessor::recallSlot(int slot)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    if (slots.recall(slot, engine))
    {
        endGainChangeWrite(false);
        setGainChangeWrite(0.0f);
    }
}

void LoudnessAudioProcessor::copySlot(int to, int from)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    slots.copy(to, from);
}

void LoudnessAudioProcessor::setActiveState(int slot)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    slots.setActive(slot);
}

bool LoudnessAudioProcessor::switchToSlot(int slot)
{
    // Held over all three steps below. A state save stores the engine's values into the active
    // slot, so a save between recall and setActive would overwrite the old slot with the new one's
    // values.
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    const int active = slots.getActive();
    if (slot < 0 || slot >= LoudnessABSlots::kNumSlots || slot == active)
        return false;
    // Storing comes first because the recall overwrites the engine's values. With A active and B
    // chosen, A takes the current values, B's record is applied, then B becomes active.
    storeSlot(active);
    recallSlot(slot);
    slots.setActive(slot);
    return true;
}

int LoudnessAudioProcessor::copyActiveSlot()
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    const int active = slots.getActive();
    const int target = active == LoudnessABSlots::SLOT_A   ? LoudnessABSlots::SLOT_B
                       : active == LoudnessABSlots::SLOT_B ? LoudnessABSlots::SLOT_A
                                                           : -1;
    if (target < 0)
        return -1;
    // The record is only as fresh as its last store; without this, edits made since then would be
    // missing from the copy.
    storeSlot(active);
    copySlot(target, active);
    return target;
}

// The caller must cast the void pointer back to LoudnessAudioProcessor itself: with several base
// classes, a direct cast to one of them could give a wrong address.
int32_t LoudnessAudioProcessor::queryIAudioProcessor(const Steinberg::TUID iid, void** obj)
{
    // 0 and -1 are the VST3 results "ok" and "no interface" (as the base class answers). No
    // reference counting: the processor lives as long as the component that answers.
    if (!LoudnessAutomationPoints::isInterfaceId(iid))
        return juce::VST3ClientExtensions::queryIAudioProcessor(iid, obj);
    *obj = this;
    return 0;
}

//==================================================================================================
void LoudnessAudioProcessor::beginUndoTransactionIfIdle(const juce::String& name)
{
    // Changes replayed by an undo or redo belong to the history and must not open a step of their
    // own.
    if (undoManager.isPerformingUndoRedo())
        return;
    const auto now = undoClock ? undoClock() : juce::Time::getMillisecondCounter();
    // The unsigned difference survives the wrap of the clock: last 4294967200 and now 100 give
    // 196, still the same step. Since every call outside an undo or redo renews the timestamp,
    // changes 100 ms apart form one step however long they go on.
    const auto last = undoTimestamp.load();
    if (last == 0 || now - last > 500u)
        undoManager.beginNewTransaction(name);
    undoTimestamp.store(now);
}

void LoudnessAudioProcessor::setUndoClock(UndoClock clock)
{
    undoClock = std::move(clock);
}

bool LoudnessAudioProcessor::redo()
{
    if (!undoManager.canRedo())
        return false;
    const bool redone = undoManager.redo();
    if (redone)
        undoTimestamp.store(0);
    return redone;
}

juce::Result LoudnessAudioProcessor::loadAudioFiles(const juce::StringArray& files)
{
    engine.resetMeasurements();
    std::unique_lock<std::recursive_mutex> lock(stateMutex);
    const auto result = audioFilePlayer.loadFiles(playback, files, true);
    // The enum is compared by its order: states after loading count as loaded, all others lead to
    // the close below.
    if (static_cast<int>(audioFilePlayer.getFileState()) > static_cast<int>(AudioFileState::loading))
    {
        // Released first, so that listeners run without this function's hold on the state mutex.
        lock.unlock();
        engine.notifyStateChanged();
        return result;
    }
    // The mutex is still held here and closeAudioFile locks it again, which needs a recursive one.
    // The load's result was kept, so the caller still learns how it went.
    closeAudioFile();
    return result;
}

void LoudnessAudioProcessor::closeAudioFile()
{
    // With no file open, the measurements stay and nobody is notified.
    if (audioFilePlayer.getFileState() == AudioFileState::empty)
        return;
    {
        const std::lock_guard<std::recursive_mutex> lock(stateMutex);
        audioFilePlayer.close(playback);
    }
    engine.resetMeasurements();
    engine.notifyStateChanged();
}
} // namespace ryx

namespace ryx
{
// The range test runs before the lookup, so an outside index never reaches hostParameters; the int
// and bool versions below do the same.
bool LoudnessAudioProcessor::hasFloatParameter(int index) const noexcept
{
    return index >= 0 && index < kPluginParamFloatCount && hostParameters.getFloatParameter(index) != nullptr;
}

bool LoudnessAudioProcessor::hasIntParameter(int index) const noexcept
{
    return index >= 0 && index < kPluginParamIntCount && hostParameters.getIntParameter(index) != nullptr;
}

bool LoudnessAudioProcessor::hasBoolParameter(int index) const noexcept
{
    return index >= 0 && index < kPluginParamBoolCount && hostParameters.getBoolParameter(index) != nullptr;
}
} // namespace ryx
