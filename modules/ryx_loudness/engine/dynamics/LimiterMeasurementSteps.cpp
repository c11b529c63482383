/*
 * Turns loudness readings into the levels and targets that steer the limiter's gain, and keeps the
 * table of current values up to date. Readings enter the ring through writeRow, updateTargets
 * takes their peak over the look-ahead window through the transfer curve, and project restates the
 * result for the hop at the read row. The order matters: project needs the level left by
 * updateTargets and the targetLevel set by the gain computer, and storeOutputLevels must follow
 * project, which would otherwise overwrite its entry[2].
 */
#include <ryx_loudness/engine/dynamics/LimiterMeasurementSteps.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace ryx
{
namespace
{

// Bit t of the mask stands for type t, so mask 5 selects types 0 and 2. The range test comes first
// because shifting by a negative count is undefined.
bool measures(int mask, int type) noexcept
{
    return type >= 0 && type < 12 && (mask & (1 << type)) != 0;
}

/** A bank's current value; -inf for a per-channel slot the bank has no record for. */
float bankValue(const LoudnessMeter& bank, int slot, int type) noexcept
{
    if (!LoudnessMeasurementTable::isLinked(type) && (slot < 0 || slot >= bank.getNumChannels()))
        return kNoLevel;
    return bank.getValue(slot, type, false);
}
} // namespace

// At least one row is kept, so rows - 1 in lookaheadPeak cannot go negative. A column copy with a
// different row count is ignored, since its rows would wrap elsewhere. The check reads the clamped
// member, so rows has to be declared before columns.
LimiterMeasurementSteps::LimiterMeasurementSteps(LoudnessMeasurementTable& ring, int rows,
                                                 LoudnessMeasurementTable& current,
                                                 std::vector<LimiterChannelState>& channels,
                                                 LimiterColumnRing* columns) noexcept
    : ring(ring)
    , rows(std::max(rows, 1))
    , current(current)
    , channels(channels)
    , columns(columns != nullptr && columns->getRows() == this->rows ? columns : nullptr)
{
}

void LimiterMeasurementSteps::writeRow(int row, const LoudnessMeter& detector, const LoudnessMeter* source)
{
    for (const int type : limiterTypeOrder)
        for (int slot = 0; slot < slotsOf(type); ++slot)
        {
            float* entry = ring.getValuePtr(row, type, slot);
            entry[limiterColumnDetector] = bankValue(detector, slot, type);
            if (source != nullptr)
                entry[limiterColumnSource] = bankValue(*source, slot, type);
            if (columns != nullptr)
            {
                // Readers prefer the column copy to the table, so each table write must be
                // repeated here or they would see an old value.
                columns->write(row, type, slot, limiterColumnDetector, entry[limiterColumnDetector]);
                // Without a source bank the table's source value stays, and so does its copy.
                if (source != nullptr)
                    columns->write(row, type, slot, limiterColumnSource, entry[limiterColumnSource]);
            }
        }
}

// One reading, from the column copy if it offers a span, else from the table.
float LimiterMeasurementSteps::ringValue(int row, int type, int slot, int column) const noexcept
{
    if (columns != nullptr)
        if (const float* value = columns->span(row, 1, type, slot, column))
            return *value;
    float value = kNoLevel;
    ring.readColumn(row, 1, rows, type, slot, column, &value);
    return value;
}

// Callers must handle nullptr, as a type may have more slots than there are channel states. The
// pointer is valid only until the vector reallocates.
LimiterChannelState* LimiterMeasurementSteps::stateFor(int slot) noexcept
{
    return slot >= 0 && static_cast<size_t>(slot) < channels.size() ? &channels[static_cast<size_t>(slot)]
                                                                    : nullptr;
}

float LimiterMeasurementSteps::lookaheadPeak(int readRow, std::int64_t hopCounter, int lookaheadHops,
                                             int type, int slot, int column) const noexcept
{
    // A window longer than the ring would only visit its rows again.
    const int span = std::min(std::abs(lookaheadHops), rows - 1);
    // Looking back never reaches before the first hop output since preparation.
    const int back = lookaheadHops >= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(span, hopCounter));
    // Both directions include the read row itself. With lookaheadHops -5 and hopCounter 2, back is
    // 2 and three rows are read; with +250 on a 100-row ring, span is 99 and each row is read
    // once.
    const int count = lookaheadHops >= 0 ? span + 1 : back + 1;

    if (columns != nullptr)
        if (const float* values =
                columns->span(lookaheadHops >= 0 ? readRow : readRow - back, count, type, slot, column))
        {
            // The peak visiting the rows from the read row outward keeps the first of equal
            // values; only +0 and -0 can differ, so a zero peak is taken as the first zero met.
            const float peak = limiterPeakOf(values, count);
            if (peak != 0.0f)
                return peak;
            if (lookaheadHops >= 0)
                return *std::find(values, values + count, 0.0f);
            // Looking back, the read row is the last element, so the search runs from the end.
            return *std::find(std::reverse_iterator<const float*>(values + count),
                              std::reverse_iterator<const float*>(values), 0.0f);
        }

    // The rows are visited from the read row outward (the first of equal peaks is kept), in
    // runs read from the table at once.
    constexpr int run = 128;
    float values[run];
    float peak = kNoLevel;
    for (int done = 0; done < count; done += run)
    {
        const int n = std::min(run, count - done);
        if (lookaheadHops >= 0)
        {
            ring.readColumn(readRow + done, n, rows, type, slot, column, values);
            for (int i = 0; i < n; ++i)
                peak = std::max(peak, values[i]);
        }
        else
        {
            // Each run is fetched in ascending order but scanned from its end. For readRow 400 and
            // count 300 the runs are rows 273 to 400, 145 to 272 and 101 to 144.
            ring.readColumn(readRow - done - (n - 1), n, rows, type, slot, column, values);
            // std::max keeps its first argument on a tie or a NaN, so an undefined reading is
            // skipped.
            for (int i = n - 1; i >= 0; --i)
                peak = std::max(peak, values[i]);
        }
    }
    return peak;
}

