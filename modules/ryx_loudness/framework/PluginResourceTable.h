#pragma once

// The generated table behind PluginResources: one entry per embedded resource, in name order,
// and the entries' positions ordered by name hash for the lookup. Defined in the per-product
// generated source RyxBinaryDataTable.cpp; read only by PluginResources.cpp.

#include <cstdint>

namespace ryx::detail
{
struct EmbeddedResourceEntry
{
    std::uint32_t hash; // PluginResources::hashName(name)
    const char* name;
    const char* data; // followed by one zero byte
    int size;         // bytes, without the trailing zero
};

extern const EmbeddedResourceEntry embeddedResources[];
extern const int embeddedResourceCount;
extern const int embeddedResourcesByHash[];
} // namespace ryx::detail
