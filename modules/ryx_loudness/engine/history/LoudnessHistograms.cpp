/*
 * Keeps level histograms per channel, window type and role, and answers percentile and
 * distribution queries from them. configure() must run first: it sets the bucket grid and gives
 * storage to the enabled combinations, and find() returns null for the others, which turns later
 * calls on them into no-ops or zero results. Values enter through bucketOf() and Histogram::add(),
 * which updates the plain counts, the totals and two Fenwick trees together. Changing a count
 * outside add() would make lowerBound() search stale sums.
 */
#include <ryx_loudness/engine/history/LoudnessHistograms.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
// The bucket is not range-checked here, so callers must pass a valid one. A negative count removes
// values.
void LoudnessHistograms::Histogram::add(int bucket, int count) noexcept
{
    if (count == 0)
        return;
    const auto weight = static_cast<std::int64_t>(bucket) * count;
    counts[static_cast<size_t>(bucket)] += count;
    total += count;
    weightedSum += weight;
    // The trees are 1-based, and i & (~i + 1) isolates the lowest set bit. Bucket 4 therefore
    // updates nodes 5, 6, 8, 16 and so on, the nodes whose sums cover it.
    for (size_t i = static_cast<size_t>(bucket) + 1; i < countTree.size(); i += i & (~i + 1))
        countTree[i] += count;
    for (size_t i = static_cast<size_t>(bucket) + 1; i < weightTree.size(); i += i & (~i + 1))
        weightTree[i] += weight;
}

// Sums the n leading buckets by stripping the lowest set bit: n = 6 adds nodes 6 and 4. An n
// beyond the last bucket gives the full total.
std::int64_t LoudnessHistograms::Histogram::prefixCount(int n) const noexcept
{
    if (n <= 0 || countTree.empty())
        return 0;
    std::int64_t sum = 0;
    for (size_t i = std::min(static_cast<size_t>(n), countTree.size() - 1); i > 0; i -= i & (~i + 1))
        sum += countTree[i];
    return sum;
}

LoudnessHistograms::Flags LoudnessHistograms::Flags::all() noexcept
{
    Flags f;
    f.types.fill(true);
    f.roles.fill(true);
    return f;
}

bool LoudnessHistograms::isLinkedType(int type) noexcept
{
    return type < numTypes && isLinkedWindowType(type);
}

bool LoudnessHistograms::isEnabled(int type, int role) const noexcept
{
    return type >= 0 && type < numTypes && role >= 0 && role < numRoles &&
           flags.types[static_cast<size_t>(type)] && flags.roles[static_cast<size_t>(role)];
}

// Discards all counts, even when the grid stays the same, and makes every role active again.
void LoudnessHistograms::configure(int channelCount, float minimum, float maximum, float width,
                                   const Flags& newFlags)
{
    bucketWidth = width;
    inverseBucketWidth = 1.0f / width;
    minValue = minimum;
    // One width is added so that the maximum itself is counted. With -60..0 and width 0.5 the
    // upper bound is 0.5, the last index 121, and a value of 0 lands in bucket 120.
    upperValue = maximum + width;
    lastBucketIndex = static_cast<int>((upperValue - minValue) * inverseBucketWidth);
    bucketCount = lastBucketIndex + 1;
    // Largest power of two not above the bucket count, for example 64 for 122 buckets;
    // lowerBound() starts its search with this step.
    treeStep = 1;
    while (treeStep * 2 <= bucketCount)
        treeStep *= 2;
    flags = newFlags;
    roleActive.fill(true);
    scratch.assign(static_cast<size_t>(bucketCount) + 1, 0);

    channels.resize(static_cast<size_t>(std::max(0, channelCount)));
    for (size_t c = 0; c < channels.size(); ++c)
        for (int type = 0; type < numTypes; ++type)
            for (int role = 0; role < numRoles; ++role)
            {
                auto& h = channels[c][static_cast<size_t>(type)][static_cast<size_t>(role)];
                // Linked types only ever use channel 0's block.
                if (isEnabled(type, role) && (c == 0 || !isLinkedType(type)))
                {
                    resetHistogram(h);
                }
                else
                {
                    // Empty counts are the mark by which find() treats a block as absent.
                    h = Histogram{};
                }
            }
}