void LimiterMeasurementSteps::updateTarget(const LoudnessTransferCurve& curve, int type, int slot,
                                           float detectorPeak, float sourcePeak, bool restart)
{
    LimiterChannelState* slotState = stateFor(slot);
    float level = detectorPeak;
    // The curve may change level through the pointer, so the gain below is target minus the level
    // it hands back, not minus detectorPeak.
    const float target = curve.compressLoudness(detectorPeak, sourcePeak, &level,
                                                slotState != nullptr ? slotState->appliedGain : 0.0f);
    // A gain is only ever seeded from two finite levels: an unknown curve (+inf) or a missing
    // measurement must not reach the audio as an infinite or undefined gain.
    const bool usable = std::isfinite(target) && std::isfinite(level);
    const bool linked = LoudnessMeasurementTable::isLinked(type);

    // A linked measurement covers all channels, so its seed goes to every state; an unlinked one
    // touches its own slot only.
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
                    state.notReady = true;
                    state.appliedGain = 0.0f;
                }
            });

    // Completes a seed that failed at restart, as soon as this slot gets usable levels.
    if (slotState != nullptr && slotState->notReady && usable)
        forEachState(
            [&](LimiterChannelState& state)
            {
                state.appliedGain = target - level;
                state.notReady = false;
            });

    float* entry = currentEntry(type, slot);
    entry[0] = level;
    entry[1] = kNoLevel;
    entry[2] = target;
    entry[3] = kNoLevel;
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
            float detectorPeak = kNoLevel;
            float sourcePeak = kNoLevel;
            if (measured)
            {
                detectorPeak =
                    lookaheadPeak(readRow, hopCounter, lookaheadHops, type, slot, limiterColumnDetector);
                sourcePeak = sidechain ? lookaheadPeak(readRow, hopCounter, lookaheadHops, type, slot,
                                                       limiterColumnSource)
                                       : detectorPeak;
            }
            // Unmeasured types pass through as well, with no level, so their entries don't keep
            // old values.
            updateTarget(curve, type, slot, detectorPeak, sourcePeak, restart);
        }
        // Only the first type in the order restarts the gains; later ones would overwrite its
        // seed. If its levels were unusable, notReady stays set and a later type can still supply
        // the gain.
        restart = false;
    }
}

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
            if (std::isinf(value))
                entry[2] = value;
            else
            {
                const LimiterChannelState* state = stateFor(linked ? 0 : slot);
                const float targetLevel = state != nullptr ? state->targetLevel : kNoLevel;
                // entry[0] still holds the look-ahead level here, so the difference is the gain
                // asked for before the stages. With entry[0] -20, targetLevel -14 and a reading of
                // -23, moved is 6 and the target becomes -17.
                const float moved =
                    std::isfinite(targetLevel) && std::isfinite(entry[0]) ? targetLevel - entry[0] : 0.0f;
                entry[2] = value + moved;
            }
            // Written last because moved needs the old level; a second call without updateTargets
            // would work from the wrong one.
            entry[0] = value;
        }
    }
}

void LimiterMeasurementSteps::storeOutputLevels(const LoudnessMeter& output, int measuredMask,
                                                int channelCount)
{
    for (const int type : limiterTypeOrder)
    {
        if (!measures(measuredMask, type))
            continue;
        // The lower bound of 1 keeps the modulo below from dividing by zero.
        const int slots = std::max(slotsOf(type), 1);
        for (int j = 0; j < channelCount; ++j)
        {
            // Channels beyond the slot count wrap round: with one slot, every channel rewrites
            // slot 0 with the same value.
            const int slot = j % slots;
            const float value = bankValue(output, slot, type);
            float* entry = currentEntry(type, slot);
            entry[2] = value;
            entry[3] = value;
        }
    }
}

} // namespace ryx
