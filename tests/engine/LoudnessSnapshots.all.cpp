// Snapshot store: capture lifecycle, tree and XML file round trips, imports across rows and
// channel counts, rejected files, exports that must not overwrite or fail silently.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/history/LoudnessSnapshots.h>
#include <ryx_loudness/engine/history/LoudnessSnapshotsFiles.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <mutex>

using ryx::LoudnessSnapshots;
using ryx::LoudnessSnapshotsFiles;

namespace
{
using ryx::test::normal;
using ryx::test::output;
using ryx::test::source;
using ryx::test::target;

// Returns count values in steps of 0.25, so ramp(3, 1.0f) is 1, 1.25, 1.5. The values used here
// are exact in binary, which lets the tests compare with == after a trip through a file.
std::vector<float> ramp(int count, float start)
{
    std::vector<float> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = start + 0.25f * static_cast<float>(i);
    return v;
}

// Copies the bins a row has stored for one channel, or returns an empty vector where it holds
// none. The length comes from the channel's own binCounts entry, not the row's binCount, because
// channels of one row may differ in size.
std::vector<float> storedBins(const LoudnessSnapshots& s, int row, int channel)
{
    const auto& stored = s.getRow(row).stored;
    const auto c = static_cast<size_t>(channel);
    if (stored.channelPointers[c] == nullptr)
        return {};
    return {stored.channelPointers[c], stored.channelPointers[c] + stored.binCounts[c]};
}

// Builds without accumulators report 1 for a stored channel whatever was passed in, so
// expectations go through this function.
float expectedAccumulator(float stored)
{
    return LoudnessSnapshots::hasAccumulators ? stored : 1.0f;
}

/** The engine side: a snapshot switch per row and the snapshot mutex. */
struct FakeEngine : LoudnessSnapshotsFiles::Host
{
    LoudnessSnapshots snapshots;
    std::mutex mutex;
    bool switches[4] = {false, false, false, false};

    // Only the change from off to on requests a capture. A repeated call returns early and leaves
    // pending requests and stored data alone.
    void enableSnapshot(int row) override
    {
        if (switches[row])
            return;
        switches[row] = true;
        const std::lock_guard<std::mutex> lock(mutex);
        snapshots.requestCapture(row, true);
    }
    // Runs the callback with the mutex held. The mutex is not recursive, so the callback must not
    // call enableSnapshot() for a row that is still off, nor withSnapshots() again: both would
    // lock it a second time.
    void withSnapshots(const std::function<void(LoudnessSnapshots&)>& fn) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        fn(snapshots);
    }
};

void writeText(const juce::File& file, const juce::String& text)
{
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on after a failed write.
    ASSERT_TRUE(file.replaceWithText(text));
}
} // namespace

TEST(LoudnessSnapshots, CaptureLifecycle)
{
    LoudnessSnapshots s;
    s.resize(2);
    EXPECT_EQ(s.getChannelCount(), 2);
    const auto a = ramp(8, 1.0f), b = ramp(8, 5.0f);

    // Without a request and with the last argument false, the row only notes the caller's pointer
    // as live data. The buffer must therefore outlive every read of the live side.
    s.storeChannel(target, 0, 8, a.data(), 3.0f, false);
    EXPECT_TRUE(storedBins(s, target, 0).empty()) << "live data are not copied unrequested";
    EXPECT_EQ(s.getRow(target).live.channelPointers[0], a.data());

    // The request marks each channel on its own. The first store fulfils channel 0's request and
    // copies a; the second finds none left, so b is not copied. Channel 1 received no store and
    // keeps waiting.
    s.requestCapture(target, true);
    s.storeChannel(target, 0, 8, a.data(), 3.0f, false);
    s.storeChannel(target, 0, 8, b.data(), 4.0f, false);
    EXPECT_EQ(storedBins(s, target, 0), a) << "one capture per request";
    EXPECT_EQ(s.getRow(target).stored.accumulators[0], expectedAccumulator(3.0f));
    EXPECT_TRUE(s.getRow(target).captureRequests[1]);
    EXPECT_NE(s.getRow(target).stored.channelPointers[0], a.data()) << "the row owns its copy";

    s.resize(3);
    EXPECT_EQ(storedBins(s, target, 0), a) << "surviving channels keep their data";
    EXPECT_FALSE(s.getRow(target).captureRequests[2]) << "new channels start unrequested";
    EXPECT_EQ(s.getRow(target).stored.channelPointers[2], nullptr);

    // Withdrawing the request does more than stop pending captures: it also drops the data already
    // stored.
    s.requestCapture(target, false);
    EXPECT_TRUE(storedBins(s, target, 0).empty());
    EXPECT_EQ(s.getRow(target).stored.binCount, 0);
    EXPECT_FALSE(s.getRow(target).captureRequests[0]);
}

