#pragma once

// The loudness products' global settings: the generic ones plus the range and SPL preset lists,
// the calibration table and the export settings.

#include <ryx_loudness/framework/LoudnessRangePresets.h>
#include <ryx_loudness/framework/PluginGlobals.h>

#include <string>

namespace ryx
{
/** Global settings of one loudness engine.

    Adds to PluginGlobals the five range and SPL preset lists (read from the settings keys
    "source", "target", "visual" and "spl", never written), the calibration document (key
    "calibration", gain and contour products) and the export folder and file-name pattern
    (keys "exportDirectory" and "exportPattern", read and written). Presets are applied to,
    and matched against, the parameters of the target given at construction.

    Message thread only. */
class LoudnessGlobals : public PluginGlobals
{
public:
    /** The built-in texts of the range lists ({"source": [...]} and so on) and of the calibration
        table ({"calibration": {...}}; empty in the limiter product). */
    struct BuiltInTexts
    {
        juce::String source, target, visual, spl, calibration;

        /** The texts embedded in this product (source_json, target_json, visual_json, spl_json and,
            except in the limiter product, calibration_json); a missing list gives its empty form,
            a missing calibration table the empty text. */
        static BuiltInTexts fromEmbeddedResources();
    };

    /** Preset kinds, see LoudnessRangePresets::Kind. */
    using Kind = LoudnessRangePresets::Kind;

    /** The target must outlive this object; it is not used before a preset is applied or matched.
        settingsFolder: see PluginGlobals (empty: the user's folder of the product). */
    LoudnessGlobals(LoudnessRangePresetTarget& target, const juce::String& productName,
                    PluginGlobals::BuiltInTexts genericTexts, BuiltInTexts loudnessTexts,
                    const juce::File& settingsFolder = {});
    /** Saves and closes the settings when they are open. */
    ~LoudnessGlobals() override;

    void load() override;
    void save() override;

    //==============================================================================================
    /** First entry named exactly `name` of a kind's list; void when none. */
    juce::var findRangePreset(const std::string& name, int kind) const;
    /** Sets the parameters of an entry of a kind's list. */
    void applyRangePreset(juce::var entry, int kind);
    /** 1-based position of the first entry of a kind's list matching the parameters, 0 when none. */
    int findMatchingRangePreset(int kind);

    /** A kind's list document (void when the stored text did not parse). */
    const juce::var& getRangePresetList(int kind) const { return rangePresets.getList(kind); }
    int getLastMatch(int kind) const { return rangePresets.getLastMatch(kind); }
    /** The visual range is a custom one; the engine clears it when it resets the range parameters. */
    bool isManualRange() const noexcept { return rangePresets.isManualRange(); }
    void setManualRange(bool manual) noexcept { rangePresets.setManualRange(manual); }

    /** The calibration document {"calibration": {signal: {measurement: value or {weighting: value}}}};
        void in the limiter product or when the stored text did not parse. */
    const juce::var& getCalibration() const noexcept { return calibration; }
    /** One calibration level (dBFS or LUFS); for the measurements "PEAK", "RMS" and "TRUE_PEAK" the
        weighting is ignored. False when the table has no such value. */
    bool getCalibrationLevel(const juce::String& signal, const juce::String& measurement,
                             const juce::String& weighting, double& level) const;

    /** Export folder (full path) and file-name pattern of the audio-file export. */
    const juce::String& getExportDirectory() const noexcept { return exportDirectory; }
    void setExportDirectory(const juce::String& folder) { exportDirectory = folder; }
    const juce::String& getExportPattern() const noexcept { return exportPattern; }
    void setExportPattern(const juce::String& pattern) { exportPattern = pattern; }

    /** The export folder used when none is stored: the user's music folder, or empty. */
    static juce::String getDefaultExportDirectory();
    static constexpr const char* defaultExportPattern = "%filename%-optimized";

    const BuiltInTexts& getLoudnessBuiltInTexts() const noexcept { return builtInLoudness; }

private:
    juce::var readListSetting(const juce::String& key, const juce::String& builtInText);

    LoudnessRangePresetTarget& target;
    BuiltInTexts builtInLoudness;
    LoudnessRangePresets rangePresets;
    juce::var calibration;
    juce::String exportDirectory, exportPattern;
};
} // namespace ryx
