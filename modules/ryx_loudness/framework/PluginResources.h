#pragma once

// Read-only data embedded in the program: JSON defaults, fonts, textures, logos and calibration
// signals. The table behind these functions is generated at build time per product from the
// files under resources/, plugins/<product>/resources/ and the fetched fonts.
//
// A resource is named after its file name with every character that is not a letter or a digit
// replaced by '_' ("calibration.json" -> "calibration_json"). A resource that no file provides
// is simply absent: looking it up finds nothing.
//
// Every function here is thread-safe and lock-free; none allocates except getText.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ryx
{
/** One embedded resource: its name, its bytes and their count. The bytes are followed by one
    zero byte that the size does not count, so a text resource is also a C string. A default
    (absent) resource has null name and data and size 0. */
struct PluginResource
{
    const char* name = nullptr;
    const char* data = nullptr;
    int size = 0;

    bool exists() const noexcept { return data != nullptr; }
};

namespace BinaryData
{
/** The bytes of the resource named `resourceNameUTF8` and their count in `dataSizeInBytes`;
    null with size 0 when the name is null, empty or unknown. The name is compared in full,
    so an unknown name whose hash equals a known one's finds nothing. */
const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes) noexcept;
} // namespace BinaryData

namespace PluginResources
{
/** The 31-multiplier string hash of a resource name: h = 31 * h + byte for every byte up to the
    terminating zero, the byte taken as a signed 8-bit value, modulo 2^32. 0 for null or "". */
std::uint32_t hashName(const char* name) noexcept;

/** The resource with this name, or an absent one (see BinaryData::getNamedResource). */
PluginResource find(const char* name) noexcept;

/** The resource's bytes decoded as UTF-8 text; empty when the resource is absent. */
juce::String getText(const char* name);

/** Number of resources embedded in this product. */
int getNumResources() noexcept;

/** Resource by position (0 .. getNumResources() - 1, in name order); absent when out of range. */
PluginResource getResource(int index) noexcept;
} // namespace PluginResources
} // namespace ryx
