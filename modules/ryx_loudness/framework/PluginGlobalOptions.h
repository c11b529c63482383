#pragma once

// The simple global options: one record per process, shared by every engine instance.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

namespace ryx
{
/** Process-wide display and preset-loading options, loaded from and saved to the per-user
    settings file by PluginGlobals.

    There is exactly one instance (get()); every read and every write of a field, on any
    thread, holds mutex() for the access. The start-up values below are those of a first start. */
struct PluginGlobalOptions
{
    /** Bit depth of the editor's rendering (the settings page offers 8, 16 and 32). */
    std::int32_t renderBPP = 8;
    /** Knobs use velocity-sensitive dragging. */
    bool velocitySensitiveKnobs = false;
    /** All parameters are reset before a preset is applied. */
    bool resetOnPresetLoad = true;
    /** Applying a preset also sets the display parameters. */
    bool loadPresetVisuals = true;
    /** Applying a preset also sets the display ranges. */
    bool loadPresetRanges = false;
    /** User-interface scale as a percentage text ("100%"). */
    juce::String scaleFactor = "100%";
    /** Scale of the visualization's axis labels as a percentage text. */
    juce::String scaleFactorAxis = "100%";
    /** User image files of the four skin textures (empty: none chosen). */
    juce::String meterFilename, panelFilename, sliderFilename, backgroundFilename;
    /** The corresponding user image file is in use instead of the embedded texture. */
    bool meterExternal = false, panelExternal = false, sliderExternal = false, backgroundExternal = false;

    /** The process's one record. Hold mutex() while reading or writing it. */
    static PluginGlobalOptions& get() noexcept;
    /** The global options mutex. */
    static std::mutex& mutex() noexcept;
};
} // namespace ryx
