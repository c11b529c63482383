#pragma once

// An owned array of zeroed plain values taken from calloc. Large arrays (meter rings of several
// seconds per channel) come as fresh pages the system zeroes, so making one costs no pass of
// zeros over its memory; the pages are mapped when the array is made, so the audio thread that
// later fills the ring never takes a page fault for it.

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ryx
{
template <typename T> class PluginZeroedBuffer
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                  "zeroed buffers hold plain values whose zero is all bits clear");

public:
    PluginZeroedBuffer() = default;
    explicit PluginZeroedBuffer(std::size_t count) { assignZeroed(count); }
    ~PluginZeroedBuffer() { std::free(ptr); }

    PluginZeroedBuffer(PluginZeroedBuffer&& other) noexcept
        : ptr(std::exchange(other.ptr, nullptr))
        , count(std::exchange(other.count, 0))
    {
    }
    PluginZeroedBuffer& operator=(PluginZeroedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            std::free(ptr);
            ptr = std::exchange(other.ptr, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    PluginZeroedBuffer(const PluginZeroedBuffer& other) { *this = other; }
    PluginZeroedBuffer& operator=(const PluginZeroedBuffer& other)
    {
        if (this != &other)
        {
            assignZeroed(other.count);
            if (count != 0)
                std::memcpy(static_cast<void*>(ptr), other.ptr, count * sizeof(T));
        }
        return *this;
    }

    /** Replaces the contents by `newCount` zeroed values, mapped (allocates; not for the audio
        thread). A buffer of that size already zeroes its own memory instead. Throws std::bad_alloc when
        the memory is not there; the old contents are then gone. */
    void assignZeroed(std::size_t newCount)
    {
        if (newCount == count && ptr != nullptr)
        {
            std::memset(static_cast<void*>(ptr), 0, count * sizeof(T));
            return;
        }
        std::free(ptr);
        ptr = nullptr;
        count = 0;
        if (newCount == 0)
            return;
        ptr = static_cast<T*>(std::calloc(newCount, sizeof(T)));
        if (ptr == nullptr)
            throw std::bad_alloc();
        count = newCount;
        PluginResidentMemory::mapValues(ptr, count);
    }

    T* data() noexcept { return ptr; }
    const T* data() const noexcept { return ptr; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T& operator[](std::size_t i) noexcept { return ptr[i]; }
    const T& operator[](std::size_t i) const noexcept { return ptr[i]; }

private:
    T* ptr = nullptr;
    std::size_t count = 0;
};
} // namespace ryx
