/*
 * Hashes a geometry cache key by running the raw bytes of one field at a time through fnv1a and
 * folding the results together in declaration order. Equal keys give equal hashes, so a field
 * added to the comparison can be added to hash() as well, while a field hashed but not compared
 * would break lookups.
 */
#include <ryx_loudness/visualization/LoudnessGeometryCacheKey.h>

namespace ryx
{
namespace
{
constexpr std::uint64_t kGeometryKeyFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kGeometryKeyFnvPrime = 0x100000001b3ull;

template <typename T> std::uint64_t geometryKeyFieldHash(const T& value) noexcept
{
    // Reads the value's bytes in memory, so T must have no padding bytes, whose content could
    // differ between equal values.
    return LoudnessGeometryCacheKey::fnv1a(&value, sizeof value);
}

void geometryKeyCombine(std::uint64_t& h, std::uint64_t fieldHash) noexcept
{
    h = LoudnessGeometryCacheKey::combine(h, fieldHash);
}
} // namespace

std::uint64_t LoudnessGeometryCacheKey::fnv1a(const void* bytes, std::size_t size) noexcept
{
    std::uint64_t h = kGeometryKeyFnvOffset;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
    {
        h ^= p[i];
        h *= kGeometryKeyFnvPrime;
    }
    return h;
}

std::uint64_t LoudnessGeometryCacheKey::hash() const noexcept
{
    std::uint64_t h = geometryKeyFieldHash(first);
    geometryKeyCombine(h, geometryKeyFieldHash(second));
    geometryKeyCombine(h, geometryKeyFieldHash(third));
    geometryKeyCombine(h, geometryKeyFieldHash(fourth));
    geometryKeyCombine(h, geometryKeyFieldHash(fifth));
    return h;
}
} // namespace ryx
