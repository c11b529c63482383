// Optimisation of the loaded file and the batch export with its dialog.

#include "standalone/AudioFileTestSupport.h"

#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>

#include <gtest/gtest.h>

#include <functional>

namespace ryx
{
namespace
{
using test::PlayerRig;

/** Records the optimisation states the engine passes through. */
struct OptimizationRecorder : LoudnessListener
{
    // The state is recorded before the engine is told to leave it, so a notification raised by
    // that call is listed after OPTIMIZING. The call asks for ANALYZED, which does not meet the
    // condition, so the listener cannot trigger itself again.
    void optimizationStateChanged(int, int newState) override
    {
        states.push_back(newState);
        if (newState == LoudnessOptimizationState::OPTIMIZATION_OPTIMIZING && abandon != nullptr)
            abandon->setOptimizationState(LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
    }
    // In order of arrival. The engine also reports states while a file loads, so a test clears the
    // list before the run it wants to look at.
    std::vector<int> states;
    // Not owned. While it is null the recorder only watches.
    Loudness* abandon = nullptr; // leaves the optimising state at once: the run commits nothing
};

// Runs the optimisation three times on one engine: with nothing loaded, undisturbed, and with the
// recorder pulling the engine out of the optimising state.
TEST(LoudnessAudioFileBatch, OptimizeEndsOptimizedUnlessCancelled)
{
    const test::ScopedTempFolder folder;
    const auto input =
        test::writeAudioFile(folder.get(), "take.wav", 48000.0, 2, 48000, test::twoTones(48000.0));
    PlayerRig rig;
    auto& engine = rig.engine();
    OptimizationRecorder recorder;
    engine.addListener(&recorder);

    EXPECT_FALSE(rig.player().optimize(rig.playback())) << "nothing loaded";
    EXPECT_TRUE(recorder.states.empty());

    ASSERT_TRUE(rig.processor->loadAudioFiles({input.getFullPathName()}).wasOk());
    ASSERT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_ANALYZED);
    // Drops what loading reported, so that the exact comparison below sees the states of this run
    // alone.
    recorder.states.clear();
    EXPECT_TRUE(rig.player().optimize(rig.playback())) << rig.player().getLastError();
    // The whole list is compared: a repeated state or a detour through another one would fail
    // here, which a look at the final state would miss.
    EXPECT_EQ(recorder.states, (std::vector<int>{LoudnessOptimizationState::OPTIMIZATION_OPTIMIZING,
                                                 LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED}));
    EXPECT_EQ(rig.player().getFileState(), AudioFileState::loaded);

