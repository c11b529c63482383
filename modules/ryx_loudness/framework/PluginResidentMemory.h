#pragma once

// Mapping memory before the audio thread needs it. Fresh heap pages (calloc'd rings, reserved
// vector capacity, uncleared blocks) are only reserved address space until their first write,
// which then costs the writing thread a page fault: a trip into the kernel that an audio
// thread must not take. `map` makes such memory resident on the calling thread, off the audio
// thread, without changing a byte of it.

#include <cstddef>

namespace ryx
{
struct PluginResidentMemory
{
    /** Makes every page that [data, data + bytes) touches resident and writable; the contents
        stay as they are (also the bytes of neighbouring objects on the first and last page).
        Allocates nothing; the memory must stay owned by nobody else's writes while it runs. */
    static void map(void* data, std::size_t bytes) noexcept;

    /** `map` for `count` values of an array. */
    template <typename T> static void mapValues(T* values, std::size_t count) noexcept
    {
        map(static_cast<void*>(values), count * sizeof(T));
    }

    /** Maps the storage of a fixed-capacity ring (a boost::circular_buffer) by writing every
        free slot once with a value-initialised entry and taking it out again: the held entries
        stay as they are. */
    template <typename Ring> static void mapRing(Ring& ring)
    {
        const auto held = ring.size();
        while (!ring.full())
            ring.push_back(typename Ring::value_type{});
        while (ring.size() > held)
            ring.pop_back();
    }
};
} // namespace ryx
