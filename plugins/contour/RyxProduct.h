#pragma once

// Product descriptor of Ryx Brimwell, the contour product: identity and compile-time features.
// Every product folder holds a header of this name; the loudness module is compiled once per
// product with that folder on its include path.

#include <ryx_loudness/framework/PluginProduct.h>

namespace ryx
{
struct RyxProduct
{
    static constexpr ProductKind kind = ProductKind::contour;

    static constexpr const char* processorName = "RyxBrimwell";
    static constexpr const char* productWord = "Brimwell";
    static constexpr const char* pluginName = "Ryx Brimwell";
    static constexpr const char* aaxProductCode = "ryxN";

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
    static constexpr bool miniMode = false;
    static constexpr bool limiterBuild = false;
};
} // namespace ryx
