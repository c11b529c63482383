#pragma once

// The dynamics transfer curve: maps an input loudness to an output loudness for the limiter's
// look-ahead targets and for the transfer-function display.

namespace ryx
{
/** Dynamics transfer curve over plain settings (dB values on the scale of the current loudness
    type). Evaluation is pure: any thread, no allocation. The engine fills the settings from its
    parameter store, choosing the dBFS or the LUFS range set with usesDbfsRangeSet. */
struct LoudnessTransferCurve
{
    /** `dynamicsType` values. */
    enum DynamicsType
    {
        sourceToTarget = 0,
        compressDownward = 1,
        compressUpward = 2,
        expandDownward = 3,
        expandUpward = 4,
        softLimiting = 5
    };

    /** `lowLevelTypeV3` values: what mode 0 does with levels below the source range. */
    enum LowLevelType
    {
        lowLevelMakeup = 0,
        lowLevelHold = 1,
        lowLevelBypass = 2,
        lowLevelGate = 3
    };

    float sourceMin = -60.0f; ///< source range minimum, dB
    float sourceMax = 0.0f;   ///< source range maximum, dB
    float targetMin = -60.0f; ///< target range minimum, dB
    float targetMax = 0.0f;   ///< target range maximum, dB
    float threshold = -20.0f; ///< threshold of the ratio modes and soft limiting, dB
    float knee = 0.0f;        ///< knee width, dB
    float ratioCompress = 2.0f;
    float ratioExpand = 2.0f;
    int dynamicsType = sourceToTarget;
    int lowLevelType = lowLevelMakeup;

    /** True for the loudness types whose curve uses the dBFS range set (True Peak, Peak and
        their linked forms: 3, 4, 8, 9); every other value, including 12 and 13, uses LUFS. */
    static bool usesDbfsRangeSet(int loudnessType) noexcept;

    /** Knee width in dB: `knee`, limited in source-to-target mode to half the source range so
        that the two knees never overlap. */
    float effectiveKnee() const noexcept;

    /** Output loudness in dB for `input`. In source-to-target mode the low-level choices return
        `held` instead of the curve: hold returns held + holdOffset, bypass and gate also store
        held into *heldOut when heldOut is given (gate returns at most -160 dB). The other modes
        ignore held, heldOut and holdOffset. Unknown modes give +inf. */
    float compressLoudness(float input, float held, float* heldOut, float holdOffset) const noexcept;

    /** Highest output of the gate of the low-level handling, dB: far enough down that the gain
        towards it silences the gated signal; held levels below it stay as they are. */
    static constexpr float gateFloorDb = -160.0f;
    /** Margin that keeps soft limiting below its threshold, dB. */
    static constexpr float softLimitMarginDb = 0.001f;
};

/** Quadratic Bezier knee: runs from y0 at x0 to y2 at x1, bent toward the corner value y1;
    y0 below x0 and y2 above x1 (when x0 == x1 the curve steps at x1). */
float quadraticBezier(float x0, float x1, float y0, float y1, float y2, float x) noexcept;

} // namespace ryx
