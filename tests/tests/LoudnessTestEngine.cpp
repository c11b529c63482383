// The self tests' engine: its fixture state, its own settings folder (the user's settings file is
// never read or written), the expectation, the registration of the suites, the processors tests
// build, and the averaging and comparison routines over hand-made values.

#include "tests/SelfTestSupport.h"

#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
using ryx::LoudnessTest;
using ryx::ScopedCommandLineForTesting;

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(LoudnessTestFixture, SetsTheKnownState)
{
    LoudnessTest engine(31);
    EXPECT_EQ(engine.getTestId(), 31);
    EXPECT_EQ(engine.getSampleRate(), 44100.0f);
    EXPECT_EQ(engine.getBlocksize(), 1024);
    EXPECT_EQ(engine.getPlaybackState(), 2);

    const struct
    {
        int index;
        float value;
    } floats[] = {
        {ryx::PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 1024.0f},
        {ryx::PLUGIN_PARAM_FLOAT_ATTACK, 1.0f},
        {ryx::PLUGIN_PARAM_FLOAT_RELEASE, 1.0f},
        {ryx::PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 0.0f},
        {ryx::PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS, 300.0f},
        {ryx::PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS, 400.0f},
        {ryx::PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS, 3000.0f},
    };
    for (const auto& f : floats)
        EXPECT_EQ(engine.getFloat(f.index), f.value) << engine.getFloatParamId(f.index);
    // 1000 / 44100 ms, unless the parameter's range holds it back.
    float low = 0.0f, high = 0.0f;
    // One sample at 44100 Hz lasts about 0.0227 ms. With a range starting at 0.1 ms the expected
    // attack would be 0.1; when getFloatRange returns false there is no range to apply and the raw
    // value is expected.
    const float sampleMs = 1000.0f / 44100.0f;
    const float expectedAttack = engine.getFloatRange(ryx::PLUGIN_PARAM_FLOAT_ATTACK_MS, low, high)
                                     ? std::clamp(sampleMs, low, high)
                                     : sampleMs;
    EXPECT_FLOAT_EQ(engine.getFloat(ryx::PLUGIN_PARAM_FLOAT_ATTACK_MS), expectedAttack);

    const struct
    {
        int index;
        int value;
    } ints[] = {
        {ryx::PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0},    {ryx::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0},
        {ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0}, {ryx::PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, 1},
        {ryx::PLUGIN_PARAM_INT_METER_TYPE_V2, 7},    {ryx::PLUGIN_PARAM_INT_TIMING_MODE_V3, 1},
        {ryx::PLUGIN_PARAM_INT_GUARD_MODE, 0},       {ryx::PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 0},
    };
    for (const auto& i : ints)
        EXPECT_EQ(engine.getInt(i.index), i.value) << engine.getIntParamId(i.index);
    for (const int index : {ryx::PLUGIN_PARAM_BOOL_ENABLE_MOMENTARY, ryx::PLUGIN_PARAM_BOOL_ENABLE_INTEGRATED,
                            ryx::PLUGIN_PARAM_BOOL_LEARN_SOURCE, ryx::PLUGIN_PARAM_BOOL_LEARN_TARGET})
        EXPECT_FALSE(engine.getBool(index)) << engine.getBoolParamId(index);

    // The ranges go as far as their parameters allow towards -160 and 40.
    for (const int index : {ryx::PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, ryx::PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS,
                            ryx::PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN})
    {
        // The condition of ?: is evaluated first, so getFloatRange has filled low and high before
        // clamp reads them. A range of -70 to 0, for example, would turn -160 into -70.
        const float expected =
            engine.getFloatRange(index, low, high) ? std::clamp(-160.0f, low, high) : -160.0f;
        EXPECT_EQ(engine.getFloat(index), expected) << engine.getFloatParamId(index);
    }

    // The test engine's answers to the engine's policy questions follow its test flag.
    EXPECT_FALSE(engine.jumpOnReset());
    EXPECT_FALSE(engine.jumpOnDiscontinuity());
    engine.m_testFlag = true;
    EXPECT_TRUE(engine.jumpOnReset());
    EXPECT_TRUE(engine.jumpOnDiscontinuity());
    EXPECT_EQ(engine.m_formatManager.getNumKnownFormats() > 0, true);
}

