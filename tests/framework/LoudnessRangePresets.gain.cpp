// Range and SPL presets with the gain product's rules and built-in lists.

#include "RangePresetFakeTarget.h"

#include <ryx_loudness/framework/LoudnessGlobals.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using Kind = LoudnessRangePresets::Kind;

// Applies entries by name to a fake target that keeps parameters in maps by id, then asks which
// entry fits the values. A match is a position counted from 1, with 0 for none. The presets object
// carries a manual flag and the last match from call to call, so the steps inside a test depend on
// their order. The helper wraps an entry array under its settings key for tests that replace a
// list, and the final test goes through LoudnessGlobals and a real settings file instead.
juce::var list(const char* key, const char* entriesJson)
{
    return juce::JSON::parse(juce::String("{\"") + key + "\": " + entriesJson + "}");
}

using GainRangePresets = test::RangePresetsFixture<false>;
} // namespace

TEST_F(GainRangePresets, FindIsExactByName)
{
    EXPECT_FALSE(presets.find("Standard Reference (>= -90)", Kind::visualRange).isVoid());
    EXPECT_TRUE(presets.find("standard reference (>= -90)", Kind::visualRange).isVoid());
    EXPECT_TRUE(presets.find("Standard Reference", Kind::visualRange).isVoid());
    EXPECT_FALSE(presets.find("Broadcast (79 dB SPL)", Kind::targetSPL).isVoid());
    EXPECT_TRUE(presets.find("anything", Kind::sourceRange).isVoid()) << "the gain source list is empty";
    // 7 is outside the kinds and gives a void entry, like an unknown name.
    EXPECT_TRUE(presets.find("Full Range (>= -160)", 7).isVoid());
}

TEST_F(GainRangePresets, VisualRangesApplyAndMatch)
{
    // Both switches start on, so a fixed range has to clear them to pass.
    target.bools["rangeAuto"] = true;
    target.bools["rangePerPanel"] = true;
    applyNamed("Standard Reference (>= -90)", Kind::visualRange);
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -90.0f);
    EXPECT_FLOAT_EQ(target.floats["loudnessMax"], 20.0f);
    EXPECT_FALSE(target.bools["rangeAuto"]);
    EXPECT_FALSE(target.bools["rangePerPanel"]);
    // The two automatic entries hold positions 1 and 2, so the first fixed range is number 3.
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 3);
    EXPECT_EQ(presets.getLastMatch(Kind::visualRange), 3);

    applyNamed("Deep Range (>= -120)", Kind::visualRange);
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -120.0f);
    EXPECT_FLOAT_EQ(target.floats["loudnessMax"], 20.0f);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 4);

    applyNamed("Full Range (>= -160)", Kind::visualRange);
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -160.0f);
    EXPECT_FLOAT_EQ(target.floats["loudnessMax"], 40.0f);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 5) << "recognised by its exact limits";

    applyNamed("Auto Range (Global)", Kind::visualRange);
    EXPECT_TRUE(target.bools["rangeAuto"]);
    EXPECT_FALSE(target.bools["rangePerPanel"]);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 1);

    applyNamed("Auto Range (Per Panel)", Kind::visualRange);
    EXPECT_TRUE(target.bools["rangeAuto"]);
    EXPECT_TRUE(target.bools["rangePerPanel"]);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 2);

    applyNamed("Custom Range ...", Kind::visualRange);
    EXPECT_FALSE(target.bools["rangeAuto"]);
    EXPECT_TRUE(presets.isManualRange());
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -160.0f) << "a manual entry leaves the range alone";
    // The limits are still those of the full range at position 5, but the manual flag takes
    // precedence.
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 6);

    presets.apply({}, Kind::visualRange, target);
    EXPECT_TRUE(presets.isManualRange()) << "a void entry does nothing";
}

TEST_F(GainRangePresets, ManualRangeFallsThroughToCustomAndSticks)
{
    target.floats["loudnessMin"] = -100.0f;
    target.floats["loudnessMax"] = 0.0f;
    ASSERT_FALSE(presets.isManualRange());
    // No fixed entry has the limits -100 to 0, so the search ends at the custom entry. Finding it
    // also turns the manual flag on: a search can change state.
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 6);
    EXPECT_TRUE(presets.isManualRange());

    // Now only "manual" entries match, for every kind.
    target.floats["loudnessMin"] = -90.0f;
    target.floats["loudnessMax"] = 20.0f;
    // -90 to 20 would be position 3 without the flag.
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 6);
    presets.setList(Kind::sourceRange,
                    list("source", R"([{"name": "A", "targetLUFS": -20.0, "rangeLUFS": 5.0},
                                                          {"name": "Manual", "manual": true}])"));
    target.floats["sourceMinLUFS"] = -25.0f;
    target.floats["sourceMaxLUFS"] = -15.0f;
    // -25 to -15 is exactly -20 plus and minus 5, the range of "A". The flag was set by a visual
    // search, yet it steers the source kind too, so "Manual" is found.
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 2);

    // Clearing the flag brings back matching by limits for both kinds, with the same values in the
    // target.
    presets.setManualRange(false);
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 1);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 3);
}

