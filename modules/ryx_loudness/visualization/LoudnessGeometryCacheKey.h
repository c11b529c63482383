#pragma once

// Key of the visualization's geometry cache: five fields compared as a whole and hashed with
// 64-bit FNV-1a per field, mixed as boost::hash_combine does.

#include <cstddef>
#include <cstdint>

namespace ryx
{
struct LoudnessGeometryCacheKey
{
    int first = 0;
    int second = 0;
    bool third = false;
    int fourth = 0;
    bool fifth = false;

    bool operator==(const LoudnessGeometryCacheKey& other) const noexcept
    {
        return first == other.first && second == other.second && third == other.third &&
               fourth == other.fourth && fifth == other.fifth;
    }
    bool operator!=(const LoudnessGeometryCacheKey& other) const noexcept { return !(*this == other); }

    /** 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3) of `size` bytes. */
    static std::uint64_t fnv1a(const void* bytes, std::size_t size) noexcept;
    /** One mixing step: h ^ (fieldHash + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2)). */
    static std::uint64_t combine(std::uint64_t h, std::uint64_t fieldHash) noexcept
    {
        return h ^ (fieldHash + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
    /** h = F(first), then for each further field v: h ^= F(v) + 0x9e3779b97f4a7c15 + (h << 6) +
        (h >> 2), with F the FNV-1a of the field's bytes in memory order. */
    std::uint64_t hash() const noexcept;
};

struct LoudnessGeometryCacheKeyHash
{
    std::size_t operator()(const LoudnessGeometryCacheKey& key) const noexcept
    {
        return static_cast<std::size_t>(key.hash());
    }
};
} // namespace ryx
