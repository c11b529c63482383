// The preset and theme store: four-pass application, migration of legacy entries, skip rules of
// global parameters, matching, "Full Reset", the theme store and concurrent callers.

#include "LoudnessPresetsTestHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace ryx
{
namespace
{
using test::parseJson;
using test::PresetsTestHost;
using test::ScopedPresetSwitches;

// Fixed slot numbers of float parameters here, of int parameters in the next line. The tests rely
// on them, so a change in the parameter order has to be followed here.
constexpr int kSourceR = 50, kOutputB = 61, kReferenceSPL = 143, kQuelvano = 78, kTargetSPL = 144;
constexpr int kGainMode = 45, kLoudnessType = 10;

// Compares with a newly constructed LoudnessParams instead of a list of numbers, so changed
// defaults need no edit here.
void expectAllDefaults(const LoudnessParams& params)
{
    const LoudnessParams fresh;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        // Transient floats are left out of the comparison. A default may be NaN, which is unequal
        // even to itself, hence the second condition.
        if (!PluginParams::isTransientParamFloat(i))
        {
            EXPECT_TRUE(params.getFloat(i) == fresh.getFloat(i) ||
                        (std::isnan(params.getFloat(i)) && std::isnan(fresh.getFloat(i))))
                << "float " << i;
        }
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
        EXPECT_EQ(params.getInt(i), fresh.getInt(i)) << "int " << i;
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        EXPECT_EQ(params.getBool(i), fresh.getBool(i)) << "bool " << i;
}

TEST(LoudnessPresets, FindsByExactNameAndCountsEntries)
{
    // "A" occurs twice and also in lower case: the lookup must tell the cases apart and return the
    // earlier of two equal names. "Full Reset" counts as an entry like the others.
    PresetsTestHost host(
        R"([{"name": "Full Reset"}, {"name": "A", "x": 1}, {"name": "a"}, {"name": "A", "x": 2}])");
    EXPECT_EQ(host.presets.getNumPresets(), 4);
    EXPECT_EQ(static_cast<int>(host.presets.findPreset("A")["x"]), 1);
    EXPECT_EQ(host.presets.findPreset("a")["name"].toString(), "a");
    EXPECT_TRUE(host.presets.findPreset("missing").isVoid());
    EXPECT_TRUE(host.themes.findPreset("A").isVoid());

    // An object where a list is expected gives an empty store, not a store with one entry.
    PresetsTestHost notAList(R"({"name": "A"})");
    EXPECT_EQ(notAList.presets.getNumPresets(), 0);
    EXPECT_TRUE(notAList.presets.findPreset("A").isVoid());
}

TEST(LoudnessPresets, LaterPassesSettleValuesThatDependOnEachOther)
{
    // Mode 0 turns targetSPL into a gain relative to referenceSPL; referenceSPL comes later in
    // the map, so only the second pair of passes sees the entry's own reference.
    PresetsTestHost host(R"([{"name": "P", "options": {"version": 2},
        "parametersFloat": {"targetSPL": 70, "referenceSPL": 90}}])");
    // The three switches are, in order, reset on load, visuals and ranges; each keeps its value
    // for the life of this object.
    ScopedPresetSwitches switches(false, true, false);
    host.params.setInt(kGainMode, 0);
    // The old reference of 83 is what the first writes see: 83 - 70 would leave a gain of 13. Once
    // 90 is in place the result is 90 - 70 = 20.
    host.params.setFloat(kReferenceSPL, 83.0f);
    host.presets.applyPreset(host.presetAt(0), true);
    EXPECT_FLOAT_EQ(host.params.getFloat(kReferenceSPL), 90.0f);
    EXPECT_FLOAT_EQ(host.params.getFloat(kQuelvano), 20.0f);
    // However many passes are made, one application suspends processing once.
    EXPECT_EQ(host.suspensions.load(), 1);
}

TEST(LoudnessPresets, ApplyFirstSlotsAreWrittenBeforeTheOthers)
{
    // Records the order in which float changes are reported, which is the order in which they were
    // written.
    struct Recorder : PluginParamsListener
    {
        std::vector<int> floats;
        void floatParameterChanged(int index, float, float, bool) override { floats.push_back(index); }
    } recorder;
    PresetsTestHost host(R"([{"name": "P", "options": {"version": 2},
        "parametersFloat": {"attackMs": 12.5, "lookaheadBudgetMs": 33}}])");
    // The check below only makes sense if slot 5 is one of the latency parameters, which must be
    // written first whatever the order of the map.
    ASSERT_TRUE(host.params.isLatencyFloatParam(5));
    host.params.addListener(&recorder);
    host.presets.applyPreset(host.presetAt(0), false);
    host.params.removeListener(&recorder);
    // Two entries for two parameters: the later passes write the same values again without
    // reporting another change.
    ASSERT_EQ(recorder.floats.size(), 2u);
    EXPECT_EQ(recorder.floats.front(), 5);
}

