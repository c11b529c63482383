// Every built-in range and SPL preset of the product applied to the real parameter store:
// all ids exist, the values survive the store's clamping, and each entry is found again.

#include <ryx_loudness/framework/LoudnessGlobals.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/LoudnessRangePresetParams.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using Kind = LoudnessRangePresets::Kind;

// Loads the embedded lists into a LoudnessRangePresets and runs them against a real parameter
// store through LoudnessRangePresetParams. That adapter looks parameters up by text id and
// collects the ids it cannot find instead of failing, so the tests read the collected list after
// applying and matching to catch a misspelt or absent id.
LoudnessRangePresets builtInPresets()
{
    LoudnessRangePresets presets(RyxProduct::limiterBuild);
    const auto texts = LoudnessGlobals::BuiltInTexts::fromEmbeddedResources();
    // Indexed by kind, so the order matters and there must be one text for each kind. The two
    // level kinds share the same text.
    const juce::String* lists[] = {&texts.source, &texts.target, &texts.visual, &texts.spl, &texts.spl};
    for (int kind = 0; kind < LoudnessRangePresets::kindCount; ++kind)
        presets.setList(kind, juce::JSON::parse(*lists[kind]));
    return presets;
}
} // namespace

TEST(LoudnessRangePresetParams, EveryBuiltInEntryAppliesAndIsFoundAgain)
{
    auto presets = builtInPresets();
    for (int kind = 0; kind < LoudnessRangePresets::kindCount; ++kind)
    {
        auto* list =
            presets.getList(kind).getProperty(LoudnessRangePresets::getSettingsKey(kind), {}).getArray();
        ASSERT_NE(list, nullptr) << kind;
        for (int i = 0; i < list->size(); ++i)
        {
            // A new store for each entry, so values from the previous one cannot make the match
            // succeed.
            LoudnessParams params;
            LoudnessRangePresetParams target(params);
            // The manual flag lives in the presets object and outlasts an entry. Left on, it would
            // let just manual entries match.
            presets.setManualRange(false);
            const auto& entry = list->getReference(i);
            presets.apply(entry, kind, target);
            // Positions count from 1, and the first fitting entry wins, so two entries with equal
            // values would fail here.
            EXPECT_EQ(presets.findMatching(kind, target), i + 1) << kind << " " << entry["name"].toString();
            EXPECT_TRUE(target.getUnknownIds().isEmpty()) << target.getUnknownIds().joinIntoString(", ");
        }
    }
}

TEST(LoudnessRangePresetParams, MatchingReadsOnlyKnownIdsForEveryUnitFamily)
{
    auto presets = builtInPresets();
    // The types cover both unit families, so the source match reads the dBFS ids for some and the
    // LUFS ids for others.
    for (int type : {0, 3, 4, 8, 9, 10})
    {
        LoudnessParams params;
        params.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, type);
        // With the limiter on, matching a target range also reads the ceiling.
        params.setInt(PLUGIN_PARAM_INT_LIMITER_MODE, 1);
        LoudnessRangePresetParams target(params);
        EXPECT_EQ(target.getCurrentLoudnessType(), params.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
        // The position does not matter here, just the ids that were looked up.
        for (int kind = 0; kind < LoudnessRangePresets::kindCount; ++kind)
            presets.findMatching(kind, target);
        EXPECT_TRUE(target.getUnknownIds().isEmpty()) << target.getUnknownIds().joinIntoString(", ");
    }
}

TEST(LoudnessRangePresetParams, UnknownIdsAreNeitherReadNorWritten)
{
    LoudnessParams params;
    LoudnessRangePresetParams target(params);
    // Captures the store by reference, so the second call sees its state after the writes.
    const auto snapshot = [&params]
    {
        std::vector<float> values;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            values.push_back(params.getFloat(i));
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            values.push_back(params.getBool(i) ? 1.0f : 0.0f);
        return values;
    };
    const auto before = snapshot();
    target.setFloatParameter("noSuchParameter", 3.0f);
    target.setBoolParameter("noSuchSwitch", true);
    EXPECT_EQ(target.getFloatParameter("noSuchParameter"), 0.0f);
    // The first id was both written and read but is listed once.
    EXPECT_EQ(target.getUnknownIds(), juce::StringArray({"noSuchParameter", "noSuchSwitch"}));
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(LoudnessRangePresetParams::findFloatIndex("loudnessMin"), PLUGIN_PARAM_FLOAT_LOUDNESS_MIN);
    EXPECT_EQ(LoudnessRangePresetParams::findBoolIndex("rangePerPanel"), PLUGIN_PARAM_BOOL_RANGE_PER_PANEL);
    EXPECT_EQ(LoudnessRangePresetParams::findIntIndex("limiterMode"), PLUGIN_PARAM_INT_LIMITER_MODE);
}
} // namespace ryx
