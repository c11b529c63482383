#pragma once

// The unit texts of the GUI, shared by everything that formats values for display.

namespace ryx
{
/** Text-formatting base of the tab pages: the unit suffixes the GUI puts after values. */
struct LoudnessFormatting
{
    static constexpr const char* unitDB = " dB";
    static constexpr const char* unitLU = " LU";
    static constexpr const char* unitLUFS = " LUFS";
    static constexpr const char* unitDBFS = " dBFS";
    static constexpr const char* unitDBTP = " dBTP";
    static constexpr const char* unitMs = " ms";
    static constexpr const char* unitHz = " Hz";
    static constexpr const char* unitKHz = " kHz";
};
} // namespace ryx
