// Restoring parameter values from a state tree: keys of older versions are brought up to date
// by their rules (each only where the product publishes its guard and the tree lacks the newer
// key), parameters older versions did not save are filled, and values are read as numbers.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/processor/LoudnessStateSerialization.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ryx
{
namespace
{
// Feeds state trees with old, missing or damaged keys to the state serializer and compares the
// parameter store with the values the rules should derive. A table of cases says which keys to set
// or remove and what each slot holds afterwards; the first test runs every case on a copy of a
// saved state. Because products publish different parameters, an expectation counts only where its
// guard is covered, and elsewhere the slot must keep its value. The other two tests run the rules
// without a processor, and through the processor's own restore and save.
constexpr PluginParamKind kFloat = PLUGIN_PARAM_KIND_FLOAT;
constexpr PluginParamKind kInt = PLUGIN_PARAM_KIND_INT;
constexpr PluginParamKind kBool = PLUGIN_PARAM_KIND_BOOL;

// Gives the key under which a slot is stored in the tree. Index spaces are separate per kind, so
// an index means nothing without its kind; whatever is neither float nor int is looked up as a
// bool.
const char* slotIdOf(PluginParamKind kind, int index)
{
    return kind == kFloat ? PluginParams::getFloatParamId(index)
           : kind == kInt ? PluginParams::getIntParamId(index)
                          : PluginParams::getBoolParamId(index);
}

/** A key of the tree: set to a text, or removed (text null). */
struct TreeKey
{
    PluginParamKind kind;
    int index;
    // Values are written as text, not as numbers, so the cases also cover how the restore parses
    // them.
    const char* text;
};

/** What a slot holds afterwards: `value`, or (with `sameAs` set) the store's value of that float
    slot; only where the product publishes `guard` (the slot itself unless named) and, for
    `gainOnly`, in the gain product. Elsewhere the slot keeps its value. */
struct SlotExpectation
{
    PluginParamKind kind;
    int index;
    double value;
    // The guard is a kind and an index because it may be of another kind than the slot: the low
    // latency bool, for example, depends on the int for timing mode V3.
    std::optional<std::pair<PluginParamKind, int>> guard = std::nullopt;
    // A negative number means that `value` counts; slot 0 is a valid slot and cannot serve as the
    // marker.
    int sameAs = -1;
    bool gainOnly = false;
};

// One run of the rules. The name shows up in the failure trace, the keys are changed on a copy of
// the base state, and keys not mentioned keep their base value, which matters when a rule looks at
// several of them.
struct RuleCase
{
    const char* name;
    std::vector<TreeKey> keys;
    std::vector<SlotExpectation> expects;
};

/** Every limiter threshold and link key removed (rules 23 and 25). */
std::vector<TreeKey> withoutThresholdKeys()
{
    // The general threshold and link come first, then one pair for each algorithm. All have to go,
    // because a rule leaves a parameter alone when its key is present.
    std::vector<TreeKey> keys{{kFloat, PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD, nullptr},
                              {kBool, PLUGIN_PARAM_BOOL_THRESHOLD_LINK, nullptr}};
    for (int algorithm = 0; algorithm < kLoudnessAlgorithmTypeCount; ++algorithm)
    {
        keys.push_back({kFloat, LoudnessParams::getLimiterThresholdParam(algorithm), nullptr});
        keys.push_back({kBool, LoudnessParams::getThresholdLinkParam(algorithm), nullptr});
    }
    return keys;
}

// Expectations matching the keys removed above: each threshold ends at the value of its own
// ceiling, and each link is on.
std::vector<SlotExpectation> thresholdsAtTheirCeilings()
{
    // The 0.0 is only a placeholder, as a ceiling slot is named in sameAs. The link takes its
    // threshold as the guard, so it is expected to turn on only where that threshold is published.
    std::vector<SlotExpectation> expects{
        {kFloat, PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD, 0.0, std::nullopt, PLUGIN_PARAM_FLOAT_LIMITER_CEILING},
        {kBool, PLUGIN_PARAM_BOOL_THRESHOLD_LINK, 1.0,
         std::pair{kFloat, int(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD)}}};
    // Same pattern per algorithm; each threshold is compared with the ceiling of the same
    // algorithm, so a rule that copied the general ceiling to all of them would fail as soon as
    // the ceilings differ.
    for (int algorithm = 0; algorithm < kLoudnessAlgorithmTypeCount; ++algorithm)
    {
        const int threshold = LoudnessParams::getLimiterThresholdParam(algorithm);
        expects.push_back(
            {kFloat, threshold, 0.0, std::nullopt, LoudnessParams::getLimiterCeilingParam(algorithm)});
        expects.push_back(
            {kBool, LoudnessParams::getThresholdLinkParam(algorithm), 1.0, std::pair{kFloat, threshold}});
    }
    return expects;
}

// The table of cases, labelled by rule number. Most rows set an old key and remove the newer one,
// which is the condition for a rule to run; the "newer key wins" rows keep both and expect the
// newer value.
std::vector<RuleCase> ruleCases()
{
    using F = PluginParamFloat;
    using I = PluginParamInt;
    using B = PluginParamBool;
    // The timing rule writes two parameters, and the low latency switch follows only where timing
    // mode V3 is published, so the rows for that switch name V3 as their guard.
    const auto timingV3 = std::pair{kInt, int(I::PLUGIN_PARAM_INT_TIMING_MODE_V3)};
    // The rule that turns the old apply gain switch into a mode depends on that switch being
    // published, although the parameter it writes is an int.
    const auto applyGain = std::pair{kBool, int(B::PLUGIN_PARAM_BOOL_APPLY_GAIN)};
    // Keys removed so that only the first generation is left.
    const TreeKey noTimingV2{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V2, nullptr};
    // In the rows below, the first timing key gives V3 as 1 + (old mod 4): 0 becomes 1, 2 and 6
    // both become 3, 7 becomes 4. V2 only moves up by one, so 3 becomes 4. With both keys present
    // the first wins: timing 1 and V2 3 give 2, not 4.
    const TreeKey noTimingV3{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, nullptr};
    // Removed so that the low latency switch can be derived from the old timing value: 6 and 7
    // turn it on, 0 and 2 leave it off. The row without the old timing key removes it too, but
    // checks only the mode.
    const TreeKey noLowLatency{kBool, B::PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, nullptr};
    // The low level rule reads V2 before V1 and shifts the value up by one: V2 = 2 gives 3 even
    // with V1 = 1 beside it, and V1 = 1 alone gives 2. A value it does not know, such as 7, gives
    // 0.
    const TreeKey noLowLevelV2{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V2, nullptr};
    const TreeKey noLowLevelV3{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, nullptr};
    // Both mode keys must be missing before apply gain is consulted: off gives mode 2 and on gives
    // mode 0. When the first mode key is there it wins, so 1 stays 1 although apply gain is off.
    const TreeKey noGainMode{kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE, nullptr};
    const TreeKey noGainModeV2{kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE_V2, nullptr};

    // Worked figures for the rows that compute: 36 buckets * 0.6944444 give a size of 25, the
    // ratios are multiplied by 100 (0.125 becomes 12.5), and the target SPL is reference minus
    // gain, 90 - 6 = 84. Two enums gained an entry in the middle: history units 2 become 3, and
    // contour types 1 and 3 become 2 and 4 while 0 stays. The last row expects 42, 4 and 2, the
    // values the test stores before it saves the base state.
    auto cases = std::vector<RuleCase>{
        {"1 loudness type",
         {{kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE, "3"},
          {kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 3}}},
        {"1 newer key wins",
         {{kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE, "3"}, {kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, "5"}},
         {{kInt, I::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 5}}},
        {"2 meter type",
         {{kInt, I::PLUGIN_PARAM_INT_METER_TYPE, "2"}, {kInt, I::PLUGIN_PARAM_INT_METER_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_METER_TYPE_V2, 2}}},
        {"3 look-ahead mode",
         {{kInt, I::PLUGIN_PARAM_INT_LOOKAHEAD_MODE, "1"},
          {kInt, I::PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, 1}}},
        {"4a timing 6",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, "6"}, noTimingV2, noTimingV3, noLowLatency},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 3},
          {kBool, B::PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, 1, timingV3}}},
        {"4a timing 2",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, "2"}, noTimingV2, noTimingV3, noLowLatency},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 3},
          {kBool, B::PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, 0, timingV3}}},
        {"4a timing 0",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, "0"}, noTimingV2, noTimingV3, noLowLatency},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 1},
          {kBool, B::PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, 0, timingV3}}},
        {"4a timing 7",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, "7"}, noTimingV2, noTimingV3, noLowLatency},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 4},
          {kBool, B::PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, 1, timingV3}}},
        {"4a before 4b",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, "1"},
          {kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V2, "3"},
          noTimingV3},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 2}}},
        {"4b timing V2 0",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, nullptr},
          {kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V2, "0"},
          noTimingV3},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 1}}},
        {"4b timing V2 3",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, nullptr},
          {kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V2, "3"},
          noTimingV3},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 4}}},
        {"4c needs the old key",
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE, nullptr},
          {kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V2, "2"},
          noTimingV3,
          noLowLatency},
         {{kInt, I::PLUGIN_PARAM_INT_TIMING_MODE_V3, 3}}},
        {"5 V2 before V1",
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V2, "2"},
          {kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE, "1"},
          noLowLevelV3},
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 3}}},
        {"5 V1 alone",
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE, "1"}, noLowLevelV2, noLowLevelV3},
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 2}}},
        {"5 other value",
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V2, "7"}, noLowLevelV3},
         {{kInt, I::PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 0}}},
        {"6 sidechain mode",
         {{kInt, I::PLUGIN_PARAM_INT_SIDECHAIN_MODE, "1"},
          {kInt, I::PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2, 1}}},
        {"7 minutes became beats",
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS, "2"},
          {kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 3}}},
        {"7 seconds",
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS, "1"},
          {kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 1}}},
        {"7 other value",
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS, "5"},
          {kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 0}}},
        {"8 FFT scale",
         {{kInt, I::PLUGIN_PARAM_INT_FFT_SCALE_TYPE, "1"},
          {kInt, I::PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2, 1}}},
        {"9 apply gain off",
         {{kBool, B::PLUGIN_PARAM_BOOL_APPLY_GAIN, "0"}, noGainMode, noGainModeV2},
         {{kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 2, applyGain}}},
        {"9 apply gain on",
         {{kBool, B::PLUGIN_PARAM_BOOL_APPLY_GAIN, "1"}, noGainMode, noGainModeV2},
         {{kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 0, applyGain}}},
        {"10 gain mode before apply gain",
         {{kBool, B::PLUGIN_PARAM_BOOL_APPLY_GAIN, "0"},
          {kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE, "1"},
          noGainModeV2},
         {{kInt, I::PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 1}}},
        {"11 K-weighting stays",
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE, "0"},
          {kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 0}}},
        {"11 moves up",
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE, "1"},
          {kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 2}}},
        {"11 C-weighting",
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE, "3"},
          {kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 4}}},
        {"12 bucket count",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_BUCKET_COUNT, "36"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_BUCKET_SIZE, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_BUCKET_SIZE, 36.0f * 0.6944444f}}},
        {"13 target loudness",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS, "-16.5"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2, -16.5}}},
        {"14 look-ahead",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS, "2.5"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 2.5}}},
        {"15 attack ratio",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_RATIO, "0.5"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT, 50}}},
        {"16 release ratio",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_RATIO, "0.25"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT, 25}}},
        {"17 attack hold ratio",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_RATIO, "0.125"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_PERCENT, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_PERCENT, 12.5}}},
        {"18 release hold ratio",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_RATIO, "0.75"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT, nullptr}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT, 75}}},
        {"18 newer key wins",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_RATIO, "0.75"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT, "30"}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT, 30}}},
        {"19 to 22 fill what older versions did not save",
         {{kInt, I::PLUGIN_PARAM_INT_BALLISTICS_TYPE, nullptr},
          {kFloat, F::PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS, nullptr},
          {kFloat, F::PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS, nullptr},
          {kFloat, F::PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS, nullptr}},
         {{kInt, I::PLUGIN_PARAM_INT_BALLISTICS_TYPE, 3},
          {kFloat, F::PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS, 300},
          {kFloat, F::PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS, 400},
          {kFloat, F::PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS, 3000}}},
        {"23 and 25 thresholds at their ceilings", withoutThresholdKeys(), thresholdsAtTheirCeilings()},
        {"24 target SPL",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_TARGET_SPL, nullptr},
          {kFloat, F::PLUGIN_PARAM_FLOAT_REFERENCE_SPL, "90"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_QUELVANO_V3, "6"}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_TARGET_SPL, 84,
           std::pair{kFloat, int(F::PLUGIN_PARAM_FLOAT_TARGET_SPL)}, -1, true}}},
        {"output values read 0",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, "-12"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, "7"}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, 0},
          {kFloat, F::PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, 0}}},
        {"a bool reads as a number: 1 is on",
         {{kBool, B::PLUGIN_PARAM_BOOL_PREFER_DARK, "1"}},
         {{kBool, B::PLUGIN_PARAM_BOOL_PREFER_DARK, 1}}},
        {"a bool reads as a number: true is off",
         {{kBool, B::PLUGIN_PARAM_BOOL_PREFER_DARK, "true"}},
         {{kBool, B::PLUGIN_PARAM_BOOL_PREFER_DARK, 0}}},
        {"an int truncates toward zero",
         {{kInt, I::PLUGIN_PARAM_INT_OUTPUT_TYPE, "1.9"}},
         {{kInt, I::PLUGIN_PARAM_INT_OUTPUT_TYPE, 1}}},
        {"damaged numbers keep the value",
         {{kFloat, F::PLUGIN_PARAM_FLOAT_DRY_WET, "inf"},
          {kFloat, F::PLUGIN_PARAM_FLOAT_DELTA_X, "1e300"},
          {kInt, I::PLUGIN_PARAM_INT_OUTPUT_TYPE, "1e30"}},
         {{kFloat, F::PLUGIN_PARAM_FLOAT_DRY_WET, 42},
          {kFloat, F::PLUGIN_PARAM_FLOAT_DELTA_X, 4},
          {kInt, I::PLUGIN_PARAM_INT_OUTPUT_TYPE, 2}}},
    };
    return cases;
}

