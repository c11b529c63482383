#pragma once

// Compile-time product features as mixins.
//
// A host class lists PluginOptionalBase<Feature, flag> among its bases. With the flag set the
// base is the feature class itself; with the flag clear it is an empty placeholder that adds
// no members (each feature has its own placeholder type so several can be off at once).
// A feature class reaches its host through PluginOptionalFeature<Host, Feature>.

#include <type_traits>

namespace ryx
{
/** Empty stand-in for a feature compiled out. */
template <class Feature>
struct PluginOptionalPlaceholder
{
    static constexpr bool featureEnabled = false;
};

template <class Feature, bool Enabled>
struct PluginOptionalBaseSelect
{
    using type = PluginOptionalPlaceholder<Feature>;
};

template <class Feature>
struct PluginOptionalBaseSelect<Feature, true>
{
    using type = Feature;
};

/** The feature class when Enabled, otherwise an empty placeholder. */
template <class Feature, bool Enabled>
using PluginOptionalBase = typename PluginOptionalBaseSelect<Feature, Enabled>::type;

/** Base of every feature class: gives the feature typed access to its host.
    The host must derive from PluginOptionalBase<Feature, true>. */
template <class Host, class Feature>
class PluginOptionalFeature
{
public:
    static constexpr bool featureEnabled = true;

protected:
    Host& host() noexcept { return static_cast<Host&>(static_cast<Feature&>(*this)); }
    const Host& host() const noexcept { return static_cast<const Host&>(static_cast<const Feature&>(*this)); }
};

/** True when the host was compiled with Feature enabled. */
template <class Host, class Feature>
constexpr bool pluginHasFeature = std::is_base_of_v<Feature, Host>;
} // namespace ryx
