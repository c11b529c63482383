#pragma once

// Channel codes of the loudness meter and the weight each gives its channel's energy
// (ITU-R BS.1770 Table 3 and Annex 3: surround channels beside and behind the listener 1.41,
// LFE left out, a dual-mono channel standing for two).

namespace ryx
{
enum LoudnessR128Channel : int
{
    LOUDNESS_R128_UNUSED = 0,
    LOUDNESS_R128_LEFT = 1,
    LOUDNESS_R128_RIGHT = 2,
    LOUDNESS_R128_CENTER = 3,
    LOUDNESS_R128_LEFT_SURROUND = 4,
    LOUDNESS_R128_RIGHT_SURROUND = 5,
    LOUDNESS_R128_DUAL_MONO = 6,
    LOUDNESS_R128_MP060 = 7,  ///< left centre
    LOUDNESS_R128_MM060 = 8,  ///< right centre
    LOUDNESS_R128_MP090 = 9,  ///< wide left
    LOUDNESS_R128_MM090 = 10, ///< wide right
    LOUDNESS_R128_MP110 = 11, ///< left surround side
    LOUDNESS_R128_MM110 = 12, ///< right surround side
    LOUDNESS_R128_MP135 = 13, ///< left surround rear
    LOUDNESS_R128_MM135 = 14, ///< right surround rear
    LOUDNESS_R128_MP180 = 15, ///< centre surround
    LOUDNESS_R128_UP000 = 16, ///< top front centre
    LOUDNESS_R128_UP030 = 17, ///< top front left (first pair)
    LOUDNESS_R128_UM030 = 18, ///< top front right (first pair)
    LOUDNESS_R128_UP045 = 19, ///< top front left (second pair)
    LOUDNESS_R128_UM045 = 20, ///< top front right (second pair)
    LOUDNESS_R128_UP090 = 21, ///< top side left
    LOUDNESS_R128_UM090 = 22, ///< top side right
    LOUDNESS_R128_UP110 = 23, ///< top rear left (first pair)
    LOUDNESS_R128_UM110 = 24, ///< top rear right (first pair)
    LOUDNESS_R128_UP135 = 25, ///< top rear left (second pair)
    LOUDNESS_R128_UM135 = 26, ///< top rear right (second pair)
    LOUDNESS_R128_UP180 = 27, ///< top rear centre
    LOUDNESS_R128_TP000 = 28, ///< top middle
    LOUDNESS_R128_BP000 = 29, ///< bottom front centre
    LOUDNESS_R128_BP045 = 30, ///< bottom front left
    LOUDNESS_R128_BM045 = 31  ///< bottom front right
};

constexpr int kLoudnessR128ChannelCodeCount = 32;

/** Energy weight of a channel code; 0 for the unused code and for codes outside the table. */
constexpr double loudnessR128ChannelWeight(int code)
{
    switch (code)
    {
        case LOUDNESS_R128_LEFT_SURROUND:
        case LOUDNESS_R128_RIGHT_SURROUND:
        case LOUDNESS_R128_MP090:
        case LOUDNESS_R128_MM090:
        case LOUDNESS_R128_MP110:
        case LOUDNESS_R128_MM110:
            return 1.41;
        case LOUDNESS_R128_DUAL_MONO:
            return 2.0;
        default:
            return code > 0 && code < kLoudnessR128ChannelCodeCount ? 1.0 : 0.0;
    }
}

} // namespace ryx