TEST_F(GainRangePresets, SplPresets)
{
    applyNamed("Cinematic (85 dB SPL)", Kind::referenceSPL);
    EXPECT_FLOAT_EQ(target.floats["referenceSPL"], 85.0f);
    applyNamed("Quiet (68 dB SPL)", Kind::targetSPL);
    EXPECT_FLOAT_EQ(target.floats["targetSPL"], 68.0f);
    EXPECT_FLOAT_EQ(target.floats["referenceSPL"], 85.0f);

    presets.apply(juce::JSON::parse(R"({"name": "No level"})"), Kind::targetSPL, target);
    // An entry without a level falls back to 83.
    EXPECT_FLOAT_EQ(target.floats["targetSPL"], 83.0f);

    // Levels match within a small tolerance: 79.004 still counts as 79, while 79.02 does not. 60
    // is in no entry and gives 0.
    const std::pair<float, int> cases[] = {{79.004f, 3}, {79.02f, 0}, {83.0f, 4}, {92.0f, 6}, {60.0f, 0}};
    for (const auto& [level, position] : cases)
    {
        target.floats["referenceSPL"] = level;
        EXPECT_EQ(presets.findMatching(Kind::referenceSPL, target), position) << level;
    }
    target.floats["targetSPL"] = 73.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetSPL, target), 2);
    EXPECT_EQ(presets.getLastMatch(Kind::targetSPL), 0) << "an SPL match is not remembered";
}

TEST_F(GainRangePresets, TargetRangesSetTheLimiterOnlyWithACeiling)
{
    presets.setList(Kind::targetRange, list("target", R"([
        {"name": "Streaming", "targetLUFS": -14.0, "rangeLUFS": 2.0, "maxDBTP": -1.0},
        {"name": "Loose", "targetLUFS": -18.0, "rangeLUFS": 3.0},
        {"name": "Centre only", "targetLUFS": -10.0},
        {"name": "Full"}])"));

    applyNamed("Streaming", Kind::targetRange);
    // Limits are the centre plus and minus the range: -14 - 2 = -16 and -14 + 2 = -12.
    EXPECT_FLOAT_EQ(target.floats["targetMinLUFS"], -16.0f);
    EXPECT_FLOAT_EQ(target.floats["targetMaxLUFS"], -12.0f);
    // The entry's ceiling goes to both the threshold and the ceiling, and the lookahead is set
    // along with them.
    EXPECT_FLOAT_EQ(target.floats["limiterThreshold"], -1.0f);
    EXPECT_FLOAT_EQ(target.floats["limiterCeiling"], -1.0f);
    EXPECT_FLOAT_EQ(target.floats["limiterLookaheadMs"], 3.0f);

    // Emptied so that the log shows just the writes of the next entry. "Loose" has no ceiling and
    // must leave the limiter parameters as "Streaming" set them.
    target.floatWrites.clear();
    applyNamed("Loose", Kind::targetRange);
    EXPECT_EQ(target.floatWrites, (std::vector<juce::String>{"targetMinLUFS", "targetMaxLUFS"}));
    EXPECT_FLOAT_EQ(target.floats["limiterCeiling"], -1.0f);

    // Without a limiter the ceiling counts as 6 and any range entry may match.
    target.ints["limiterMode"] = 0;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 2);
    // With the limiter on, the ceiling must match and entries without one do not.
    target.ints["limiterMode"] = 1;
    // The range still fits "Loose", but that entry has no ceiling to compare. "Streaming" has the
    // right ceiling and the wrong range, so nothing matches.
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 0);
    applyNamed("Streaming", Kind::targetRange);
    target.ints["limiterMode"] = 2;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 1);

    target.ints["limiterMode"] = 0;
    applyNamed("Centre only", Kind::targetRange);
    // Without a range the limits lie 4.5 to each side: -10 - 4.5 = -14.5 and -10 + 4.5 = -5.5.
    EXPECT_FLOAT_EQ(target.floats["targetMinLUFS"], -14.5f);
    EXPECT_FLOAT_EQ(target.floats["targetMaxLUFS"], -5.5f);
    // The width is now 4 instead of 9, but the middle of -12 and -8 is still -10.
    target.floats["targetMinLUFS"] = -12.0f;
    target.floats["targetMaxLUFS"] = -8.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 3) << "matched by the middle of the range";

    applyNamed("Full", Kind::targetRange);
    // With neither centre nor range, the entry opens the limits fully, from -160 to 40.
    EXPECT_FLOAT_EQ(target.floats["targetMinLUFS"], -160.0f);
    EXPECT_FLOAT_EQ(target.floats["targetMaxLUFS"], 40.0f);
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 4);
}

