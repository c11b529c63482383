/*
 * Supplies the ordered list of rules that turn keys of older saved states into values for the
 * newer parameters. Each rule pairs slots with a derive function that reads old keys through
 * LoudnessLegacyKeys, or current values from the store, and returns an empty optional when there
 * is nothing to write. The functions only compute; writing the target is left to whoever runs the
 * list. Order matters, because rules that read the store see what earlier rules have put there.
 * The list is built on first use and then shared.
 */
#include <ryx_loudness/processor/LoudnessLegacyRules.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <cmath>
#include <limits>
#include <utility>

namespace ryx
{
namespace legacy_rules
{
using Keys = LoudnessLegacyKeys;
using Rule = LoudnessLegacyRule;
using Value = std::optional<double>;

// The kind travels with the index because each kind numbers its slots separately: float slot 3 and
// int slot 3 are different parameters.
constexpr LoudnessParamSlot floatSlot(int index) noexcept
{
    return {PLUGIN_PARAM_KIND_FLOAT, index};
}

constexpr LoudnessParamSlot intSlot(int index) noexcept
{
    return {PLUGIN_PARAM_KIND_INT, index};
}

constexpr LoudnessParamSlot boolSlot(int index) noexcept
{
    return {PLUGIN_PARAM_KIND_BOOL, index};
}

// Index -1 marks "no slot": has() answers false for it, and as a guard it lets a rule run whatever
// the product publishes.
constexpr LoudnessParamSlot kNoSlot{};

/** 25/36 as the single-precision constant older versions scaled bucket counts with. */
constexpr float kBucketCountToSize = 0.6944444f;

// The key is tested first because readInt gives 0 for a missing key; without the test an absent
// key would write 0 over the target's value.
Value copyInt(const Keys& keys, const PluginParams&, const Rule& rule)
{
    return keys.has(rule.from) ? Value(keys.readInt(rule.from)) : Value();
}

// A damaged number comes out of readFloat as NaN and is returned as a filled optional, so only a
// missing key yields nothing.
Value copyFloat(const Keys& keys, const PluginParams&, const Rule& rule)
{
    return keys.has(rule.from) ? Value(keys.readFloat(rule.from)) : Value();
}

// Reads neither keys nor store, so it has a value for every state. A saved value survives only
// because a rule is skipped when the tree already holds its target's key.
Value fill(const Keys&, const PluginParams&, const Rule& rule)
{
    return rule.constant;
}

/** The store's current value of the float slot `from` (a threshold takes its ceiling). */
Value storeFloat(const Keys&, const PluginParams& store, const Rule& rule)
{
    // Only the index of `from` is used and it is taken as a float slot, so a rule using this
    // function must name a float slot there.
    return store.getFloat(rule.from.index);
}

// The same old key also feeds lowLatencyFromV1: one old number is split into a timing mode here
// and a separate low-latency switch there.
Value timingFromV1(const Keys& keys, const PluginParams&, const Rule& rule)
{
    return keys.has(rule.from) ? Value(LoudnessParams::timingModeFromV1(keys.readInt(rule.from))) : Value();
}

/** Only when the first-generation key is absent: "timingMode" goes first. */
Value timingFromV2(const Keys& keys, const PluginParams&, const Rule& rule)
{
    if (!keys.has(rule.from) || keys.has(intSlot(PLUGIN_PARAM_INT_TIMING_MODE)))
        return {};
    // The numbers move up by one: 1 gives 2 and 3 gives 4. Stored 0 gives 1, and so does any
    // number outside the list, such as 9 or -1.
    switch (keys.readInt(rule.from))
    {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        default:
            return 1;
    }
}

/** First-generation timing modes 4 to 7 were the low-latency variants of 0 to 3. */
Value lowLatencyFromV1(const Keys& keys, const PluginParams&, const Rule& rule)
{
    if (!keys.has(rule.from))
        return {};
    const int mode = keys.readInt(rule.from);
    // Mode 5 gives 1.0 and mode 2 gives 0.0. A number outside 0 to 7 also gives 0.0 rather than
    // nothing, so the switch is written whenever the old key exists.
    return mode >= 4 && mode <= 7 ? 1.0 : 0.0;
}

/** "lowLevelTypeV2" goes before "lowLevelType"; a negative value writes nothing. */
Value lowLevelType(const Keys& keys, const PluginParams&, const Rule& rule)
{
    const auto first = intSlot(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE);
    if (!keys.has(rule.from) && !keys.has(first))
        return {};
    // The newer of the two old keys wins by being present, whatever it holds: if it is negative,
    // the result is empty and the older key is not consulted.
    const int type = keys.readInt(keys.has(rule.from) ? rule.from : first);
    if (type < 0)
        return {};
    // 1 becomes 2 and 2 becomes 3; 0 and numbers from 3 up become 0, so this mapping never
    // produces 1.
    return type == 1 ? 2 : type == 2 ? 3 : 0;
}

Value historyUnits(const Keys& keys, const PluginParams&, const Rule& rule)
{
    if (!keys.has(rule.from))
        return {};
    const int units = keys.readInt(rule.from);
    // 1 stays 1, 2 becomes 3, and everything else, negative numbers included, falls back to 0. The
    // new number 2 has no old counterpart and is never produced.
    return units == 1 ? 1 : units == 2 ? 3 : 0;
}

/** Versions before any gain mode had only the apply-gain switch; "quelvanoMode" goes first. */
Value gainModeFromApplyGain(const Keys& keys, const PluginParams&, const Rule& rule)
{
    if (!keys.has(rule.from) || keys.has(intSlot(PLUGIN_PARAM_INT_QUELVANO_MODE)))
        return {};
    // A saved switch that is on gives mode 0, one that is off gives mode 2.
    return keys.readBool(rule.from) ? 0 : 2;
}

/** The first list had no ECMA-418 entry at 1. */
Value iirContourType(const Keys& keys, const PluginParams&, const Rule& rule)
{
    if (!keys.has(rule.from))
        return {};
    const int type = keys.readInt(rule.from);
    // 0 stays 0, 1 becomes 2 and 2 becomes 3; negative numbers pass through unchanged.
    return type >= 1 ? type + 1 : type;
}

// The product is formed in single precision and only then widened to double. A count of 36 gives a
// size of about 25.
Value bucketSize(const Keys& keys, const PluginParams&, const Rule& rule)
{
    return keys.has(rule.from) ? Value(keys.readFloat(rule.from) * kBucketCountToSize) : Value();
}

// Works on the store alone and so always returns a value: a reference of 83 and a second value of
// 5 give 78. Both inputs must already be in their final state when it runs.
Value targetSpl(const Keys&, const PluginParams& store, const Rule&)
{
    return store.getFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL) - store.getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
}

std::vector<Rule> makeRules()
{
    // Fields are positional: label, target, guard, from, derive, constant, ratioFrom,
    // gainProductOnly. Two rows may share a target when their conditions exclude each other: 4b
    // yields nothing if 4a's key exists, and 9 yields nothing if 10's key exists. The guard is
    // usually the target itself, but 4c is guarded by the timing mode and 9 by the apply-gain
    // switch.
    std::vector<Rule> rules{
        {"1", intSlot(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), intSlot(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2),
         intSlot(PLUGIN_PARAM_INT_LOUDNESS_TYPE), copyInt},
        {"2", intSlot(PLUGIN_PARAM_INT_METER_TYPE_V2), intSlot(PLUGIN_PARAM_INT_METER_TYPE_V2),
         intSlot(PLUGIN_PARAM_INT_METER_TYPE), copyInt},
        {"3", intSlot(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2), intSlot(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2),
         intSlot(PLUGIN_PARAM_INT_LOOKAHEAD_MODE), copyInt},
        {"4a", intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V3), intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V3),
         intSlot(PLUGIN_PARAM_INT_TIMING_MODE), timingFromV1},
        {"4b", intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V3), intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V3),
         intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V2), timingFromV2},
        {"4c", boolSlot(PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY), intSlot(PLUGIN_PARAM_INT_TIMING_MODE_V3),
         intSlot(PLUGIN_PARAM_INT_TIMING_MODE), lowLatencyFromV1},
        {"5", intSlot(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3), intSlot(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3),
         intSlot(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V2), lowLevelType},
        {"6", intSlot(PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2), intSlot(PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2),
         intSlot(PLUGIN_PARAM_INT_SIDECHAIN_MODE), copyInt},
        {"7", intSlot(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2),
         intSlot(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2), intSlot(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS),
         historyUnits},
        {"8", intSlot(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2), intSlot(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2),
         intSlot(PLUGIN_PARAM_INT_FFT_SCALE_TYPE), copyInt},
        {"9", intSlot(PLUGIN_PARAM_INT_QUELVANO_MODE_V2), boolSlot(PLUGIN_PARAM_BOOL_APPLY_GAIN),
         boolSlot(PLUGIN_PARAM_BOOL_APPLY_GAIN), gainModeFromApplyGain},
        {"10", intSlot(PLUGIN_PARAM_INT_QUELVANO_MODE_V2), intSlot(PLUGIN_PARAM_INT_QUELVANO_MODE_V2),
         intSlot(PLUGIN_PARAM_INT_QUELVANO_MODE), copyInt},
        {"11", intSlot(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2), intSlot(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2),
         intSlot(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE), iirContourType},
        {"12", floatSlot(PLUGIN_PARAM_FLOAT_BUCKET_SIZE), floatSlot(PLUGIN_PARAM_FLOAT_BUCKET_SIZE),
         floatSlot(PLUGIN_PARAM_FLOAT_BUCKET_COUNT), bucketSize},
        {"13", floatSlot(PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2),
         floatSlot(PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2), floatSlot(PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS),
         copyFloat},
        {"14", floatSlot(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2), floatSlot(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2),
         floatSlot(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS), copyFloat},
    };

    // Ratios of the look-ahead became percentages.
    const std::pair<const char*, std::pair<int, int>> ratios[] = {
        {"15", {PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_RATIO, PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT}},
        {"16", {PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_RATIO, PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT}},
        {"17",
         {PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_RATIO, PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_PERCENT}},
        {"18",
         {PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_RATIO,
          PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT}},
    };
    // The null derive together with ratioFrom marks these as ratio-to-percent rules, so code
    // running the list must check for null before calling derive. The 0.0 is there only to reach
    // ratioFrom by position.
    for (const auto& [label, slots] : ratios)
        rules.push_back({label, floatSlot(slots.second), floatSlot(slots.second), floatSlot(slots.first),
                         nullptr, 0.0, slots.first});

    // Parameters older versions did not save.
    rules.push_back({"19", intSlot(PLUGIN_PARAM_INT_BALLISTICS_TYPE),
                     intSlot(PLUGIN_PARAM_INT_BALLISTICS_TYPE), kNoSlot, fill, 3.0});
    rules.push_back({"20", floatSlot(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS),
                     floatSlot(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS), kNoSlot, fill, 300.0});
    // 400 ms and, in the next rule, 3000 ms are the momentary and short-term window lengths of EBU
    // R 128.
    rules.push_back({"21", floatSlot(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS),
                     floatSlot(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS), kNoSlot, fill, 400.0});
    rules.push_back({"22", floatSlot(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS),
                     floatSlot(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS), kNoSlot, fill, 3000.0});
    // With a stored ceiling of -1.0 the threshold becomes -1.0. The ceiling must therefore have
    // its restored value before this rule runs.
    rules.push_back({"23a", floatSlot(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD),
                     floatSlot(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD),
                     floatSlot(PLUGIN_PARAM_FLOAT_LIMITER_CEILING), storeFloat});
    // Guarded by the threshold slot, not by the link itself, so the link is filled only for
    // products that publish a threshold.
    rules.push_back({"23b", boolSlot(PLUGIN_PARAM_BOOL_THRESHOLD_LINK),
                     floatSlot(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD), kNoSlot, fill, 1.0});
    // The only rule limited to the gain product. It has no guard, and it stands after the rules
    // above because it reads the store.
    rules.push_back(
        {"24", floatSlot(PLUGIN_PARAM_FLOAT_TARGET_SPL), kNoSlot, kNoSlot, targetSpl, 0.0, -1, true});

    // Per loudness algorithm: the threshold starts at its ceiling, the link on.
    for (const int algorithm :
         {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_ALGORITHM_SHORT_TERM, LOUDNESS_ALGORITHM_MOMENTARY,
          LOUDNESS_ALGORITHM_RMS, LOUDNESS_ALGORITHM_PEAK, LOUDNESS_ALGORITHM_TRUE_PEAK})
    {
        // Each of the six algorithms adds two rules, twelve in all, and all carry the label "25",
        // so the label alone does not tell which algorithm a diagnostic concerns.
        const auto threshold = floatSlot(LoudnessParams::getLimiterThresholdParam(algorithm));
        rules.push_back({"25", threshold, threshold,
                         floatSlot(LoudnessParams::getLimiterCeilingParam(algorithm)), storeFloat});
        rules.push_back({"25", boolSlot(LoudnessParams::getThresholdLinkParam(algorithm)), threshold, kNoSlot,
                         fill, 1.0});
    }
    return rules;
}
} // namespace legacy_rules

