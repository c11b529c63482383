#pragma once

// One of our AAX bundles loaded into the harness: the shared object inside
// <Name>.aaxplugin/Contents/x86_64-linux/ and its seven entry points.

#include <RyxAaxInterface.h>

#include <memory>
#include <string>

namespace ryx::aaxharness
{
class AaxHarnessBundle
{
public:
    /** Loads a bundle folder ("Ryx Tarrock.aaxplugin") or the shared object inside it. Null
        with `error` set when the file is missing or lacks an entry point. The object stays
        loaded for the life of the process. */
    static std::unique_ptr<AaxHarnessBundle> open(const std::string& path, std::string& error);

    /** The shared object of a bundle folder; a path that is not a folder is returned as it is. */
    static std::string sharedObjectOf(const std::string& path);

    RyxAaxStartupFunction startup = nullptr;
    RyxAaxShutdownFunction shutdown = nullptr;
    RyxAaxRegisterPluginFunction registerPlugin = nullptr;
    RyxAaxRegisterComponentFunction registerComponent = nullptr;
    RyxAaxGetClassFactoryFunction getClassFactory = nullptr;
    RyxAaxCanUnloadNowFunction canUnloadNow = nullptr;
    RyxAaxGetSDKVersionFunction getSdkVersion = nullptr;

private:
    AaxHarnessBundle() = default;
    void* handle = nullptr;
};

/** The text of a result code ("RYX_AAX_ERROR_MISSING_CALLBACK"). */
const char* resultName(int32_t result) noexcept;
} // namespace ryx::aaxharness
