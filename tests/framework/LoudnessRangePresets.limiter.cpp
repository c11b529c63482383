// Range presets with the limiter product's rules and built-in lists: target presets set the
// stage thresholds and ceilings, percentile entries use the loudness distribution.

#include "RangePresetFakeTarget.h"

#include <ryx_loudness/framework/LoudnessGlobals.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using Kind = LoudnessRangePresets::Kind;

// The tests share the fixture's `presets` object and the fake `target`, which keeps parameters by
// name and logs writes, queries and display ranges. A test writes values into the target, applies
// or matches a preset, then reads the target back.
class LimiterRangePresets : public test::RangePresetsFixture<true>
{
protected:
    // Joins family and type into one parameter name, for example "limiterCeiling" + "Peak" gives
    // "limiterCeilingPeak". The returned reference lets a test overwrite the stored value as well
    // as read it.
    float& stage(const char* family, const char* type) { return target.floats[juce::String(family) + type]; }
};

// Loudness stages take a preset's target level and peak stages its ceiling, so the two groups are
// checked against different numbers.
constexpr const char* kLoudnessStages[] = {"Integrated", "ShortTerm", "Momentary", "RMS"};
constexpr const char* kPeakStages[] = {"TruePeak", "Peak"};
} // namespace

TEST_F(LimiterRangePresets, TargetPresetSetsStageThresholdsAndCeilings)
{
    // Set before applying, so that the later check can tell an untouched value from one the preset
    // wrote.
    target.floats["targetMinLUFS"] = -30.0f;
    applyNamed("EBU R128, Broadcast (-23, -1)", Kind::targetRange);
    for (const char* family : {"limiterThreshold", "limiterCeiling"})
    {
        for (const auto* type : kLoudnessStages)
            EXPECT_FLOAT_EQ(stage(family, type), -23.0f) << family << type;
        for (const auto* type : kPeakStages)
            EXPECT_FLOAT_EQ(stage(family, type), -1.0f) << family << type;
    }
    EXPECT_FLOAT_EQ(target.floats["targetMinLUFS"], -30.0f) << "the target range is not touched";
    // Each write must carry a stage suffix; the bare family name is not a parameter.
    EXPECT_EQ(target.floats.count("limiterCeiling"), 0u);
    // Two families times six stages makes 12 writes. The assert also stops the test before front()
    // and back() would run on an empty list.
    ASSERT_EQ(target.floatWrites.size(), 12u);
    EXPECT_EQ(target.floatWrites.front(), "limiterThresholdIntegrated");
    EXPECT_EQ(target.floatWrites.back(), "limiterCeilingPeak");
}

TEST_F(LimiterRangePresets, TargetMatchUsesTheFirstEnabledStages)
{
    // Applying the preset leaves -23 in the loudness ceilings and -1 in the peak ceilings, the
    // starting point for the matches below. Results count from 1, and 0 means that no entry fits.
    applyNamed("EBU R128, Broadcast (-23, -1)", Kind::targetRange);
    // No stage enabled: the Integrated and True Peak ceilings are compared.
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 6);

    // The first enabled loudness stage decides the limit, the first enabled peak stage the ceiling.
    target.bools["enableMomentary"] = true;
    // The Integrated and True Peak ceilings still hold -23 and -1, so a result other than 6 below
    // shows that they no longer count once other stages are enabled. The thresholds also stay at
    // -23, so only the ceilings are compared.
    target.bools["enablePeak"] = true;
    stage("limiterCeiling", "Momentary") = -14.0f;
    stage("limiterCeiling", "Peak") = -1.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 2) << "Spotify/Tidal/YouTube (-14, -1)";
    // The limit of -14 still fits entry 2, but the peak ceiling no longer does; both have to
    // agree.
    stage("limiterCeiling", "Peak") = -2.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 0);
    stage("limiterCeiling", "Momentary") = -11.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 1);
    // Returns the result of the latest findMatching() call without comparing the target again.
    EXPECT_EQ(presets.getLastMatch(Kind::targetRange), 1);

    // Entries without a ceiling match on the limit alone in this product.
    presets.setList(Kind::targetRange,
                    juce::JSON::parse(R"({"target": [{"name": "No ceiling", "targetLUFS": -11.0}]})"));
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 1);
    // Moves the peak ceiling from -2 to 6 while the limit stays at -11; the unchanged match shows
    // that the ceiling is ignored for this entry.
    stage("limiterCeiling", "Peak") = 6.0f;
    EXPECT_EQ(presets.findMatching(Kind::targetRange, target), 1);
}

