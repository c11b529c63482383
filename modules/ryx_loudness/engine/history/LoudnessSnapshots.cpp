/*
 * Keeps four rows of per-channel bin data and converts them to and from a tree that is saved as
 * XML. Audio data and imported data both enter through storeChannel: a live call records the
 * caller's pointers and copies the bins only on a pending request, while a forced call copies at
 * once and leaves the live view alone. Import parses the file, counts the usable channels, then
 * stores them; export builds the tree from the stored side only. Stored pointers refer to vectors
 * owned by the same row, so both must change together.
 */
#include <ryx_loudness/engine/history/LoudnessSnapshots.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cstring>

namespace ryx
{
namespace
{
// Writing and reading both build names here, so they stay in step: channel 2 with "_accum" gives
// "channel_2_accum".
juce::Identifier channelProperty(int channel, const char* suffix)
{
    return juce::Identifier("channel_" + juce::String(channel) + suffix);
}

// The two build kinds use different property names, so a file written by one yields zero readable
// channels in the other instead of being misread.
const char* dataSuffix() noexcept
{
    return LoudnessSnapshots::hasAccumulators ? "_spectrum" : "_buckets";
}

bool isRow(int row) noexcept
{
    return row >= 0 && row < LoudnessSnapshots::numRows;
}

// Bins travel as little-endian 32-bit floats.
juce::MemoryBlock encodeBins(const float* bins, int count)
{
    // The count must not be negative; toValueTree only passes channels with a stored pointer,
    // whose count is at least 1.
    juce::MemoryBlock block(static_cast<size_t>(count) * 4);
    auto* bytes = static_cast<char*>(block.getData());
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, bins + i, 4);
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        std::memcpy(bytes + static_cast<size_t>(i) * 4, &bits, 4);
    }
    return block;
}

// The block must hold at least count * 4 bytes, which forEachReadableChannel has checked before
// handing it over.
std::vector<float> decodeBins(const juce::MemoryBlock& block, int count)
{
    std::vector<float> bins(static_cast<size_t>(count));
    const auto* bytes = static_cast<const char*>(block.getData());
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, bytes + static_cast<size_t>(i) * 4, 4);
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        std::memcpy(&bins[static_cast<size_t>(i)], &bits, 4);
    }
    return bins;
}

// Calls fn(channel, bin count, data, accumulator) for each channel of a row element whose data
// are valid; returns their number.
template <typename Fn> int forEachReadableChannel(const juce::ValueTree& child, int channelCount, Fn&& fn)
{
    if (!child.isValid())
        return 0;
    const int bins = child.getProperty("binCount", 0);
    if (bins < 1)
        return 0;
    int read = 0;
    for (int n = 0; n < channelCount; ++n)
    {
        // A channel without its own count takes the row's, the counterpart of toValueTree leaving
        // the property out when both agree.
        const int count = child.getProperty(channelProperty(n, "_binCount"), bins);
        const auto* block = child.getProperty(channelProperty(n, dataSuffix())).getBinaryData();
        // The exact size match is what lets decodeBins read without bounds checks. For 1024 bins
        // the block must be 4096 bytes; a text property gives a null block and is skipped too.
        if (count < 1 || block == nullptr || block->getSize() != static_cast<size_t>(count) * 4)
            continue;
        // A spectrum without an accumulator counts as one frame.
        const auto accum = channelProperty(n, "_accum");
        const float accumulator =
            child.hasProperty(accum) ? static_cast<float>(static_cast<double>(child[accum])) : 1.0f;
        fn(n, count, *block, accumulator);
        ++read;
    }
    return read;
}
} // namespace

juce::String LoudnessSnapshots::rowName(int row)
{
    // These names are also the child element names looked up when a whole tree is read, so
    // changing one makes that row of existing files unreadable there.
    static const char* const names[numRows] = {"Source", "Normal", "Target", "Output"};
    return isRow(row) ? juce::String(names[row]) : juce::String();
}

void LoudnessSnapshots::resize(int channelCount)
{
    const auto n = static_cast<size_t>(std::max(0, channelCount));
    for (auto& r : rows)
    {
        r.captureRequests.resize(n, false);
        // Shrinking frees the copies of the dropped channels along with their pointers. Growing
        // from 2 to 6 channels leaves channels 2 to 5 empty, with null pointers, zero counts and
        // no pending capture.
        r.channelCopies.resize(n);
        for (auto* s : {&r.live, &r.stored})
        {
            s->channelPointers.resize(n, nullptr);
            s->accumulators.resize(n, 0.0f);
            s->binCounts.resize(n, 0);
        }
        // Stored pointers of the surviving channels follow their copies.
        for (size_t c = 0; c < n; ++c)
            if (r.stored.channelPointers[c] != nullptr)
                r.stored.channelPointers[c] = r.channelCopies[c].data();
    }
}

