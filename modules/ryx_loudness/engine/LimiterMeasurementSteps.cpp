/*
 * Moves loudness measurements through the limiter's look-ahead ring and turns them into targets
 * and starting gains. Detector and source values enter the ring row by row; updateTargets takes
 * their peaks over the look-ahead span, runs them through the transfer curve, seeds the channels'
 * gains and leaves level and target in the current table. project then carries that result over to
 * the row being read, and storeOutputLevels overwrites the output columns with measured values.
 * The steps share the ring, the current table and the channel states, so their order matters.
 */
#include <ryx_loudness/engine/LimiterMeasurementSteps.h>
#include <ryx_loudness/engine/LoudnessMeter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ryx
{
namespace
{
constexpr float none = -std::numeric_limits<float>::infinity();

bool measures(int mask, int type) noexcept
{
    // The range test comes first because shifting by a negative or too large type would be
    // undefined.
    return type >= 0 && type < 12 && (mask & (1 << type)) != 0;
}

/** A bank's current value; -inf for a per-channel slot the bank has no record for. */
float bankValue(const LoudnessMeter& bank, int slot, int type) noexcept
{
    if (!LoudnessMeasurementTable::isLinked(type) && (slot < 0 || slot >= bank.getNumChannels()))
        return none;
    return bank.getValue(slot, type, false);
}
} // namespace

LimiterMeasurementSteps::LimiterMeasurementSteps(LoudnessMeasurementTable& ring, int rows,
                                                 LoudnessMeasurementTable& current,
                                                 std::vector<LimiterChannelState>& channels) noexcept
    : ring(ring)
    , rows(std::max(rows, 1))
    , current(current)
    , channels(channels)
{
}

void LimiterMeasurementSteps::writeRow(int row, const LoudnessMeter& detector, const LoudnessMeter* source)
{
    for (const int type : limiterTypeOrder)
        for (int slot = 0; slot < slotsOf(type); ++slot)
        {
            float* entry = ring.getValuePtr(row, type, slot);
            entry[limiterColumnDetector] = bankValue(detector, slot, type);
            // Without a source meter the source column keeps its previous contents, so it should
            // be read just when a source is supplied.
            if (source != nullptr)
                entry[limiterColumnSource] = bankValue(*source, slot, type);
        }
}

float LimiterMeasurementSteps::ringValue(int row, int type, int slot, int column) const noexcept
{
    if (!LoudnessMeasurementTable::isLinked(type) && (slot < 0 || slot >= ring.getChannels()))
        return none;
    // The second remainder folds negative rows back into the ring: with 8 rows, row -3 becomes 5.
    const int r = ((row % rows) + rows) % rows;
    const float* entry = ring.findValuePtr(r, type, slot);
    return entry != nullptr ? entry[column] : none;
}

LimiterChannelState* LimiterMeasurementSteps::stateFor(int slot) noexcept
{
    return slot >= 0 && static_cast<size_t>(slot) < channels.size() ? &channels[static_cast<size_t>(slot)]
                                                                    : nullptr;
}

// Highest value among the read row and the rows up to lookaheadHops away, forwards or, for a
// negative count, backwards. Missing values are -inf and so never win against a finite one.
float LimiterMeasurementSteps::lookaheadPeak(int readRow, std::int64_t hopCounter, int lookaheadHops,
                                             int type, int slot, int column) const noexcept
{
    const int direction = lookaheadHops >= 0 ? 1 : -1;
    // A window longer than the ring would only visit its rows again.
    const int span = std::min(std::abs(lookaheadHops), rows - 1);
    // Backward scans stop here while fewer hops have passed than the span covers. With read row 2,
    // hop counter 2 and a look-ahead of -5 in a ring of 8, the scan visits rows 2, 1, 0 and then
    // stays on 0 instead of wrapping to row 7.
    const std::int64_t earliest = static_cast<std::int64_t>(readRow) - hopCounter;
    float peak = none;
    for (int i = 0; i <= span; ++i)
    {
        std::int64_t row = static_cast<std::int64_t>(readRow) + static_cast<std::int64_t>(i) * direction;
        if (direction < 0 && hopCounter < span)
            row = std::max(row, earliest);
        peak = std::max(peak, ringValue(static_cast<int>(row % rows), type, slot, column));
    }
    return peak;
}

// Runs one slot's peaks through the curve and records level and target. The curve receives the
// address of level and may change it, so the gain is the target minus the level it leaves: -20 dB
// for a level of -14 dB seeds -6 dB.
void LimiterMeasurementSteps::updateTarget(const LoudnessTransferCurve& curve, int type, int slot,
                                           float detectorPeak, float sourcePeak, bool restart)
{
    LimiterChannelState* slotState = stateFor(slot);
    float level = detectorPeak;
    const float target = curve.compressLoudness(detectorPeak, sourcePeak, &level,
                                                slotState != nullptr ? slotState->appliedGain : 0.0f);
    // A gain is only ever seeded from two finite levels: an unknown curve (+inf) or a missing
    // measurement must not reach the audio as an infinite or undefined gain.
    const bool usable = std::isfinite(target) && std::isfinite(level);
    const bool linked = LoudnessMeasurementTable::isLinked(type);

    // A linked type has one measurement for the whole signal, so its gain goes to every channel;
    // otherwise just the slot's own channel changes.
    const auto forEachState = [&](auto&& fn)
    {
        if (linked)
            for (auto& state : channels)
                fn(state);
        else if (slotState != nullptr)
            fn(*slotState);
    };

    if (restart)
        forEachState(
            [&](LimiterChannelState& state)
            {
                if (usable)
                    state.appliedGain = target - level;
                else
                {
                    // Starts at 0 dB and leaves the flag up, so that the first usable measurement
                    // can seed the gain below.
                    state.notReady = true;
                    state.appliedGain = 0.0f;
                }
            });

    // Not tied to restart: any later call, also for another type, can complete a pending start.
    // For a linked type the flag of this slot's channel decides for all channels.
    if (slotState != nullptr && slotState->notReady && usable)
        forEachState(
            [&](LimiterChannelState& state)
            {
                state.appliedGain = target - level;
                state.notReady = false;
            });

    float* entry = currentEntry(type, slot);
    entry[0] = level;
    entry[1] = none;
    entry[2] = target;
    entry[3] = none;
}

void LimiterMeasurementSteps::updateTargets(const LoudnessTransferCurve& curve, int measuredMask,
                                            bool sidechain, int readRow, std::int64_t hopCounter,
                                            int lookaheadHops, bool restart)
{
    for (const int type : limiterTypeOrder)
    {
        const bool measured = measures(measuredMask, type);
        for (int slot = 0; slot < slotsOf(type); ++slot)
        {
            float detectorPeak = none;
            float sourcePeak = none;
            if (measured)
            {
                // An unmeasured type keeps both peaks at -inf and still goes through updateTarget,
                // so its table entry is refreshed instead of going stale.
                detectorPeak =
                    lookaheadPeak(readRow, hopCounter, lookaheadHops, type, slot, limiterColumnDetector);
                sourcePeak = sidechain ? lookaheadPeak(readRow, hopCounter, lookaheadHops, type, slot,
                                                       limiterColumnSource)
                                       : detectorPeak;
            }
            updateTarget(curve, type, slot, detectorPeak, sourcePeak, restart);
        }
        // Just the first type in the order may restart the gains; otherwise each following type
        // would overwrite the seed. Later types can still fill in channels marked not ready.
        restart = false;
    }
}

// Shifts the value at the read row by the distance from the entry's level to the channel's
// targetLevel. With a level of -14, a targetLevel of -20 and a row value of -16, the shift is -6
// and the projected output -22.
void LimiterMeasurementSteps::project(int readRow, bool sidechain)
{
    const int column = sidechain ? limiterColumnSource : limiterColumnDetector;
    for (const int type : limiterTypeOrder)
    {
        const bool linked = LoudnessMeasurementTable::isLinked(type);
        for (int slot = 0; slot < slotsOf(type); ++slot)
        {
            const float value = ringValue(readRow, type, slot, column);
            float* entry = currentEntry(type, slot);
            // An infinite value passes through unshifted, so a missing measurement stays
            // recognisable.
            if (std::isinf(value))
                entry[2] = value;
            else
            {
                const LimiterChannelState* state = stateFor(linked ? 0 : slot);
                const float targetLevel = state != nullptr ? state->targetLevel : none;
                const float moved =
                    std::isfinite(targetLevel) && std::isfinite(entry[0]) ? targetLevel - entry[0] : 0.0f;
                entry[2] = value + moved;
            }
            // Must stay last: the shift above needs the old level, and a second call without new
            // targets would start from this value.
            entry[0] = value;
        }
    }
}

// Replaces the target in column 2 with the level measured at the output, for measured types; the
// others keep their entries.
void LimiterMeasurementSteps::storeOutputLevels(const LoudnessMeter& output, int measuredMask,
                                                int channelCount)
{
    for (const int type : limiterTypeOrder)
    {
        if (!measures(measuredMask, type))
            continue;
        const int slots = std::max(slotsOf(type), 1);
        for (int j = 0; j < channelCount; ++j)
        {
            // Channels beyond the type's slots wrap round: with one slot, every channel rewrites
            // slot 0 with the same value. The minimum of one slot keeps the remainder defined.
            const int slot = j % slots;
            const float value = bankValue(output, slot, type);
            float* entry = currentEntry(type, slot);
            entry[2] = value;
            entry[3] = value;
        }
    }
}

} // namespace ryx