TEST_F(GainRangePresets, SourceMatchUsesTheUnitFamilyOfTheLoudnessType)
{
    presets.setList(Kind::sourceRange,
                    list("source", R"([{"name": "Quiet", "targetLUFS": -30.0, "rangeLUFS": 5.0}])"));
    applyNamed("Quiet", Kind::sourceRange);
    EXPECT_FLOAT_EQ(target.floats["sourceMinLUFS"], -35.0f);
    EXPECT_FLOAT_EQ(target.floats["sourceMaxLUFS"], -25.0f);
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 1);

    // These types compare the dBFS limits, which applying the entry did not bring to -35 and -25,
    // so the fitting LUFS values do not help.
    for (int peakType : {3, 4, 8, 9})
    {
        target.loudnessType = peakType;
        EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 0) << peakType;
    }
    // Each limit is 0.005 away from -35 and -25, which is within the tolerance.
    target.floats["sourceMinDBFS"] = -35.005f;
    target.floats["sourceMaxDBFS"] = -24.995f;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 1);
    // Type 10 goes back to the LUFS limits. The minimum still fits, so the maximum alone, -24.98
    // against -25, makes the match fail.
    target.loudnessType = 10;
    target.floats["sourceMaxLUFS"] = -24.98f;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 0) << "0.02 is not close";
}

TEST_F(GainRangePresets, PercentileEntriesOnlySetThePercentiles)
{
    presets.setList(
        Kind::sourceRange,
        list("source", R"([{"name": "Dist", "sourceMinPercentile": 0.1, "sourceMaxPercentile": 0.9}])"));
    target.floats["sourceMinLUFS"] = -40.0f;
    applyNamed("Dist", Kind::sourceRange);
    // Entries hold fractions and the parameters hold percent: 0.9 becomes 90 and 0.1 becomes 10.
    // The limits in LUFS stay as they were.
    EXPECT_FLOAT_EQ(target.floats["sourceMaxPercentile"], 90.0f);
    EXPECT_FLOAT_EQ(target.floats["sourceMinPercentile"], 10.0f);
    EXPECT_FLOAT_EQ(target.floats["sourceMinLUFS"], -40.0f);
    EXPECT_TRUE(target.queries.empty());
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 0);
}

TEST(GainRangePresetsSettings, StoredListsReplaceTheBuiltInOnesAndBadTextLeavesThemEmpty)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                            .getChildFile("Ryx Range Test");
    // Files left by an interrupted run would otherwise take part in the test.
    folder.deleteRecursively();
    {
        juce::PropertiesFile::Options options;
        // A negative delay turns off JUCE's timed saving, so the file is written by the explicit
        // save below. The block then ends the object before the globals open the same file.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile file(folder.getChildFile("Ryx Range Test.global.settings"), options);
        file.setValue("visual", "{ not json");
        file.setValue("spl", R"({"spl": [{"name": "Only", "spl": 70.0}]})");
        ASSERT_TRUE(file.save());
    }

    test::RangePresetFakeTarget target;
    LoudnessGlobals globals(target, "Ryx Range Test", PluginGlobals::BuiltInTexts::fromEmbeddedResources(),
                            LoudnessGlobals::BuiltInTexts::fromEmbeddedResources());
    const auto result = globals.openSettings();
    // Opening reports the unreadable list but carries on, so the "spl" list is loaded and usable
    // below.
    EXPECT_TRUE(result.failed());
    // A stored text that cannot be parsed leaves the kind without a list; the built-in one does
    // not step in. Lookups then give a void entry and position 0.
    EXPECT_TRUE(globals.getRangePresetList(Kind::visualRange).isVoid());
    EXPECT_TRUE(globals.findRangePreset("Custom Range ...", Kind::visualRange).isVoid());
    EXPECT_EQ(globals.findMatchingRangePreset(Kind::visualRange), 0);
    // The one stored "spl" list serves both the reference and the target kind.
    EXPECT_FALSE(globals.findRangePreset("Only", Kind::referenceSPL).isVoid());
    EXPECT_TRUE(globals.findRangePreset("Quiet (68 dB SPL)", Kind::targetSPL).isVoid())
        << "no merge for range lists";

    double level = 0.0;
    // Calibration levels remain available although opening reported a failure. The result tells
    // whether the combination of file, measure and weighting was found, and the level comes back
    // through the last argument.
    ASSERT_TRUE(globals.getCalibrationLevel("pink_noise_cal.flac", "INTEGRATED", "K_WEIGHTING", level));
    EXPECT_DOUBLE_EQ(level, -19.11);
    ASSERT_TRUE(globals.getCalibrationLevel("sine_1khz_cal.flac", "TRUE_PEAK", "", level));
    EXPECT_DOUBLE_EQ(level, -16.99);
    EXPECT_FALSE(globals.getCalibrationLevel("missing.flac", "RMS", "", level));

    // Closed before the file is read again, so the check sees what closing leaves on disk.
    EXPECT_TRUE(globals.closeSettings().wasOk());
    juce::PropertiesFile::Options options;
    // This second reader just looks at the file and must not write to it.
    options.doNotSave = true;
    juce::PropertiesFile reread(folder.getChildFile("Ryx Range Test.global.settings"), options);
    EXPECT_EQ(reread.getValue("visual"), "{ not json") << "the stored text is kept";
    folder.deleteRecursively();
}
} // namespace ryx