TEST(LoudnessSnapshots, TreeAndXmlRoundTripOfAllRows)
{
    LoudnessSnapshots s;
    s.resize(2);
    // The last argument forces a copy without a request. Each ramp is a temporary that ends with
    // its statement, so the comparisons further down depend on the row owning its bins.
    s.storeChannel(source, 0, 16, ramp(16, -3.0f).data(), 12.0f, true);
    s.storeChannel(source, 1, 16, ramp(16, 7.0f).data(), 12.0f, true);
    s.storeChannel(target, 1, 5, ramp(5, 0.5f).data(), 2.0f, true);
    s.storeChannel(output, 0, 3, ramp(3, 100.0f).data(), 1.0f, true);

    // Without a row the tree covers all rows that hold data and carries no measurementType; an
    // export of one row does write it, as the file format test shows.
    const auto tree = s.toValueTree(2, std::nullopt);
    EXPECT_EQ(tree.getNumChildren(), 3) << "the empty Normal row is not written";
    EXPECT_FALSE(tree.hasProperty("measurementType"));
    const auto xml = tree.createXml()->toString();

    LoudnessSnapshots restored;
    // Starts with more channels than the tree has, to show that a restore shrinks the store as
    // well. The result counts channels, not rows: two for source, one each for target and output.
    restored.resize(7);
    EXPECT_EQ(restored.fromValueTree(juce::ValueTree::fromXml(xml), std::nullopt), 4);
    EXPECT_EQ(restored.getChannelCount(), 2) << "a restore takes the tree's channel count";
    // The loop includes the empty row and the channels never stored, where both sides must give an
    // empty vector. A restore that invented data there would fail.
    for (int row : {source, normal, target, output})
        for (int ch : {0, 1})
        {
            EXPECT_EQ(storedBins(restored, row, ch), storedBins(s, row, ch)) << row << "/" << ch;
            EXPECT_EQ(restored.getRow(row).stored.accumulators[static_cast<size_t>(ch)],
                      s.getRow(row).stored.accumulators[static_cast<size_t>(ch)]);
        }
}

TEST(LoudnessSnapshots, ExportedFileFormat)
{
    ryx::test::ScopedTempFolder folder;
    LoudnessSnapshots s;
    s.resize(2);
    const float bins[2] = {1.0f, -2.0f};
    // Only channel 1 is stored. The file must still state a channelCount of 2 and keep the index 1
    // in its names, without any entry for channel 0.
    s.storeChannel(target, 1, 2, bins, 4.0f, true);
    const auto file = folder.get().getChildFile("target.xml");
    ASSERT_TRUE(s.exportFile(target, file, false).wasOk());

    const auto text = file.loadFileAsString();
    // The declaration and its CRLF line end are part of the expected format, not just the
    // elements.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("<Snapshots channelCount=\"2\" measurementType=\"Target\">"));
    EXPECT_TRUE(text.contains("<Target binCount=\"2\""));
    const juce::String name = LoudnessSnapshots::hasAccumulators ? "channel_1_spectrum" : "channel_1_buckets";
    // 8 bytes of little-endian floats, in the base-64 form of memory blocks.
    juce::MemoryBlock expected(bins, sizeof(bins));
    // The "base64:" prefix is how a JUCE ValueTree marks binary properties in XML; without it the
    // value would be read back as plain text.
    EXPECT_TRUE(text.contains("base64:" + name + "=\"" + expected.toBase64Encoding() + "\""));
    // The encoded text opens with the byte count and a dot, so two floats of four bytes give "8.".
    EXPECT_TRUE(expected.toBase64Encoding().startsWith("8."));
    // Comparing with the flag checks both builds: the attribute has to be present with
    // accumulators and absent without them.
    EXPECT_EQ(text.contains("channel_1_accum=\"4.0\""), LoudnessSnapshots::hasAccumulators);
    EXPECT_FALSE(text.contains("channel_0_"));
}

