#pragma once

// Processor state files: the raw state block of a processor, saved and loaded with checks.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
/** Optional side of a processor that can tell whether it accepted a state block. A processor
    implementing it is restored through restoreState instead of setStateInformation, and a
    block it refuses makes the load fail; a refused block must leave its state unchanged. */
class PluginStateFileReceiver
{
public:
    virtual ~PluginStateFileReceiver() = default;
    /** Restores the state from a block written by getStateInformation; a failed result when
        the block is not a state of this processor (the state is then unchanged). */
    virtual juce::Result restoreState(const void* data, int sizeInBytes) = 0;
};

/** Reading and writing of processor state files. The file holds exactly the processor's state
    block, without a header. Every failure comes back as a failed result whose message ends with
    the full path concerned; nothing is thrown, logged or created. Caller's thread. */
namespace PluginStateFile
{
/** Reads the whole file into `block`. Fails with "State file does not exist: " (empty path,
    missing file or a folder), "Failed to read state file: " or "State file is empty: ". */
juce::Result readStateFile(const juce::File& file, juce::MemoryBlock& block);

/** Reads the file and hands its bytes to the processor. A failed read leaves the processor
    untouched. A processor that is a PluginStateFileReceiver and refuses the block makes the
    load fail with "State file was rejected by the processor: " followed by the path. */
juce::Result loadProcessorState(juce::AudioProcessor& processor, const juce::File& file);

/** Replaces the file by the processor's state block (through a temporary file beside it).
    Fails with "Refusing to write an empty state file: " (nothing written), "State file
    directory does not exist: " followed by the parent folder, or "Failed to write state
    file: ". A failed write leaves an existing file unchanged. */
juce::Result saveProcessorState(juce::AudioProcessor& processor, const juce::File& file);
} // namespace PluginStateFile
} // namespace ryx
