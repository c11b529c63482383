#pragma once

// The preset store (kind 0) and the theme store (kind 1): named parameter snapshots kept as JSON
// entries in the global "presets" and "themes" lists.

#include <ryx_loudness/framework/LoudnessPresetsHost.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace ryx
{
/** Whether a parameter is left alone by presets under the current preset-loading switches:
    with loadPresetVisuals off the display parameters, with loadPresetRanges off the range
    parameters. Reads the switches under the global options mutex. Any thread. No bool
    parameter is global. */
bool isGlobalIntParam(int index);
bool isGlobalFloatParam(int index);
/** True for the twelve theme colour floats 50 to 61. */
bool isThemeColorParam(int index) noexcept;
/** Reset veto of the reset before a preset load: kind 0 int, 1 float (global ones are kept),
    any other kind false. */
bool keepGlobalParamOnReset(int kind, int index);

/** One store over one global list: N = 0 the presets, N = 1 the themes (which set and compare
    only the twelve colour floats).

    The store keeps no copy of its list: every operation reads the list of the owner's
    globals, and the migration of a legacy entry changes the shared entry in place. Every
    operation holds the owner's presets mutex, so the host's thread and the message thread may
    call at once. Not for the audio thread. */
template <int N> class LoudnessPresets
{
public:
    static_assert(N == 0 || N == 1, "0 presets, 1 themes");
    static constexpr const char* fullResetName = "Full Reset";

    /** The owner must outlive the store; it is not used during construction. */
    explicit LoudnessPresets(LoudnessPresetsHost* owner) noexcept;
    virtual ~LoudnessPresets();

    LoudnessPresets(const LoudnessPresets&) = delete;
    LoudnessPresets& operator=(const LoudnessPresets&) = delete;

    /** First entry of the list whose "name" equals `name` exactly; void when none. */
    juce::var findPreset(const juce::String& name) const;
    /** Number of entries of the preset list; 0 when it is not an array. */
    int getNumPresets() const;

    /** With resetOnPresetLoad on, resets every non-global parameter to its default (all bools
        included) before `entry` is applied. Nothing for a void entry or "Full Reset". */
    void resetBeforeApply(const juce::var& entry);

    /** Writes the entry's values into the parameter store in four passes (apply-first slots,
        the others, both again), then notifies every listener of an all-change. The preset
        store suspends processing meanwhile. A void entry does nothing. "Full Reset" resets
        every parameter and applies the default preset instead. With keepGlobalParams the
        global parameters are not set. A legacy entry (version 1 or none) is migrated in place. */
    void applyPreset(const juce::var& entry, bool keepGlobalParams);

    /** 1-based position of the entry matching the current values best (most compared values,
        ties to the earlier entry), 0 when none; never "Full Reset". Sets lastMatchIndex. */
    int findMatchingPreset();

    /** Parameter index of a map key of the kind (0 int, 1 float, 2 bool), -1 when none.
        Numeric keys count only in version 1, through the legacy id lists. */
    int resolveParamKey(int version, const juce::String& key, int kind) const;

    /** Gain product: the float that apply and match leave out of a map holding both
        "targetSPL" and "quelvanoV3" (144 in modes 0, 1, 3; 78 in mode 2). Empty otherwise and
        in the other products. */
    static std::optional<int> getSkippedGainParam(const juce::var& floatMap, int gainMode);

    /** 0-based list position of the last match (0 when none). Written by findMatchingPreset;
        read from any thread. */
    std::atomic<int> lastMatchIndex{0};

protected:
    LoudnessPresetsHost* getPresetsHost() const noexcept { return presetsHost; }

private:
    juce::var getList() const;

    LoudnessPresetsHost* presetsHost;
};

extern template class LoudnessPresets<0>;
extern template class LoudnessPresets<1>;
} // namespace ryx
