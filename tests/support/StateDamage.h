#pragma once

// Damaged host-state blocks for the robustness tests of the state restore: cut short, bits
// flipped, random bytes, and well-formed states with absurd editor sizes, channel overrides or
// parameter values. The same seed gives the same blocks.

#include <juce_core/juce_core.h>

#include <vector>

namespace ryx::test
{
enum class StateDamage
{
    truncated,       ///< cut at a random length (also to nothing)
    bitFlips,        ///< 1 to 64 random bits flipped anywhere, header included
    randomBytes,     ///< random bytes, half of them behind a valid header
    editorSize,      ///< well-formed, editor width and height from a list of absurd texts
    channelOverride, ///< well-formed, an absurd channel-arrangement override or snapshot channel count
    absurdValues     ///< well-formed, a few parameter values not finite, huge or no number
};

struct DamagedState
{
    StateDamage kind;
    juce::MemoryBlock block;
    juce::String description; ///< what was done, for failure messages
};

/** `count` damaged variants of `good` (JUCE's binary XML form of a state). Of every 20 blocks, 6
    are truncated, 6 have flipped bits, 5 are random bytes and one each has an absurd editor
    size, channel override or parameter values: mostly blocks a restore must refuse, some that
    it takes and must make sense of. */
std::vector<DamagedState> makeDamagedStates(const juce::MemoryBlock& good, int count, juce::int64 seed);
} // namespace ryx::test
