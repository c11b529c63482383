/*
 * Reads the loudness settings from the user's settings, with built-in texts and defaults behind
 * them, and writes back the export values. load() fills the preset lists, the calibration document
 * and the export fields that the other methods work on, so it has to run before they give useful
 * answers. Preset calls are passed to rangePresets together with the target whose parameters they
 * set or compare.
 */
#include "LoudnessGlobals.h"

#include <RyxProduct.h>

namespace ryx
{
LoudnessGlobals::LoudnessGlobals(LoudnessRangePresetTarget& targetToUse, const juce::String& productName,
                                 PluginGlobals::BuiltInTexts genericTexts, BuiltInTexts loudnessTexts,
                                 const juce::File& settingsFolder)
    : PluginGlobals(productName, std::move(genericTexts), settingsFolder)
    , target(targetToUse)
    , builtInLoudness(std::move(loudnessTexts))
    , rangePresets(RyxProduct::limiterBuild)
{
}

LoudnessGlobals::~LoudnessGlobals()
{
    // Closed here, while the object is still a LoudnessGlobals: from the base destructor a virtual
    // save() would no longer reach the override that stores the export settings.
    closeSettings();
}

juce::var LoudnessGlobals::readListSetting(const juce::String& key, const juce::String& builtInText)
{
    auto* settings = getUserSettings();
    // A stored text wins by its mere presence. If it does not parse, the result is void; the
    // built-in list does not step in.
    const bool stored = settings != nullptr && settings->containsKey(key);
    const auto text = stored ? settings->getValue(key) : builtInText;

    juce::var document;
    if (juce::JSON::parse(text, document).failed())
    {
        if (stored)
            reportLoadProblem("The stored \"" + key +
                              "\" is not valid JSON; that list is left empty"
                              " (the settings file keeps the text as it is)");
        return {};
    }
    return document;
}

void LoudnessGlobals::load()
{
    // The base class loads first. The user settings may still be null afterwards, and then the
    // built-in texts and defaults apply.
    PluginGlobals::load();
    for (int kind = 0; kind < LoudnessRangePresets::kindCount; ++kind)
    {
        const juce::String key = LoudnessRangePresets::getSettingsKey(kind);
        // The last branch takes every remaining kind, so a newly added kind would get the spl text
        // until it has a branch of its own.
        const auto& builtInText = kind == Kind::sourceRange   ? builtInLoudness.source
                                  : kind == Kind::targetRange ? builtInLoudness.target
                                  : kind == Kind::visualRange ? builtInLoudness.visual
                                                              : builtInLoudness.spl;
        rangePresets.setList(kind, readListSetting(key, builtInText));
    }
    if constexpr (!RyxProduct::limiterBuild)
        calibration = readListSetting("calibration", builtInLoudness.calibration);

    auto* settings = getUserSettings();
    // Defaults are set first because they also serve as the fallback for a key that is not stored.
    exportDirectory = getDefaultExportDirectory();
    exportPattern = defaultExportPattern;
    if (settings != nullptr)
    {
        exportDirectory = settings->getValue("exportDirectory", exportDirectory);
        exportPattern = settings->getValue("exportPattern", exportPattern);
    }
}

void LoudnessGlobals::save()
{
    // The values must be set before the base class saves, or they would miss that save.
    if (auto* settings = getUserSettings())
    {
        settings->setValue("exportDirectory", exportDirectory);
        settings->setValue("exportPattern", exportPattern);
    }
    PluginGlobals::save();
}

juce::String LoudnessGlobals::getDefaultExportDirectory()
{
    const auto music = juce::File::getSpecialLocation(juce::File::userMusicDirectory);
    return music == juce::File() ? juce::String() : music.getFullPathName();
}

//==================================================================================================
juce::var LoudnessGlobals::findRangePreset(const std::string& name, int kind) const
{
    return rangePresets.find(name, kind);
}

void LoudnessGlobals::applyRangePreset(juce::var entry, int kind)
{
    rangePresets.apply(std::move(entry), kind, target);
}

int LoudnessGlobals::findMatchingRangePreset(int kind)
{
    return rangePresets.findMatching(kind, target);
}

bool LoudnessGlobals::getCalibrationLevel(const juce::String& signal, const juce::String& measurement,
                                          const juce::String& weighting, double& level) const
{
    // A missing step yields void, and so do the lookups after it, so an absent table or name ends
    // in false without separate checks.
    const auto value =
        calibration.getProperty("calibration", {}).getProperty(signal, {}).getProperty(measurement, {});
    // A plain number is used as it is; an object needs the weighting as one more key. Thus {"RMS":
    // -20} gives -20 for any weighting.
    const auto chosen = value.isObject() ? value.getProperty(weighting, {}) : value;
    // Texts, booleans and void are refused, and level keeps the caller's value.
    if (!(chosen.isDouble() || chosen.isInt() || chosen.isInt64()))
        return false;
    level = static_cast<double>(chosen);
    return true;
}
} // namespace ryx
