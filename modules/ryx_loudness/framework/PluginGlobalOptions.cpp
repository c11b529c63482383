/*
 * Both objects are function-local statics, built on first use, which C++ makes thread-safe.
 */
#include "PluginGlobalOptions.h"

namespace ryx
{
PluginGlobalOptions& PluginGlobalOptions::get() noexcept
{
    static PluginGlobalOptions options;
    return options;
}

std::mutex& PluginGlobalOptions::mutex() noexcept
{
    static std::mutex globalOptionsMutex;
    return globalOptionsMutex;
}
} // namespace ryx
