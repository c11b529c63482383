/*
 * Turns a path into a loaded shared object with its entry points resolved, and puts names to
 * result codes. open() finds the object through sharedObjectOf(), loads it, then looks up each
 * export by name. A bundle is handed out only when the whole set was found, so callers can use the
 * function pointers without testing them for null.
 */
#include "AaxHarnessBundle.h"

#include <dlfcn.h>

#include <filesystem>

namespace ryx::aaxharness
{
namespace
{
// Looks up one export and casts it to the type of the member it fills, which the compiler deduces.
// Nothing checks that the exported function really has that signature; it rests on the interface
// header matching the bundle. `error` is written only on failure.
template <typename Function>
bool resolveEntryPoint(void* handle, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr)
        error = std::string("the bundle does not export ") + name;
    return function != nullptr;
}
} // namespace

std::string AaxHarnessBundle::sharedObjectOf(const std::string& path)
{
    const std::filesystem::path bundle(path);
    if (!std::filesystem::is_directory(bundle))
        return path;
    // A path with a trailing slash has an empty filename, so the name is taken from its parent:
    // "Ryx Tarrock.aaxplugin/" still leads to "Ryx Tarrock.so".
    auto name = bundle.filename();
    if (name.empty())
        name = bundle.parent_path().filename();
    return (bundle / "Contents" / "x86_64-linux" / name.replace_extension(".so")).string();
}

std::unique_ptr<AaxHarnessBundle> AaxHarnessBundle::open(const std::string& path, std::string& error)
{
    const auto file = sharedObjectOf(path);
    if (!std::filesystem::is_regular_file(file))
    {
        error = "no bundle at " + file;
        return {};
    }
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a later call.
    // RTLD_LOCAL keeps the exports out of the global scope, so several bundles with the same entry
    // point names can be loaded side by side.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr)
    {
        // dlerror() clears its message when read, so it is called once and the pointer kept; it
        // may also return null.
        const char* why = dlerror();
        error = std::string("cannot load ") + file + ": " + (why != nullptr ? why : "unknown error");
        return {};
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<AaxHarnessBundle> bundle(new AaxHarnessBundle());
    bundle->handle = handle;
    // The chain stops at the first missing export, so `error` names that one.
    if (!resolveEntryPoint(handle, "ACFStartup", bundle->startup, error) ||
        !resolveEntryPoint(handle, "ACFShutdown", bundle->shutdown, error) ||
        !resolveEntryPoint(handle, "ACFRegisterPlugin", bundle->registerPlugin, error) ||
        !resolveEntryPoint(handle, "ACFRegisterComponent", bundle->registerComponent, error) ||
        !resolveEntryPoint(handle, "ACFGetClassFactory", bundle->getClassFactory, error) ||
        !resolveEntryPoint(handle, "ACFCanUnloadNow", bundle->canUnloadNow, error) ||
        !resolveEntryPoint(handle, "ACFGetSDKVersion", bundle->getSdkVersion, error))
        return {};
    return bundle;
}

// Returns string literals, so the pointer stays valid and needs no freeing. A code without a case
// here falls through to the generic text.
const char* resultName(int32_t result) noexcept
{
    switch (result)
    {
        case RYX_AAX_OK:
            return "RYX_AAX_OK";
        case RYX_AAX_ERROR_NOT_STARTED:
            return "RYX_AAX_ERROR_NOT_STARTED";
        case RYX_AAX_ERROR_INVALID_ARGUMENT:
            return "RYX_AAX_ERROR_INVALID_ARGUMENT";
        case RYX_AAX_ERROR_MISSING_CALLBACK:
            return "RYX_AAX_ERROR_MISSING_CALLBACK";
        case RYX_AAX_ERROR_VERSION_MISMATCH:
            return "RYX_AAX_ERROR_VERSION_MISMATCH";
        case RYX_AAX_ERROR_UNKNOWN_CLASS:
            return "RYX_AAX_ERROR_UNKNOWN_CLASS";
        case RYX_AAX_ERROR_UNKNOWN_PARAMETER:
            return "RYX_AAX_ERROR_UNKNOWN_PARAMETER";
        case RYX_AAX_ERROR_NOT_PREPARED:
            return "RYX_AAX_ERROR_NOT_PREPARED";
        case RYX_AAX_ERROR_BLOCK_TOO_LONG:
            return "RYX_AAX_ERROR_BLOCK_TOO_LONG";
        case RYX_AAX_ERROR_BUFFER_TOO_SMALL:
            return "RYX_AAX_ERROR_BUFFER_TOO_SMALL";
        case RYX_AAX_ERROR_STATE_REFUSED:
            return "RYX_AAX_ERROR_STATE_REFUSED";
        case RYX_AAX_ERROR_INSTANCES_ALIVE:
            return "RYX_AAX_ERROR_INSTANCES_ALIVE";
        case RYX_AAX_ERROR_FAILED:
            return "RYX_AAX_ERROR_FAILED";
        default:
            return "unknown result";
    }
}
} // namespace ryx::aaxharness
