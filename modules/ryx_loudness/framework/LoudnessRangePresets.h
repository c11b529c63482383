#pragma once

// The five lists of range and SPL presets, and how an entry is applied to and matched against
// the current parameters.

#include <ryx_loudness/framework/LoudnessRangePresetTarget.h>

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace ryx
{
/** Range and SPL preset lists with their apply and match rules. Message thread only. */
class LoudnessRangePresets
{
public:
    /** Preset kinds; kinds 3 and 4 share the settings key "spl". */
    enum Kind : int
    {
        sourceRange = 0,
        targetRange = 1,
        visualRange = 2,
        referenceSPL = 3,
        targetSPL = 4,
    };
    static constexpr int kindCount = 5;

    /** The settings key and root key of a kind's list ("source", "target", "visual", "spl"). */
    static const char* getSettingsKey(int kind) noexcept;

    /** limiterRules selects the limiter product's rules (its target presets set the stage
        thresholds and ceilings, its full range is -70 to 0 and percentile entries use the
        loudness distribution). */
    explicit LoudnessRangePresets(bool limiterRules) noexcept
        : limiter(limiterRules)
    {
    }

    /** A kind's list document ({"visual": [...]}, or void when it could not be read). */
    const juce::var& getList(int kind) const;
    void setList(int kind, const juce::var& document);

    /** The first entry of the kind's list whose "name" equals name exactly; void when none. */
    juce::var find(const std::string& name, int kind) const;

    /** Sets the parameters an entry stands for (a void entry does nothing). */
    void apply(juce::var entry, int kind, LoudnessRangePresetTarget& target);

    /** 1-based position of the first entry of the kind's list that matches the current
        parameters, 0 when none; remembered as the kind's last match (the SPL kinds remember
        only a 0). May turn the manual-range state on. */
    int findMatching(int kind, LoudnessRangePresetTarget& target);

    /** Last result of findMatching per kind (0 at the start). */
    int getLastMatch(int kind) const;

    /** True while the visual range is a custom, manual one. */
    bool isManualRange() const noexcept { return manualRange; }
    void setManualRange(bool manual) noexcept { manualRange = manual; }

private:
    struct Compared
    {
        float low = 0.0f, high = 0.0f, ceiling = 6.0f, limit = 0.0f;
        bool rangeAuto = false, rangePerPanel = false;
    };

    Compared readCompared(int kind, const LoudnessRangePresetTarget& target) const;
    bool matches(const juce::var& entry, int kind, const Compared& compared,
                 LoudnessRangePresetTarget& target);
    bool matchesPercentiles(const juce::var& entry, LoudnessRangePresetTarget& target) const;
    void applyPercentiles(const juce::var& entry, LoudnessRangePresetTarget& target) const;
    float fullRangeLow() const noexcept { return limiter ? -70.0f : -160.0f; }
    float fullRangeHigh() const noexcept { return limiter ? 0.0f : 40.0f; }

    const bool limiter;
    std::array<juce::var, kindCount> lists;
    std::array<int, kindCount> lastMatch{};
    bool manualRange = false;
};
} // namespace ryx
