#pragma once

// Marker base of the framework's top-level objects (the engine lists it first). It has no
// members and no virtual functions, so it adds nothing to the object's size or layout.

namespace ryx
{
/** Empty marker base: identifies a plug-in framework object. */
struct PluginBase
{
};
} // namespace ryx