TEST(LoudnessTestFixture, NeverTouchesTheUsersSettingsFile)
{
    const juce::File userFile = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                    .getChildFile("Ryx Quelvano/Ryx Quelvano.global.settings");
    // main points HOME at the private folder and unsets XDG_CONFIG_HOME, which JUCE would
    // otherwise use for this location. If the path still leads elsewhere, the assertion stops the
    // test before it overwrites a real file.
    ASSERT_TRUE(userFile.isAChildOf(ryx::test::testHome()));
    const juce::String fixture = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                 "  <VALUE name=\"scaleFactor\" val=\"125%\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE(userFile.getParentDirectory().createDirectory());
    // The line ending is passed explicitly because JUCE's default is CR LF, which would make the
    // text read back later differ from the fixture.
    ASSERT_TRUE(userFile.replaceWithText(fixture, false, false, "\n"));
    // A rewrite with the same content would pass the text comparison; the time can reveal it.
    const auto written = userFile.getLastModificationTime();

    // Declared outside the inner scope so that the path outlives the engine and its removal can be
    // checked once the engine is gone.
    juce::File testFolder;
    {
        LoudnessTest engine(0);
        testFolder = engine.getTestSettingsFolder();
        EXPECT_FALSE(engine.getGlobalSettingsFile().isAChildOf(ryx::test::testHome()));
        EXPECT_TRUE(engine.getGlobalSettingsFile().isAChildOf(testFolder));
        // The user's scale is not read either.
        EXPECT_NE(engine.getGlobalSettingsFile(), userFile);
        auto processor = engine.createTestProcessor();
        ASSERT_NE(processor, nullptr);
        EXPECT_TRUE(processor->getEngine().getGlobalSettingsFile().isAChildOf(testFolder));
        EXPECT_EQ(processor->getStateTree().getType().toString(), "RyxTest");
    }
    EXPECT_FALSE(testFolder.exists());
    EXPECT_EQ(userFile.loadFileAsString(), fixture);
    EXPECT_EQ(userFile.getLastModificationTime(), written);
}

TEST(LoudnessTestFixture, TheProcessorAnswersWhichParametersItPublishes)
{
    LoudnessTest engine(0);
    const auto processor = engine.createTestProcessor();
    const auto& host = processor->getHostParameters();
    // Just below the range, one past its end and far past it: the answer must be false rather than
    // a read outside the parameter list.
    for (const int index : {-1, ryx::kPluginParamFloatCount, ryx::kPluginParamFloatCount + 100})
        EXPECT_FALSE(processor->hasFloatParameter(index)) << index;
    EXPECT_FALSE(processor->hasIntParameter(ryx::kPluginParamIntCount));
    EXPECT_FALSE(processor->hasBoolParameter(ryx::kPluginParamBoolCount));
    EXPECT_FALSE(processor->hasBoolParameter(-1));
    int published = 0;
    for (int i = 0; i < ryx::kPluginParamFloatCount; ++i)
    {
        // The two answers must agree for each index. Agreement would also hold if neither side
        // published anything, so the total is counted and bounded below.
        EXPECT_EQ(processor->hasFloatParameter(i), host.getFloatParameter(i) != nullptr) << i;
        published += processor->hasFloatParameter(i) ? 1 : 0;
    }
    // The gain standalone-or-plug-in figures: 66 or 67 floats.
    EXPECT_GE(published, 66);
    EXPECT_LE(published, 67);
    EXPECT_TRUE(processor->hasIntParameter(ryx::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    EXPECT_TRUE(processor->hasBoolParameter(ryx::PLUGIN_PARAM_BOOL_BYPASS));
}

TEST(LoudnessTestExpect, ReturnsOrThrowsWithTheFullText)
{
    // The failure text outlives a single test, so text left from earlier would break both the
    // empty check and the exact comparison at the end.
    ryx::PluginTests::testFailureText().clear();
    EXPECT_NO_THROW(LoudnessTest::expect(true, "fine", "a.cpp", 1, "f"));
    EXPECT_TRUE(ryx::PluginTests::testFailureText().empty());
    // Caught by hand because the message matters as well as the type: the exception carries just
    // the expression, while file, line and function go into the shared text.
    try
    {
        LoudnessTest::expect(false, "x == \"y\"", "/src/LoudnessTests.cpp", 42, "runBlocksizeTest");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "x == \"y\"");
    }
    EXPECT_EQ(ryx::PluginTests::testFailureText(),
              "Test failure: x == \"y\"\n  File: /src/LoudnessTests.cpp\n"
              "  Line: 42\n  Func: runBlocksizeTest\n");
}

TEST(LoudnessTestRegistration, TheNullSuiteRunsOneEngine)
{
    const ryx::test::ScopedTempFolder folder;
    const juce::File junit = folder.get().getChildFile("r.xml");
    const ScopedCommandLineForTesting commandLine(
        juce::StringArray{"--null-unit-tests", "--test-junit-path=" + junit.getFullPathName()});
    ryx::test::NumberingRunner runner;
    LoudnessTest::startAllTests(&runner);
    ASSERT_TRUE(ryx::test::waitForReport(runner));
    const auto results = runner.getResults();
    // The sizes are asserted before begin() is dereferenced, which would be undefined on an empty
    // map. The outer key is the test name, the inner one the subtest.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results.begin()->first, "Null test");
    ASSERT_EQ(results.begin()->second.size(), 1u);
    EXPECT_EQ(results.begin()->second.begin()->first, "Null");
    EXPECT_TRUE(results.begin()->second.begin()->second.passed);
    const auto report = juce::parseXML(junit);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->getStringAttribute("tests"), "1");
}