TEST_F(LimiterRangePresets, VisualRangesUseTheLimiterFullRange)
{
    applyNamed("Limiter Focus (>= -30)", Kind::visualRange);
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -30.0f);
    EXPECT_FLOAT_EQ(target.floats["loudnessMax"], 0.0f);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 3);

    applyNamed("Full Range (>= -70)", Kind::visualRange);
    EXPECT_FLOAT_EQ(target.floats["loudnessMin"], -70.0f);
    EXPECT_FLOAT_EQ(target.floats["loudnessMax"], 0.0f);
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 5);

    // A range that no fixed entry has. The result is the list's last entry instead of 0, and the
    // manual range flag is set with it.
    target.floats["loudnessMin"] = -160.0f;
    target.floats["loudnessMax"] = 40.0f;
    EXPECT_EQ(presets.findMatching(Kind::visualRange, target), 6) << "falls through to Custom Range ...";
    EXPECT_TRUE(presets.isManualRange());
}

TEST_F(LimiterRangePresets, SplListsAreEmpty)
{
    EXPECT_TRUE(presets.find("K-System (83 dB SPL)", Kind::referenceSPL).isVoid());
    // 83 is the level in the name looked up above, so a list that held such an entry could match
    // here.
    target.floats["referenceSPL"] = 83.0f;
    EXPECT_EQ(presets.findMatching(Kind::referenceSPL, target), 0);
}

TEST_F(LimiterRangePresets, PercentileEntriesUseTheDistribution)
{
    // The list gives percentiles as fractions, 0.1 and 0.95.
    presets.setList(
        Kind::sourceRange,
        juce::JSON::parse(
            R"({"source": [{"name": "Dist", "sourceMinPercentile": 0.1, "sourceMaxPercentile": 0.95}]})"));

    // One distribution query and one display range are expected for each listed channel, in that
    // order.
    struct Case
    {
        int type;
        int channels;
        std::vector<int> expectedChannels;
    };
    const Case cases[] = {
        {0, 2, {0, 1}}, {4, 3, {0, 1, 2}}, {10, 1, {0}}, {13, 2, {0, 1}}, // per channel
        {5, 2, {0}},    {9, 2, {0}},       {11, 2, {0}}, {12, 2, {0}},    // linked: channel 0 once
        {0, 0, {}},                                                       // not prepared yet
    };
    for (const auto& c : cases)
    {
        target.loudnessType = c.type;
        target.channels = c.channels;
        // The fake appends to its logs, so they are emptied to count the calls of this case alone.
        target.queries.clear();
        target.displayRanges.clear();
        applyNamed("Dist", Kind::sourceRange);

        // The parameter is stored in percent, 0.95 becoming 95, while the query below still
        // receives the fraction.
        EXPECT_FLOAT_EQ(target.floats["sourceMaxPercentile"], 95.0f);
        EXPECT_FLOAT_EQ(target.floats["sourceMinPercentile"], 10.0f);
        // An assert, because the loop below indexes the display ranges by the expected count.
        ASSERT_EQ(target.displayRanges.size(), c.expectedChannels.size()) << "type " << c.type;
        for (size_t i = 0; i < c.expectedChannels.size(); ++i)
        {
            EXPECT_EQ(target.queries[i].channel, c.expectedChannels[i]);
            EXPECT_EQ(target.queries[i].type, c.type);
            EXPECT_FLOAT_EQ(target.queries[i].a, 0.1f);
            EXPECT_FLOAT_EQ(target.queries[i].b, 0.95f);
            EXPECT_TRUE(target.queries[i].underLock);
            EXPECT_EQ(target.displayRanges[i].channel, c.expectedChannels[i]);
            // The query starts from 0 / -70 and only widens.
            EXPECT_FLOAT_EQ(target.displayRanges[i].a, -30.0f);
            EXPECT_FLOAT_EQ(target.displayRanges[i].b, -10.0f);
            EXPECT_TRUE(target.displayRanges[i].underLock);
        }
    }
}

TEST_F(LimiterRangePresets, PercentileEntriesMatchWhenTheDistributionAgrees)
{
    presets.setList(Kind::sourceRange,
                    juce::JSON::parse(R"({"source": [{"name": "Dist", "sourceMaxPercentile": 0.9}]})"));
    target.loudnessType = 1;
    target.floats["sourceMinLUFS"] = -30.0f;
    // Off by 0.005 from the distribution's -10, which is still a match; the -12 set further down
    // is too far away.
    target.floats["sourceMaxLUFS"] = -10.005f;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 1);
    EXPECT_FLOAT_EQ(target.queries.back().a, 0.0f) << "a missing minimum percentile is 0";

    target.floats["sourceMaxLUFS"] = -12.0f;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 0);

    // The LUFS maximum is still -12 from the failed match, so a hit here can only come from the
    // dBFS pair.
    target.loudnessType = 3; // a peak type compares the dBFS range
    target.floats["sourceMinDBFS"] = -30.0f;
    target.floats["sourceMaxDBFS"] = -10.0f;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 1);

    // The dBFS values still agree with the entry; without a channel there is no distribution to
    // compare them with.
    target.channels = 0;
    EXPECT_EQ(presets.findMatching(Kind::sourceRange, target), 0) << "no channels, no match";
}
} // namespace ryx
