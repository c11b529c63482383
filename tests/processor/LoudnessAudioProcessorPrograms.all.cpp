// Host programs are the entries of the global preset list.

#include "framework/LoudnessPresetsTestHost.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
/** Replaces the engine's preset and theme lists for one test; the built-in lists come back at
    the end, before the engine writes its settings file. */
class ScopedProgramLists
{
public:
    // The engine is only referenced, so an instance has to be declared after the processor that
    // owns it: locals die in reverse order, and the destructor below still calls into the engine.
    ScopedProgramLists(Loudness& engineToUse, const juce::String& presets, const juce::String& themes)
        : engine(engineToUse)
    {
        engine.setPresets(juce::JSON::parse(presets));
        engine.setThemes(juce::JSON::parse(themes));
    }
    ~ScopedProgramLists()
    {
        engine.resetPresetsToDefaults();
        engine.resetThemesToDefaults();
    }

    // A copy would reset the lists when it ends, while the first instance's test still depends on
    // the replaced ones.
    ScopedProgramLists(const ScopedProgramLists&) = delete;
    ScopedProgramLists& operator=(const ScopedProgramLists&) = delete;

private:
    Loudness& engine;
};

// Entry 0 carries the reserved name, entry 1 has a theme hint and entry 2 has none. The dryWet
// values 50 and 25 differ, so a test can tell which entry is current. The hint "Red" has to stay
// equal to a name in kThemeList.
constexpr const char* kProgramList = R"([{"name": "Full Reset"},
    {"name": "Half wet", "themeNameHint": "Red", "parametersFloat": {"dryWet": 50}},
    {"name": "Quarter wet", "parametersFloat": {"dryWet": 25}}])";
constexpr const char* kThemeList = R"([{"name": "Full Reset"},
    {"name": "Red", "parametersFloat": {"sourceR": 250, "sourceG": 0, "sourceB": 0}}])";
} // namespace

TEST(LoudnessAudioProcessorPrograms, ProgramsAreThePresetList)
{
    const auto processor = test::makeProcessor(false);
    const int count = processor->getNumPrograms();
    // The program count has to follow the engine's own list. It must also be above zero, because
    // the search below starts at index count - 1.
    ASSERT_EQ(count, processor->getEngine().LoudnessPresets<0>::getNumPresets());
    ASSERT_GT(count, 0);

    // The last entry that is not "Full Reset": applying it makes it the current program.
    int chosen = count - 1;
    // With three entries of which the last is "Full Reset", chosen goes from 2 to 1. The loop
    // stops at 0 without testing that name, so the index stays valid.
    while (chosen > 0 && processor->getProgramName(chosen) == LoudnessPresets<0>::fullResetName)
        --chosen;
    processor->setCurrentProgram(chosen);
    const int current = processor->getCurrentProgram();
    // Another index is accepted if its entry has the same name, so a list with duplicates does not
    // fail here.
    EXPECT_TRUE(current == chosen || processor->getProgramName(current) == processor->getProgramName(chosen))
        << "current " << current << ", chosen " << chosen;

    // The old name is written back after the check, so the renaming does not stay in the list.
    const auto oldName = processor->getProgramName(0);
    processor->changeProgramName(0, "Renamed");
    EXPECT_EQ(processor->getProgramName(0), "Renamed");
    processor->changeProgramName(0, oldName);

    // Indices outside the list are ignored.
    EXPECT_EQ(processor->getProgramName(count), juce::String());
    // The indices count and -1 lie just outside the two ends of the list. Nothing is asserted
    // afterwards: the calls only have to return.
    processor->setCurrentProgram(count);
    processor->changeProgramName(-1, "x");
}

TEST(LoudnessAudioProcessorPrograms, AnEmptyListIsOneEmptyProgramThatDoesNothing)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    // The first text parses to an array without elements, the second to an object without
    // properties. Both have to behave as a list with no presets.
    for (const char* list : {"[]", "{}"})
    {
        SCOPED_TRACE(list);
        // Built inside the loop, so the built-in lists are back before the next text is tried.
        const ScopedProgramLists lists(engine, list, kThemeList);
        test::RecordingEditor editor;
        processor->getOpenEditors().add(&editor);
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 70.0f);
        // Drops whatever the setFloat above may have recorded. The check for an empty record
        // further down then concerns only the program calls.
        editor.take();

        // One program is reported although the list has no entry, since some hosts cope badly with
        // a count of zero.
        EXPECT_EQ(processor->getNumPrograms(), 1);
        EXPECT_EQ(processor->getProgramName(0), juce::String());
        EXPECT_EQ(processor->getCurrentProgram(), 0);
        processor->setCurrentProgram(0);
        processor->changeProgramName(0, "x");
        EXPECT_EQ(processor->getProgramName(0), juce::String());
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 70.0f);
        EXPECT_TRUE(editor.take().empty());
        // The editor was registered by address, so it has to leave the list before the loop body
        // destroys it.
        processor->getOpenEditors().remove(&editor);
    }
}

