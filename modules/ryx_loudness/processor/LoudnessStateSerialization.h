#pragma once

// Moves parameter values between the parameter store, the host parameter objects and a saved
// state tree.

#include <ryx_loudness/framework/LoudnessInterfaces.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <juce_data_structures/juce_data_structures.h>

namespace ryx
{
/**
    The parameter serializer. Made on the stack from the engine and, optionally, the processor
    whose published parameters it works on; without a processor it works on every slot and
    reads the store's values. Caller's thread (the state save and restore run under the
    processor's state mutex).
*/
template <int N> class LoudnessStateSerializationBase : public LoudnessInterfacesProcessor
{
public:
    LoudnessStateSerializationBase(Loudness& engine, LoudnessAudioProcessor* processor) noexcept;

    /** One property per parameter, named by its id, floats then ints then bools in slot order:
        a float as a double, an int as an integer, a bool as a boolean, taken from the host
        object (or the store without a processor). "gainReduction" and "gainChangeWrite" are
        removed instead. Set with `undoManager`, telling every listener but `excluded`, only
        where the value changes. */
    void writeParameters(juce::ValueTree& state, juce::ValueTree::Listener* excluded,
                         juce::UndoManager* undoManager) const;

    /** Reads the tree's parameter properties into the store, marked transient: the latency
        slots first, then the others; an absent key keeps the value; "gainReduction" and
        "gainChangeWrite" become 0. Then the rules for keys of older program versions run in
        their order (LoudnessLegacyRules.h), each only where the product publishes its guard and
        the tree lacks its target's key. Nothing without an engine. */
    void migrateLegacyParameters(const juce::ValueTree& state) const;

    /** One ratio-to-percent rule: when the new float slot is published, the tree has the old
        slot's key and lacks the new one's, the new slot takes the old value times 100
        (transient). */
    void migrateFloatParameter(const juce::ValueTree& state, int oldSlot, int newSlot) const;

    /** Whether the slot is among those this serializer works on. */
    bool covers(PluginParamKind kind, int index) const noexcept;

private:
    void applyLegacyRules(const juce::ValueTree& state) const;
};

extern template class LoudnessStateSerializationBase<0>;
using LoudnessStateSerialization = LoudnessStateSerializationBase<0>;
} // namespace ryx