TEST(LoudnessPresets, LegacyEntriesAreMigratedInPlace)
{
    PresetsTestHost host(R"([
        {"name": "V1", "options": {"version": 1}, "parametersFloat": {"5": 42}, "parametersInt": {"99": 3}},
        {"name": "None", "parametersFloat": {"5": 43}},
        {"name": "V2", "options": {"version": 2}, "parametersFloat": {"5": 44}},
        {"name": "V7", "options": {"version": 7}, "parametersFloat": {"5": 45}}])");
    const auto& legacy = host.globals.getLegacyFloatParamIds();
    ASSERT_GT(legacy.size(), 5u);
    const juce::String id = legacy[5];
    // The arguments are the entry's version, the key and the kind: 0 for int, 1 for float, 2 for
    // bool. A version 1 key is a position in the legacy id list; in version 2 "5" is no id and
    // gives -1.
    int index = host.presets.resolveParamKey(1, "5", 1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(id, PluginParams::getFloatParamId(index));
    EXPECT_EQ(host.presets.resolveParamKey(2, "5", 1), -1);
    EXPECT_EQ(host.presets.resolveParamKey(1, "99", 0), -1);
    EXPECT_EQ(host.presets.resolveParamKey(2, "noSuchParam", 2), -1);

    struct Case
    {
        int position;
        float expected;
        bool migrated;
    };
    // An entry without a version is treated like version 1. In versions 2 and 7 the key "5"
    // matches nothing, so the marker value -1 set before each application stays.
    for (const auto& c :
         {Case{0, 42.0f, true}, Case{1, 43.0f, true}, Case{2, -1.0f, false}, Case{3, -1.0f, false}})
    {
        host.params.setFloat(index, -1.0f);
        const auto entry = host.presetAt(c.position);
        host.presets.applyPreset(entry, false);
        EXPECT_FLOAT_EQ(host.params.getFloat(index), c.expected) << c.position;
        // Read again from the store, because the migration must have been written back there and
        // not only to the caller's copy.
        const auto migrated = host.presetAt(c.position);
        EXPECT_EQ(migrated["parametersFloat"].hasProperty(id), c.migrated) << c.position;
        if (c.migrated)
        {
            EXPECT_EQ(static_cast<int>(migrated["options"]["version"]), 2);
            // Migration adds the id beside the old numbered key and does not remove that key.
            EXPECT_TRUE(migrated["parametersFloat"].hasProperty("5"));
            // The unresolvable "99" of the first entry stays the only key of its int map; the
            // second entry has no int map at all.
            EXPECT_EQ(migrated["parametersInt"].getDynamicObject() == nullptr
                          ? 0
                          : migrated["parametersInt"].getDynamicObject()->getProperties().size(),
                      c.position == 0 ? 1 : 0);
        }
    }
    // A version above 2 is left as it is, not lowered to 2.
    EXPECT_EQ(static_cast<int>(host.presetAt(3)["options"]["version"]), 7);
}

