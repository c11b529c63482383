// Gain product: targetSPL and quelvanoV3 of an entry are converted by the gain mode, and an entry
// holding both uses only the one its mode selects.

#include "LoudnessPresetsTestHost.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{

// Loads a one-entry list under a given gain mode and checks which of the two parameters receives
// the value. Modes 0 and 3 end in the gain, modes 1 and 2 in the target level, and the reference
// level links the two: gain = reference - target. The second test asks directly which key is
// passed over when an entry holds both.
TEST(LoudnessPresetsGainMode, ConvertsBetweenGainAndSPL)
{
    struct Case
    {
        int mode;
        float reference;
        const char* floats;
        int changed;
        float expected;
    };
    // Worked through: 83 - 68 = 15; 120 - 20 = 100 is limited to 48; in mode 1 a gain of 0 gives
    // 83 - 0 = 83. With both keys, mode 0 takes the 2 as it stands instead of 83 - 79 = 4.
    for (const auto& c :
         {Case{0, 83.0f, R"({"targetSPL": 68})", PLUGIN_PARAM_FLOAT_QUELVANO_V3, 15.0f},
          Case{0, 120.0f, R"({"targetSPL": 20})", PLUGIN_PARAM_FLOAT_QUELVANO_V3, 48.0f},
          Case{3, 83.0f, R"({"quelvanoV3": 4})", PLUGIN_PARAM_FLOAT_QUELVANO_V3, 4.0f},
          Case{1, 83.0f, R"({"quelvanoV3": 0})", PLUGIN_PARAM_FLOAT_TARGET_SPL, 83.0f},
          Case{2, 83.0f, R"({"targetSPL": 79, "quelvanoV3": 0})", PLUGIN_PARAM_FLOAT_TARGET_SPL, 79.0f},
          Case{0, 83.0f, R"({"targetSPL": 79, "quelvanoV3": 2})", PLUGIN_PARAM_FLOAT_QUELVANO_V3, 2.0f}})
    {
        test::PresetsTestHost host(
            juce::String(R"([{"name": "P", "options": {"version": 2}, "parametersFloat": )") + c.floats +
            "}]");
        test::ScopedPresetSwitches switches(false, true, true);
        host.params.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, c.mode);
        host.params.setFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL, c.reference);
        // -7 is a marker that no case expects, so a parameter still holding it was not written.
        host.params.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, -7.0f);
        host.params.setFloat(PLUGIN_PARAM_FLOAT_TARGET_SPL, -7.0f);
        host.presets.applyPreset(host.presetAt(0), true);
        EXPECT_FLOAT_EQ(host.params.getFloat(c.changed), c.expected) << c.mode << " " << c.floats;
        EXPECT_FLOAT_EQ(host.params.getFloat(c.changed == PLUGIN_PARAM_FLOAT_QUELVANO_V3
                                                 ? PLUGIN_PARAM_FLOAT_TARGET_SPL
                                                 : PLUGIN_PARAM_FLOAT_QUELVANO_V3),
                        -7.0f)
            << c.floats;
        if (c.reference != 120.0f) // the limited gain no longer gives the entry's level
        {
            EXPECT_EQ(host.presets.findMatchingPreset(), 1) << c.floats;
        }
    }
}

TEST(LoudnessPresetsGainMode, SkippedParameterByMode)
{
    const auto both = juce::JSON::parse(R"({"targetSPL": 1, "quelvanoV3": 2})");
    EXPECT_EQ(LoudnessPresets<0>::getSkippedGainParam(both, 0),
              std::optional<int>(PLUGIN_PARAM_FLOAT_TARGET_SPL));
    EXPECT_EQ(LoudnessPresets<0>::getSkippedGainParam(both, 3),
              std::optional<int>(PLUGIN_PARAM_FLOAT_TARGET_SPL));
    EXPECT_EQ(LoudnessPresets<0>::getSkippedGainParam(both, 2),
              std::optional<int>(PLUGIN_PARAM_FLOAT_QUELVANO_V3));
    // Mode 4 selects neither key, so nothing is skipped.
    EXPECT_FALSE(LoudnessPresets<0>::getSkippedGainParam(both, 4));
    // Skipping needs both names; the key "78" does not count as the second one.
    EXPECT_FALSE(
        LoudnessPresets<0>::getSkippedGainParam(juce::JSON::parse(R"({"targetSPL": 1, "78": 2})"), 0));
}
} // namespace
} // namespace ryx
