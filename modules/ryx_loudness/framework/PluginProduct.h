#pragma once

// What the three products share of their identity, and the one run-time test that tells a
// standalone program from a plug-in.

#include <cstdint>

namespace ryx
{
/** The three products built from the loudness module. */
enum class ProductKind
{
    gain = 0,    // Ryx Quelvano
    contour = 1, // Ryx Brimwell
    limiter = 2  // Ryx Tarrock
};

/** Identity common to all products. */
struct PluginIdentity
{
    static constexpr const char* makerName = "Ryx Software";
    static constexpr const char* makerWord = "Ryx";
    static constexpr const char* aaxManufacturerCode = "RYXX";
    static constexpr const char* versionString = "5.5.6";
    static constexpr std::uint32_t versionNumber = 0x050506;
    static constexpr const char* vst3Categories = "Fx|EQ|Mastering";
    static constexpr int aaxCategoryEQ = 1;

    // The maker's addresses, the built-in values of the settings "updateHost", "makerWebAddress"
    // and "makerDocsAddress" of the per-user settings file (see LoudnessUpdateSettings).
    static constexpr const char* updateHost = "https://update.ryxsoftware.com";
    static constexpr const char* makerWebAddress = "https://www.ryxsoftware.com";
    static constexpr const char* makerDocsAddress = "https://docs.ryxsoftware.com";
    static constexpr const char* makerLine = "Made by Ryx Software";
};

/** True in a standalone program: JUCE's application-instance factory is set.
    Decided at run time; callable from any thread. */
bool isStandaloneProgram() noexcept;
} // namespace ryx
