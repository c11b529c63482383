#pragma once

// A polymorphic marker base: lets diagnostics tell the objects of a class apart by type.

namespace ryx
{
template <class T> class PluginTrace
{
public:
    virtual ~PluginTrace() = default;
};
} // namespace ryx