// The trees get one more element than the counts because node 0 is unused. A last bucket of -1
// means nothing was added since the reset.
void LoudnessHistograms::resetHistogram(Histogram& h) const
{
    const auto n = static_cast<size_t>(std::max(0, bucketCount));
    h.counts.assign(n, 0);
    h.countTree.assign(n + 1, 0);
    h.weightTree.assign(n + 1, 0);
    h.total = 0;
    h.weightedSum = 0;
    h.lastBucket = -1;
}

void LoudnessHistograms::resetAll()
{
    for (size_t c = 0; c < channels.size(); ++c)
        for (int type = 0; type < numTypes; ++type)
            for (int role = 0; role < numRoles; ++role)
                if (auto* h = find(static_cast<int>(c), type, role); h != nullptr && !h->counts.empty())
                    resetHistogram(*h);
}

int LoudnessHistograms::bucketOf(float v) const noexcept
{
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(v >= minValue && v < upperValue))
        return -1;
    const auto b = static_cast<int>((v - minValue) * inverseBucketWidth);
    return (b >= 0 && b < bucketCount) ? b : -1;
}

LoudnessHistograms::Histogram* LoudnessHistograms::find(int channel, int type, int role) noexcept
{
    return const_cast<Histogram*>(static_cast<const LoudnessHistograms*>(this)->find(channel, type, role));
}

// An inactive role keeps its storage and counts. Adding and removing values stop and getTotal()
// reports 0, while getHistogram() and the percentile search still see the old counts.
void LoudnessHistograms::setRoleActive(int role, bool active) noexcept
{
    if (role >= 0 && role < numRoles)
        roleActive[static_cast<size_t>(role)] = active;
}

bool LoudnessHistograms::isRoleActive(int role) const noexcept
{
    return role >= 0 && role < numRoles && roleActive[static_cast<size_t>(role)];
}

const LoudnessHistograms::Histogram* LoudnessHistograms::find(int channel, int type, int role) const noexcept
{
    if (!isEnabled(type, role))
        return nullptr;
    if (isLinkedType(type))
        channel = 0;
    if (channel < 0 || channel >= getChannelCount())
        return nullptr;
    const auto& h =
        channels[static_cast<size_t>(channel)][static_cast<size_t>(type)][static_cast<size_t>(role)];
    return h.counts.empty() ? nullptr : &h;
}

void LoudnessHistograms::addValue(int channel, int type, int role, float valueDb) noexcept
{
    auto* h = isRoleActive(role) ? find(channel, type, role) : nullptr;
    const int b = bucketOf(valueDb);
    if (h == nullptr || b < 0)
        return;
    h->add(b, 1);
    h->lastBucket = b;
}

void LoudnessHistograms::removeValue(int channel, int type, int role, float valueDb) noexcept
{
    auto* h = isRoleActive(role) ? find(channel, type, role) : nullptr;
    const int b = bucketOf(valueDb);
    // A value whose bucket is already empty is ignored, so removal cannot drive a count negative.
    if (h == nullptr || b < 0 || h->counts[static_cast<size_t>(b)] <= 0)
        return;
    h->add(b, -1);
}

// Both arrays are indexed by role and must hold numRoles values. A role whose new value is not
// finite is skipped entirely, so its old value stays counted.
void LoudnessHistograms::replaceEntry(int channel, int type, const float* oldValues,
                                      const float* newValues) noexcept
{
    for (int i = 0; i < numRoles; ++i)
    {
        if (!std::isfinite(newValues[i]))
            continue;
        if (std::isfinite(oldValues[i]))
            removeValue(channel, type, i, oldValues[i]);
        addValue(channel, type, i, newValues[i]);
    }
}

std::int64_t LoudnessHistograms::getTotal(int channel, int type, int role) const noexcept
{
    const auto* h = isRoleActive(role) ? find(channel, type, role) : nullptr;
    return h != nullptr ? h->total : 0;
}