const char* LoudnessParamSlot::id() const noexcept
{
    // The lower bound is checked once here and the upper bound per kind below, so the id tables
    // are never asked for an index outside their range.
    if (index < 0)
        return "";
    switch (kind)
    {
        case PLUGIN_PARAM_KIND_FLOAT:
            return index < kPluginParamFloatCount ? PluginParams::getFloatParamId(index) : "";
        case PLUGIN_PARAM_KIND_INT:
            return index < kPluginParamIntCount ? PluginParams::getIntParamId(index) : "";
        case PLUGIN_PARAM_KIND_BOOL:
            return index < kPluginParamBoolCount ? PluginParams::getBoolParamId(index) : "";
    }
    return "";
}

bool LoudnessLegacyKeys::has(LoudnessParamSlot slot) const
{
    // The index test comes first, so "no slot" never reaches the tree lookup.
    return slot.index >= 0 && tree.hasProperty(slot.id());
}

int LoudnessLegacyKeys::readInt(LoudnessParamSlot slot) const
{
    // A missing key and a stored 0 look alike here; callers that must tell them apart ask has()
    // first.
    return static_cast<int>(tree.getProperty(slot.id(), 0));
}

float LoudnessLegacyKeys::readFloat(LoudnessParamSlot slot) const
{
    // The range is checked while the value is still a double, because converting a double beyond
    // the float range is undefined behaviour. A stored 1e40 exceeds the limit of about 3.4e38 and
    // becomes NaN.
    const auto value = static_cast<double>(tree.getProperty(slot.id(), 0.0));
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max()
               ? static_cast<float>(value)
               : std::numeric_limits<float>::quiet_NaN();
}

bool LoudnessLegacyKeys::readBool(LoudnessParamSlot slot) const
{
    return static_cast<bool>(tree.getProperty(slot.id(), false));
}

const std::vector<LoudnessLegacyRule>& getLoudnessLegacyRules()
{
    // Initialisation of a function-local static is thread-safe and happens once, so the returned
    // reference stays valid and unchanged for later callers.
    static const std::vector<LoudnessLegacyRule> rules = legacy_rules::makeRules();
    return rules;
}
} // namespace ryx
