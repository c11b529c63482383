// Store, host parameter objects and state tree in step: undo steps for GUI changes only,
// automation off the message thread, deferred latency slots, undo and redo through the tree,
// editor commands and the look-ahead ranges; GUI changes while the host saves and restores.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

namespace ryx
{
namespace
{
// Sends values in through one side of the processor at a time (engine store, host parameter, state
// tree, undo manager) and checks which other sides follow. A plain engine write reaches the host
// parameter and the tree, records an undo action and posts a command to the open editors.
// Transient writes, meter values and changes from another thread each leave out part of that path.
// The tests make their own processor and share nothing. Those that register a recording editor
// take it off the list again before it is destroyed.
juce::AudioParameterFloat& dryWet(LoudnessAudioProcessor& processor)
{
    return *processor.getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET);
}

// Reads the tree by property name, not by parameter index, so a renamed property shows up here as
// a wrong value.
double treeValue(LoudnessAudioProcessor& processor, const char* id)
{
    return static_cast<double>(processor.getStateTree().getProperty(id));
}

/** Host automation as a host's own thread delivers it. */
void automateOnAnotherThread(juce::AudioProcessorParameter& parameter, float normalised)
{
    // Joining at once makes the change complete before the caller checks anything, while the
    // parameter callbacks still run off the test's own thread.
    std::thread([&parameter, normalised] { parameter.setValueNotifyingHost(normalised); }).join();
}
} // namespace

// Follows one value through every side, then checks that changes in quick succession collapse into
// one undo step and one pending editor command.
TEST(LoudnessAudioProcessorSync, GuiChangeMakesOneUndoStepAndReachesHostAndTree)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    test::RecordingEditor editor;
    // The list is given a plain pointer, and the editor, declared after the processor, is
    // destroyed first. It therefore has to be removed before the test ends.
    processor->getOpenEditors().add(&editor);
    const float original = engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET);

    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 40.0f);
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), 40.0f);
    EXPECT_DOUBLE_EQ(treeValue(*processor, "dryWet"), 40.0);
    auto& undo = processor->getUndoManager();
    EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), 1);
    // The step carries the host parameter's own name, cut to at most 64 characters.
    EXPECT_EQ(undo.getCurrentTransactionName(), dryWet(*processor).getName(64));
    EXPECT_EQ(editor.count(LoudnessOpenEditors::valuesChanged), 1);

    // A second change at once joins the same step; the pending editor command is not repeated.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 30.0f);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1);
    EXPECT_EQ(editor.count(LoudnessOpenEditors::valuesChanged), 1);
    // Until the editor reports the command as handled, further changes add no second one. After
    // this call the next change posts again, so the running count goes from 1 to 2.
    editor.handled();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 20.0f);
    EXPECT_EQ(editor.count(LoudnessOpenEditors::valuesChanged), 2);

    // One undo takes back 40, 30 and 20 together, because the three changes share a step.
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), original);
    EXPECT_FALSE(undo.canUndo());
    processor->getOpenEditors().remove(&editor);
}

// Runs engine changes on the test thread against saves and restores on another. The values seen
// meanwhile depend on timing, so only the state after the join is checked.
TEST(LoudnessAudioProcessorSync, GuiChangesRecordUndoStepsWhileTheHostSavesAndRestoresState)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // Both threads use these two, hence atomics: one tells the host to stop, the other tells the
    // test thread how far the host has come.
    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread host(
        [&]
        {
            juce::MemoryBlock block;
            // Does at least 20 rounds even when told to stop early. Every fourth round (i = 3, 7,
            // 11 and so on) also restores the first snapshot, which makes five restores or more.
            for (int i = 0; !done.load() || i < 20; ++i)
            {
                processor->getStateInformation(block);
                if (i % 4 == 3)
                    processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                ++saves;
            }
        });
    // Goes on past 200 changes until the host has saved 20 times, so the two sides overlap even if
    // the thread starts late. The values cycle through 10 to 89, so successive writes always
    // differ.
    for (int i = 0; i < 200 || saves.load() < 20; ++i)
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, static_cast<float>(10 + i % 80));
    // Has to come before the join, since the host loop ends only once this is set.
    done.store(true);
    host.join();

    // With the host thread gone no restore can overwrite this value, so tree and undo must show
    // it.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 33.0f);
    EXPECT_DOUBLE_EQ(treeValue(*processor, "dryWet"), 33.0);
    EXPECT_TRUE(processor->getUndoManager().canUndo());
}