/** The value a slot holds in the store, as a double. */
double storeValueOf(const PluginParams& store, PluginParamKind kind, int index)
{
    // A double holds each float and int exactly, so one comparison works for all three kinds
    // without losing digits.
    return kind == kFloat ? static_cast<double>(store.getFloat(index))
           : kind == kInt ? static_cast<double>(store.getInt(index))
                          : (store.getBool(index) ? 1.0 : 0.0);
}

/** `value` limited to the host range of the slot, as the store limits it. */
double limitedToHostRange(const LoudnessHostParameters& published, PluginParamKind kind, int index,
                          double value)
{
    // The value goes through float before it is limited, because the store keeps floats. Without
    // that step a number with no exact float form would differ from the stored one in the later
    // digits.
    if (kind == kFloat)
        if (const auto* parameter = published.getFloatParameter(index))
            return juce::jlimit(static_cast<double>(parameter->getNormalisableRange().start),
                                static_cast<double>(parameter->getNormalisableRange().end),
                                static_cast<double>(static_cast<float>(value)));
    // Products can give the same int different ranges, so a derived value may lie above what this
    // product offers; the expected value is then the top of its range.
    if (kind == kInt)
        if (const auto* parameter = published.getIntParameter(index))
            return juce::jlimit(parameter->getRange().getStart(), parameter->getRange().getEnd(),
                                static_cast<int>(value));
    // Reached for bools, and for slots without a published parameter, where there is no host range
    // to apply.
    return value;
}
} // namespace

