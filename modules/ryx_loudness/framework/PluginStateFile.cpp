/*
 * Moves a processor's raw state block between disk and memory and turns each failed check into a
 * result that names the path. Loading goes through readStateFile first, so the processor is
 * reached only once a non-empty block is in memory. Saving collects the block before it looks at
 * the target.
 */
#include <ryx_loudness/framework/PluginStateFile.h>

namespace ryx::PluginStateFile
{
juce::Result readStateFile(const juce::File& file, juce::MemoryBlock& block)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || !file.existsAsFile())
        return juce::Result::fail("State file does not exist: " + path);
    juce::MemoryBlock contents;
    if (!file.loadFileAsData(contents))
        return juce::Result::fail("Failed to read state file: " + path);
    if (contents.isEmpty())
        return juce::Result::fail("State file is empty: " + path);
    // Swapped in only after the last check, so a failed read leaves the caller's block as it was.
    block.swapWith(contents);
    return juce::Result::ok();
}

juce::Result loadProcessorState(juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    if (auto result = readStateFile(file, block); result.failed())
        return result;
    const int size = static_cast<int>(block.getSize());
    if (auto* receiver = dynamic_cast<PluginStateFileReceiver*>(&processor))
    {
        // The receiver's own message is dropped here; the caller learns only which file was
        // refused.
        if (receiver->restoreState(block.getData(), size).failed())
            return juce::Result::fail("State file was rejected by the processor: " + file.getFullPathName());
        return juce::Result::ok();
    }
    // setStateInformation returns nothing, so success on this path means the bytes were delivered,
    // not that they were accepted.
    processor.setStateInformation(block.getData(), size);
    return juce::Result::ok();
}

juce::Result saveProcessorState(juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    // Tested before the file is touched, so an existing state survives a processor that delivers
    // no bytes.
    if (block.isEmpty())
        return juce::Result::fail("Refusing to write an empty state file: " + file.getFullPathName());
    const auto parent = file.getParentDirectory();
    if (!parent.isDirectory())
        return juce::Result::fail("State file directory does not exist: " + parent.getFullPathName());
    // A folder in the file's place would be replaced whole: refuse it.
    if (file.isDirectory() || !file.replaceWithData(block.getData(), block.getSize()))
        return juce::Result::fail("Failed to write state file: " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace ryx::PluginStateFile
