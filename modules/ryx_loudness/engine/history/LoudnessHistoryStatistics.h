#pragma once

// Display data of an analysis beside the history: per loudness type the analysed values, the
// display range, and per channel the distribution ranges of the optimisation state.

#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace ryx
{
/** Per loudness type 0 to 11 two value lists and a display range, two counters and two texts.
    Guarded by the engine's history mutex. */
struct LoudnessHistoryStatistics
{
    static constexpr float defaultMinimumDb = -160.0f;
    static constexpr float defaultMaximumDb = 40.0f;

    std::array<std::vector<float>, kLoudnessWindowTypeCount> values;
    std::array<std::vector<float>, kLoudnessWindowTypeCount> moreValues;
    std::array<int, 2> counters{};
    std::array<float, kLoudnessWindowTypeCount> displayMinimumDb;
    std::array<float, kLoudnessWindowTypeCount> displayMaximumDb;
    std::array<juce::String, 2> texts;

    LoudnessHistoryStatistics() { reset(); }

    /** Empties every list (keeping its capacity), counters 0, ranges -160 .. 40 dB, texts empty. */
    void reset();
};

/** Per channel one record of twelve (first, second) pairs by loudness type, created as
    (-160, 40). Guarded by the engine's optimisation mutex. */
class LoudnessHistoryRanges
{
public:
    using Record = std::array<std::pair<float, float>, kLoudnessWindowTypeCount>;

    /** Keeps the records of the surviving channels; new ones start at (-160, 40). */
    void resize(int channels);
    int getChannelCount() const noexcept { return static_cast<int>(records.size()); }

    /** Writes the first (or second) value of (type, channel): type 13 (automatic) writes all
        twelve types, channel -1 or a linked type writes every channel; type 12 and unknown
        types or channels write nothing. */
    void setFirst(float value, int type, int channel) noexcept;
    void setSecond(float value, int type, int channel) noexcept;

    /** The pair of (type, channel); (-160, 40) when out of range. */
    std::pair<float, float> get(int type, int channel) const noexcept;

private:
    template <typename Fn> void forEach(int type, int channel, Fn&& fn) noexcept;

    std::vector<Record> records;
};
} // namespace ryx
