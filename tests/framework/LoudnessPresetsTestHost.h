#pragma once

// A small owner of a preset and a theme store: its own parameter store and global settings,
// with a count of the processing suspensions.

#include <ryx_loudness/framework/LoudnessPresets.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <atomic>

namespace ryx::test
{
inline juce::var parseJson(const juce::String& text)
{
    return juce::JSON::parse(text);
}

/** Sets the three preset-loading switches and restores them at the end of the scope. */
class ScopedPresetSwitches
{
public:
    ScopedPresetSwitches(bool resetOnLoad, bool visuals, bool ranges)
    {
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        auto& options = PluginGlobalOptions::get();
        saved = options;
        options.resetOnPresetLoad = resetOnLoad;
        options.loadPresetVisuals = visuals;
        options.loadPresetRanges = ranges;
    }
    ~ScopedPresetSwitches()
    {
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        PluginGlobalOptions::get() = saved;
    }

private:
    PluginGlobalOptions saved;
};

/** Owner of both stores over lists given as JSON texts. */
class PresetsTestHost : public LoudnessPresetsHost
{
public:
    PresetsTestHost(const juce::String& presetList,
                    const juce::String& themeList = R"([{"name": "Full Reset"}])")
        : globals("Ryx Presets Test", texts(presetList, themeList))
    {
        globals.openSettings();
    }
    ~PresetsTestHost() override { globals.closeSettings(); }

    LoudnessParams& getPresetParams() override { return params; }
    PluginGlobals& getPresetGlobals() override { return globals; }
    void runWithProcessingSuspended(const std::function<void()>& task) override
    {
        ++suspensions;
        task();
    }

    /** The list entry at a 0-based position. */
    juce::var presetAt(int index) const { return (*globals.getPresets()["presets"].getArray())[index]; }

    LoudnessParams params;
    PluginGlobals globals;
    LoudnessPresets<0> presets{this};
    LoudnessPresets<1> themes{this};
    std::atomic<int> suspensions{0};

private:
    static PluginGlobals::BuiltInTexts texts(const juce::String& presetList, const juce::String& themeList)
    {
        auto result = PluginGlobals::BuiltInTexts::fromEmbeddedResources();
        result.presets = "{\"presets\": " + presetList + "}";
        result.themes = "{\"themes\": " + themeList + "}";
        return result;
    }
};
} // namespace ryx::test