TEST(LoudnessAudioProcessorSync, RedoReachesTheStoreAndTheNextChangeOpensANewStep)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    const float original = engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 55.0f);
    auto& undo = processor->getUndoManager();
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), original);
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), original);
    // Undo was called on the undo manager directly, but redo goes through the processor. Both have
    // to bring the store and the host parameter along.
    ASSERT_TRUE(processor->redo());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 55.0f);
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), 55.0f);

    // Comes right after the redo, yet must not join the redone step. If it did, the undo below
    // would skip 55 and return to the original value.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 60.0f);
    EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), 1);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 2);
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 55.0f);
}

TEST(LoudnessAudioProcessorSync, ChangesWithoutAPauseOfHalfASecondShareOneUndoStep)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    // Starts just below the wrap of the 32-bit counter: the pauses are unsigned differences.
    std::uint32_t now = 0xffffff00u;
    // The lambda refers to a local variable that is destroyed before the processor, so the clock
    // is replaced at the end of the test.
    processor->setUndoClock([&now] { return now; });
    auto& undo = processor->getUndoManager();

    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 10.0f);
    // Crosses the wrap: 0xffffff00 + 300 becomes 44, and 44 - 0xffffff00 is 300 again in 32-bit
    // unsigned arithmetic.
    now += 300;
    engine.setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, -3.0f);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1);
    now += 500; // exactly 500 ms still joins the step
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 15.0f);
    // The pause counts from the latest change, not from the start of the step: this one comes 800
    // ms after the first and still joins.
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1);
    now += 501;
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 20.0f);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 2);

    // After an undo the editor clears the timestamp: the next change opens a step at once.
    ASSERT_TRUE(undo.undo());
    processor->clearUndoTimestamp();
    // Ten milliseconds would normally join the previous step, so only the cleared timestamp can
    // explain a second one.
    now += 10;
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 30.0f);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 2);
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 15.0f);
    processor->setUndoClock({});
}

TEST(LoudnessAudioProcessorSync, NotANumberInThePublishedStoreLeavesTheHostParameterAlone)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 40.0f);

    // A host parameter cannot hold NaN: pushing it used to bounce between store and host for ever.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, std::numeric_limits<float>::quiet_NaN());
    // NaN is unequal to itself, so an equality check could not show that the store kept it.
    EXPECT_TRUE(std::isnan(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET)));
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), 40.0f);

    // An ordinary number afterwards must pass through again, so the NaN has not blocked the way to
    // the host.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 30.0f);
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), 30.0f);
}

TEST(LoudnessAudioProcessorSync, TransientStoreChangesReachTheHostWithoutUndo)
{
    const auto processor = test::makeProcessor(false);
    test::RecordingEditor editor;
    processor->getOpenEditors().add(&editor);
    // The last argument marks the change as transient: the host parameter follows, but no undo
    // action is recorded and no editor command is sent.
    processor->getEngine().setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 25.0f, true);
    EXPECT_FLOAT_EQ(dryWet(*processor).get(), 25.0f);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
    EXPECT_EQ(processor->getUndoManager().getNumActionsInCurrentTransaction(), 0);
    EXPECT_TRUE(editor.take().empty());
    processor->getOpenEditors().remove(&editor);
}

TEST(LoudnessAudioProcessorSync, AutomationOffTheMessageThreadChangesTheStoreOnly)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    test::RecordingEditor editor;
    processor->getOpenEditors().add(&editor);
    const double treeBefore = treeValue(*processor, "dryWet");

    auto& parameter = dryWet(*processor);
    automateOnAnotherThread(parameter, parameter.convertTo0to1(70.0f));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 70.0f);
    EXPECT_DOUBLE_EQ(treeValue(*processor, "dryWet"), treeBefore);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
    EXPECT_EQ(processor->getUndoManager().getNumActionsInCurrentTransaction(), 0);
    // The tree and the undo history stay as they were, but an open editor still has to learn of
    // the new value.
    EXPECT_EQ(editor.count(LoudnessOpenEditors::valuesChanged), 1);
    processor->getOpenEditors().remove(&editor);
}

