// The engine's snapshot dialogs: import and export through the chosen file, without a display
// (the flow fails at once) and with a dialog replaced by the test.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using ryx::test::output;
using ryx::test::source;
using ryx::test::target;

/** An engine whose dialog the test answers: launching records the dialog and succeeds. */
class ChoosingEngine : public Loudness
{
public:
    // Holds the flags of the latest launch only, so a test reads it before it opens another
    // dialog.
    int flags = 0, launches = 0;
    // Null until the first launch, and overwritten by each later one. Calling it plays the end of
    // the dialog; tests that call completeSnapshotChoice themselves leave it alone.
    std::function<void(const juce::FileChooser&)> completion;

protected:
    // Returning true reports an opened dialog, so the import or export stays pending until the
    // test completes it. No display is needed for this.
    bool launchSnapshotChooser(juce::FileChooser&, int chooserFlags,
                               const std::function<void(const juce::FileChooser&)>& callback) override
    {
        flags = chooserFlags;
        completion = callback;
        ++launches;
        return true;
    }
};

// Takes the snapshot mutex itself; a caller must not already hold it, as std::mutex is not
// recursive.
void store(Loudness& engine, int row, int channel, std::vector<float> bins)
{
    const std::lock_guard<std::mutex> lock(engine.getSnapshotMutex());
    engine.getSnapshots().storeChannel(row, channel, static_cast<int>(bins.size()), bins.data(), 2.0f, true);
}

// Returns a copy made under the lock, so the test can compare it after the engine's row changes.
// An empty result means that nothing is stored for the channel.
std::vector<float> stored(Loudness& engine, int row, int channel)
{
    const std::lock_guard<std::mutex> lock(engine.getSnapshotMutex());
    const auto& snapshot = engine.getSnapshots().getRow(row).stored;
    const auto c = static_cast<std::size_t>(channel);
    if (snapshot.channelPointers[c] == nullptr)
        return {};
    // The two pointers select the vector's range constructor: with three bins the range runs from
    // p to p + 3.
    return {snapshot.channelPointers[c], snapshot.channelPointers[c] + snapshot.binCounts[c]};
}

TEST(EngineSnapshotChooser, WithoutADisplayTheDialogFailsAndNothingIsPending)
{
    if (test::hasDisplay())
        GTEST_SKIP() << "a display is available";
    test::ScopedTempFolder folder;
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    // Gives the export bins to write, so that its failure comes from the dialog and not from an
    // empty row.
    store(engine, target, 0, {1.0f, 2.0f});

    const auto file = folder.get().getChildFile("target.xml");
    for (const bool save : {false, true})
    {
        const auto result = save ? engine.exportSnapshot(target) : engine.importSnapshot(source);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("display")) << result.getErrorMessage();
        // With nothing pending this succeeds without acting, so the result alone proves little;
        // the checks after the loop show that no file was written and no switch moved.
        EXPECT_TRUE(engine.completeSnapshotChoice(juce::URL(file), true).wasOk());
    }
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC));
}

TEST(EngineSnapshotChooser, ExportThenImportThroughTheChosenFile)
{
    test::ScopedTempFolder folder;
    ChoosingEngine engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    store(engine, target, 0, {1.0f, 2.0f, 3.0f});
    store(engine, target, 1, {4.0f, 5.0f, 6.0f});
    const auto file = folder.get().getChildFile("target.xml");

    ASSERT_TRUE(engine.exportSnapshot(target).wasOk());
    EXPECT_EQ(engine.flags, juce::FileBrowserComponent::saveMode |
                                juce::FileBrowserComponent::canSelectFiles |
                                juce::FileBrowserComponent::warnAboutOverwriting);
    ASSERT_TRUE(engine.completeSnapshotChoice(juce::URL(file), true).wasOk());
    ASSERT_TRUE(file.existsAsFile());

    // A file exported from the Target row goes into the Source row, switching it on.
    ASSERT_TRUE(engine.importSnapshot(source).wasOk());
    EXPECT_EQ(engine.flags,
              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // Opening the dialog leaves the switch off; only the completed import turns it on.
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC));
    ASSERT_TRUE(engine.completeSnapshotChoice(juce::URL(file)).wasOk());
    EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC));
    // Different bins per channel show that the file keeps the channels apart and in order.
    EXPECT_EQ(stored(engine, source, 0), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(stored(engine, source, 1), (std::vector<float>{4.0f, 5.0f, 6.0f}));

    // The choice is used once.
    EXPECT_TRUE(
        engine.completeSnapshotChoice(juce::URL(folder.get().getChildFile("other.xml")), true).wasOk());
    // The call above reports success either way, so the absent file is the proof that the export
    // did not run again.
    EXPECT_FALSE(folder.get().getChildFile("other.xml").exists());
}