TEST(LoudnessSnapshots, ImportIntoAnotherRowAndAcrossChannelCounts)
{
    ryx::test::ScopedTempFolder folder;
    LoudnessSnapshots four;
    four.resize(4);
    // Each ramp starts at its channel number, so swapped channels would show in the comparisons.
    for (int ch = 0; ch < 4; ++ch)
        four.storeChannel(target, ch, 6, ramp(6, static_cast<float>(ch)).data(), 2.0f, true);
    const auto file = folder.get().getChildFile("four.xml");
    ASSERT_TRUE(four.exportFile(target, file, false).wasOk());

    // Four channels into a two-channel store, and the Target file into the Source row.
    FakeEngine two;
    two.snapshots.resize(2);
    ASSERT_TRUE(LoudnessSnapshotsFiles(two).importFile(source, file).wasOk());
    EXPECT_TRUE(two.switches[source]);
    // An import into one row keeps the store's channel count and ignores the file's surplus
    // channels, unlike a restore of the whole tree, which resizes.
    EXPECT_EQ(two.snapshots.getChannelCount(), 2);
    EXPECT_EQ(storedBins(two.snapshots, source, 0), ramp(6, 0.0f));
    EXPECT_EQ(storedBins(two.snapshots, source, 1), ramp(6, 1.0f));
    // The row passed to the import decides where the data go; the Target name inside the file does
    // not.
    EXPECT_TRUE(storedBins(two.snapshots, target, 0).empty());

    // Two channels into a four-channel store: channels 2 and 3 stay as they were, requested.
    const auto twoFile = folder.get().getChildFile("two.xml");
    ASSERT_TRUE(two.snapshots.exportFile(source, twoFile, false).wasOk());
    FakeEngine wide;
    wide.snapshots.resize(4);
    ASSERT_TRUE(LoudnessSnapshotsFiles(wide).importFile(output, twoFile).wasOk());
    EXPECT_EQ(storedBins(wide.snapshots, output, 1), ramp(6, 1.0f));
    EXPECT_TRUE(storedBins(wide.snapshots, output, 2).empty());
    // Switching the row on requests all four channels, and the import settles only those it fills.
    // Channels 2 and 3 can still be captured from live data later.
    EXPECT_TRUE(wide.snapshots.getRow(output).captureRequests[2]);
    EXPECT_TRUE(wide.snapshots.getRow(output).captureRequests[3]);
    EXPECT_FALSE(wide.snapshots.getRow(output).captureRequests[0]);
}

TEST(LoudnessSnapshots, RejectedFilesChangeNothing)
{
    ryx::test::ScopedTempFolder folder;
    const auto dir = folder.get();
    writeText(dir.getChildFile("broken.xml"), "<Snapshots channelCount=\"2\"><Source binCount=");
    writeText(dir.getChildFile("foreign.xml"), "<Presets channelCount=\"2\"/>");
    writeText(dir.getChildFile("text.xml"), "not xml at all");
    // Well-formed with a known row, but no channel in it, so it passes the format checks and fails
    // for lack of data.
    writeText(dir.getChildFile("empty.xml"),
              "<Snapshots channelCount=\"2\"><Source binCount=\"0\"/></Snapshots>");
    // Four bins need 16 bytes, but the blocks announce 8. Both property names are present, so the
    // size check is reached whichever one the build reads.
    writeText(dir.getChildFile("badsize.xml"), "<Snapshots channelCount=\"1\"><Source binCount=\"4\" "
                                               "base64:channel_0_spectrum=\"8.AAAg/D\" "
                                               "base64:channel_0_buckets=\"8.AAAg/D\"/></Snapshots>");

    struct Case
    {
        const char* name;
        const char* message;
    };
    // Only the start of each message is compared, which leaves room for a path after the colon.
    // The file missing.xml is deliberately not written above.
    const Case cases[] = {
        {"broken.xml", "Failed to read snapshot file: "}, {"text.xml", "Failed to read snapshot file: "},
        {"foreign.xml", "Not a snapshot file: "},         {"missing.xml", "Snapshot file does not exist: "},
        {"empty.xml", "Snapshot file holds no data"},     {"badsize.xml", "Snapshot file holds no data"}};
    for (const auto& c : cases)
    {
        // A new engine for each case, so a switch or row changed by one file cannot hide the
        // effect of the next.
        FakeEngine engine;
        engine.snapshots.resize(2);
        const auto kept = ramp(4, 9.0f);
        engine.snapshots.storeChannel(source, 0, 4, kept.data(), 5.0f, true);

        const auto result = LoudnessSnapshotsFiles(engine).importFile(source, dir.getChildFile(c.name));
        EXPECT_TRUE(result.failed()) << c.name;
        EXPECT_TRUE(result.getErrorMessage().startsWith(c.message)) << result.getErrorMessage();
        // The file has to be judged before the row is switched on. Switching on first would leave
        // a capture request on channel 1, which is checked below, and the next live data would
        // then be captured although the import failed.
        EXPECT_FALSE(engine.switches[source]) << c.name << ": the switch stays off";
        EXPECT_EQ(storedBins(engine.snapshots, source, 0), kept) << c.name;
        EXPECT_FALSE(engine.snapshots.getRow(source).captureRequests[1]) << c.name;

        // The same file goes straight to the store, which must refuse it without the help of the
        // host class.
        EXPECT_TRUE(engine.snapshots.importFile(source, dir.getChildFile(c.name)).failed());
        EXPECT_EQ(storedBins(engine.snapshots, source, 0), kept) << c.name;
    }
}