int LoudnessSnapshots::getChannelCount() const noexcept
{
    return static_cast<int>(rows[0].captureRequests.size());
}

void LoudnessSnapshots::requestCapture(int row, bool capture)
{
    if (!isRow(row))
        return;
    auto& r = rows[row];
    if (!capture)
    {
        // The pointers are nulled together with the clearing of the copies they point into, so
        // that none is left dangling.
        std::fill(r.stored.channelPointers.begin(), r.stored.channelPointers.end(), nullptr);
        std::fill(r.stored.accumulators.begin(), r.stored.accumulators.end(), 0.0f);
        std::fill(r.stored.binCounts.begin(), r.stored.binCounts.end(), 0);
        r.stored.binCount = 0;
        for (auto& copy : r.channelCopies)
            copy.clear();
    }
    // With capture true the old stored data stays readable until each channel's next live block
    // replaces it.
    std::fill(r.captureRequests.begin(), r.captureRequests.end(), capture);
}

void LoudnessSnapshots::storeChannel(int row, int channel, int binCount, const float* bins, float accumulator,
                                     bool force)
{
    if (!isRow(row) || channel < 0 || channel >= getChannelCount())
        return;
    auto& r = rows[row];
    const auto c = static_cast<size_t>(channel);
    const float acc = hasAccumulators ? accumulator : 1.0f;
    // Null bins count as zero bins, so the copy below works on an empty range and the channel ends
    // up with a null stored pointer.
    binCount = bins != nullptr ? std::max(0, binCount) : 0;
    if (!force)
    {
        // Only the pointer is kept, so the live view is valid just as long as the caller's buffer.
        // Forced stores skip this because their source may be a temporary.
        r.live.channelPointers[c] = bins;
        r.live.accumulators[c] = acc;
        r.live.binCounts[c] = binCount;
        r.live.binCount = binCount;
        if (!r.captureRequests[c])
            return;
    }
    auto& copy = r.channelCopies[c];
    copy.assign(bins, bins + binCount);
    // The pointer is taken after the assign, which may have reallocated the copy.
    r.stored.channelPointers[c] = binCount > 0 ? copy.data() : nullptr;
    r.stored.accumulators[c] = acc;
    r.stored.binCounts[c] = binCount;
    r.stored.binCount = binCount;
    // A request is good for one block. A forced store cancels a pending one too, so the next live
    // block does not overwrite imported or copied data.
    r.captureRequests[c] = false;
}

void LoudnessSnapshots::copyRow(int from, int to)
{
    if (!isRow(from) || !isRow(to) || from == to)
        return;
    const auto& source = rows[from].stored;
    const int count = static_cast<int>(rows[to].captureRequests.size());
    for (int n = 0; n < count && n < static_cast<int>(source.channelPointers.size()); ++n)
    {
        const auto c = static_cast<size_t>(n);
        // Channels empty in the source are skipped, so the target keeps what it had there.
        // Excluding from == to matters because assigning a vector from its own range is undefined.
        if (source.channelPointers[c] != nullptr)
            storeChannel(to, n, source.binCounts[c], source.channelPointers[c], source.accumulators[c], true);
    }
}

juce::ValueTree LoudnessSnapshots::toValueTree(int channelCount, std::optional<int> row) const
{
    juce::ValueTree tree("Snapshots");
    tree.setProperty("channelCount", channelCount, nullptr);
    if (row.has_value())
        tree.setProperty("measurementType", rowName(*row), nullptr);

    for (int r = 0; r < numRows; ++r)
    {
        if (row.has_value() && *row != r)
            continue;
        const auto& stored = rows[r].stored;
        juce::ValueTree child(rowName(r));
        child.setProperty("binCount", stored.binCount, nullptr);
        const int n = std::min(channelCount, static_cast<int>(stored.channelPointers.size()));
        for (int ch = 0; ch < n; ++ch)
        {
            const auto c = static_cast<size_t>(ch);
            if (stored.channelPointers[c] == nullptr)
                continue;
            // If channel 0 was stored with 1024 bins and channel 1 last with 2048, the row's count
            // is 2048 and channel 0 gets its own "_binCount" of 1024.
            const int count = stored.binCounts[c];
            child.setProperty(channelProperty(ch, dataSuffix()), encodeBins(stored.channelPointers[c], count),
                              nullptr);
            if (hasAccumulators)
                child.setProperty(channelProperty(ch, "_accum"), static_cast<double>(stored.accumulators[c]),
                                  nullptr);
            // A channel stored with another count than the row's carries its own.
            if (count != stored.binCount)
                child.setProperty(channelProperty(ch, "_binCount"), count, nullptr);
        }
        // The row's own "binCount" is always property one, so more than one means that a channel
        // was written.
        if (child.getNumProperties() > 1)
            tree.appendChild(child, nullptr);
    }
    return tree;
}