TEST(LoudnessPresets, GlobalParametersFollowTheSwitches)
{
    // A 1 marks a slot that counts as global, so that presets leave it alone. Visuals off makes
    // floats 50, 71 and 95 and ints 2 and 13 global; ranges off does the same for floats 29 and
    // 199 and int 17.
    struct Case
    {
        bool visuals, ranges;
        int float50, float29, float100, int2, int17;
    };
    for (const auto& c : {Case{true, true, 0, 0, 0, 0, 0}, Case{false, true, 1, 0, 0, 1, 0},
                          Case{true, false, 0, 1, 0, 0, 1}, Case{false, false, 1, 1, 0, 1, 1}})
    {
        ScopedPresetSwitches switches(true, c.visuals, c.ranges);
        EXPECT_EQ(isGlobalFloatParam(50), c.float50 != 0);
        EXPECT_EQ(isGlobalFloatParam(71), c.float50 != 0);
        EXPECT_EQ(isGlobalFloatParam(95), c.float50 != 0);
        EXPECT_EQ(isGlobalFloatParam(29), c.float29 != 0);
        EXPECT_EQ(isGlobalFloatParam(199), c.float29 != 0);
        // Float 96 and int 14 sit directly behind the visual slots 95 and 13 and show where those
        // ranges end.
        EXPECT_EQ(isGlobalFloatParam(96), false);
        EXPECT_EQ(isGlobalFloatParam(100), c.float100 != 0);
        EXPECT_EQ(isGlobalIntParam(2), c.int2 != 0);
        EXPECT_EQ(isGlobalIntParam(13), c.int2 != 0);
        EXPECT_EQ(isGlobalIntParam(17), c.int17 != 0);
        EXPECT_EQ(isGlobalIntParam(14), false);
        // The first argument is the kind, numbered as in resolveParamKey. A reset must keep
        // exactly the slots that the switches make global.
        EXPECT_EQ(keepGlobalParamOnReset(1, 50), c.float50 != 0);
        EXPECT_EQ(keepGlobalParamOnReset(0, 17), c.int17 != 0);
        EXPECT_FALSE(keepGlobalParamOnReset(2, 0));
    }
    // The colour slots run from 50 to 61, both included, and do not depend on the switches.
    EXPECT_TRUE(isThemeColorParam(kSourceR));
    EXPECT_TRUE(isThemeColorParam(kOutputB));
    EXPECT_FALSE(isThemeColorParam(62));
}

TEST(LoudnessPresets, ColoursStayWhenVisualsAreOff)
{
    PresetsTestHost host(R"([{"name": "Full Reset"}, {"name": "P", "options": {"version": 2},
        "parametersFloat": {"sourceR": 1, "outputB": 2, "attackMs": 7, "gainReduction": -5, "gainChangeWrite": 3,
                            "noSuchParam": 9}}])");
    ScopedPresetSwitches switches(true, false, true);
    // These values differ from both the entry's 1 and 2 and each other, so a write from the entry
    // cannot go unnoticed.
    host.params.setFloat(kSourceR, 200.0f);
    host.params.setFloat(kOutputB, 201.0f);
    host.params.setFloat(100, 0.0f);
    const auto entry = host.presetAt(1);
    // Reset on load is on here, yet the colour has to survive it because visuals are off.
    host.presets.resetBeforeApply(entry);
    EXPECT_FLOAT_EQ(host.params.getFloat(kSourceR), 200.0f);
    host.presets.applyPreset(entry, true);
    EXPECT_FLOAT_EQ(host.params.getFloat(kSourceR), 200.0f);
    EXPECT_FLOAT_EQ(host.params.getFloat(kOutputB), 201.0f);
    // Slot 100 keeps its 0 and slot 195 does not take the entry's 3: a preset does not write
    // output values, even when it lists them.
    EXPECT_FLOAT_EQ(host.params.getFloat(100), 0.0f);
    EXPECT_NE(host.params.getFloat(195), 3.0f);
    EXPECT_EQ(host.presets.findMatchingPreset(), 2); // colours and outputs are not compared

    // keepGlobalParams false sets them.
    host.presets.applyPreset(entry, false);
    EXPECT_FLOAT_EQ(host.params.getFloat(kSourceR), 1.0f);
}

TEST(LoudnessPresets, MatchingPrefersMoreComparedValuesThenTheEarlierEntry)
{
    PresetsTestHost host(R"([{"name": "Full Reset"},
        {"name": "Empty", "options": {"version": 2}},
        {"name": "One", "options": {"version": 2}, "parametersFloat": {"attackMs": 10}},
        {"name": "Two", "options": {"version": 2}, "parametersFloat": {"attackMs": 10, "releaseMs": 100}},
        {"name": "TwoAgain", "options": {"version": 2}, "parametersFloat": {"attackMs": 10, "releaseMs": 100}},
        {"name": "Bool", "options": {"version": 2}, "parametersBool": {"adaptiveSPL": true}}])");
    ScopedPresetSwitches switches(false, true, true);
    const int attack = host.presets.resolveParamKey(2, "attackMs", 1);
    const int release = host.presets.resolveParamKey(2, "releaseMs", 1);
    const int adaptive = host.presets.resolveParamKey(2, "adaptiveSPL", 2);
    ASSERT_GE(attack, 0);
    ASSERT_GE(release, 0);
    ASSERT_GE(adaptive, 0);
    // Keeps the "Bool" entry, which wants true, from matching in any of the cases below.
    host.params.setBool(adaptive, false);

    struct Case
    {
        float attackValue, releaseValue;
        int expected;
    };
    // The result is the position counted from 1. Two values beat one, and "Two" at 4 wins over its
    // equal at 5. A difference of 0.009 still matches and 0.02 does not. With both values off,
    // "Empty" matches because it has nothing to compare.
    for (const auto& c :
         {Case{10.0f, 100.0f, 4}, Case{10.009f, 100.0f, 4}, Case{10.0f, 100.02f, 3}, Case{10.02f, 100.0f, 2}})
    {
        host.params.setFloat(attack, c.attackValue);
        host.params.setFloat(release, c.releaseValue);
        EXPECT_EQ(host.presets.findMatchingPreset(), c.expected) << c.attackValue << " " << c.releaseValue;
        // lastMatchIndex counts from 0, one less than the returned position.
        EXPECT_EQ(host.presets.lastMatchIndex.load(), c.expected - 1);
    }

    PresetsTestHost onlyReset(
        R"([{"name": "Full Reset"}, {"name": "Other", "parametersInt": {"phaseMode": 99}}])");
    // Starts from a stale index to show that a search without a match sets it to 0. "Full Reset"
    // is no candidate, so the result is 0 and not 1.
    onlyReset.presets.lastMatchIndex = 5;
    EXPECT_EQ(onlyReset.presets.findMatchingPreset(), 0);
    EXPECT_EQ(onlyReset.presets.lastMatchIndex.load(), 0);
}

