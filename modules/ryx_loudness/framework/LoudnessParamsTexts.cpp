/*
 * Turns int choice values and loudness types into the constant texts shown for them. Most lookups
 * hand their value and table to pick, which indexes the table and answers with the first entry
 * when the value lies outside it; loudness type names do their own range check, and the two unit
 * lookups use a switch instead of a table. The functions are static and read no parameters, so
 * callers pass the value in. The order of each table is the meaning of the stored number.
 */
#include "LoudnessParams.h"

#include <iterator>

// Choice texts of the int parameters and the loudness type labels.

namespace ryx
{
namespace
{
// N is deduced from the table, so adding a text widens the accepted range by itself. It is cast to
// int because value is signed and a negative one must fail the check, not turn into a huge
// unsigned number.
template <std::size_t N> const char* pick(const char* const (&texts)[N], int value) noexcept
{
    return value >= 0 && value < static_cast<int>(N) ? texts[value] : texts[0];
}

constexpr const char* kLookaheadModeTexts[] = {
    "Look-ahead: OFF",    "Look-ahead: Offset", "Look-ahead: Avg",
    "Look-ahead: Peak",   "Look-ahead: Floor",  "Look-ahead: Pctile",
    "Look-ahead: TrMean", "Look-ahead: WtdAvg", "Look-ahead: Trend",
};

// Indexed by loudness type: each linked type stands 5 after its unlinked one, so 3 is True Peak
// and 8 True Peak (Linked). Inserting an entry in the middle would relabel all later types.
constexpr const char* kWindowTypeTexts[] = {
    "Momentary",          "Short term",          "RMS",          "True Peak",          "Peak",
    "Momentary (Linked)", "Short term (Linked)", "RMS (Linked)", "True Peak (Linked)", "Peak (Linked)",
    "Integrated",         "Integrated (Linked)",
};

constexpr const char* kFilterSlopeTexts[] = {"12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"};
constexpr const char* kFilterShapeTexts[] = {"Bell", "Low shelf", "High shelf", "Notch", "Tilt"};
constexpr const char* kSidechainModeTexts[] = {"Disabled", "Engage",     "Disengage",
                                               "Direct",   "Engage Trg", "Disengage Trg"};
// Entry i names the length 128 << i: value 4 gives 128 * 16 = 2048.
constexpr const char* kFftSizeTexts[] = {"128",  "256",  "512",   "1024",  "2048",
                                         "4096", "8192", "16384", "32768", "65536"};
constexpr const char* kFftWindowTexts[] = {"Rect", "Hann", "Hamming", "Blackman", "Kaiser"};
constexpr const char* kLoudnessContourTexts[] = {
    "None (Flat)",           "K-weighting (LUFS)",          "ECMA-418 (Precise)",
    "ISO 226:2003 (Modern)", "ISO 226:2023 (Refined)",      "Fletcher-Munson (Classic)",
    "ITU-R 468 (Broadcast)", "A-Weighting (Environmental)", "C-Weighting (High-SPL)",
};
constexpr const char* kIirContourTexts[] = {"K-weighting", "ECMA-418", "ITU-R 468", "A-Weighting",
                                            "C-Weighting"};
constexpr const char* kCalibrationSignalTexts[] = {
    "Speakers: Pink Noise (Band-Limited)",   "Speakers: Sine Wave at 1 kHz",
    "Speakers: Pink Noise (Full Bandwidth)", "Headphones: Dialog (Male)",
    "Headphones: Dialog (Female)",
};
} // namespace

const char* LoudnessParams::getLookaheadModeText(int value) noexcept
{
    return pick(kLookaheadModeTexts, value);
}

const char* LoudnessParams::getWindowTypeText(int windowType) noexcept
{
    // pick is not used here, because it would label 12, 13 and other outside values "Momentary"
    // instead of "Auto".
    return windowType >= 0 && windowType < static_cast<int>(std::size(kWindowTypeTexts))
               ? kWindowTypeTexts[windowType]
               : "Auto";
}

const char* LoudnessParams::getWindowTypeUnit(int windowType) noexcept
{
    // Types 2 and 4 and their linked forms 7 and 9 read in dBFS, true peak (3, 8) in dBTP. The
    // texts start with a space so they can directly follow a number.
    switch (windowType)
    {
        case 2:
        case 4:
        case 7:
        case 9:
            return " dBFS";
        case 3:
        case 8:
            return " dBTP";
        default:
            return " LUFS";
    }
}

const char* LoudnessParams::getWindowTypeRelativeUnit(int windowType) noexcept
{
    // Here true peak shares a unit with RMS and peak, since a difference between two levels has no
    // reference point to name.
    switch (windowType)
    {
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
            return " dB";
        default:
            return " LU";
    }
}

const char* LoudnessParams::getFilterSlopeText(int value) noexcept
{
    return pick(kFilterSlopeTexts, value);
}

const char* LoudnessParams::getFilterShapeText(int value) noexcept
{
    return pick(kFilterShapeTexts, value);
}

const char* LoudnessParams::getSidechainModeText(int value) noexcept
{
    return pick(kSidechainModeTexts, value);
}

const char* LoudnessParams::getFftSizeText(int value) noexcept
{
    return pick(kFftSizeTexts, value);
}

const char* LoudnessParams::getFftWindowText(int value) noexcept
{
    return pick(kFftWindowTexts, value);
}

const char* LoudnessParams::getLoudnessContourText(int contourType) noexcept
{
    return pick(kLoudnessContourTexts, contourType);
}

const char* LoudnessParams::getIirContourText(int value) noexcept
{
    return pick(kIirContourTexts, value);
}

const char* LoudnessParams::getCalibrationSignalText(int value) noexcept
{
    return pick(kCalibrationSignalTexts, value);
}
} // namespace ryx
