/*
 * Carries loudness levels and level differences from two time-stamped queues into rings and counts
 * them in histograms. Points are queued with the engine clock; applyDueUpdates later hands the due
 * ones to applyLoudnessPoint or applyDeltaPoint, which pass them on to pushValue. There a value is
 * counted, its ring trimmed to historyHops and the value appended, and whatever drops out is
 * uncounted again unless histogramHold is on. Values from the whole-file analysis enter the rings
 * without being counted. setChannelCount has to come before a reallocating reset, which sizes the
 * rings from it.
 */
#include <ryx_loudness/engine/history/LoudnessLimiterHistory.h>

#include <ryx_loudness/engine/history/LoudnessHistory.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <limits>

namespace ryx
{
namespace
{
// Translates a difference row (0, 1) into the role (2, 3) under which the difference histograms
// count it.
constexpr int deltaRoles[LoudnessLimiterHistory::numDeltaRows] = {LoudnessLimiterHistory::targetRole,
                                                                  LoudnessLimiterHistory::outputRole};
} // namespace

LoudnessLimiterHistory::LoudnessLimiterHistory(const LoudnessParams& p)
    : params(p)
{
}

void LoudnessLimiterHistory::setChannelCount(int channelCount)
{
    channels = std::max(0, channelCount);
}

int LoudnessLimiterHistory::slotsOf(int type) const noexcept
{
    return LoudnessHistograms::isLinkedType(type) ? std::min(1, channels) : channels;
}

void LoudnessLimiterHistory::reset(bool reallocate, bool clear)
{
    const int hop = params.getBlocksize();
    historyHops = LoudnessHistory::computeHistoryHops(params.getHistoryLength(), hop);
    // Derived from the new historyHops, so the two assignments have to stay in this order.
    framesPerBlock = LoudnessHistory::computeFramesPerBlock(historyHops, params.getSampleRate(), hop);

    if (reallocate)
    {
        for (int type = 0; type < numTypes; ++type)
        {
            for (auto& role : rings)
                role[static_cast<size_t>(type)].configure(slotsOf(type), historyHops);
            for (auto& row : deltaRings)
                row[static_cast<size_t>(type)].configure(slotsOf(type), historyHops);
        }
        if (outputPeak.getNumChannels() == channels)
        {
            outputPeak.setWindowLength(historyHops);
            outputPeak.clear();
        }
        else
        {
            outputPeak.reset(historyHops, channels);
        }
        // One clock reading serves both queues, so their schedules restart at the same instant.
        const double now = params.getTimeSamples();
        loudnessQueue.setStep(hop);
        loudnessQueue.clear(now);
        deltaQueue.setStep(hop);
        deltaQueue.clear(now);
    }

    if (clear)
    {
        const auto all = LoudnessHistograms::Flags::all();
        levelHistograms.configure(channels, levelMinimum, levelMaximum, bucketWidth, all);
        deltaHistograms.configure(channels, deltaMinimum, deltaMaximum, bucketWidth, all);
    }

    // With both flags set the rings are empty and the histograms new, so there is nothing to trim.
    // With reallocate alone the rings have just been emptied at the new length, and the pass finds
    // no values to drop.
    if (!(reallocate && clear))
    {
        const bool hold = params.getHistogramHold();
        for (int type = 0; type < numTypes; ++type)
        {
            for (int role = 0; role < numRoles; ++role)
                trimRing(rings[static_cast<size_t>(role)][static_cast<size_t>(type)], levelHistograms, type,
                         role, hold);
            for (int row = 0; row < numDeltaRows; ++row)
                trimRing(deltaRings[static_cast<size_t>(row)][static_cast<size_t>(type)], deltaHistograms,
                         type, deltaRoles[row], hold);
        }
    }
    // Runs whatever the flags, so a reset with neither of them still gives the peak window the new
    // length.
    outputPeak.setWindowLength(historyHops);
}

void LoudnessLimiterHistory::trimRing(Ring& ring, LoudnessHistograms& set, int type, int role, bool hold)
{
    // Also sets the ring length, which is how a changed historyHops reaches a ring: with 5 values
    // stored and historyHops now 3, the two oldest are dropped. When the ring already has
    // historyHops slots nothing is dropped or copied, so calling this before each push costs
    // little.
    ring.values.trim(historyHops,
                     [&](int channel, float dropped)
                     {
                         if (!hold)
                             set.removeValue(channel, type, role, dropped);
                     });
}

void LoudnessLimiterHistory::pushValue(Ring& ring, LoudnessHistograms& set, int channel, int type, int role,
                                       float value, bool hold) noexcept
{
    // Checked before counting: push would refuse an unknown channel, but by then the histogram
    // would have been given a value that no ring entry could later take out.
    if (channel < 0 || channel >= ring.values.getChannelCount())
        return;
    set.addValue(channel, type, role, value);
    // Trimmed before appending, so that the new value enters a ring of the current length and
    // displaces at most one more value.
    trimRing(ring, set, type, role, hold);
    // With room for three values and -20, -21, -22 stored, pushing -19 overwrites -20 and takes
    // -20 out of the histogram; with hold on, -20 stays counted. The ring keeps values unaltered,
    // infinite ones included, so removeValue gets exactly what addValue was given.
    if (const auto overwritten = appendToRing(ring, channel, value); overwritten && !hold)
        set.removeValue(channel, type, role, *overwritten);
}

// The caller must have checked the channel: push ignores an unknown one, but the two vectors are
// indexed without a check. The time kept is the clock at this moment, not the stamp the point was
// queued with.
std::optional<float> LoudnessLimiterHistory::appendToRing(Ring& ring, int channel, float value) noexcept
{
    const auto overwritten = ring.values.push(channel, value);
    ++ring.pushes[static_cast<size_t>(channel)];
    ring.newestMs[static_cast<size_t>(channel)] = params.getTimeMs();
    return overwritten;
}

void LoudnessLimiterHistory::Ring::configure(int slots, int length)
{
    values.configure(slots, length);
    // Sized from the history and not from slots, because the history turns a negative count into
    // zero and the vectors have to match its channels.
    pushes.assign(static_cast<size_t>(values.getChannelCount()), 0);
    newestMs.assign(static_cast<size_t>(values.getChannelCount()), -std::numeric_limits<double>::infinity());
}

void LoudnessLimiterHistory::Ring::clear()
{
    values.clear();
    // Counts restart together with the values because readers derive indices from them: after 10
    // pushes into a ring of 4, the stored values have the indices 6 to 9.
    std::fill(pushes.begin(), pushes.end(), 0);
    std::fill(newestMs.begin(), newestMs.end(), -std::numeric_limits<double>::infinity());
}

std::int64_t LoudnessLimiterHistory::Ring::pushCount(int channel) const noexcept
{
    return channel >= 0 && channel < static_cast<int>(pushes.size()) ? pushes[static_cast<size_t>(channel)]
                                                                     : 0;
}

double LoudnessLimiterHistory::Ring::newestTimeMs(int channel) const noexcept
{
    return channel >= 0 && channel < static_cast<int>(newestMs.size())
               ? newestMs[static_cast<size_t>(channel)]
               : -std::numeric_limits<double>::infinity();
}

//==================================================================================================
void LoudnessLimiterHistory::queueLoudnessPoint(int channel, int type, int role, float value,
                                                bool playing) noexcept
{
    queueLoudnessPoint(params.getTimeSamples(), channel, type, role, value, playing);
}

void LoudnessLimiterHistory::queueLoudnessPoint(double now, int channel, int type, int role, float value,
                                                bool playing) noexcept
{
    // The narrowing is silent, so the channel has to fit 16 bits, and type and role 8 bits each.
    const LoudnessPoint point{value, static_cast<std::int16_t>(channel), static_cast<std::int8_t>(type),
                              static_cast<std::int8_t>(role)};
    queueLoudnessPoints(now, &point, 1, playing);
}

void LoudnessLimiterHistory::queueLoudnessPoints(double now, const LoudnessPoint* points, int count,
                                                 bool playing) noexcept
{
    // Used by the queue when it has to flush while playing. It takes the same route as
    // applyDueUpdates, so a flushed point is counted and stored just as a due one is.
    const auto apply = [this](const LoudnessPoint& p)
    { applyLoudnessPoint(p.channel, p.type, p.role, p.value); };
    for (int i = 0; i < count; ++i)
        loudnessQueue.push(now, points[i], playing, apply);
}

void LoudnessLimiterHistory::queueDeltaPoint(int channel, int type, float targetDelta, float outputDelta,
                                             bool playing) noexcept
{
    queueDeltaPoint(params.getTimeSamples(), channel, type, targetDelta, outputDelta, playing);
}

void LoudnessLimiterHistory::queueDeltaPoint(double now, int channel, int type, float targetDelta,
                                             float outputDelta, bool playing) noexcept
{
    const DeltaPoint point{targetDelta, outputDelta, static_cast<std::int16_t>(channel),
                           static_cast<std::int8_t>(type)};
    deltaQueue.push(now, point, playing,
                    [this](const DeltaPoint& p)
                    { applyDeltaPoint(p.channel, p.type, p.targetDelta, p.outputDelta); });
}

void LoudnessLimiterHistory::advancePointQueues() noexcept
{
    // Both schedules move together, so a level and the difference queued for the same hop keep the
    // same timing.
    loudnessQueue.advance();
    deltaQueue.advance();
}

void LoudnessLimiterHistory::resetPointQueues() noexcept
{
    const double now = params.getTimeSamples();
    loudnessQueue.clear(now);
    deltaQueue.clear(now);
}

void LoudnessLimiterHistory::applyDueUpdates()
{
    // Both queues are compared with one clock reading; otherwise the clock could move on between
    // the two calls and make a difference due before the level of its hop.
    const double now = params.getTimeSamples();
    loudnessQueue.applyDue(now, [this](const LoudnessPoint& p)
                           { applyLoudnessPoint(p.channel, p.type, p.role, p.value); });
    deltaQueue.applyDue(now, [this](const DeltaPoint& p)
                        { applyDeltaPoint(p.channel, p.type, p.targetDelta, p.outputDelta); });
}

void LoudnessLimiterHistory::applyLoudnessPoint(int channel, int type, int role, float value) noexcept
{
    auto* ring = findRing(role, type);
    if (ring == nullptr)
        return;
    // Read again for each point, so a changed setting acts on values that leave from now on.
    // Values that left while hold was on are not taken out later by this path.
    const bool hold = params.getHistogramHold();
    if (role == normalRole)
    {
        trimRing(*ring, levelHistograms, type, role, hold);
        return;
    }
    pushValue(*ring, levelHistograms, channel, type, role, value, hold);
}

void LoudnessLimiterHistory::pushAnalysisValue(int channel, int type, int role, float value) noexcept
{
    auto* ring = findRing(role, type);
    if (ring == nullptr || role == normalRole || channel < 0 || channel >= ring->values.getChannelCount())
        return;
    // Dropped values are ignored whatever histogramHold says, and so is the overwritten value
    // below: this path adds nothing to the histograms, so it must take nothing out.
    ring->values.trim(historyHops, [](int, float) {});
    appendToRing(*ring, channel, value);
}

void LoudnessLimiterHistory::applyDeltaPoint(int channel, int type, float targetDelta,
                                             float outputDelta) noexcept
{
    const bool hold = params.getHistogramHold();
    // The order has to match deltaRoles. For differences of -3 and -2.5 dB, -3 goes to row 0 and
    // is counted under role 2, and -2.5 goes to row 1 under role 3.
    const float deltas[numDeltaRows] = {targetDelta, outputDelta};
    for (int row = 0; row < numDeltaRows; ++row)
        if (auto* ring = findDeltaRing(row, type); ring != nullptr)
            pushValue(*ring, deltaHistograms, channel, type, deltaRoles[row], deltas[row], hold);
}

void LoudnessLimiterHistory::clearValues()
{
    for (auto& role : rings)
        for (auto& ring : role)
            ring.clear();
    for (auto& row : deltaRings)
        for (auto& ring : row)
            ring.clear();
}

// Values still stored do not enter the hold again. With -10 and -20 in a ring, the largest is -inf
// after this call and -18 after a push of -18, while the windowed maximum stays -10.
void LoudnessLimiterHistory::resetPeakHold() noexcept
{
    for (auto& role : rings)
        for (auto& ring : role)
            ring.values.resetPeakHold();
    for (auto& row : deltaRings)
        for (auto& ring : row)
            ring.values.resetPeakHold();
}

//==================================================================================================
const LoudnessLimiterHistory::Ring* LoudnessLimiterHistory::findRing(int role, int type) const noexcept
{
    if (role < 0 || role >= numRoles || type < 0 || type >= numTypes)
        return nullptr;
    return &rings[static_cast<size_t>(role)][static_cast<size_t>(type)];
}

const LoudnessLimiterHistory::Ring* LoudnessLimiterHistory::findDeltaRing(int row, int type) const noexcept
{
    if (row < 0 || row >= numDeltaRows || type < 0 || type >= numTypes)
        return nullptr;
    return &deltaRings[static_cast<size_t>(row)][static_cast<size_t>(type)];
}

LoudnessLimiterHistory::Ring* LoudnessLimiterHistory::findRing(int role, int type) noexcept
{
    // Goes through the const overload so that the range checks exist once. Casting const away is
    // valid because the object is not const in this overload.
    return const_cast<Ring*>(static_cast<const LoudnessLimiterHistory*>(this)->findRing(role, type));
}

LoudnessLimiterHistory::Ring* LoudnessLimiterHistory::findDeltaRing(int row, int type) noexcept
{
    return const_cast<Ring*>(static_cast<const LoudnessLimiterHistory*>(this)->findDeltaRing(row, type));
}

const LoudnessHistoryValues& LoudnessLimiterHistory::getValues(int role, int type) const noexcept
{
    // Static because a reference to it is returned and must outlive the call. It has no channels,
    // so size gives 0 and at gives kNoLevel, and callers need no null check.
    static const LoudnessHistoryValues empty;
    const auto* ring = findRing(role, type);
    return ring != nullptr ? ring->values : empty;
}

const LoudnessHistoryValues& LoudnessLimiterHistory::getDeltaValues(int row, int type) const noexcept
{
    static const LoudnessHistoryValues empty;
    const auto* ring = findDeltaRing(row, type);
    return ring != nullptr ? ring->values : empty;
}

std::int64_t LoudnessLimiterHistory::getPushCount(int role, int type, int channel) const noexcept
{
    const auto* ring = findRing(role, type);
    return ring != nullptr ? ring->pushCount(channel) : 0;
}

std::int64_t LoudnessLimiterHistory::getDeltaPushCount(int row, int type, int channel) const noexcept
{
    const auto* ring = findDeltaRing(row, type);
    return ring != nullptr ? ring->pushCount(channel) : 0;
}

double LoudnessLimiterHistory::getNewestTimeMs(int role, int type, int channel) const noexcept
{
    const auto* ring = findRing(role, type);
    // An unknown ring reads as infinitely old, the same answer as for a ring that has not yet
    // received a value.
    return ring != nullptr ? ring->newestTimeMs(channel) : -std::numeric_limits<double>::infinity();
}

double LoudnessLimiterHistory::getDeltaNewestTimeMs(int row, int type, int channel) const noexcept
{
    const auto* ring = findDeltaRing(row, type);
    return ring != nullptr ? ring->newestTimeMs(channel) : -std::numeric_limits<double>::infinity();
}

void LoudnessLimiterHistory::extendPercentileRange(int channel, int type, int role, float& minDb,
                                                   float& maxDb, float low, float high) const noexcept
{
    levelHistograms.extendPercentileRange(channel, type, role, minDb, maxDb, low, high);
}

void LoudnessLimiterHistory::extendDeltaPercentileRange(int channel, int type, int role, float& minDb,
                                                        float& maxDb, float low, float high) const noexcept
{
    // The role here is the histogram role 2 or 3, not the row 0 or 1 that getDeltaValues and the
    // other difference ring readers take.
    deltaHistograms.extendPercentileRange(channel, type, role, minDb, maxDb, low, high);
}
} // namespace ryx
