#pragma once

// The hash of everything the plot's cached axis image depends on: values mixed in one by one,
// each hashed with 64-bit FNV-1a over its bytes and combined as boost::hash_combine does.

#include <cstdint>

namespace ryx
{
class LoudnessViewHash
{
public:
    /** 4 bytes. */
    void addInt(int value) noexcept;
    /** 4 bytes; a zero of either sign is hashed as +0, so -0 and +0 give one hash. */
    void addFloat(float value) noexcept;
    /** 1 byte. */
    void addBool(bool value) noexcept;
    /** 8 bytes. */
    void addCount(std::uint64_t count) noexcept;
    /** A 32-bit ARGB colour, 4 bytes. */
    void addColour(std::uint32_t argb) noexcept;

    /** 0 before anything was added. */
    std::uint64_t value() const noexcept { return h; }

private:
    void mix(const void* bytes, unsigned size) noexcept;

    std::uint64_t h = 0;
};
} // namespace ryx