TEST(LoudnessPresets, ResetBeforeApplyFollowsTheSwitch)
{
    PresetsTestHost host(R"([{"name": "Full Reset"}, {"name": "P", "options": {"version": 2}}])");
    const int attack = host.presets.resolveParamKey(2, "attackMs", 1);
    const float attackDefault = host.params.getFloat(attack);
    for (const bool resetOnLoad : {false, true})
    {
        ScopedPresetSwitches switches(resetOnLoad, true, true);
        host.params.setFloat(attack, attackDefault + 5.0f);
        host.presets.resetBeforeApply(host.presetAt(1));
        EXPECT_EQ(host.params.getFloat(attack) == attackDefault, resetOnLoad);
        // Set again because the call above may have put the default back; the next two calls must
        // both leave it alone, with either switch setting.
        host.params.setFloat(attack, attackDefault + 5.0f);
        host.presets.resetBeforeApply(host.presetAt(0)); // "Full Reset" resets itself
        // An empty entry is ignored and does not trigger a reset.
        host.presets.resetBeforeApply({});
        EXPECT_FLOAT_EQ(host.params.getFloat(attack), attackDefault + 5.0f);
    }
}

TEST(LoudnessPresets, FullResetRestoresEveryDefaultThenTheDefaultPreset)
{
    PresetsTestHost host(R"([{"name": "Full Reset", "options": {"version": 2}},
                             {"name": "P", "options": {"version": 2}, "parametersFloat": {"attackMs": 11}}])");
    // Visuals and ranges are both off and the application asks to keep global parameters, yet
    // "Full Reset" restores those as well, including the colour changed below.
    ScopedPresetSwitches switches(true, false, false);
    const int attack = host.presets.resolveParamKey(2, "attackMs", 1);
    host.params.setFloat(kSourceR, 3.0f);
    host.params.setInt(kLoudnessType, 2);
    host.presets.applyPreset(host.presetAt(0), true);
    expectAllDefaults(host.params);
    EXPECT_EQ(host.presets.findMatchingPreset(), 0);

    // From now on "Full Reset" goes back to the defaults and then applies this entry on top, so
    // attackMs ends at 11.
    host.globals.setDefaultPreset(parseJson(R"({"name": "default", "parametersFloat": {"attackMs": 11}})"));
    host.presets.applyPreset(host.presetAt(0), true);
    EXPECT_FLOAT_EQ(host.params.getFloat(attack), 11.0f);
    EXPECT_EQ(host.presets.findMatchingPreset(), 2); // "P" matches, "Full Reset" never does

    // A default preset named "Full Reset" ends after one reset.
    host.globals.setDefaultPreset(
        parseJson(R"({"name": "Full Reset", "parametersFloat": {"attackMs": 12}})"));
    // The value 12 must not appear: the nested "Full Reset" does not apply its own map and does
    // not start another round.
    host.presets.applyPreset(host.presetAt(0), true);
    expectAllDefaults(host.params);
    host.themes.applyPreset(parseJson(R"({"name": "Full Reset"})"), true);
    expectAllDefaults(host.params);
    host.globals.clearDefaultPreset();
}

