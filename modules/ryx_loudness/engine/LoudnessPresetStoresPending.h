#pragma once

// TEMPORARY minimal stand-in for the preset store (kind 0) and the theme store (kind 1) until
// framework/LoudnessPresets.h is in the tree; it only keeps the engine pointer that the real
// stores keep. To be replaced by `LoudnessPresets<Kind>` in the engine's base list.

namespace ryx
{
class Loudness;

template <int Kind> class LoudnessPresetStorePending
{
public:
    explicit LoudnessPresetStorePending(Loudness* owner) noexcept
        : presetOwner(owner)
    {
    }
    virtual ~LoudnessPresetStorePending() = default;

    Loudness* getPresetOwner() const noexcept { return presetOwner; }

private:
    Loudness* presetOwner;
};
} // namespace ryx
