#pragma once

// A started bundle as a host sees it: ACFStartup, the registered descriptor, the one component
// and its class factory; ACFShutdown when the session ends.

#include "AaxHarnessBundle.h"

#include <RyxAaxInterface.h>

#include <string>

namespace ryx::aaxharness
{
class AaxHarnessSession
{
public:
    /** Starts and registers; ok() tells whether every step succeeded, error() why not. */
    explicit AaxHarnessSession(const AaxHarnessBundle& bundle);
    /** Shuts the bundle down (instances must be gone). */
    ~AaxHarnessSession();

    AaxHarnessSession(const AaxHarnessSession&) = delete;
    AaxHarnessSession& operator=(const AaxHarnessSession&) = delete;

    bool ok() const noexcept { return error_.empty(); }
    const std::string& error() const noexcept { return error_; }

    const AaxHarnessBundle& bundle() const noexcept { return bundle_; }
    const RyxAaxPluginDescriptor& descriptor() const noexcept { return *descriptor_; }
    const RyxAaxComponentInfo& component() const noexcept { return component_; }
    const RyxAaxClassFactory& factory() const noexcept { return factory_; }

    /** Descriptor index of a parameter id, -1 when there is none. */
    int findParameter(const std::string& id) const;
    /** The normalised value of a plain one, by the parameter's range (snapped to its interval). */
    static float toNormalised(const RyxAaxParameterInfo& parameter, float plain);
    /** The plain value of a normalised one. */
    static float toPlain(const RyxAaxParameterInfo& parameter, float normalised);

    /** The result of ACFShutdown in the destructor, for a caller that ends the session early. */
    int32_t end();

private:
    const AaxHarnessBundle& bundle_;
    bool started = false;
    std::string error_;
    const RyxAaxPluginDescriptor* descriptor_ = nullptr;
    RyxAaxComponentInfo component_{};
    RyxAaxClassFactory factory_{};
};
} // namespace ryx::aaxharness
