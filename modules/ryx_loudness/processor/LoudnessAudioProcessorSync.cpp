// Keeps the parameter store, the host parameter objects and the state tree in step, and turns
// engine events into editor commands.
//
// A store change is pushed into its host object synchronously; the host object's callback then
// runs on the same thread. The push records which processor pushes and whether the change was
// transient in thread-local storage, so a push on one thread (the audio thread's gain-reduction
// value) never changes how a push on another thread is read.

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace
{
struct EchoFrame
{
    const LoudnessAudioProcessor* owner = nullptr;
    bool transient = false;
};

thread_local EchoFrame currentEcho;

class ScopedEcho
{
public:
    ScopedEcho(const LoudnessAudioProcessor& owner, bool transient) noexcept
        : saved(currentEcho)
    {
        currentEcho = {&owner, transient};
    }
    ~ScopedEcho() { currentEcho = saved; }
    ScopedEcho(const ScopedEcho&) = delete;
    ScopedEcho& operator=(const ScopedEcho&) = delete;

private:
    EchoFrame saved;
};

bool isBudgetFloat(int slot) noexcept
{
    return (slot >= PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET &&
            slot <= PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_DEN) ||
           (slot >= PLUGIN_PARAM_FLOAT_ATTACK_BUDGET && slot <= PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_DEN);
}
} // namespace

bool LoudnessAudioProcessor::isEngineEcho() const noexcept
{
    return currentEcho.owner == this && currentEcho.transient;
}

void LoudnessAudioProcessor::pushToHost(juce::RangedAudioParameter& parameter, float plainValue,
                                        bool transient)
{
    const ScopedEcho echo(*this, transient);
    parameter.setValueNotifyingHost(parameter.convertTo0to1(plainValue));
}

//==================================================================================================
// Store to host
void LoudnessAudioProcessor::floatParameterChanged(int index, float, float newValue, bool transient)
{
    auto* parameter = hostParameters.getFloatParameter(index);
    if (parameter == nullptr)
        return;
    const float snapped = parameter->getNormalisableRange().snapToLegalValue(newValue);
    // A host parameter cannot hold NaN (no normalised value means it): it keeps its last value.
    if (std::isnan(snapped))
        return;
    if (!juce::approximatelyEqual(parameter->get(), snapped))
        pushToHost(*parameter, snapped, transient);
    if (isBudgetFloat(index))
        limitLookaheadRanges();
}

void LoudnessAudioProcessor::intParameterChanged(int index, int, int newValue, bool transient)
{
    auto* parameter = hostParameters.getIntParameter(index);
    if (parameter == nullptr)
        return;
    if (newValue != parameter->get())
        pushToHost(*parameter,
                   parameter->getNormalisableRange().snapToLegalValue(static_cast<float>(newValue)),
                   transient);
    if (index == PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS || index == PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS)
        limitLookaheadRanges();
}

void LoudnessAudioProcessor::boolParameterChanged(int index, bool, bool newValue, bool transient)
{
    auto* parameter = hostParameters.getBoolParameter(index);
    if (parameter == nullptr)
        return;
    if (newValue != parameter->get())
        pushToHost(*parameter, newValue ? 1.0f : 0.0f, transient);
    if constexpr (RyxProduct::miniMode)
        if (index == PLUGIN_PARAM_BOOL_MINI_MODE)
            openEditors.postToAll(LoudnessOpenEditors::miniModeChanged);
}

//==================================================================================================
// Host to store
void LoudnessAudioProcessor::parameterValueChanged(int parameterIndex, float)
{
    const int floatSlot = hostParameters.getFloatSlot(parameterIndex);
    const int intSlot = hostParameters.getIntSlot(parameterIndex);
    const int boolSlot = hostParameters.getBoolSlot(parameterIndex);
    juce::RangedAudioParameter* parameter = nullptr;
    if (floatSlot >= 0)
        parameter = hostParameters.getFloatParameter(floatSlot);
    else if (intSlot >= 0)
        parameter = hostParameters.getIntParameter(intSlot);
    else if (boolSlot >= 0)
        parameter = hostParameters.getBoolParameter(boolSlot);
    if (parameter == nullptr)
        return;

    const bool meter = LoudnessHostParameters::isMeterCategory(parameter->getCategory());
    const bool neverUndoable = PluginParams::isTransientParamFloat(floatSlot);
    const bool echo = isEngineEcho();
    const bool fromTree = treeSyncGuard.load();
    const float plain = parameter->convertFrom0to1(parameter->getValue());

    juce::var treeValue;
    const char* id = nullptr;
    if (floatSlot >= 0)
    {
        // A store value the object holds as exactly as it can stays as it is.
        float value = engine.getFloat(floatSlot);
        if (!LoudnessHostParameters::holdsValue(*parameter, plain, value))
        {
            value = plain;
            if (fromTree || !engine.isLatencyDeferredFloatParam(floatSlot))
                engine.setFloat(floatSlot, plain, echo);
        }
        treeValue = static_cast<double>(value);
        id = PluginParams::getFloatParamId(floatSlot);
    }
    else if (intSlot >= 0)
    {
        const int value = juce::roundToInt(plain);
        if (fromTree || !engine.isLatencyDeferredIntParam(intSlot))
            engine.setInt(intSlot, value, echo);
        treeValue = value;
        id = PluginParams::getIntParamId(intSlot);
    }
    else
    {
        const bool value = plain >= 0.5f;
        if (fromTree || !engine.isLatencyDeferredBoolParam(boolSlot))
            engine.setBool(boolSlot, value, echo);
        treeValue = value;
        id = PluginParams::getBoolParamId(boolSlot);
    }

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();
    if (onMessageThread && !echo && !fromTree && !undoManager.isPerformingUndoRedo() && !meter &&
        !neverUndoable)
    {
        // The state save and restore change the same tree on the host's thread under the state
        // lock, so the tree is written under it too. It is only tried: this runs inside JUCE's
        // parameter listener lock, which a restore takes under the state lock. While a save or
        // restore runs (here further up the stack, or on another thread) no undo step is
        // recorded; the save writes the tree from the store anyway.
        const std::unique_lock<std::recursive_mutex> lock(stateMutex, std::try_to_lock);
        if (lock.owns_lock() && !stateInProgress.load())
        {
            beginUndoTransactionIfIdle(parameter->getName(64));
            // Every listener hears the change (the processor ignores it outside undo and redo),
            // so that the recorded action, which repeats the set on redo, reaches the store again.
            valueTreeState.state.setProperty(id, treeValue, &undoManager);
        }
    }

    if (!echo && !meter && !neverUndoable)
        engine.notifyParametersChanged();
}

