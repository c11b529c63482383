// The host-saved state: one block of JUCE's binary XML form holding the state tree (parameter
// values, editor size, channel-arrangement override, snapshots and A/B/C slots).

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/processor/LoudnessEditorLimits.h>
#include <ryx_loudness/processor/LoudnessStateSerialization.h>

namespace ryx
{
namespace
{
// These texts are property and child names inside saved sessions; renaming one would lose that
// value from the states users already have.
const juce::Identifier kEditorWidth("editorWidth");
const juce::Identifier kEditorHeight("editorHeight");
const juce::Identifier kChannelArrangementOverride("channelArrangementOverride");
const juce::Identifier kGainCorrection("gainCorrection");
const juce::Identifier kLoadPresetVisuals("loadPresetVisuals");
const juce::Identifier kLoadPresetRanges("loadPresetRanges");
const juce::Identifier kSnapshots("Snapshots");

/** Puts the state-in-progress flag back to its earlier value when it ends. */
class ScopedStateInProgress
{
public:
    // exchange hands back the earlier value, so scopes can nest: an inner one saves true and puts
    // true back, and only the outermost returns the flag to false.
    explicit ScopedStateInProgress(std::atomic<bool>& flag) noexcept
        : flag(flag)
        , saved(flag.exchange(true))
    {
    }
    ~ScopedStateInProgress() { flag.store(saved); }
    ScopedStateInProgress(const ScopedStateInProgress&) = delete;
    ScopedStateInProgress& operator=(const ScopedStateInProgress&) = delete;

private:
    std::atomic<bool>& flag;
    bool saved;
};

// Saving appends fresh children each time, so without this removal the tree would gain another
// copy with every save. A missing child is fine.
void removeChildNamed(juce::ValueTree& tree, const juce::Identifier& type)
{
    auto child = tree.getChildWithName(type);
    if (child.isValid())
        tree.removeChild(child, nullptr);
}
} // namespace

void LoudnessAudioProcessor::writeParametersToState()
{
    LoudnessStateSerialization(engine, this).writeParameters(valueTreeState.state, this, nullptr);
}

void LoudnessAudioProcessor::pushParametersToHost()
{
    // Snapping first brings the value into the parameter's range, so that the normalised result
    // stays within 0 to 1: with a linear range of 0 to 10, a 12 becomes 10 and then 1.0. A null
    // pointer means that the parameter is not published.
    const auto push = [](juce::RangedAudioParameter* parameter, float value)
    {
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(
                parameter->convertTo0to1(parameter->getNormalisableRange().snapToLegalValue(value)));
    };
    // Two passes over all three kinds: the host gets the values that bear on latency first, then
    // all the others.
    for (const bool latencyPass : {true, false})
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if (engine.isLatencyFloatParam(i) == latencyPass)
                push(hostParameters.getFloatParameter(i), engine.getFloat(i));
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (engine.isLatencyIntParam(i) == latencyPass)
                push(hostParameters.getIntParameter(i), static_cast<float>(engine.getInt(i)));
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (engine.isLatencyBoolParam(i) == latencyPass)
                push(hostParameters.getBoolParameter(i), engine.getBool(i) ? 1.0f : 0.0f);
    }
}

//==================================================================================================
void LoudnessAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    const ScopedStateInProgress inProgress(stateInProgress);
    auto& state = valueTreeState.state;

    writeParametersToState();
    // This processor listens to the tree, so it is excluded here; otherwise its own write would
    // come back through valueTreePropertyChanged.
    state.setPropertyExcludingListener(this, kEditorWidth, editorWidth.load(), nullptr);
    state.setPropertyExcludingListener(this, kEditorHeight, editorHeight.load(), nullptr);

    // Removed even when nothing replaces it, so that snapshots deleted since the last save do not
    // return with the next restore.
    removeChildNamed(state, kSnapshots);
    {
        const std::lock_guard<std::mutex> snapshotLock(engine.getSnapshotMutex());
        auto snapshots = engine.getSnapshots().toValueTree(engine.getInputChannelCount(), std::nullopt);
        if (snapshots.getNumChildren() > 0)
            state.appendChild(snapshots, nullptr);
    }

    // Edits reach the active slot's record only when it is stored, so it is refreshed here;
    // otherwise the saved slot would lag behind the saved parameters.
    slots.store(slots.getActive(), engine);
    removeChildNamed(state, LoudnessABSlots::treeType);
    state.appendChild(slots.toValueTree(), nullptr);

    // The override is kept as JSON text because an XML attribute holds only plain text. With no
    // override the old property must go, or a restore would bring a cleared one back.
    if (const auto override = engine.getOverride(); override.has_value())
        state.setPropertyExcludingListener(this, kChannelArrangementOverride,
                                           juce::JSON::toString(engine.channelsToVar(*override)), nullptr);
    else if (state.hasProperty(kChannelArrangementOverride))
        state.removeProperty(kChannelArrangementOverride, nullptr);

    // Without an XML element, destData is left as the caller passed it.
    if (const auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void LoudnessAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // The host learns nothing of a refused block; the log keeps why, in one line.
    if (const auto result = restoreState(data, sizeInBytes); result.failed())
        juce::Logger::writeToLog(juce::String(RyxProduct::processorName) +
                                 ": host state not restored: " + result.getErrorMessage());
}

