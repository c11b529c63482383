#pragma once

// Product descriptor of Ryx Tarrock, the limiter product: identity and compile-time features.
// Every product folder holds a header of this name; the loudness module is compiled once per
// product with that folder on its include path.

#include <ryx_loudness/framework/PluginProduct.h>

namespace ryx
{
struct RyxProduct
{
    static constexpr ProductKind kind = ProductKind::limiter;

    static constexpr const char* processorName = "RyxTarrock";
    static constexpr const char* productWord = "Tarrock";
    static constexpr const char* pluginName = "Ryx Tarrock";
    static constexpr const char* aaxProductCode = "ryxL";

    // Engine features (an off feature compiles to an empty placeholder).
    static constexpr bool contourFrequencyResponse = false;
    static constexpr bool adaptiveSPL = false;
    static constexpr bool leveler = false;
    static constexpr bool limiterCompensation = true;
    static constexpr bool limiterMeter = false;
    static constexpr bool sync = false;
    static constexpr bool programChange = false;

    // Product-wide features outside the engine.
    static constexpr bool firContour = false;
    static constexpr bool miniMode = false;
    static constexpr bool limiterBuild = true;
};
} // namespace ryx
