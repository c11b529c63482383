/*
 * Walks the libraries loaded in the process and pins those with "/dri/" in their path; without a
 * sanitizer the function body is empty.
 */
#include <ryx_loudness/renderer/LoudnessGraphicsDrivers.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace ryx
{
void keepGraphicsDriversLoaded()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            // RTLD_NOLOAD opens only what is already loaded, and RTLD_NODELETE then keeps it
            // mapped.
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr)
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk; another value would end it at this library.
            return 0;
        },
        nullptr);
#endif
}
} // namespace ryx