TEST(LoudnessAudioProcessorPrograms, ResetBeforeLoadingExceptForFullReset)
{
    struct Case
    {
        int program;
        bool resetOnLoad;
        int expectedResets;
    };
    // "Full Reset" resets once by itself (when it is applied), never a second time before.
    const Case cases[] = {{0, true, 1}, {0, false, 1}, {1, true, 1}, {1, false, 0}};
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    const ScopedProgramLists lists(engine, kProgramList, kThemeList);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "program " << c.program << ", reset on load " << c.resetOnLoad);
        const test::ScopedPresetSwitches switches(c.resetOnLoad, false, false);
        // A new recorder for each case starts with no events, so the counts below belong to one
        // program change.
        test::RecordingEditor editor;
        processor->getOpenEditors().add(&editor);
        processor->setCurrentProgram(c.program);
        // Entry 1 resets only through the switch: 1 with it, 0 without. Entry 0 gives 1 either
        // way, where a reset before loading plus its own would give 2.
        EXPECT_EQ(editor.count(LoudnessOpenEditors::parametersWereReset), c.expectedResets);
        // Every program change ends with a full refresh of the open editors.
        EXPECT_EQ(editor.count(LoudnessOpenEditors::fullRefresh), 1);
        processor->getOpenEditors().remove(&editor);
    }
}

TEST(LoudnessAudioProcessorPrograms, ThemeHintIsLoadedOnlyWithPresetVisuals)
{
    for (const bool visuals : {false, true})
    {
        SCOPED_TRACE(visuals ? "visuals on" : "visuals off");
        // A new processor per round, so colours loaded in one round cannot be the starting values
        // of the other.
        const auto processor = test::makeProcessor(false);
        auto& engine = processor->getEngine();
        const ScopedProgramLists lists(engine, kProgramList, kThemeList);
        const test::ScopedPresetSwitches switches(false, visuals, false);
        // The twelve floats from SOURCE_R onwards are read by adding to the index, which relies on
        // their ids being consecutive.
        float coloursBefore[12];
        for (int i = 0; i < 12; ++i)
            coloursBefore[i] = engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R + i);
        // If the red value were 250 from the start, the check with visuals on would pass without a
        // theme being loaded.
        ASSERT_NE(coloursBefore[0], 250.0f);

        processor->setCurrentProgram(1);
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 50.0f);
        if (visuals)
        {
            EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R), 250.0f);
            // The colour held by the look and feel has to follow too: red 250, green 0 and blue 0
            // come from the "Red" theme.
            EXPECT_EQ(engine.getLookAndFeelManager().getStoredColour(0), juce::Colour(250, 0, 0));
        }
        else
        {
            for (int i = 0; i < 12; ++i)
                EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R + i), coloursBefore[i]) << i;
        }
    }
}

TEST(LoudnessAudioProcessorPrograms, CurrentProgramIsTheMatchingEntryOrZero)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    const ScopedProgramLists lists(engine, kProgramList, kThemeList);
    const test::ScopedPresetSwitches switches(false, false, false);

    // Entry 2 comes first and entry 1 second, so neither a constant answer nor one stuck at the
    // first choice would pass.
    processor->setCurrentProgram(2);
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    processor->setCurrentProgram(1);
    EXPECT_EQ(processor->getCurrentProgram(), 1);

    // No entry matches: 0, the same answer as for entry 0 ("Full Reset" never matches).
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 60.0f);
    // The value 60 equals neither 50 nor 25. The search is run explicitly after the direct write,
    // and getCurrentProgram then has to turn "no match" into 0.
    engine.LoudnessPresets<0>::findMatchingPreset();
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    processor->setCurrentProgram(0);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST(LoudnessAudioProcessorPrograms, ClosingWithoutAFileNeitherResetsNorNotifies)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    test::RecordingEditor editor;
    processor->getOpenEditors().add(&editor);
    // resetMeasurements would zero the gain reduction.
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -6.0f);
    // Precondition of the test: no file is open, so closeAudioFile has nothing to close.
    ASSERT_EQ(processor->getAudioFile().getFileState(), AudioFileState::empty);
    processor->closeAudioFile();
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), -6.0f);
    EXPECT_TRUE(editor.take().empty());
    processor->getOpenEditors().remove(&editor);
}
} // namespace ryx
