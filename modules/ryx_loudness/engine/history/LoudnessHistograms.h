#pragma once

// Loudness histograms of the limiter: per channel, loudness type and role one histogram of
// fixed-width level buckets, with Fenwick trees for logarithmic prefix counts.

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ryx
{
class LoudnessHistograms
{
public:
    /** Measured loudness types kept per channel (momentary .. integrated, per channel and linked). */
    static constexpr int numTypes = kLoudnessWindowTypeCount;
    /** Roles per type: Source, Normal, Target, Output. */
    static constexpr int numRoles = 4;
    static constexpr int sourceRole = 0;
    static constexpr int targetRole = 2;

    /** One histogram. Counts and both trees have storage only while the histogram is enabled. */
    struct Histogram
    {
        std::vector<std::int32_t> counts;     // one per bucket
        std::vector<std::int64_t> countTree;  // Fenwick tree over counts, bucket count + 1 entries
        std::vector<std::int64_t> weightTree; // Fenwick tree over bucket index x count
        std::int64_t total = 0;               // sum of all counts
        std::int64_t weightedSum = 0;         // sum of bucket index x count
        std::int32_t lastBucket = -1;         // bucket of the newest added value, -1 when none

        /** Adds a signed count to bucket b (0 <= b < counts.size(), guaranteed by the caller). */
        void add(int bucket, int count) noexcept;

        /** Sum of the counts of buckets 0 .. n - 1; 0 for n <= 0. O(log n). */
        std::int64_t prefixCount(int n) const noexcept;
    };

    /** Enable flags given to configure: one per loudness type and one per role. */
    struct Flags
    {
        std::array<bool, numTypes> types{};
        std::array<bool, numRoles> roles{};

        static Flags all() noexcept;
    };

    LoudnessHistograms() = default;

    /** Sets the bucket geometry (levels in dB) and the flags, sizes the set for the channels and
        empties every histogram; disabled histograms release their storage. Not real-time safe. */
    void configure(int channelCount, float minimum, float maximum, float bucketWidth, const Flags& flags);

    /** Counts a level into its bucket; values below the minimum or at or above maximum + width
        are ignored, as are disabled histograms, inactive roles and channels beyond the
        configured ones. */
    void addValue(int channel, int type, int role, float valueDb) noexcept;

    /** Takes one value out of its bucket again; a bucket never goes below 0. Nothing for an
        inactive role. */
    void removeValue(int channel, int type, int role, float valueDb) noexcept;

    /** Role-active flags (all four set by configure): while a role is inactive its histograms
        keep what they hold; addValue, removeValue and getTotal ignore it, everything else
        reads and writes it as usual. Roles outside 0 .. 3 are ignored (and read inactive). */
    void setRoleActive(int role, bool active) noexcept;
    bool isRoleActive(int role) const noexcept;

    /** Keeps the analysis set in step with a measurement-table entry about to be overwritten:
        for each of the four values whose new value is finite, the old one (when finite) leaves
        and the new one enters the histogram of (channel, type, value index). */
    void replaceEntry(int channel, int type, const float* oldValues, const float* newValues) noexcept;

    /** Number of values currently counted; 0 for a missing histogram or an inactive role. */
    std::int64_t getTotal(int channel, int type, int role) const noexcept;

    /** The histogram, or one shared empty histogram when it does not exist. Linked types use
        the block of channel 0. */
    const Histogram& getHistogram(int channel, int type, int role) const noexcept;

    /** Source count of a bucket, 0 when out of range or disabled. */
    int getSourceCount(int channel, int type, int bucket) const noexcept;

    /** Sets the Target count of a bucket to max(value, 0), keeping trees and totals consistent. */
    void setTargetCount(int channel, int type, int bucket, int value) noexcept;

    /** Widens [low, high] (dB) by the histogram's quantile range of the fractions a and b:
        i = the first bucket whose running count is above 0 and at least a x N, j = the first
        bucket after i whose running count exceeds b x N (each the last bucket when none); the
        range takes the lower edges of both. Nothing when the histogram is missing or empty. */
    void extendPercentileRange(int channel, int type, int role, float& low, float& high, float a,
                               float b) const noexcept;

    /** Runs the distribution model for every loudness type (in the order 0, 1, 10, 2, 3, 4, 5, 6,
        11, 7, 8, 9) and channel whose Source histogram is enabled, replacing the Target
        histograms by the prediction (linked types once, on channel 0). After a whole-file
        analysis; the caller holds the history mutex. `model` is the engine's
        LoudnessDistribution (a template, so that the histograms need nothing of the engine
        object the model reads its settings from). */
    template <class Model> void updateAll(Model& model)
    {
        static constexpr int order[numTypes] = {0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};
        for (const int type : order)
        {
            if (!isEnabled(type, sourceRole))
                continue;
            const auto settings = model.settingsFor(type);
            const int blocks = isLinkedType(type) ? std::min(1, getChannelCount()) : getChannelCount();
            for (int channel = 0; channel < blocks; ++channel)
                model.fit(*this, channel, type, settings);
        }
    }

    /** The Source values of a type that lie in [low, high] dB, as fractions of that range (0 at
        low, 1 at high), one per counted value at its bucket's centre, from every channel's
        block (linked types: channel 0's), unsorted. Empty when nothing lies there or the range
        is empty. */
    std::vector<float> sourceFractions(int type, float low, float high) const;

    /** Hands `model` (the engine's LoudnessDistribution) a reference for every loudness type:
        the type's Source values inside its target range, as fractions of that range (a type
        without such values loses its reference). The caller holds the history mutex. */
    template <class Model> void giveReferences(Model& model) const
    {
        for (int type = 0; type < numTypes; ++type)
        {
            const auto settings = model.settingsFor(type);
            model.setReference(type, sourceFractions(type, settings.targetMin, settings.targetMax));
        }
    }

    /** Working space of the distribution model (cumulative counts). */
    std::vector<std::int64_t>& getScratch() noexcept { return scratch; }

    /** Clears one histogram for the current geometry. */
    void resetHistogram(Histogram& histogram) const;

    /** Empties every enabled histogram without changing the geometry. */
    void resetAll();

    int getChannelCount() const noexcept { return static_cast<int>(channels.size()); }
    int getBucketCount() const noexcept { return bucketCount; }
    float getBucketWidth() const noexcept { return bucketWidth; }
    float getInverseBucketWidth() const noexcept { return inverseBucketWidth; }
    float getMinValue() const noexcept { return minValue; }
    float getUpperValue() const noexcept { return upperValue; }
    bool isConfigured() const noexcept { return bucketCount > 0; }

    /** Bucket of a value, or -1 when the value is not counted. */
    int bucketOf(float valueDb) const noexcept;

    /** Whether a histogram of this type and role exists. */
    bool isEnabled(int type, int role) const noexcept;

    /** Linked loudness types share the block of channel 0. */
    static bool isLinkedType(int type) noexcept;

private:
    using Block = std::array<std::array<Histogram, numRoles>, numTypes>;

    Histogram* find(int channel, int type, int role) noexcept;
    const Histogram* find(int channel, int type, int role) const noexcept;
    int lowerBound(const Histogram& histogram, std::int64_t target) const noexcept;

    std::vector<Block> channels;
    std::vector<std::int64_t> scratch;
    float bucketWidth = 0.0f;
    float inverseBucketWidth = 0.0f;
    float minValue = 0.0f;
    float upperValue = 0.0f;
    int lastBucketIndex = -1;
    int bucketCount = 0;
    int treeStep = 1;
    std::array<bool, numRoles> roleActive{};
    Flags flags;
};
} // namespace ryx