// The decoded vector lives until storeChannel returns, which is enough because the forced store
// copies it.
int LoudnessSnapshots::readRow(int row, const juce::ValueTree& child, int channelCount)
{
    return forEachReadableChannel(
        child, channelCount,
        [&](int n, int count, const juce::MemoryBlock& block, float accumulator)
        { storeChannel(row, n, count, decodeBins(block, count).data(), accumulator, true); });
}

// Walks the same children with the same limits as fromValueTree but with a callback that does
// nothing, so a change to one must be made in the other.
int LoudnessSnapshots::countReadableChannels(const juce::ValueTree& tree, std::optional<int> row) const
{
    if (!tree.isValid() || !tree.hasType("Snapshots"))
        return 0;
    const int fileChannels = tree.getProperty("channelCount", 0);
    const auto ignore = [](int, int, const juce::MemoryBlock&, float) {};
    if (row.has_value())
        return isRow(*row) ? forEachReadableChannel(tree.getChild(0),
                                                    std::min(getChannelCount(), fileChannels), ignore)
                           : 0;
    if (fileChannels > kLoudnessMaxChannels)
        return 0;
    int read = 0;
    for (int r = 0; r < numRows; ++r)
        read += forEachReadableChannel(tree.getChildWithName(rowName(r)), fileChannels, ignore);
    return read;
}

int LoudnessSnapshots::fromValueTree(const juce::ValueTree& tree, std::optional<int> row)
{
    if (!tree.isValid() || !tree.hasType("Snapshots"))
        return 0;
    const int fileChannels = std::max(0, static_cast<int>(tree.getProperty("channelCount", 0)));
    if (row.has_value())
    {
        if (!isRow(*row))
            return 0;
        // The first child, whatever its name: a file exported from one row imports into another.
        return readRow(*row, tree.getChild(0), std::min(getChannelCount(), fileChannels));
    }
    if (fileChannels > kLoudnessMaxChannels)
        return 0;
    // Must come before the reads, since storeChannel ignores channels beyond the current count.
    // Rows missing from the tree keep the stored data of the surviving channels.
    resize(fileChannels);
    int read = 0;
    for (int r = 0; r < numRows; ++r)
        read += readRow(r, tree.getChildWithName(rowName(r)), fileChannels);
    return read;
}

juce::Result LoudnessSnapshots::readFile(const juce::File& file, juce::ValueTree& tree)
{
    if (!file.existsAsFile())
        return juce::Result::fail("Snapshot file does not exist: " + file.getFullPathName());
    juce::XmlDocument document(file);
    const auto xml = document.getDocumentElement();
    if (xml == nullptr)
    {
        const auto error = document.getLastParseError();
        return juce::Result::fail("Failed to read snapshot file: " + file.getFullPathName() +
                                  (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
    }
    auto parsed = juce::ValueTree::fromXml(*xml);
    if (!parsed.isValid() || !parsed.hasType("Snapshots"))
        return juce::Result::fail("Not a snapshot file: " + file.getFullPathName());
    // Assigned only on success; after a failure the caller's tree is unchanged.
    tree = parsed;
    return juce::Result::ok();
}

juce::Result LoudnessSnapshots::importFile(int row, const juce::File& file)
{
    juce::ValueTree tree;
    if (auto result = readFile(file, tree); result.failed())
        return result;
    // Counting first lets an unusable file fail before any channel is overwritten.
    if (countReadableChannels(tree, row) == 0)
        return juce::Result::fail("Snapshot file holds no data for this store: " + file.getFullPathName());
    fromValueTree(tree, row);
    return juce::Result::ok();
}

juce::Result LoudnessSnapshots::exportFile(int row, const juce::File& file, bool replaceExisting) const
{
    // An empty row returns success before the existence check, so it neither touches an existing
    // file nor reports it.
    const auto tree = toValueTree(getChannelCount(), row);
    if (tree.getNumChildren() == 0)
        return juce::Result::ok();
    if (file.exists() && !replaceExisting)
        return juce::Result::fail("Snapshot file already exists: " + file.getFullPathName());
    const auto xml = tree.createXml();
    if (xml == nullptr || !xml->writeTo(file))
        return juce::Result::fail("Failed to write snapshot file: " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace ryx
