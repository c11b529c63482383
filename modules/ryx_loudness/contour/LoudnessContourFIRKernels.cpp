/*
 * Gives access to the kernel directory embedded in the program. The blob's header is checked once,
 * on first use, and the result is shared by the count getters and `getEntry`. Records are pointers
 * into the blob, so nothing is copied or freed. A blob that fails the check leaves both counts at
 * 0, which makes `getEntry` return an empty record for any index.
 */
#include <ryx_loudness/contour/LoudnessContourFIRKernels.h>

#include <RyxProduct.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Generated blob of the gain and contour products (tools/kernels); absent in the limiter.
extern "C" const unsigned char ryx_contour_kernel_blob_begin[];
extern "C" const unsigned char ryx_contour_kernel_blob_end[];

namespace ryx::LoudnessContourKernels
{
namespace
{
constexpr bool hasKernels = RyxProduct::firContour;
constexpr std::uint32_t blobMagic = 0x4B585952u; // "RYXK"
constexpr std::size_t headerBytes = 16;

struct Blob
{
    const unsigned char* begin = nullptr;
    std::size_t size = 0;
    std::uint32_t entries = 0, sets = 0;
};

// Assembling the value byte by byte works at any alignment and host byte order. The casts come
// before the shifts because a top byte of 128 or more would overflow a signed int.
std::uint32_t readU32(const unsigned char* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

Blob openBlob() noexcept
{
    Blob blob;
    // In a product without kernels this branch is discarded, so the two blob symbols need no
    // definition at link time.
    if constexpr (hasKernels)
    {
        const auto size =
            static_cast<std::size_t>(ryx_contour_kernel_blob_end - ryx_contour_kernel_blob_begin);
        if (size < headerBytes || readU32(ryx_contour_kernel_blob_begin) != blobMagic ||
            readU32(ryx_contour_kernel_blob_begin + 4) != 1u)
            return blob;
        const std::uint32_t entries = readU32(ryx_contour_kernel_blob_begin + 8);
        const std::uint32_t sets = readU32(ryx_contour_kernel_blob_begin + 12);
        // The directory must fit behind the header at 8 bytes per record: 495 entries with 2 sets
        // need 16 + 7920 = 7936 bytes.
        if (sets > 2 || headerBytes + std::size_t{entries} * sets * 8 > size)
            return blob;
        blob = {ryx_contour_kernel_blob_begin, size, entries, sets};
    }
    return blob;
}

const Blob& getBlob() noexcept
{
    static const Blob blob = openBlob();
    return blob;
}
} // namespace

int getEntryCount() noexcept
{
    return static_cast<int>(getBlob().entries);
}

int getSetCount() noexcept
{
    return static_cast<int>(getBlob().sets);
}

LoudnessKernelRecord getEntry(int entry, int set) noexcept
{
    const Blob& blob = getBlob();
    if (entry < 0 || set < 0 || static_cast<std::uint32_t>(entry) >= blob.entries ||
        static_cast<std::uint32_t>(set) >= blob.sets)
        return {};
    // The sets of one entry lie side by side: with two sets, entry 3 of set 1 starts at byte 16 +
    // (3 x 2 + 1) x 8 = 72.
    const unsigned char* slot =
        blob.begin + headerBytes + (std::size_t(entry) * blob.sets + std::size_t(set)) * 8;
    const std::uint32_t offset = readU32(slot), byteSize = readU32(slot + 4);
    // A record needs the gain value and at least one tap, 4-byte alignment and to lie inside the blob.
    if (byteSize < 8 || offset % 4 != 0 || std::size_t{offset} + byteSize > blob.size)
        return {};
    return {reinterpret_cast<const float*>(blob.begin + offset), static_cast<int>(byteSize)};
}
} // namespace ryx::LoudnessContourKernels
