/*
 * Copies parameter values from the host objects, or from the store when there is no processor,
 * into a tree, and loads a tree back into the store. In both directions the loops over the slots
 * pass by those that covers rejects. A load applies the tree's own keys first and the rules for
 * older keys afterwards, so that a derivation is handed a store already filled from the tree.
 */
#include <ryx_loudness/processor/LoudnessStateSerialization.h>

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/processor/LoudnessLegacyRules.h>

#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
void setIfChanged(juce::ValueTree& state, const juce::Identifier& id, const juce::var& value,
                  juce::ValueTree::Listener* excluded, juce::UndoManager* undoManager)
{
    // Presence is tested first: a missing key is written at once and not compared as a void value.
    // An equal value returns here, so it raises no listener call and no undo step.
    if (state.hasProperty(id) && state.getProperty(id) == value)
        return;
    if (excluded != nullptr)
        state.setPropertyExcludingListener(excluded, id, value, undoManager);
    else
        state.setProperty(id, value, undoManager);
}

/** The property as a number narrowed to a float; `current` when absent or not finite (only
    damaged data holds an infinite or undefined value). */
float readNumber(const juce::ValueTree& state, const char* id, float current)
{
    const juce::Identifier key(id);
    if (!state.hasProperty(key))
        return current;
    // A var holding text is parsed, so a property that came back from XML as "0.5" still reads as
    // 0.5.
    const auto value = static_cast<double>(state.getProperty(key));
    // The range test must precede the cast, because narrowing a double beyond the float range is
    // undefined: 1e39 keeps `current`.
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max()
               ? static_cast<float>(value)
               : current;
}

/** Truncated toward zero; limited first, since the store limits to far smaller ranges. */
int truncateToInt(float value) noexcept
{
    // 1.0e9 is exact as a float and below the int maximum of 2147483647, so the cast stays in
    // range; -2.7 becomes -2.
    constexpr float limit = 1.0e9f;
    return static_cast<int>(juce::jlimit(-limit, limit, value));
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
    // A slot counts as published when the host set has an object for it; writeParameters relies on
    // this to dereference the object without a null test.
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
        // The host object's value, unless it holds the store's value as exactly as it can.
        float value = store.getFloat(i);
        if (host != nullptr)
        {
            const auto& parameter = *host->getFloatParameter(i);
            if (!LoudnessHostParameters::holdsValue(parameter, parameter.get(), value))
                value = parameter.get();
        }
        // Widening a float to double is exact, so saving the same float again compares equal and
        // reports no change.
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
    // A slot matches exactly one of the two passes, so it is set once, and the second pass starts
    // with the latency slots already in place.
    for (const bool latencyPass : {true, false})
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            if (store.isLatencyFloatParam(i) != latencyPass || !covers(PLUGIN_PARAM_KIND_FLOAT, i))
                continue;
            const float value = PluginParams::isTransientParamFloat(i)
                                    ? 0.0f
                                    : readNumber(state, PluginParams::getFloatParamId(i), store.getFloat(i));
            store.setFloat(i, value, true);
        }
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (store.isLatencyIntParam(i) == latencyPass && covers(PLUGIN_PARAM_KIND_INT, i))
                store.setInt(i,
                             truncateToInt(readNumber(state, PluginParams::getIntParamId(i),
                                                      static_cast<float>(store.getInt(i)))),
                             true);
        // A bool is read as a number, so true and 1 both exceed 0.5; the fallback of 1 or 0
        // reproduces the store's present value.
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (store.isLatencyBoolParam(i) == latencyPass && covers(PLUGIN_PARAM_KIND_BOOL, i))
                store.setBool(
                    i,
                    readNumber(state, PluginParams::getBoolParamId(i), store.getBool(i) ? 1.0f : 0.0f) > 0.5f,
                    true);
    }
    // Must come last: the derivations get the store and may read values loaded above.
    applyLegacyRules(state);
}

template <int N>
void LoudnessStateSerializationBase<N>::migrateFloatParameter(const juce::ValueTree& state, int oldSlot,
                                                              int newSlot) const
{
    const LoudnessLegacyKeys keys(state);
    const LoudnessParamSlot from{PLUGIN_PARAM_KIND_FLOAT, oldSlot};
    const LoudnessParamSlot to{PLUGIN_PARAM_KIND_FLOAT, newSlot};
    // A key for the new slot wins, so a tree holding both keys is not converted.
    if (!covers(PLUGIN_PARAM_KIND_FLOAT, newSlot) || !keys.has(from) || keys.has(to))
        return;
    // A finite ratio can still overflow when scaled: 0.25 gives 25, while 1e37 gives infinity and
    // leaves the slot alone.
    if (const float percent = keys.readFloat(from) * 100.0f; std::isfinite(percent))
        this->loudness->setFloat(newSlot, percent, true);
}

template <int N> void LoudnessStateSerializationBase<N>::applyLegacyRules(const juce::ValueTree& state) const
{
    auto& store = *this->loudness;
    const LoudnessLegacyKeys keys(state);
    for (const auto& rule : getLoudnessLegacyRules())
    {
        // A ratio rule needs only its two slots; its guard, product flag and derive function are
        // not consulted.
        if (rule.ratioFrom >= 0)
        {
            migrateFloatParameter(state, rule.ratioFrom, rule.target.index);
            continue;
        }
        if (rule.gainProductOnly && RyxProduct::kind != ProductKind::gain)
            continue;
        // A negative guard index means the rule has no guard.
        if (rule.guard.index >= 0 && !covers(rule.guard.kind, rule.guard.index))
            continue;
        if (keys.has(rule.target))
            continue;
        // A derivation may answer no value or one that is not finite; the slot then keeps what it
        // had.
        const auto value = rule.derive(keys, store, rule);
        if (!value.has_value() || !std::isfinite(*value))
            continue;
        switch (rule.target.kind)
        {
            case PLUGIN_PARAM_KIND_FLOAT:
                store.setFloat(rule.target.index, static_cast<float>(*value), true);
                break;
            case PLUGIN_PARAM_KIND_INT:
                store.setInt(rule.target.index, static_cast<int>(*value), true);
                break;
            case PLUGIN_PARAM_KIND_BOOL:
                store.setBool(rule.target.index, *value != 0.0, true);
                break;
        }
    }
}

// The member bodies live in this file, so this instantiation supplies what the header's extern
// declaration promises; another N would need its own line here.
template class LoudnessStateSerializationBase<0>;
} // namespace ryx
