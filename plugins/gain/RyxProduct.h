#pragma once

// Product descriptor of Ryx Quelvano, the gain product: identity and compile-time features.
// Every product folder holds a header of this name; the loudness module is compiled once per
// product with that folder on its include path.

#include <ryx_loudness/framework/PluginProduct.h>

namespace ryx
{
struct RyxProduct
{
    static constexpr ProductKind kind = ProductKind::gain;

    static constexpr const char* processorName = "RyxQuelvano";
    static constexpr const char* productWord = "Quelvano";
    static constexpr const char* pluginName = "Ryx Quelvano";
    static constexpr const char* aaxProductCode = "ryxG";

    // Engine features (an off feature compiles to an empty placeholder).
    static constexpr bool contourFrequencyResponse = true;
    static constexpr bool adaptiveSPL = true;
    static constexpr bool leveler = false;
    static constexpr bool limiterCompensation = false;
    static constexpr bool limiterMeter = false;
    static constexpr bool sync = false;
    static constexpr bool programChange = false;

    // Product-wide features outside the engine.
    static constexpr bool firContour = true;
    static constexpr bool miniMode = true;
    static constexpr bool limiterBuild = false;
};
} // namespace ryx
