#pragma once

// The measured loudness kinds: `LoudnessWindowType` names a kind per channel or linked over all
// channels; `LoudnessAlgorithmType` is the measurement behind it (the slot a kind's value lives in).

#include <limits>

namespace ryx
{
/** A level that reads nothing (silence, an empty measurement entry): minus infinity dB. */
inline constexpr float kNoLevel = -std::numeric_limits<float>::infinity();

enum LoudnessWindowType : int
{
    LOUDNESS_WINDOW_MOMENTARY = 0,
    LOUDNESS_WINDOW_SHORT_TERM = 1,
    LOUDNESS_WINDOW_RMS = 2,
    LOUDNESS_WINDOW_TRUE_PEAK = 3,
    LOUDNESS_WINDOW_PEAK = 4,
    LOUDNESS_WINDOW_MOMENTARY_LINKED = 5,
    LOUDNESS_WINDOW_SHORT_TERM_LINKED = 6,
    LOUDNESS_WINDOW_RMS_LINKED = 7,
    LOUDNESS_WINDOW_TRUE_PEAK_LINKED = 8,
    LOUDNESS_WINDOW_PEAK_LINKED = 9,
    LOUDNESS_WINDOW_INTEGRATED = 10,
    LOUDNESS_WINDOW_INTEGRATED_LINKED = 11,
    LOUDNESS_WINDOW_ALL = 12, ///< every kind at once (window computations and the meter bank)
    LOUDNESS_WINDOW_AUTO = 13 ///< resolved to the selected loudness type by the owner
};

constexpr int kLoudnessWindowTypeCount = 12;

enum LoudnessAlgorithmType : int
{
    LOUDNESS_ALGORITHM_MOMENTARY = 0,
    LOUDNESS_ALGORITHM_SHORT_TERM = 1,
    LOUDNESS_ALGORITHM_RMS = 2,
    LOUDNESS_ALGORITHM_TRUE_PEAK = 3,
    LOUDNESS_ALGORITHM_PEAK = 4,
    LOUDNESS_ALGORITHM_INTEGRATED = 5
};

constexpr int kLoudnessAlgorithmTypeCount = 6;

/** Most channels the engine measures (the linked loudness meter's limit). */
constexpr int kLoudnessMaxChannels = 64;

/** Measurement behind a window type: linked kinds share the slot of their per-channel kind;
    12, 13 and any other value map to Momentary. */
constexpr LoudnessAlgorithmType algorithmTypeOf(int windowType)
{
    switch (windowType)
    {
        case 1:
        case 6:
            return LOUDNESS_ALGORITHM_SHORT_TERM;
        case 2:
        case 7:
            return LOUDNESS_ALGORITHM_RMS;
        case 3:
        case 8:
            return LOUDNESS_ALGORITHM_TRUE_PEAK;
        case 4:
        case 9:
            return LOUDNESS_ALGORITHM_PEAK;
        case 10:
        case 11:
            return LOUDNESS_ALGORITHM_INTEGRATED;
        default:
            return LOUDNESS_ALGORITHM_MOMENTARY;
    }
}

/** True for the kinds measured over all channels together (5 to 9, 11 and 12). */
constexpr bool isLinkedWindowType(int windowType)
{
    return (windowType >= 5 && windowType <= 9) || windowType == 11 || windowType == 12;
}

} // namespace ryx