TEST(EngineSnapshotChooser, FailuresAndCancelledDialogsChangeNothing)
{
    test::ScopedTempFolder folder;
    ChoosingEngine engine;
    engine.prepareToPlay(48000.0, 512, 1, 1);
    store(engine, output, 0, {1.0f});
    const auto existing = folder.get().getChildFile("existing.xml");
    // Plain text serves twice: as a file that the export must not replace, and as one that the
    // import cannot read.
    ASSERT_TRUE(existing.replaceWithText("keep"));

    // An existing file is replaced only after the dialog asked.
    ASSERT_TRUE(engine.exportSnapshot(output).wasOk());
    // Leaves the second argument at its default, which refuses to overwrite; the exports above
    // pass true.
    const auto refused = engine.completeSnapshotChoice(juce::URL(existing));
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(refused.getErrorMessage().contains("exists")) << refused.getErrorMessage();
    EXPECT_EQ(existing.loadFileAsString(), "keep");

    // A foreign file is rejected with a message; the switch stays off.
    ASSERT_TRUE(engine.importSnapshot(source).wasOk());
    EXPECT_TRUE(engine.completeSnapshotChoice(juce::URL(existing)).failed());
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC));
    // The row was empty before the import, so a rejected file must leave no partial channel
    // behind.
    EXPECT_TRUE(stored(engine, source, 0).empty());

    // A non-file URL, and the dialog closed without a choice, do nothing.
    ASSERT_TRUE(engine.exportSnapshot(output).wasOk());
    EXPECT_TRUE(
        engine.completeSnapshotChoice(juce::URL("https://example.invalid/snapshot.xml"), true).wasOk());
    ASSERT_TRUE(engine.exportSnapshot(output).wasOk());
    // Calling an empty std::function would throw, so the test stops here if the launch recorded no
    // callback.
    ASSERT_TRUE(engine.completion != nullptr);
    // A chooser that was never shown has no result, which stands for a cancelled dialog.
    engine.completion(juce::FileChooser("unused"));
    EXPECT_EQ(existing.loadFileAsString(), "keep");
    // The one file is existing.xml: neither abandoned export created another.
    EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFiles), 1);

    // numRows is one past the last row and -1 is below the first. The replaced dialog always
    // opens, so these failures come from the row index.
    EXPECT_TRUE(engine.importSnapshot(LoudnessSnapshots::numRows).failed());
    EXPECT_TRUE(engine.exportSnapshot(-1).failed());
}

TEST(EngineSnapshotChooser, CopySwitchesTheTargetOnAndCopiesEveryStoredChannel)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    // Fills channel 1 only, so the copy has to pass over an empty channel 0 and keep the bins at
    // their own index.
    store(engine, source, 1, {9.0f, 8.0f});
    engine.copySnapshot(source, output);
    EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_OUT));
    EXPECT_TRUE(stored(engine, output, 0).empty());
    EXPECT_EQ(stored(engine, output, 1), (std::vector<float>{9.0f, 8.0f}));
    engine.copySnapshot(source, 7); // no such row
}
} // namespace
} // namespace ryx