TEST(LoudnessAudioProcessorSync, HostChangesOfDeferredLatencySlotsStayOutOfTheStore)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    auto& blockSize = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_BLOCK_SIZE);
    const float before = engine.getFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE);
    // Picks a value that differs from the current one, otherwise an unchanged store would prove
    // nothing.
    const float wanted = before == 1024.0f ? 512.0f : 1024.0f;
    automateOnAnotherThread(blockSize, blockSize.convertTo0to1(wanted));
    EXPECT_FLOAT_EQ(blockSize.get(), wanted);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE), before);

    // Through the tree (undo and redo, state) the value does reach the store.
    EXPECT_TRUE(processor->applyStateProperty("blockSize", before == 256.0f ? 128.0 : 256.0));
    // The value again differs from the starting one (1024 before gives 256, 256 before gives 128),
    // so a match proves that the write arrived.
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE), before == 256.0f ? 128.0f : 256.0f);
    EXPECT_FALSE(processor->applyStateProperty("noSuchParameter", 1.0));
}

TEST(LoudnessAudioProcessorSync, MeterValuesNeverMakeUndoStepsOrCommands)
{
    const auto processor = test::makeProcessor(false);
    test::RecordingEditor editor;
    processor->getOpenEditors().add(&editor);
    auto& engine = processor->getEngine();
    // Written without the transient flag, so it is the parameter itself that keeps undo steps and
    // editor commands away.
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -6.0f);
    EXPECT_FLOAT_EQ(
        processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION)->get(), -6.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, 3.0f);
    EXPECT_EQ(processor->getUndoManager().getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
    EXPECT_TRUE(editor.take().empty());
    processor->getOpenEditors().remove(&editor);
}

TEST(LoudnessAudioProcessorSync, EngineEventsBecomeEditorCommands)
{
    const auto processor = test::makeProcessor(false);
    test::RecordingEditor first, second;
    processor->getOpenEditors().add(&first);
    processor->getOpenEditors().add(&second);
    auto& engine = processor->getEngine();

    engine.notifyParametersChanged();
    engine.notifyParametersChanged();
    EXPECT_EQ(first.take(), std::vector<int>{LoudnessOpenEditors::valuesChanged});
    first.handled();
    engine.notifyStateChanged();
    // The first editor handled its earlier command, so it gets both new ones, the full refresh
    // first.
    EXPECT_EQ(first.take(),
              (std::vector<int>{LoudnessOpenEditors::fullRefresh, LoudnessOpenEditors::valuesChanged}));
    // The second editor never handled its command, so that one is still pending and is not
    // repeated; only the refresh is added.
    EXPECT_EQ(second.take(),
              (std::vector<int>{LoudnessOpenEditors::valuesChanged, LoudnessOpenEditors::fullRefresh}));

    engine.resetParams(true, true, true);
    EXPECT_EQ(first.count(LoudnessOpenEditors::parametersWereReset), 1);
    EXPECT_EQ(processor->getActiveState(), LoudnessABSlots::SLOT_A);

    if constexpr (RyxProduct::miniMode)
    {
        first.take();
        // Flips whatever the current value is, so that this is a real change for either default.
        engine.setBool(PLUGIN_PARAM_BOOL_MINI_MODE, !engine.getBool(PLUGIN_PARAM_BOOL_MINI_MODE));
        EXPECT_EQ(first.count(LoudnessOpenEditors::miniModeChanged), 1);
    }
    processor->getOpenEditors().remove(&first);
    processor->getOpenEditors().remove(&second);
}

TEST(LoudnessAudioProcessorSync, LookaheadRangesFollowTheBudget)
{
    if constexpr (RyxProduct::kind == ProductKind::limiter)
        GTEST_SKIP() << "the limiter product limits its per-type look-aheads instead";
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    processor->prepareToPlay(48000.0, 512);
    auto& lookahead = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);

    engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
    // With units at 0 the budget counts samples: 48000 at 48 kHz are 1000 ms, which leaves room
    // for the 250 ms below.
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 48000.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 250.0f);
    ASSERT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2), 250.0f);
    // 4800 samples are 100 ms, so the range shrinks and the stored 250 is pulled down to its new
    // end, in the store and at the host.
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 4800.0f);
    EXPECT_FLOAT_EQ(lookahead.getNormalisableRange().end, 100.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2), 100.0f);
    EXPECT_FLOAT_EQ(lookahead.get(), 100.0f);

    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 0.0f);
    // A zero budget still leaves a small end value, because a JUCE range needs its end above its
    // start.
    EXPECT_FLOAT_EQ(lookahead.getNormalisableRange().end, 0.01f);
    EXPECT_LE(engine.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2), 0.01f);
}
} // namespace ryx
