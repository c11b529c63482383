// Processor state files: every failure message, a save/load round trip and refused states.

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginStateFile.h>

#include <support/StubProcessor.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ryx
{
namespace
{
/** A processor around a parameter store whose state is binary XML of every float and int. */
class StoreProcessor : public test::StubProcessor, public PluginStateFileReceiver
{
public:
    const juce::String getName() const override { return "StoreProcessor"; }

    void getStateInformation(juce::MemoryBlock& block) override
    {
        // Returning without a write leaves the caller's block as it was, which for a fresh block
        // means an empty state.
        if (emptyState)
            return;
        juce::XmlElement xml("StoreProcessor");
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            xml.setAttribute("f" + juce::String(i), params.getFloat(i));
        for (int i = 0; i < kPluginParamIntCount; ++i)
            xml.setAttribute("i" + juce::String(i), params.getInt(i));
        copyXmlToBinary(xml, block);
    }
    // The host's entry point cannot report failure, so the result is dropped here. Callers that
    // need to know use restoreState(), which does the same work.
    void setStateInformation(const void* data, int size) override { restoreState(data, size); }
    juce::Result restoreState(const void* data, int size) override
    {
        // Both checks come before the first parameter is set, so a refused state changes nothing.
        // Once past them, an attribute that is absent reads as 0.
        auto xml = getXmlFromBinary(data, size);
        if (xml == nullptr || !xml->hasTagName("StoreProcessor"))
            return juce::Result::fail("not a state of this processor");
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            params.setFloat(i, static_cast<float>(xml->getDoubleAttribute("f" + juce::String(i))));
        for (int i = 0; i < kPluginParamIntCount; ++i)
            params.setInt(i, xml->getIntAttribute("i" + juce::String(i)));
        return juce::Result::ok();
    }

    LoudnessParams params;
    bool emptyState = false;
};

// Compares the complete message, so the wording and the path in it are part of what the tests pin
// down.
void expectFailure(const juce::Result& result, const juce::String& message)
{
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.getErrorMessage(), message);
}

TEST(PluginStateFile, ReadFailuresNameTheFile)
{
    test::ScopedTempFolder folder;
    const auto missing = folder.get().getChildFile("missing.state");
    const auto empty = folder.get().getChildFile("empty.state");
    ASSERT_TRUE(empty.create());
    // Gives the block known contents, so that a failed read that clears or fills it shows up in
    // the comparisons below.
    juce::MemoryBlock block("keep", 4);

    // A default-constructed file has an empty path, so nothing follows the colon and the space.
    expectFailure(PluginStateFile::readStateFile(juce::File(), block), "State file does not exist: ");
    expectFailure(PluginStateFile::readStateFile(missing, block),
                  "State file does not exist: " + missing.getFullPathName());
    // A folder exists on disk but is not a file, and it is reported like a missing one.
    expectFailure(PluginStateFile::readStateFile(folder.get(), block),
                  "State file does not exist: " + folder.get().getFullPathName());
    expectFailure(PluginStateFile::readStateFile(empty, block),
                  "State file is empty: " + empty.getFullPathName());
    EXPECT_EQ(block.toString(), "keep");

    // Without read permission (ineffective for the superuser, who reads anyway).
    const auto unreadable = folder.get().getChildFile("unreadable.state");
    ASSERT_TRUE(unreadable.replaceWithText("x"));
    ASSERT_EQ(chmod(unreadable.getFullPathName().toRawUTF8(), 0), 0);
    // Tries to open the file first, because removing the permission bits does not stop every user
    // from reading. The message is checked only where the open really fails.
    if (!juce::FileInputStream(unreadable).openedOk())
        expectFailure(PluginStateFile::readStateFile(unreadable, block),
                      "Failed to read state file: " + unreadable.getFullPathName());
    EXPECT_EQ(block.toString(), "keep");
}

TEST(PluginStateFile, SaveFailures)
{
    test::ScopedTempFolder folder;
    StoreProcessor processor;
    const auto noFolder = folder.get().getChildFile("nowhere");
    expectFailure(PluginStateFile::saveProcessorState(processor, noFolder.getChildFile("a.state")),
                  "State file directory does not exist: " + noFolder.getFullPathName());
    // Saving must not create the absent parent folder on its own.
    EXPECT_FALSE(noFolder.exists());

    const auto plainFile = folder.get().getChildFile("plain");
    ASSERT_TRUE(plainFile.replaceWithText("x"));
    // The parent path exists here but is a plain file, which does not count as a directory.
    expectFailure(PluginStateFile::saveProcessorState(processor, plainFile.getChildFile("a.state")),
                  "State file directory does not exist: " + plainFile.getFullPathName());

    const auto target = folder.get().getChildFile("empty.state");
    // Makes the processor hand back no bytes. The save has to stop before the target is created,
    // as the check below on its existence shows.
    processor.emptyState = true;
    expectFailure(PluginStateFile::saveProcessorState(processor, target),
                  "Refusing to write an empty state file: " + target.getFullPathName());
    EXPECT_FALSE(target.exists());
    // Switched back so that the next save has real data and fails because of its target, not
    // because of an empty state.
    processor.emptyState = false;

    // The target path is a folder: replacing it fails and the folder stays.
    const auto folderTarget = folder.get().getChildFile("isFolder");
    ASSERT_TRUE(folderTarget.createDirectory());
    expectFailure(PluginStateFile::saveProcessorState(processor, folderTarget),
                  "Failed to write state file: " + folderTarget.getFullPathName());
    EXPECT_TRUE(folderTarget.isDirectory());
}

TEST(PluginStateFile, RoundTripRestoresEqualParameters)
{
    test::ScopedTempFolder folder;
    const auto file = folder.get().getChildFile("round.state");
    StoreProcessor saved;
    saved.params.setFloat(78, 6.5f);
    saved.params.setFloat(143, 91.0f);
    saved.params.setInt(45, 2);
    ASSERT_TRUE(PluginStateFile::saveProcessorState(saved, file).wasOk());

    // A second processor with its own store, so equal values can only come from the file or from
    // shared defaults; the three values set above are meant to differ from those.
    StoreProcessor loaded;
    ASSERT_TRUE(PluginStateFile::loadProcessorState(loaded, file).wasOk());
    // Goes through all parameters, not just the three that were set, so a value written under the
    // wrong index is noticed as well.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        EXPECT_FLOAT_EQ(loaded.params.getFloat(i), saved.params.getFloat(i)) << i;
    for (int i = 0; i < kPluginParamIntCount; ++i)
        EXPECT_EQ(loaded.params.getInt(i), saved.params.getInt(i)) << i;

    juce::MemoryBlock block;
    ASSERT_TRUE(PluginStateFile::readStateFile(file, block).wasOk());
    juce::MemoryBlock direct;
    // The file must hold exactly the bytes the processor produced, with no header or trailer added
    // around them.
    saved.getStateInformation(direct);
    EXPECT_EQ(block, direct);
}

TEST(PluginStateFile, CorruptOrEmptyStateLeavesTheProcessorAsItWas)
{
    test::ScopedTempFolder folder;
    StoreProcessor processor;
    // Set before both failing loads and read again after them, so that a partial restore by either
    // one would be seen.
    processor.params.setFloat(78, 3.0f);
    const auto corrupt = folder.get().getChildFile("corrupt.state");
    ASSERT_TRUE(corrupt.replaceWithText("this is no processor state"));
    // The file can be read and is not empty, so the refusal comes from restoreState(): the text is
    // not binary XML and no element can be made from it.
    expectFailure(PluginStateFile::loadProcessorState(processor, corrupt),
                  "State file was rejected by the processor: " + corrupt.getFullPathName());
    const auto empty = folder.get().getChildFile("empty.state");
    ASSERT_TRUE(empty.create());
    expectFailure(PluginStateFile::loadProcessorState(processor, empty),
                  "State file is empty: " + empty.getFullPathName());
    EXPECT_FLOAT_EQ(processor.params.getFloat(78), 3.0f);

    // A failed save keeps the existing file.
    const auto existing = folder.get().getChildFile("existing.state");
    ASSERT_TRUE(existing.replaceWithText("old"));
    // An empty state makes the save fail although the target exists and its folder is there. The
    // old contents must survive, so the file may not be opened for writing or removed before the
    // state has been checked.
    processor.emptyState = true;
    EXPECT_TRUE(PluginStateFile::saveProcessorState(processor, existing).failed());
    EXPECT_EQ(existing.loadFileAsString(), "old");
}
} // namespace
} // namespace ryx
