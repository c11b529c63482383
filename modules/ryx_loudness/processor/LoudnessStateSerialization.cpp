#include <ryx_loudness/processor/LoudnessStateSerialization.h>

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

namespace ryx
{
namespace
{
void setIfChanged(juce::ValueTree& state, const juce::Identifier& id, const juce::var& value,
                  juce::ValueTree::Listener* excluded, juce::UndoManager* undoManager)
{
    if (state.hasProperty(id) && state.getProperty(id) == value)
        return;
    if (excluded != nullptr)
        state.setPropertyExcludingListener(excluded, id, value, undoManager);
    else
        state.setProperty(id, value, undoManager);
}

double readNumber(const juce::ValueTree& state, const char* id, double fallback)
{
    const juce::Identifier key(id);
    return state.hasProperty(key) ? static_cast<double>(state.getProperty(key)) : fallback;
}
} // namespace

template <int N>
LoudnessStateSerializationBase<N>::LoudnessStateSerializationBase(Loudness& engine,
                                                                  LoudnessAudioProcessor* owner) noexcept
{
    this->loudness = &engine;
    this->lookAndFeelManager = &engine.getLookAndFeelManager();
    this->processor = owner;
}

template <int N>
bool LoudnessStateSerializationBase<N>::covers(PluginParamKind kind, int index) const noexcept
{
    if (this->processor == nullptr)
        return true;
    const auto& host = this->processor->getHostParameters();
    switch (kind)
    {
        case PLUGIN_PARAM_KIND_FLOAT:
            return host.getFloatParameter(index) != nullptr;
        case PLUGIN_PARAM_KIND_INT:
            return host.getIntParameter(index) != nullptr;
        case PLUGIN_PARAM_KIND_BOOL:
            return host.getBoolParameter(index) != nullptr;
    }
    return false;
}

template <int N>
void LoudnessStateSerializationBase<N>::writeParameters(juce::ValueTree& state,
                                                        juce::ValueTree::Listener* excluded,
                                                        juce::UndoManager* undoManager) const
{
    const auto& store = *this->loudness;
    const auto* host = this->processor != nullptr ? &this->processor->getHostParameters() : nullptr;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        if (!covers(PLUGIN_PARAM_KIND_FLOAT, i))
            continue;
        const juce::Identifier id(PluginParams::getFloatParamId(i));
        if (PluginParams::isTransientParamFloat(i))
        {
            if (state.hasProperty(id))
                state.removeProperty(id, undoManager);
            continue;
        }
        const float value = host != nullptr ? host->getFloatParameter(i)->get() : store.getFloat(i);
        setIfChanged(state, id, static_cast<double>(value), excluded, undoManager);
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (covers(PLUGIN_PARAM_KIND_INT, i))
            setIfChanged(state, PluginParams::getIntParamId(i),
                         host != nullptr ? host->getIntParameter(i)->get() : store.getInt(i), excluded,
                         undoManager);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (covers(PLUGIN_PARAM_KIND_BOOL, i))
            setIfChanged(state, PluginParams::getBoolParamId(i),
                         host != nullptr ? host->getBoolParameter(i)->get() : store.getBool(i), excluded,
                         undoManager);
}

template <int N>
void LoudnessStateSerializationBase<N>::migrateLegacyParameters(const juce::ValueTree& state) const
{
    auto& store = *this->loudness;
    for (const bool latencyPass : {true, false})
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            if (store.isLatencyFloatParam(i) != latencyPass || !covers(PLUGIN_PARAM_KIND_FLOAT, i))
                continue;
            const float value = PluginParams::isTransientParamFloat(i)
                                    ? 0.0f
                                    : static_cast<float>(readNumber(state, PluginParams::getFloatParamId(i),
                                                                    store.getFloat(i)));
            store.setFloat(i, value, true);
        }
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (store.isLatencyIntParam(i) == latencyPass && covers(PLUGIN_PARAM_KIND_INT, i))
                store.setInt(i,
                             static_cast<int>(static_cast<float>(
                                 readNumber(state, PluginParams::getIntParamId(i), store.getInt(i)))),
                             true);
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (store.isLatencyBoolParam(i) == latencyPass && covers(PLUGIN_PARAM_KIND_BOOL, i))
                store.setBool(i,
                              static_cast<float>(readNumber(state, PluginParams::getBoolParamId(i),
                                                            store.getBool(i) ? 1.0 : 0.0)) > 0.5f,
                              true);
    }
    applyLegacyRules(state);
}

template <int N> void LoudnessStateSerializationBase<N>::applyLegacyRules(const juce::ValueTree&) const
{
    // The rules that translate keys of earlier program versions (renamed and renumbered
    // parameters) are added with the restore of older states.
}

template class LoudnessStateSerializationBase<0>;
} // namespace ryx