    // A state change away from optimising suppresses the engine's commit but is no cancel: the
    // optimisation completes for the player, which sets the optimised state itself.
    recorder.states.clear();
    // Set only now, so that the run before it went through undisturbed.
    recorder.abandon = &engine;
    EXPECT_TRUE(rig.player().optimize(rig.playback())) << rig.player().getLastError();
    EXPECT_EQ(engine.getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    EXPECT_EQ(rig.player().getFileState(), AudioFileState::loaded);
    EXPECT_TRUE(rig.player().getLastError().isEmpty());
    // Stops the test before back() is called on an empty vector.
    ASSERT_FALSE(recorder.states.empty());
    // Only the last entry is compared, because the forced step to ANALYZED may be listed in
    // between.
    EXPECT_EQ(recorder.states.back(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    // The recorder is declared after the rig and is destroyed first, so the engine has to let go
    // of it here.
    engine.removeListener(&recorder);
}

TEST(LoudnessAudioFileBatch, BaseNamesTakeEitherSeparatorAndTheLastExtension)
{
    struct Case
    {
        const char* path;
        const char* base;
    };
    // The name starts after the last separator of either kind and ends before its last dot. The
    // dot in the folder "b.c" is therefore no extension, "take.1.wav" loses only ".wav", and the
    // leading dot of ".hidden" belongs to the name.
    const Case cases[] = {
        {"C:\\a\\b.c\\track", "track"},
        {"C:\\music\\take.1.wav", "take.1"},
        {"/home/u/song.flac", "song"},
        {"mixed/dir\\x.y.wav", "x.y"},
        {"noext", "noext"},
        {"/a/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoudnessAudioFile::getBatchBaseName(c.path), juce::String(c.base)) << c.path;
    // The base name replaces the placeholder and ".wav" is appended whatever the input was:
    // "song.flac" becomes "song-optimized.wav".
    EXPECT_EQ(LoudnessAudioFile::getBatchFileName("%filename%-optimized", "C:\\in\\song.flac"),
              juce::String("song-optimized.wav"));
    // Both occurrences are replaced, and the inner dot of "a.b" survives.
    EXPECT_EQ(LoudnessAudioFile::getBatchFileName("%filename% and %filename%", "/x/a.b.wav"),
              juce::String("a.b and a.b.wav"));
}

/** A player whose batch dialog is answered by a script instead of a user. */
class ScriptedBatchPlayer : public LoudnessAudioFile
{
public:
    // Fills in the inherited members from the processor's engine. Only pointers are kept, so the
    // processor has to outlive the player.
    explicit ScriptedBatchPlayer(LoudnessAudioProcessor& processor)
    {
        loudness = &processor.getEngine();
        lookAndFeelManager = &processor.getEngine().getLookAndFeelManager();
        fadesEnabled = true;
    }
    // No playback is at hand here. BatchRig closes the player with its playback first, so for that
    // rig this is a second close.
    ~ScriptedBatchPlayer() override { close(nullptr); }

    /** Acts on the dialog as a user would and answers with the dialog's result. */
    std::function<int(LoudnessAudioFileExportDialog&)> script;
    // Counts the dialogs shown, which tells one dialog per batch from one per file.
    int dialogs = 0;

protected:
    // Takes the place of the modal window. The dialog is owned by this call and is gone once it
    // returns, so a script must not keep a reference to it. Without a script the answer is 0, the
    // same as Cancel.
    int runBatchDialog(std::unique_ptr<LoudnessAudioFileExportDialog> dialog,
                       LoudnessAudioFilePlayback&) override
    {
        ++dialogs;
        return script ? script(*dialog) : 0;
    }
};

/** Three inputs and an export folder; the batch player works on the rig's engine and playback. */
struct BatchRig : PlayerRig
{
    // The base class is built before the members, so the processor already exists when the player
    // takes it.
    BatchRig()
        : player(*processor)
    {
        // Only the input folder is created. As long as nothing is exported, out() does not exist
        // and written() returns an empty list.
        in().createDirectory();
        // The inputs differ in rate, channel count, length and container, so an output that took
        // over the format of the file before it would be noticed. "c.1.wav" adds a dot inside the
        // name.
        inputs = {test::writeAudioFile(in(), "a.wav", 48000.0, 2, 9600, test::twoTones(48000.0)),
                  test::writeAudioFile(in(), "b.flac", 44100.0, 1, 8820, test::twoTones(44100.0)),
                  test::writeAudioFile(in(), "c.1.wav", 48000.0, 2, 4800, test::twoTones(48000.0))};
        engine().setExportDirectory(out().getFullPathName());
        engine().setExportPattern("%filename%-optimized");
    }
    // Runs before any member or the base is destroyed, while the playback is still there to be
    // passed.
    ~BatchRig() { player.close(&playback()); }

    juce::File in() const { return folder.get().getChildFile("in"); }
    juce::File out() const { return folder.get().getChildFile("out"); }
    juce::StringArray paths() const
    {
        juce::StringArray list;
        for (const auto& f : inputs)
            list.add(f.getFullPathName());
        return list;
    }
    // The true keeps the paths as the list a batch works through. The last test passes false and
    // is told that there are no files to export.
    bool load() { return player.loadFiles(playback(), paths(), true).wasOk(); }
    juce::StringArray written() const
    {
        juce::StringArray names;
        for (const auto& f : out().findChildFiles(juce::File::findFiles, false))
            names.add(f.getFileName());
        // A folder search promises no order, so the names are sorted to be comparable with a fixed
        // list.
        names.sort(false);
        return names;
    }

    // Declared before the player and so destroyed after it: the files are there for as long as the
    // player is.
    test::ScopedTempFolder folder;
    std::vector<juce::File> inputs;
    ScriptedBatchPlayer player;
};

int pressOk(LoudnessAudioFileExportDialog& dialog)
{
    // triggerClick() only posts the click. The message loop has to run before this returns, or the
    // dialog would be gone before OK had stored its fields.
    dialog.getOkButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return 1;
}

TEST(LoudnessAudioFileBatch, ABatchExportsEveryListedFileUnderThePattern)
{
    BatchRig rig;
    ASSERT_TRUE(rig.load());
    // The new pattern goes into the field and not into the engine, so it can reach the file names
    // only through OK.
    rig.player.script = [](LoudnessAudioFileExportDialog& dialog)
    {
        dialog.getPatternField().setText("%filename%-batch", true);
        return pressOk(dialog);
    };
    ASSERT_TRUE(rig.player.exportFile(rig.playback(), nullptr, true)) << rig.player.getLastError();
    EXPECT_EQ(rig.player.dialogs, 1);
    EXPECT_EQ(rig.engine().getExportPattern(), juce::String("%filename%-batch")) << "stored by OK";
    EXPECT_EQ(rig.written(), juce::StringArray({"a-batch.wav", "b-batch.wav", "c.1-batch.wav"}));

    // Each output has its input's length, rate and channels.
    for (size_t i = 0; i < rig.inputs.size(); ++i)
    {
        double inRate = 0.0, outRate = 0.0;
        const auto in = test::readAudioFile(rig.inputs[i], &inRate);
        // The output is looked up by the same naming function: "c.1.wav" is read back from
        // "c.1-batch.wav".
        const auto out = test::readAudioFile(rig.out().getChildFile(LoudnessAudioFile::getBatchFileName(
                                                 "%filename%-batch", rig.inputs[i].getFullPathName())),
                                             &outRate);
        EXPECT_EQ(out.getNumSamples(), in.getNumSamples()) << i;
        EXPECT_EQ(out.getNumChannels(), in.getNumChannels()) << i;
        EXPECT_DOUBLE_EQ(outRate, inRate) << i;
    }

    // The last file stays loaded and optimised, and leads the list for a further batch.
    EXPECT_EQ(rig.player.getFileState(), AudioFileState::loaded);
    EXPECT_EQ(rig.player.getFile(), rig.inputs[2]);
    EXPECT_EQ(rig.engine().getOptimizationState(), LoudnessOptimizationState::OPTIMIZATION_OPTIMIZED);
    const auto paths = rig.paths();
    // Loaded as a, b, c, the list now reads c, a, b: the held file moves to the front and the
    // others keep their order.
    EXPECT_EQ(rig.player.getFileList(), (std::vector<juce::String>{paths[2], paths[0], paths[1]}));
}

TEST(LoudnessAudioFileBatch, ABatchThatCannotFinishIsRefusedOrStops)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool toInputFolder;
        bool cancel;
        bool breakThird;
        const char* error;
        // Files expected in out(). Exports into the input folder are caught by the separate count
        // of in().
        int written;
        AudioFileState after;
    };
    // The pattern "%filename%" in the input folder turns "a.wav" into its own path, hence the
    // refusal. With the third file broken, a and b are already written when the batch stops, which
    // gives 2, and no file is left loaded.
    const Case cases[] = {
        {"cancelled", "%filename%-optimized", false, true, false, "cancelled", 0, AudioFileState::loaded},
        {"no %filename%", "optimized", false, false, false, "lacks %filename%", 0, AudioFileState::loaded},
        {"onto the inputs", "%filename%", true, false, false, "Refusing to overwrite", 0,
         AudioFileState::loaded},
        {"third file unreadable", "%filename%-optimized", false, false, true, "Failed to read file", 2,
         AudioFileState::empty},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BatchRig rig;
        if (c.breakThird)
        {
            // Broken before the list is loaded. Loading still succeeds, so the fault comes up only
            // when the batch reaches this file.
            ASSERT_TRUE(rig.inputs[2].replaceWithText("no audio"));
        }
        rig.engine().setExportPattern(c.pattern);
        if (c.toInputFolder)
            rig.engine().setExportDirectory(rig.in().getFullPathName());
        ASSERT_TRUE(rig.load());
        rig.player.script = [&c](LoudnessAudioFileExportDialog& dialog)
        {
            if (!c.cancel)
                return pressOk(dialog);
            dialog.getResetButton().triggerClick();
            dialog.getCancelButton().triggerClick();
            // The 0 is what tells the player that the user cancelled.
            return 0;
        };
        EXPECT_FALSE(rig.player.exportFile(rig.playback(), nullptr, true));
        EXPECT_TRUE(rig.player.getLastError().contains(c.error)) << rig.player.getLastError();
        EXPECT_EQ(rig.written().size(), c.written);
        // Would also catch a "b.wav" written next to "b.flac" in the case that exports onto the
        // inputs.
        EXPECT_EQ(rig.in().getNumberOfChildFiles(juce::File::findFiles), 3) << "the inputs alone";
        EXPECT_EQ(rig.player.getFileState(), c.after);
    }

    // Without listed files a batch has nothing to do, and says so.
    BatchRig rig;
    const auto file = test::writeAudioFile(rig.in(), "only.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
    ASSERT_TRUE(rig.player.loadFiles(rig.playback(), {file.getFullPathName()}, false).wasOk());
    // This script would confirm the dialog, so the failure cannot come from a cancel.
    rig.player.script = pressOk;
    EXPECT_FALSE(rig.player.exportFile(rig.playback(), nullptr, true));
    EXPECT_TRUE(rig.player.getLastError().contains("No audio files to export")) << rig.player.getLastError();
}
} // namespace
} // namespace ryx
