#pragma once

// What the preset and theme stores need of the engine that owns them.

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginGlobals.h>

#include <functional>
#include <mutex>

namespace ryx
{
/** The owner of a preset store and a theme store: its parameter store, its global settings
    (the "presets", "themes" and default-preset documents and the legacy key lists) and the
    suspension of its block processing.

    The engine implements this once for both stores. It also holds the lock that serialises
    every store operation of this owner (the host's program-change thread and the message
    thread may call at once): entries of the global lists are changed in place by the
    migration of legacy entries. */
class LoudnessPresetsHost
{
public:
    virtual ~LoudnessPresetsHost() = default;

    /** The parameter store that presets are applied to and matched against. */
    virtual LoudnessParams& getPresetParams() = 0;
    /** The global settings holding the preset and theme lists (loaded before first use). */
    virtual PluginGlobals& getPresetGlobals() = 0;
    /** Runs the task with the block processing suspended: no audio block runs in the engine
        while it runs (a running block is waited for first). Calling thread. */
    virtual void runWithProcessingSuspended(const std::function<void()>& task) = 0;

    /** Held by every store operation; recursive, so a store may call the other store. Taken
        before the processing is suspended, never on the audio thread. */
    std::recursive_mutex& getPresetsMutex() noexcept { return presetsMutex; }

private:
    std::recursive_mutex presetsMutex;
};
} // namespace ryx
