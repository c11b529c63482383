#pragma once

// An owned (normally zero-initialised) array of trivially copyable values whose first element lies on a
// 64-byte boundary (cache line and widest SIMD register), for FFT and block-processing buffers.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ryx
{
/** `count` rounded up to a multiple of 32 values: the stride of vectorised sample blocks. */
constexpr int paddedToSimdStride(int count) noexcept
{
    return (count + 31) & ~31;
}

template <typename T> class PluginAlignedBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "aligned buffers hold plain sample values");

public:
    /** Alignment of data() in bytes. */
    static constexpr std::size_t alignment = 64;

    PluginAlignedBuffer() = default;
    explicit PluginAlignedBuffer(std::size_t count) { allocate(count); }
    ~PluginAlignedBuffer() { release(); }

    PluginAlignedBuffer(PluginAlignedBuffer&& other) noexcept
        : ptr(std::exchange(other.ptr, nullptr))
        , count(std::exchange(other.count, 0))
    {
    }
    PluginAlignedBuffer& operator=(PluginAlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            ptr = std::exchange(other.ptr, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    PluginAlignedBuffer(const PluginAlignedBuffer&) = delete;
    PluginAlignedBuffer& operator=(const PluginAlignedBuffer&) = delete;

    /** Replaces the contents by `newCount` zeroed values (allocates; not for the audio thread).
        Without `cleared` the values are left as the allocator gives them: for blocks that are
        always written before they are read, whose pages then stay unmapped until first use. */
    void allocate(std::size_t newCount, bool cleared = true)
    {
        release();
        if (newCount == 0)
            return;
        ptr = static_cast<T*>(::operator new[](newCount * sizeof(T), std::align_val_t{alignment}));
        count = newCount;
        if (cleared)
            clear();
    }

    /** Frees the memory; size() becomes 0. Calling it again does nothing. */
    void release() noexcept
    {
        if (ptr != nullptr)
            ::operator delete[](ptr, std::align_val_t{alignment});
        ptr = nullptr;
        count = 0;
    }

    /** Sets every value to zero (all bits clear). */
    void clear() noexcept
    {
        if (ptr != nullptr)
            std::memset(static_cast<void*>(ptr), 0, count * sizeof(T));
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
