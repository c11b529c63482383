#pragma once

// Marker base of objects whose allocations a debugging build may watch. It has no members and
// no virtual functions; release builds watch nothing.

namespace ryx
{
/** Empty marker base: an object that takes part in allocation monitoring. */
struct PluginAllocMonitor
{
};
} // namespace ryx
