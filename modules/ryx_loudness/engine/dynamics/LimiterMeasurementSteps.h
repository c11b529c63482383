#pragma once

// The limiter's per-hop measurement work: the measurement ring row of each sidechain hop, the
// look-ahead targets through the transfer curve, the projected and output levels of the
// current-measurement table.

#include <ryx_loudness/engine/dynamics/LimiterChannelState.h>
#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>

#include <algorithm>
#include <cstdint>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ryx
{
class LoudnessMeter;

/** The measured loudness types in the order every per-type step walks them. */
inline constexpr std::array<int, 12> limiterTypeOrder{0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};

/** Value indices of a measurement ring entry. */
enum LimiterRingColumn : int
{
    limiterColumnDetector = 0,
    limiterColumnSource = 1
};

/** One block's view of the measurement ring, the current-measurement table and the channel
    states. Audio thread, with the engine's DSP, optimisation and history mutexes held (the ring
    and the states belong to the DSP state, the current-measurement table to the optimisation
    mutex). No allocation once the tables have grown to their prepared size. */
class LimiterMeasurementSteps
{
public:
    /** `rows`: the ring's row count (at least 1). `channels`: the gain states, indexed by
        measurement slot. `columns`, when given, follows `ring` as a ring of `rows` rows: rows
        written go to it too and look-ahead peaks read it. */
    LimiterMeasurementSteps(LoudnessMeasurementTable& ring, int rows, LoudnessMeasurementTable& current,
                            std::vector<LimiterChannelState>& channels,
                            LimiterColumnRing* columns = nullptr) noexcept;

    /** Row `row` of the ring: value 0 of every entry from the detector bank, value 1 from the
        source bank when one is given (the sidechain is on); every type, every slot. */
    void writeRow(int row, const LoudnessMeter& detector, const LoudnessMeter* source);

    /** Largest value of `column` over the look-ahead window of `lookaheadHops` hops from
        `readRow` (negative: looking back, never before the first hop output since preparation,
        `hopCounter` hops ago). -inf when nothing was measured. */
    float lookaheadPeak(int readRow, std::int64_t hopCounter, int lookaheadHops, int type, int slot,
                        int column) const noexcept;

    /** Per type and slot: the level and target from the look-ahead peaks (K of the detector,
        S of the source or the detector) through `curve`; seeds the gains of channels that are
        not ready, and re-seeds every gain on `restart` (seen by the first type only).
        `measuredMask`: bit t set when the detector bank measures type t (else both peaks are
        -inf). */
    void updateTargets(const LoudnessTransferCurve& curve, int measuredMask, bool sidechain, int readRow,
                       std::int64_t hopCounter, int lookaheadHops, bool restart);

    /** One look-ahead target (one type and slot): writes {level, -inf, target, -inf} into the
        current-measurement entry. */
    void updateTarget(const LoudnessTransferCurve& curve, int type, int slot, float detectorPeak,
                      float sourcePeak, bool restart);

    /** After the hop was output: value 0 of each current entry takes the ring value of the
        read row (source column with the sidechain on) and value 2 the same moved by the
        channel's change of target level. */
    void project(int readRow, bool sidechain);

    /** Values 2 and 3 of the current entries of the measured types := the output bank's
        current values, for the processed channels 0 .. channels - 1. */
    void storeOutputLevels(const LoudnessMeter& output, int measuredMask, int channels);

    /** The current-measurement entry of a type and slot (grown when needed), in the row of the
        hop being processed. */
    float* currentEntry(int type, int slot) { return current.getValuePtr(currentRow, type, slot); }

    /** The row of the current-measurement table that takes this hop's entries: one row per
        output hop, the last row the table holds without allocation once it is full. */
    void setCurrentRow(std::int64_t outputHop) noexcept
    {
        currentRow =
            static_cast<int>(std::min<std::int64_t>(outputHop, current.getRowsWithoutAllocation() - 1));
        currentRow = std::max(currentRow, 0);
    }

    /** Slot count of a type in the ring (1 for linked types). */
    int slotsOf(int type) const noexcept { return ring.getChannelSlots(type); }

private:
    float ringValue(int row, int type, int slot, int column) const noexcept;
    LimiterChannelState* stateFor(int slot) noexcept;

    LoudnessMeasurementTable& ring;
    int rows;
    LoudnessMeasurementTable& current;
    int currentRow = 0;
    std::vector<LimiterChannelState>& channels;
    LimiterColumnRing* columns;
};

} // namespace ryx
