/*
 * Looks up embedded resources by name or position in a generated table. A name is hashed, found by
 * binary search in the hash-ordered positions and confirmed by comparing strings, so lookups
 * depend on the table having been sorted with this same hash.
 */
#include <ryx_loudness/framework/PluginResourceTable.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <cstring>

namespace ryx
{
namespace
{
PluginResource toResource(const detail::EmbeddedResourceEntry& entry) noexcept
{
    return {entry.name, entry.data, entry.size};
}
} // namespace

std::uint32_t PluginResources::hashName(const char* name) noexcept
{
    std::uint32_t h = 0;
    if (name == nullptr)
        return h;
    // Going through signed char gives the same hash whether plain char is signed or not; sums wrap
    // at 32 bits. "ab" gives 31 * 97 + 98 = 3105.
    for (const char* p = name; *p != 0; ++p)
        h = 31u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    return h;
}

PluginResource PluginResources::find(const char* name) noexcept
{
    if (name == nullptr || *name == 0)
        return {};
    const std::uint32_t h = hashName(name);

    // First entry whose hash is not below h; colliding names follow it.
    int low = 0;
    int high = detail::embeddedResourceCount;
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (detail::embeddedResources[detail::embeddedResourcesByHash[mid]].hash < h)
            low = mid + 1;
        else
            high = mid;
    }
    // If every hash is below h, low equals the count and the loop is skipped. Equal hashes are
    // adjacent, so the first different one ends the search.
    for (int i = low; i < detail::embeddedResourceCount; ++i)
    {
        const auto& entry = detail::embeddedResources[detail::embeddedResourcesByHash[i]];
        if (entry.hash != h)
            break;
        if (std::strcmp(entry.name, name) == 0)
            return toResource(entry);
    }
    return {};
}

juce::String PluginResources::getText(const char* name)
{
    const PluginResource resource = find(name);
    if (!resource.exists())
        return {};
    return juce::String::fromUTF8(resource.data, resource.size);
}

int PluginResources::getNumResources() noexcept
{
    return detail::embeddedResourceCount;
}

PluginResource PluginResources::getResource(int index) noexcept
{
    if (index < 0 || index >= detail::embeddedResourceCount)
        return {};
    // The index counts in table order, not hash order.
    return toResource(detail::embeddedResources[index]);
}

const char* BinaryData::getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes) noexcept
{
    const PluginResource resource = PluginResources::find(resourceNameUTF8);
    dataSizeInBytes = resource.size;
    return resource.data;
}
} // namespace ryx