TEST(LoudnessPresets, ThemeStoreSetsAndComparesOnlyColours)
{
    PresetsTestHost host(R"([{"name": "Full Reset"}])",
                         R"([{"name": "Full Reset"}, {"name": "Red", "options": {"version": 2},
                             "parametersFloat": {"sourceR": 250, "outputB": 10, "attackMs": 77},
                             "parametersInt": {"phaseMode": 1}, "parametersBool": {"adaptiveSPL": true}},
                             {"name": "Blue", "parametersFloat": {"sourceR": 5}}])");
    // Visuals are off and the themes are applied with the keep flag set, yet the colours change:
    // the switch holds back presets, not the theme store.
    ScopedPresetSwitches switches(true, false, false);
    const int attack = host.presets.resolveParamKey(2, "attackMs", 1);
    const float attackBefore = host.params.getFloat(attack);
    const int phaseBefore = host.params.getInt(host.presets.resolveParamKey(2, "phaseMode", 0));
    host.themes.applyPreset(host.themes.findPreset("Red"), true);
    EXPECT_FLOAT_EQ(host.params.getFloat(kSourceR), 250.0f);
    EXPECT_FLOAT_EQ(host.params.getFloat(kOutputB), 10.0f);
    EXPECT_FLOAT_EQ(host.params.getFloat(attack), attackBefore);
    EXPECT_EQ(host.params.getInt(host.presets.resolveParamKey(2, "phaseMode", 0)), phaseBefore);
    // Setting colours does not suspend processing, unlike applying a preset.
    EXPECT_EQ(host.suspensions.load(), 0);
    EXPECT_EQ(host.themes.findMatchingPreset(), 2);
    // The entry also lists attackMs, but the theme store compares colours only, so a change there
    // cannot end the match.
    host.params.setFloat(attack, attackBefore + 1.0f);
    EXPECT_EQ(host.themes.findMatchingPreset(), 2);
    host.themes.applyPreset(host.themes.findPreset("Blue"), true);
    EXPECT_EQ(host.themes.findMatchingPreset(), 3);
    // "Blue" had no version; applying it migrated the stored entry, although its key was already
    // an id.
    EXPECT_EQ(static_cast<int>(host.themes.findPreset("Blue")["options"]["version"]), 2);
}

TEST(LoudnessPresets, ScaledLookaheadIsMultipliedByTheWindowLength)
{
    PresetsTestHost host(R"([{"name": "P", "options": {"version": 2, "scaleLookahead": true},
                             "parametersFloat": {"lookaheadMs": 0.5}}])");
    host.params.setInt(kLoudnessType, 0); // momentary, 400 ms
    // The expected value rests on this window length: 0.5 * 400 = 200.
    ASSERT_FLOAT_EQ(host.params.getWindowMs(0), 400.0f);
    host.presets.applyPreset(host.presetAt(0), false);
    EXPECT_FLOAT_EQ(host.params.getFloat(38), 200.0f);
    // Matching has to scale the entry in the same way, since the raw 0.5 would not equal the 200
    // now set.
    EXPECT_EQ(host.presets.findMatchingPreset(), 1);
}

TEST(LoudnessPresets, ConcurrentCallersSeeWholeOperations)
{
    // Builds 40 entries without a version, so each is migrated on its first application while the
    // other thread searches the same list.
    juce::String list = "[";
    for (int i = 0; i < 40; ++i)
        list << (i > 0 ? ", " : "") << "{\"name\": \"L" << i << "\", \"parametersFloat\": {\"5\": " << i
             << ", \"sourceR\": " << i << "}}";
    list << "]";
    PresetsTestHost host(list);
    ScopedPresetSwitches switches(true, true, true);
    std::atomic<bool> stop{false};
    // The search may run between any two applications, so no particular result can be expected,
    // only one from 0, no match, to 40.
    std::thread matcher(
        [&]
        {
            while (!stop)
            {
                const int match = host.presets.findMatchingPreset();
                EXPECT_GE(match, 0);
                EXPECT_LE(match, 40);
            }
        });
    // The first round migrates and applies; the later two apply entries that are already in
    // version 2.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 40; ++i)
            host.presets.applyPreset(host.presetAt(i), false);
    // Must come before the join, because the matcher loops until it sees the flag.
    stop = true;
    matcher.join();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(static_cast<int>(host.presetAt(i)["options"]["version"]), 2);
    // The last entry applied has index 39, which is position 40, and no other entry holds its
    // colour value.
    EXPECT_EQ(host.presets.findMatchingPreset(), 40);
}
} // namespace
} // namespace ryx
