#pragma once

// The A/B/C slots: three records of parameter values for comparing settings, one of them
// active, and their form in the saved state.

#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>

namespace ryx
{
/** One slot record: the store's layout of values. It holds every published parameter except
    "gainReduction" and "gainChangeWrite"; all other entries stay 0. */
using ABSlotState = PluginState;

/** The three slots. Records cover the slots published in `published`. No lock of its own: the
    processor calls it under its state mutex. */
class LoudnessABSlots
{
public:
    enum Slot : int
    {
        SLOT_A = 0,
        SLOT_B = 1,
        SLOT_C = 2
    };
    static constexpr int kNumSlots = 3;

    explicit LoudnessABSlots(const LoudnessHostParameters& published) noexcept
        : published(published)
    {
    }

    /** Replaces the slot's record by the store's current values. A slot outside 0..2 is ignored. */
    void store(int slot, const PluginParams& params);
    /** Writes the slot's record into the store (not transient, every change notified); false
        and nothing changed for an empty slot. */
    bool recall(int slot, PluginParams& params) const;
    /** Replaces the destination's record by a copy of the source's; an empty source empties it
        (the callers copy only slots that hold a record). */
    void copy(int to, int from);
    /** Empties every slot. */
    void clear();

    /** The slot's record, null when empty or outside 0..2. */
    const ABSlotState* get(int slot) const noexcept;

    int getActive() const noexcept { return active.load(); }
    /** Sets the active slot; a number outside 0..2 selects SLOT_A. */
    void setActive(int slot) noexcept;

    /** The "ABSlotsStringIDs" tree: "activeSlot" and one "ABSlot" child per slot with "slot",
        "hasState" and, for a record, "f_", "i_", "b_" + id per published parameter. */
    juce::ValueTree toValueTree() const;
    /** Reloads every slot and the active slot from such a tree (children in order, a later
        child of the same slot wins, unknown slot numbers skipped, absent values 0). */
    void fromValueTree(const juce::ValueTree& tree);

    static constexpr const char* treeType = "ABSlotsStringIDs";

private:
    bool isRecorded(PluginParamKind kind, int index) const noexcept;

    const LoudnessHostParameters& published;
    std::array<std::unique_ptr<ABSlotState>, kNumSlots> slots;
    std::atomic<int> active{SLOT_A}; // read by the editor while a restore may set it
};
} // namespace ryx
