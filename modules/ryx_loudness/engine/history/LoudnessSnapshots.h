#pragma once

// Frozen per-channel spectra (histogram bucket counts in the limiter), one row per measurement
// role, with their tree and XML file form.

#include <RyxProduct.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace ryx
{
/** Rows are indexed by measurement role: 0 Source, 1 Normal, 2 Target, 3 Output. Not
    thread-safe: every call runs under the engine's snapshot mutex. */
class LoudnessSnapshots
{
public:
    static constexpr int numRows = 4;
    /** Spectra are sums of frames with an accumulator; the limiter's bucket counts have none. */
    static constexpr bool hasAccumulators = !RyxProduct::limiterBuild;

    struct MeasurementData
    {
        struct Snapshot
        {
            std::vector<const float*> channelPointers; // per channel binCounts[n] floats, or null
            std::vector<float> accumulators;           // frames summed per channel (1 for plain data)
            std::vector<int> binCounts;                // per channel, the count stored for it
            int binCount = 0;                          // the row's count: that of the last store
        };

        std::vector<std::vector<float>> channelCopies; // owned data behind stored
        Snapshot live;                                 // newest live data, not owned
        Snapshot stored;                               // frozen data, points into channelCopies
        std::vector<bool> captureRequests;             // a set bit copies that channel's next data
    };

    virtual ~LoudnessSnapshots() = default;

    /** Name of a row in files: "Source", "Normal", "Target", "Output"; empty when out of range. */
    static juce::String rowName(int row);

    /** Resizes every row to the channel count; surviving channels keep their data. */
    void resize(int channelCount);
    int getChannelCount() const noexcept;

    /** With capture false discards the row's stored data first; then sets every channel's
        capture request to capture. */
    void requestCapture(int row, bool capture);

    /** Records live data; copies it when the channel's capture is requested or force is set.
        The accumulator is ignored where rows have none. */
    void storeChannel(int row, int channel, int binCount, const float* bins, float accumulator, bool force);

    /** Copies the stored channels of one row onto another (each with its own bin count).
        Copying a row onto itself does nothing. */
    void copyRow(int from, int to);

    /** The tree form, all rows or one (then with "measurementType"). A row is written only when
        at least one channel holds stored data. */
    juce::ValueTree toValueTree(int channelCount, std::optional<int> row) const;

    /** Reads a tree; with a row, its first child goes into that row and the store keeps its
        size; without, the store takes the tree's channel count and every named row. Invalid
        parts are skipped; a tree of more channels than the engine measures
        (kLoudnessMaxChannels) is refused whole and changes nothing. Returns the number of
        channels stored. */
    int fromValueTree(const juce::ValueTree& tree, std::optional<int> row);

    /** Channels that fromValueTree would store from the tree; nothing is changed. */
    int countReadableChannels(const juce::ValueTree& tree, std::optional<int> row) const;

    /** Parses a snapshot file; fails with a message for a missing, non-XML or foreign file. */
    static juce::Result readFile(const juce::File& file, juce::ValueTree& tree);

    /** Reads a file into one row; fails with a message and changes nothing for a missing,
        malformed or foreign file, or one without data for the row. */
    juce::Result importFile(int row, const juce::File& file);

    /** Writes one row to an XML file. A row without stored data writes nothing and succeeds.
        An existing file is replaced only when replaceExisting is set; a failed write fails. */
    juce::Result exportFile(int row, const juce::File& file, bool replaceExisting) const;

    const MeasurementData& getRow(int row) const { return rows[static_cast<size_t>(row)]; }

private:
    int readRow(int row, const juce::ValueTree& child, int channelCount);

    MeasurementData rows[numRows];
};
} // namespace ryx