juce::Result LoudnessAudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    const std::lock_guard<std::recursive_mutex> lock(stateMutex);
    const ScopedStateInProgress inProgress(stateInProgress);

    // A block that holds no state of this processor changes nothing: re-applying the current
    // tree instead would put back values the host automated since the last save.
    if (data == nullptr || sizeInBytes <= 8)
        return juce::Result::fail("The state data is empty or too short to hold a state");
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return juce::Result::fail("The state data holds no readable state");
    if (!xml->hasTagName(valueTreeState.state.getType().toString()))
        return juce::Result::fail("The state data is a state of \"" + xml->getTagName() + "\", not of \"" +
                                  valueTreeState.state.getType().toString() + "\"");
    const auto restored = juce::ValueTree::fromXml(*xml);
    if (!restored.isValid())
        return juce::Result::fail("The state data holds no readable state");

    // Every refusal lies above this line, so a failed result means that nothing was changed.
    valueTreeState.replaceState(restored);
    auto& state = valueTreeState.state;

    // A state without this child leaves the present slots as they are.
    if (const auto slotTree = state.getChildWithName(LoudnessABSlots::treeType); slotTree.isValid())
        slots.fromValueTree(slotTree);

    // A missing or unreadable override clears it; the channel states are rebuilt either way.
    juce::var channels;
    if (state.hasProperty(kChannelArrangementOverride) &&
        juce::JSON::parse(state[kChannelArrangementOverride].toString(), channels).failed())
        channels = juce::var();
    engine.setChannelsFromVar(channels);

    // An absent property switches gain correction off rather than keeping the running value. It is
    // set before the push below, so the host receives it with the rest.
    engine.setBool(PLUGIN_PARAM_BOOL_ENABLE_GAIN_CORRECTION,
                   static_cast<bool>(state.getProperty(kGainCorrection, false)));
    // Older values are converted before the push, so that the host is told the converted ones.
    LoudnessStateSerialization(engine, this).migrateLegacyParameters(state);
    pushParametersToHost();

    // This option is shared by all instances, and a state can only switch it off: a stored true
    // leaves it alone. The property is then removed, so the next save no longer carries it.
    if (state.hasProperty(kLoadPresetVisuals))
    {
        if (!static_cast<bool>(state[kLoadPresetVisuals]))
        {
            const std::lock_guard<std::mutex> globalsLock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().loadPresetVisuals = false;
        }
        state.removeProperty(kLoadPresetVisuals, nullptr);
    }
    // The opposite direction to the option above: a stored true switches the shared option on, and
    // a stored false leaves it alone.
    if (state.hasProperty(kLoadPresetRanges))
    {
        if (static_cast<bool>(state[kLoadPresetRanges]))
        {
            const std::lock_guard<std::mutex> globalsLock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().loadPresetRanges = true;
        }
        state.removeProperty(kLoadPresetRanges, nullptr);
    }

    // A size the editor cannot take (0 or absent, negative, absurd) keeps the current one.
    if (const int width = state.getProperty(kEditorWidth, 0);
        LoudnessEditorLimits::isApplicableStoredWidth(width))
        editorWidth.store(width);
    if (const int height = state.getProperty(kEditorHeight, 0);
        LoudnessEditorLimits::isApplicableStoredHeight(height))
        editorHeight.store(height);

    // A state restored before the host gave a sample rate leaves the engine to prepareToPlay:
    // prepared at no rate (1 Hz) it would limit the look-ahead ranges to what 1 Hz allows and
    // clamp the values just restored.
    engine.notifyParametersChanged();
    if (getSampleRate() > 0.0)
        engine.prepare(engine.getInputChannelCount(), preparedOutputChannels.load(), getSampleRate(), true);

    if (const auto snapshots = state.getChildWithName(kSnapshots); snapshots.isValid())
    {
        // Taken inside the state mutex, in the same order as in getStateInformation; taking the
        // two in opposite orders could deadlock a save against a restore.
        const std::lock_guard<std::mutex> snapshotLock(engine.getSnapshotMutex());
        engine.getSnapshots().fromValueTree(snapshots, std::nullopt);
    }

    // The steps above may have changed values after the tree was replaced, so the tree is written
    // again to agree with the host parameters.
    writeParametersToState();
    endGainChangeWrite(false);
    setGainChangeWrite(0.0f);
    // Undo must not reach back past the restore to values from before it, and the zeroed timestamp
    // makes the next change open a new step.
    undoManager.clearUndoHistory();
    undoTimestamp.store(0);
    return juce::Result::ok();
}
} // namespace ryx
