#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ryx
{
void PluginResidentMemory::map(void* data, std::size_t bytes) noexcept
{
    if (data == nullptr || bytes == 0)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
#ifdef MADV_POPULATE_WRITE
    // The kernel faults the pages in as if written, leaving their contents alone.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    // Each page's first byte written back as it is: on older kernels this faults the page in,
    // and everywhere it is this thread's first write to the page, which under a hypervisor
    // that maps guest pages lazily costs microseconds that the audio thread is spared.
    for (std::uintptr_t at = first; at < end; at += page)
    {
        volatile unsigned char* byte = reinterpret_cast<volatile unsigned char*>(
            at < reinterpret_cast<std::uintptr_t>(data) ? data : reinterpret_cast<void*>(at));
        *byte = *byte;
    }
}
} // namespace ryx