//==================================================================================================
// Tree to store
void LoudnessAudioProcessor::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (!stateInProgress.load() && tree == valueTreeState.state && undoManager.isPerformingUndoRedo())
        applyStateProperty(property, tree.getProperty(property));
}

void LoudnessAudioProcessor::valueTreeRedirected(juce::ValueTree& tree)
{
    if (tree == valueTreeState.state)
        undoTimestamp.store(0);
}

void LoudnessAudioProcessor::setFromTree(juce::RangedAudioParameter& parameter, float plainValue)
{
    const bool saved = treeSyncGuard.exchange(true);
    parameter.setValueNotifyingHost(
        parameter.convertTo0to1(parameter.getNormalisableRange().snapToLegalValue(plainValue)));
    treeSyncGuard.store(saved);
}

bool LoudnessAudioProcessor::applyStateProperty(const juce::Identifier& property, const juce::var& value)
{
    const auto name = property.toString();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        auto* parameter = hostParameters.getFloatParameter(i);
        if (parameter == nullptr || name != PluginParams::getFloatParamId(i))
            continue;
        if (PluginParams::isTransientParamFloat(i))
            return true;
        const float current = parameter->get();
        const float wanted = parameter->getNormalisableRange().snapToLegalValue(
            value.isVoid() ? current : static_cast<float>(static_cast<double>(value)));
        if (wanted != current || std::isnan(wanted) || std::isnan(current))
            setFromTree(*parameter, wanted);
        return true;
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        auto* parameter = hostParameters.getIntParameter(i);
        if (parameter == nullptr || name != PluginParams::getIntParamId(i))
            continue;
        const auto range = parameter->getRange();
        const int wanted = juce::jlimit(range.getStart(), juce::jmax(range.getStart(), range.getEnd()),
                                        value.isVoid() ? parameter->get() : static_cast<int>(value));
        if (wanted != parameter->get())
            setFromTree(*parameter, static_cast<float>(wanted));
        return true;
    }
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        auto* parameter = hostParameters.getBoolParameter(i);
        if (parameter == nullptr || name != PluginParams::getBoolParamId(i))
            continue;
        const bool wanted = value.isVoid() ? parameter->get() : static_cast<bool>(value);
        if (wanted != parameter->get())
            setFromTree(*parameter, wanted ? 1.0f : 0.0f);
        return true;
    }
    return false;
}

//==================================================================================================
void LoudnessAudioProcessor::limitLookaheadRanges()
{
    hostParameters.limitLookaheadRanges(engine);
}

//==================================================================================================
// Engine events
void LoudnessAudioProcessor::parametersAboutToReset(bool, bool, bool)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    audioFilePlayer.close(playback);
}

void LoudnessAudioProcessor::parametersReset(bool, bool, bool)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    slots.setActive(LoudnessABSlots::SLOT_A);
    for (int slot = 0; slot < LoudnessABSlots::kNumSlots; ++slot)
        slots.store(slot, engine);
    openEditors.postToAll(LoudnessOpenEditors::parametersWereReset);
}

void LoudnessAudioProcessor::channelSetChanged(std::optional<juce::AudioChannelSet> channelSet)
{
    if (channelSet.has_value())
        setChannelLayoutOfBus(getBusCount(true) > 0, 0, *channelSet);
    audioFilePlayer.preparePlayback(playback, channelSet);
}

void LoudnessAudioProcessor::latencyChanged(int latencySamples)
{
    if (latencySamples != getLatencySamples())
        setLatencySamples(latencySamples);
}
} // namespace ryx