//==================================================================================================
TEST(LoudnessTestMeasurements, AveragesSkipInfinitiesButNotNaN)
{
    LoudnessTest engine(0);
    ryx::LoudnessMeasurementTable table;
    table.reset(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto put = [&](int row, int type, int slot, float source, float target, float output)
    {
        // A cell holds four floats; the averages checked below come from positions 0, 2 and 3, and
        // position 1 is filled with 0.
        const float values[4] = {source, 0.0f, target, output};
        table.store(row, type, slot, values);
    };
    // Momentary, channel 0: finite values with infinities between them.
    put(0, 0, 0, -20.0f, inf, -30.0f);
    put(1, 0, 0, inf, -10.0f, -inf);
    put(2, 0, 0, -22.0f, -12.0f, -34.0f);
    // Momentary, channel 1: a NaN is averaged in.
    put(0, 0, 1, nan, -inf, -inf);
    // Momentary (Linked): nothing finite at all.
    put(0, 5, 0, inf, -inf, inf);
    engine.collectEngineMeasurements(table);

    // Channel 0 averages its finite rows alone: source (-20 - 22) / 2 = -21, target (-10 - 12) / 2
    // = -11, output (-30 - 34) / 2 = -32. Dividing by all three rows would give -14 for the
    // source.
    EXPECT_FLOAT_EQ(engine.m_engineSourceAverages[0][0], -21.0f);
    EXPECT_FLOAT_EQ(engine.m_engineTargetAverages[0][0], -11.0f);
    EXPECT_FLOAT_EQ(engine.m_engineOutputAverages[0][0], -32.0f);
    EXPECT_TRUE(std::isnan(engine.m_engineSourceAverages[0][1]));
    EXPECT_EQ(engine.m_engineTargetAverages[0][1], -inf);
    for (auto* map :
         {&engine.m_engineSourceAverages, &engine.m_engineTargetAverages, &engine.m_engineOutputAverages})
    {
        // Without a finite value the average is -inf, even where +inf was stored, as in source and
        // output here.
        EXPECT_EQ((*map)[5][0], -inf);
        // Linked types have one slot, per-channel types one per channel, and every measured
        // type has its entries.
        EXPECT_EQ((*map)[5].size(), 1u);
        // Nothing was stored for type 10, yet it must have both slots; a missing type would be
        // created empty by operator[] and report size 0.
        EXPECT_EQ((*map)[10].size(), 2u);
        EXPECT_EQ(map->size(), 12u);
    }

    // A table without channels leaves the per-channel types out.
    LoudnessTest empty(0);
    empty.collectEngineMeasurements(ryx::LoudnessMeasurementTable());
    // count is used because operator[] would insert the very type whose absence is checked.
    EXPECT_EQ(empty.m_engineSourceAverages.count(0), 0u);
    // A linked type still gets its slot. Were it missing, operator[] would create 0 and the
    // comparison with -inf would fail.
    EXPECT_EQ(empty.m_engineSourceAverages[11][0], -inf);
}

TEST(LoudnessTestMeasurements, UnchangedComparesOutputWithInputPerSlot)
{
    LoudnessTest engine(0);
    // Two inputs and two outputs, matching the two slots filled by hand for type 0, the fixture's
    // loudness type.
    engine.prepareToPlay(44100.0, 1024, 2, 2);
    engine.m_meteredInput[0] = {{0, -20.0f}, {1, -21.0f}};
    engine.m_meteredOutput[0] = {{0, -20.5f}, {1, -21.25f}};
    // Output minus input is -0.5 in slot 0 and -0.25 in slot 1. Each slot must lie within the
    // tolerance of the offset, bound included: offset -0.25 leaves 0.25 and 0, which 0.25 accepts;
    // offset -0.5 leaves 0 and 0.25, which 0 rejects through slot 1 alone; offset 2 leaves 2.5 and
    // 2.25, both above 1.
    const struct
    {
        float tolerance, offset;
        bool unchanged;
    } cases[] = {
        {0.5f, 0.0f, true},   {0.4f, 0.0f, false}, {0.25f, -0.25f, true},
        {0.0f, -0.5f, false}, {1.0f, 2.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.unchanged(c.tolerance, c.offset), c.unchanged) << c.tolerance << " " << c.offset;

    // Another current type compares its own entries, created as 0 when missing.
    engine.setInt(ryx::PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 6);
    EXPECT_TRUE(engine.unchanged(0.0f, 0.0f));
    // The input slot is still 0, so the difference is 3 and exceeds the tolerance of 2.
    engine.m_meteredOutput[6][0] = -3.0f;
    EXPECT_FALSE(engine.unchanged(2.0f, 0.0f));
    EXPECT_EQ(engine.m_meteredInput[6][0], 0.0f);
}
} // namespace
