#pragma once

// The restore rules for parameter keys of older program versions: a parameter whose meaning,
// numbering or unit changed got a new id, and a state saved by an older version holds only the
// old key. Each rule derives its newer parameter from the old key, or fills a parameter that
// older versions did not save with a fixed value.

#include <ryx_loudness/framework/PluginParams.h>

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace ryx
{
/** One slot of the parameter store, named by kind and index. */
struct LoudnessParamSlot
{
    PluginParamKind kind = PLUGIN_PARAM_KIND_FLOAT;
    int index = -1;

    /** The slot's id, the key of its property in a state tree; "" for no slot. */
    const char* id() const noexcept;
};

/** A state tree's keys as the rules read them: integer keys as integers, float keys as doubles
    narrowed to floats (NaN for an infinite value or one beyond the float range, which only
    damaged data holds), bool keys as booleans; a text that is no number reads as 0. */
class LoudnessLegacyKeys
{
public:
    explicit LoudnessLegacyKeys(const juce::ValueTree& tree) noexcept
        : tree(tree)
    {
    }

    bool has(LoudnessParamSlot slot) const;
    int readInt(LoudnessParamSlot slot) const;
    float readFloat(LoudnessParamSlot slot) const;
    bool readBool(LoudnessParamSlot slot) const;

private:
    const juce::ValueTree& tree;
};

/**
    One rule. It runs when the product publishes its guard (or always when the guard is no
    slot), the product is the gain product where `gainProductOnly` says so, and the tree lacks
    the key of its target; then `derive` gives the value written into the target, or nothing.
    A rule with `ratioFrom` set is a ratio-to-percent rule, run through the serializer's
    migrateFloatParameter instead.
*/
struct LoudnessLegacyRule
{
    using Derive = std::optional<double> (*)(const LoudnessLegacyKeys& keys, const PluginParams& store,
                                             const LoudnessLegacyRule& rule);

    const char* label;        ///< the rule's number in the list, for diagnostics ("4a", "25")
    LoudnessParamSlot target; ///< the slot written
    LoudnessParamSlot guard;  ///< the slot the product must publish; index -1: none
    LoudnessParamSlot from;   ///< the old key read, or the store slot the value is taken from
    Derive derive = nullptr;  ///< null for a ratio-to-percent rule
    double constant = 0.0;    ///< the fixed value of a fill rule
    int ratioFrom = -1;       ///< old float slot of a ratio-to-percent rule
    bool gainProductOnly = false;
};

/** Every rule, in the order they run after the values are read. */
const std::vector<LoudnessLegacyRule>& getLoudnessLegacyRules();
} // namespace ryx