// Runs the whole table against one processor. Each case starts from the base state, changes some
// keys, applies the rules and checks its slots one by one.
TEST(LoudnessLegacyRules, EachRuleDerivesItsParameterWhereTheProductPublishesIt)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    // These three values go into the saved base state. They are what the damaged-number case
    // expects to find untouched, so change them only together with that row.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 42.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DELTA_X, 4.0f);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    juce::MemoryBlock block;
    processor->getStateInformation(block);
    // The base comes from a real save, so it holds the keys this product writes. A case then
    // describes nothing but its difference from a current state.
    const auto base = juce::ValueTree::fromXml(
        *juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize())));
    // Built with the processor, so that covers answers for this product and rules for parameters
    // it does not publish are left out.
    const LoudnessStateSerialization serializer(engine, processor.get());
    const auto& published = processor->getHostParameters();
    constexpr bool gainProduct = RyxProduct::kind == ProductKind::gain;

    // Counts expectations that took effect, not cases; one case can add several.
    int applied = 0;
    for (const auto& c : ruleCases())
    {
        SCOPED_TRACE(c.name);
        serializer.migrateLegacyParameters(base); // every published value back to the base
        // Read after the base has been restored and before the changed tree is applied, so it is
        // the value a slot must keep when its rule does not run.
        std::vector<double> before;
        for (const auto& e : c.expects)
            before.push_back(storeValueOf(engine, e.kind, e.index));

        // A ValueTree is a handle to shared data, so plain assignment would let the edits below
        // change the base for all later cases. createCopy makes a separate tree.
        auto tree = base.createCopy();
        // A null text means the key is removed, which a rule treats differently from a key that
        // holds an empty or zero value.
        for (const auto& key : c.keys)
        {
            if (key.text != nullptr)
                tree.setProperty(slotIdOf(key.kind, key.index), key.text, nullptr);
            else
                tree.removeProperty(slotIdOf(key.kind, key.index), nullptr);
        }
        serializer.migrateLegacyParameters(tree);

        for (std::size_t i = 0; i < c.expects.size(); ++i)
        {
            const auto& e = c.expects[i];
            SCOPED_TRACE(slotIdOf(e.kind, e.index));
            // Without a named guard the slot guards itself: the rule is expected to run wherever
            // its result is published.
            const auto guard = e.guard.value_or(std::pair{e.kind, e.index});
            // The guard, the slot itself and, for the target SPL, the product all have to agree.
            // If one does not, the test expects no change, so it also catches a rule that runs
            // where it should not.
            const bool runs = serializer.covers(guard.first, guard.second) &&
                              serializer.covers(e.kind, e.index) && (!e.gainOnly || gainProduct);
            // For sameAs the store is read after the rules have run, so the threshold is compared
            // with the ceiling as it now stands.
            const double target = e.sameAs >= 0 ? static_cast<double>(engine.getFloat(e.sameAs)) : e.value;
            // A derived value is expected within the host range, whereas a skipped slot is
            // compared with its earlier value as it is.
            const double expected = runs ? limitedToHostRange(published, e.kind, e.index, target) : before[i];
            EXPECT_DOUBLE_EQ(storeValueOf(engine, e.kind, e.index), expected)
                << (runs ? "rule runs" : "rule skipped");
            applied += runs ? 1 : 0;
        }
    }
    // Keeps the test from passing without checking a rule: if covers said no to everything, each
    // slot would simply keep its value and match.
    EXPECT_GT(applied, 20) << "most rules apply in every product";
}