TEST(LoudnessSnapshots, InvalidChannelsAreSkippedAndMissingAccumulatorsCountOne)
{
    LoudnessSnapshots s;
    s.resize(3);
    const auto kept = ramp(2, 40.0f);
    // Channel 2 holds data beforehand, so the test can tell a channel that was skipped from one
    // that was cleared.
    s.storeChannel(normal, 2, 2, kept.data(), 9.0f, true);

    const juce::String suffix = LoudnessSnapshots::hasAccumulators ? "_spectrum" : "_buckets";
    const auto bins = ramp(3, 1.0f);
    juce::ValueTree tree("Snapshots");
    tree.setProperty("channelCount", 3, nullptr);
    juce::ValueTree row("Other");
    // Three bins need 12 bytes. Channel 0 has them, channel 1 brings 8, and channel 2 holds text
    // instead of a block, so only the first is readable.
    row.setProperty("binCount", 3, nullptr);
    row.setProperty("channel_0" + suffix, juce::MemoryBlock(bins.data(), 12), nullptr);
    row.setProperty("channel_1" + suffix, juce::MemoryBlock(bins.data(), 8), nullptr);
    row.setProperty("channel_2" + suffix, "not a block", nullptr);
    tree.appendChild(row, nullptr);

    // With a row given, the child's name need not match: "Other" is read into the Normal row. The
    // result counts the one channel accepted.
    EXPECT_EQ(s.fromValueTree(tree, normal), 1);
    EXPECT_EQ(storedBins(s, normal, 0), bins);
    EXPECT_EQ(s.getRow(normal).stored.accumulators[0], 1.0f) << "a spectrum without accumulator is one frame";
    EXPECT_TRUE(storedBins(s, normal, 1).empty()) << "wrong byte size";
    EXPECT_EQ(storedBins(s, normal, 2), kept) << "unreadable channels keep their data";

    // Without a row, the named children are read; unknown names are ignored.
    EXPECT_EQ(s.fromValueTree(tree, std::nullopt), 0);
    EXPECT_EQ(s.getChannelCount(), 3);
}

TEST(LoudnessSnapshots, TreeOfMoreChannelsThanTheEngineMeasuresIsRefused)
{
    // A damaged state once resized every row to its channel count, a billion channels too.
    LoudnessSnapshots s;
    s.resize(2);
    const auto kept = ramp(4, 2.0f);
    s.storeChannel(source, 1, 4, kept.data(), 3.0f, true);
    // Starts from a valid tree and changes only channelCount below, so a refusal can have no other
    // cause.
    auto tree = s.toValueTree(2, std::nullopt);
    for (const int channels : {ryx::kLoudnessMaxChannels + 1, 1000000000})
    {
        tree.setProperty("channelCount", channels, nullptr);
        // The count and the restore must agree, so that a caller can ask first and find out that
        // nothing would be read. The refusal has to come before any resize, or a billion channels
        // would be allocated.
        EXPECT_EQ(s.countReadableChannels(tree, std::nullopt), 0) << channels;
        EXPECT_EQ(s.fromValueTree(tree, std::nullopt), 0) << channels;
        EXPECT_EQ(s.getChannelCount(), 2) << channels;
        EXPECT_EQ(storedBins(s, source, 1), kept) << channels;
    }
    // The limit itself is allowed: the rows grow to it, and the single stored channel is still
    // read.
    tree.setProperty("channelCount", ryx::kLoudnessMaxChannels, nullptr);
    EXPECT_EQ(s.fromValueTree(tree, std::nullopt), 1);
    EXPECT_EQ(s.getChannelCount(), ryx::kLoudnessMaxChannels);
    EXPECT_EQ(storedBins(s, source, 1), kept);
}

