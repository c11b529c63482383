#pragma once

// The slider of every float parameter control: a plain JUCE slider whose mouse drags move
// decibel and loudness-unit values in steps of 0.1.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
/** A juce::Slider that snaps dragged values of dB and LU quantities. Styles, ranges, text
    conversion and tooltips are set from outside (the parameter controls, the page rows and the
    parameter attachments). Message thread. */
class LoudnessDragSnapSlider : public juce::Slider
{
public:
    /** The snapping step: the single-precision 0.1 widened to double (0.10000000149011612). */
    static constexpr double snapStep = static_cast<double>(0.1f);

    LoudnessDragSnapSlider() = default;

    /** While the user drags (absolute or velocity drag) and the text value suffix contains
        "dB" or "LU" (case-sensitive; " dBFS", " dBTP" and " LUFS" included), the value becomes
        the nearest multiple of snapStep (halfway cases away from zero); the slider then applies
        its own range and interval. Every other value (typed, set by code, from the host) is
        returned unchanged. */
    double snapValue(double attemptedValue, DragMode dragMode) override;

    /** Whether a text value suffix makes dragged values snap. */
    static bool suffixSnaps(const juce::String& suffix);
};
} // namespace ryx