// Uses a tree with just two old keys, so all the newer keys are missing and the filling rules have
// work to do as well.
TEST(LoudnessLegacyRules, WithoutAProcessorEveryRuleRuns)
{
    // A serializer without a processor reads every slot and runs every rule, published or not.
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    // The targets start at values that differ from the results below, so a rule that did not run
    // cannot pass by chance.
    engine.setInt(PLUGIN_PARAM_INT_TIMING_MODE_V3, 0);
    engine.setBool(PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT, 0.0f);
    juce::ValueTree tree(RyxProduct::processorName);
    // By the timing rule, 5 gives 1 + (5 mod 4) = 2 with low latency on, and the ratio 0.3 gives
    // 30 percent.
    tree.setProperty("timingMode", "5", nullptr);
    tree.setProperty("attackLookaheadRatio", "0.3", nullptr);
    // A null processor is the case under test. The serializer is a temporary, as a single call is
    // all that is needed.
    LoudnessStateSerialization(engine, nullptr).migrateLegacyParameters(tree);
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_TIMING_MODE_V3), 2);
    EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT), 30.0f);
    // The tree has no key for this window, so the value comes from the rule that fills in what
    // older versions did not save.
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS), 300.0f);
}

// Follows an old state through the full path a host takes: binary data in, values in the engine,
// binary data out.
TEST(LoudnessLegacyRules, AnOldStateRestoresThroughTheProcessorAndIsSavedUpToDate)
{
    // The rules run inside the restore; the next save holds the newer key, so a rule applies
    // only at the first restore of an old state. The old key stays in the tree.
    struct OldKey
    {
        const char* key;
        const char* text;
        int target; // int slot
        int expected;
    };
    // Each row names an old key, its text and the int slot it ends in. Units 2 move to 3, timing 6
    // gives 1 + (6 mod 4) = 3, and the loudness type is carried over as 3.
    const OldKey candidates[] = {{"timingMode", "6", PLUGIN_PARAM_INT_TIMING_MODE_V3, 3},
                                 {"historyLengthUnits", "2", PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, 3},
                                 {"loudnessType", "3", PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 3}};
    const auto processor = test::makeProcessor(false);
    const OldKey* old = nullptr;
    // Takes the first row whose target this product publishes; once one is found, the null check
    // skips the rest. The ASSERT after the loop fails the test if a product publishes none of
    // them.
    for (const auto& candidate : candidates)
        if (old == nullptr && processor->getHostParameters().getIntParameter(candidate.target) != nullptr)
            old = &candidate;
    ASSERT_NE(old, nullptr);
    SCOPED_TRACE(old->key);

    // A minimal state: one element named after the processor, with the old key and a dry/wet value
    // as its only attributes. The missing newer key is what lets the rule run.
    const auto text = "<" + juce::String(RyxProduct::processorName) + " " + old->key + "=\"" + old->text +
                      "\" dryWet=\"25\"/>";
    juce::MemoryBlock block;
    // Wraps the XML in JUCE's binary form, the same form the read-back below unpacks. The block
    // has its final size only after this call, so its size is read on the next line.
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(text), block);
    ASSERT_TRUE(processor->restoreState(block.getData(), static_cast<int>(block.getSize())).wasOk());
    EXPECT_EQ(processor->getEngine().getInt(old->target), old->expected);
    // An ordinary key next to the old one has to be restored as well, which shows that the rules
    // add to the normal reading and do not replace it.
    EXPECT_FLOAT_EQ(processor->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 25.0f);

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    // The checks below dereference the XML, so the test stops here if the saved data could not be
    // read back.
    ASSERT_NE(xml, nullptr);
    // The fallback of -1 differs from the expected value in each row, so a save without the newer
    // key fails instead of looking like a match.
    EXPECT_EQ(xml->getIntAttribute(PluginParams::getIntParamId(old->target), -1), old->expected);
    EXPECT_EQ(xml->getStringAttribute(old->key), old->text) << "the old key stays";
}
} // namespace ryx