TEST(LoudnessSnapshots, MixedBinCountsTravelPerChannel)
{
    ryx::test::ScopedTempFolder folder;
    FakeEngine engine;
    engine.snapshots.resize(2);
    auto& s = engine.snapshots;
    s.storeChannel(target, 0, 6, ramp(6, 1.0f).data(), 2.0f, true);
    s.storeChannel(target, 1, 4, ramp(4, 2.0f).data(), 3.0f, true);
    // Anyone who reads channel 0 with this count would lose two of its six bins, hence the
    // separate count per channel.
    EXPECT_EQ(s.getRow(target).stored.binCount, 4) << "the row's count is the last stored";

    LoudnessSnapshotsFiles files(engine);
    // The copy has to switch the output row on as well as fill it, and each channel takes its own
    // bin count and accumulator along.
    files.copySnapshot(target, output);
    EXPECT_TRUE(engine.switches[output]);
    EXPECT_EQ(storedBins(s, output, 0), ramp(6, 1.0f));
    EXPECT_EQ(storedBins(s, output, 1), ramp(4, 2.0f));
    EXPECT_EQ(s.getRow(output).stored.accumulators[1], expectedAccumulator(3.0f));

    const auto file = folder.get().getChildFile("mixed.xml");
    // The file must carry each channel's count too. Judged by the row's 4 bins, or 16 bytes,
    // channel 0's 24 bytes would be rejected as a wrong size.
    ASSERT_TRUE(files.exportFile(target, file, false).wasOk());
    LoudnessSnapshots restored;
    restored.resize(2);
    ASSERT_TRUE(restored.importFile(source, file).wasOk());
    EXPECT_EQ(storedBins(restored, source, 0), ramp(6, 1.0f));
    EXPECT_EQ(storedBins(restored, source, 1), ramp(4, 2.0f));

    // storedBins returns a copy, so the comparison holds even if the row replaces its buffer.
    // Clearing the destination before reading the source would lose the data here.
    const auto before = storedBins(s, target, 0);
    files.copySnapshot(target, target);
    EXPECT_EQ(storedBins(s, target, 0), before) << "copying a row onto itself keeps it";
}

TEST(LoudnessSnapshots, ExportRefusesToOverwriteAndReportsFailedWrites)
{
    ryx::test::ScopedTempFolder folder;
    FakeEngine engine;
    engine.snapshots.resize(1);
    LoudnessSnapshotsFiles files(engine);

    const auto file = folder.get().getChildFile("out.xml");
    // Success does not imply a file: with nothing to write, the export reports ok and leaves the
    // disk alone.
    EXPECT_TRUE(files.exportFile(source, file, false).wasOk());
    EXPECT_FALSE(file.exists()) << "a row without data writes no file";

    engine.snapshots.storeChannel(source, 0, 3, ramp(3, 1.0f).data(), 1.0f, true);
    // Known text in the file's place reveals any write, even a partial one, that happens before
    // the refusal.
    writeText(file, "keep me");
    const auto refused = files.exportFile(source, file, false);
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(refused.getErrorMessage().startsWith("Snapshot file already exists: "));
    EXPECT_EQ(file.loadFileAsString(), "keep me");

    EXPECT_TRUE(files.exportFile(source, file, true).wasOk());
    EXPECT_TRUE(file.loadFileAsString().contains("<Source binCount=\"3\""));

    // The parent of this path is a regular file, so no folder can be created there and the write
    // has to fail. Overwriting is allowed in this call, which rules out the refusal tested above
    // as the cause.
    const auto blocked = folder.get().getChildFile("plain").getChildFile("out.xml");
    writeText(folder.get().getChildFile("plain"), "a file, not a folder");
    const auto failed = files.exportFile(source, blocked, true);
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.getErrorMessage().startsWith("Failed to write snapshot file: "));
}