const LoudnessHistograms::Histogram& LoudnessHistograms::getHistogram(int channel, int type,
                                                                      int role) const noexcept
{
    static const Histogram empty;
    const auto* h = find(channel, type, role);
    return h != nullptr ? *h : empty;
}

// Returns one entry per counted source value, placed at its bucket's centre and scaled so that low
// is 0 and high is 1. With minimum -60, width 0.5 and range -60..0, a value in bucket 60 has
// centre -29.75 and gives about 0.504.
std::vector<float> LoudnessHistograms::sourceFractions(int type, float low, float high) const
{
    std::vector<float> fractions;
    if (!(high > low))
        return fractions;
    // find() maps each channel of a linked type to channel 0, so looping over all channels would
    // repeat the same values.
    const int blocks = isLinkedType(type) ? std::min(1, getChannelCount()) : getChannelCount();
    for (int channel = 0; channel < blocks; ++channel)
    {
        const auto* h = find(channel, type, sourceRole);
        if (h == nullptr)
            continue;
        for (size_t b = 0; b < h->counts.size(); ++b)
        {
            const float centre = minValue + (static_cast<float>(b) + 0.5f) * bucketWidth;
            if (h->counts[b] > 0 && centre >= low && centre <= high)
                fractions.insert(fractions.end(), static_cast<size_t>(h->counts[b]),
                                 (centre - low) / (high - low));
        }
    }
    return fractions;
}

int LoudnessHistograms::getSourceCount(int channel, int type, int bucket) const noexcept
{
    const auto* h = find(channel, type, sourceRole);
    if (h == nullptr || bucket < 0 || bucket >= bucketCount)
        return 0;
    return h->counts[static_cast<size_t>(bucket)];
}

void LoudnessHistograms::setTargetCount(int channel, int type, int bucket, int value) noexcept
{
    auto* h = find(channel, type, targetRole);
    if (h == nullptr || bucket < 0 || bucket >= bucketCount)
        return;
    // Adds the difference rather than storing the value, which keeps trees and totals in step:
    // going from 5 to 8 adds 3. Negative values count as 0.
    h->add(bucket, std::max(value, 0) - h->counts[static_cast<size_t>(bucket)]);
}

// With counts 2, 0, 3 the running counts are 2, 2, 5, so target 3 gives bucket 2. A target above
// the total gives the bucket count, one past the last index, so callers must clamp.
int LoudnessHistograms::lowerBound(const Histogram& h, std::int64_t target) const noexcept
{
    // Descending Fenwick search: the number of leading buckets whose running count stays below
    // target, which is the first bucket whose running count reaches it.
    size_t pos = 0;
    std::int64_t remaining = target;
    for (size_t step = static_cast<size_t>(treeStep); step > 0; step >>= 1)
    {
        if (pos + step < h.countTree.size() && h.countTree[pos + step] < remaining)
        {
            pos += step;
            remaining -= h.countTree[pos];
        }
    }
    return static_cast<int>(pos);
}

// Only widens low and high, so one pair can collect the range over several calls. An empty
// histogram leaves them untouched.
void LoudnessHistograms::extendPercentileRange(int channel, int type, int role, float& low, float& high,
                                               float a, float b) const noexcept
{
    const auto* h = find(channel, type, role);
    if (h == nullptr || h->total == 0)
        return;
    const auto n = static_cast<double>(h->total);

    // Running count at least max(1, a x N), then strictly above b x N.
    const auto lowTarget = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(n * a)));
    // For 10 values with a = 0.25 and b = 0.75 the targets are 3 and 8. With b = 1 the target
    // exceeds the total and the clamp below picks the last bucket.
    const auto highTarget = static_cast<std::int64_t>(std::floor(n * b)) + 1;

    const int i = std::min(lowerBound(*h, lowTarget), lastBucketIndex);
    // Keeps the range at least one bucket wide, unless i is already the last bucket.
    const int j = std::min(std::max(lowerBound(*h, highTarget), i + 1), lastBucketIndex);

    low = std::min(low, static_cast<float>(i) * bucketWidth + minValue);
    high = std::max(high, static_cast<float>(j) * bucketWidth + minValue);
}
} // namespace ryx
