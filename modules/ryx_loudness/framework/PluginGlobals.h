#pragma once

// Per-installation settings of a product: the per-user settings file, the simple global options
// and the JSON lists (presets, themes, shaders, legacy parameter ids, channel arrangements).

#include <ryx_loudness/framework/PluginGlobalsListMerge.h>

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace ryx
{
/** Holder of the global settings of one engine instance.

    Every engine owns one; each has its own handle on the product's settings file
    "<product>.global.settings" (an XML property file in the folder "<product>" of the user's
    application-data folder). openSettings() reads it, save() writes it; the simple options
    live in the process-wide PluginGlobalOptions, the JSON documents belong to this object.

    All operations run on the message thread; the documents are not guarded. */
class PluginGlobals
{
public:
    /** The built-in JSON texts, each an object holding its root key. */
    struct BuiltInTexts
    {
        juce::String presets;         // {"presets": [...]}
        juce::String themes;          // {"themes": [...]}
        juce::String shaders;         // {"shaders": {...}}
        juce::String paramsMigration; // {"paramsMigration": {...}}
        juce::String channelArrangementPresets = R"({"channelArrangementPresets": []})";
        juce::String channelArrangementDefaults = R"({"channelArrangementDefaults": {"counts": []}})";

        /** The texts embedded in this product (presets_json, themes_json, shaders_json,
            params_migration_json, channel_arrangement_*_json); a missing resource gives the
            empty form of its document. */
        static BuiltInTexts fromEmbeddedResources();
    };

    /** productName names the settings folder and file ("Ryx Quelvano"). The file lives in
        settingsFolder when one is given (the self tests' engines keep theirs apart from the
        user's), else in the folder productName of the user's application-data folder. Nothing
        is read yet. */
    PluginGlobals(const juce::String& productName, BuiltInTexts builtInTexts,
                  const juce::File& settingsFolder = {});
    /** Closes the settings (closeSettings) when they are still open. */
    virtual ~PluginGlobals();

    PluginGlobals(const PluginGlobals&) = delete;
    PluginGlobals& operator=(const PluginGlobals&) = delete;

    //==============================================================================================
    /** Opens the per-user settings file and calls the virtual load(). A file that exists but
        cannot be read is moved aside (renamed) and the defaults are used; the result then fails
        with a message saying so, which also goes to the standard error stream. */
    juce::Result openSettings();

    /** Saves (the virtual save()) and releases the settings file; returns the write result.
        Does nothing and succeeds when the settings are not open. */
    juce::Result closeSettings();

    /** Read-only settings are read as usual but never written (a self-test run leaves the
        user's file as it was). Set before openSettings(). */
    void setSettingsReadOnly(bool readOnlyToUse) noexcept { readOnly = readOnlyToUse; }
    bool isSettingsReadOnly() const noexcept { return readOnly; }

    /** True between openSettings() and closeSettings(). */
    bool isOpen() const noexcept { return userSettings != nullptr; }

    /** The settings file (valid once opened). */
    juce::File getSettingsFile() const;

    /** The text stored under `key` in the open settings file, or `fallback` when the settings
        are not open or hold no such key. Read-only; message thread. */
    juce::String getStoredText(const juce::String& key, const juce::String& fallback) const;

    /** What the last openSettings() found: ok, or the problems met (one per line). */
    juce::Result getLoadResult() const;
    /** The result of the last write of the settings file. */
    juce::Result getWriteResult() const { return writeResult; }

    /** Reads every key into the global options and the documents. Holds the global options mutex. */
    virtual void load();
    /** Writes every key, merges the preset, theme and channel-arrangement lists with what other
        instances stored meanwhile, and writes the file at once. A failed write is recorded
        (getWriteResult) and reported on the standard error stream. */
    virtual void save();

    //==============================================================================================
    /** The documents, void until load(): {"presets": [...]}, {"themes": [...]} and so on; the
        default preset is an entry object or void. */
    const juce::var& getDefaultPreset() const noexcept { return defaultPreset; }
    const juce::var& getPresets() const noexcept { return presets; }
    const juce::var& getThemes() const noexcept { return themes; }
    const juce::var& getShaders() const noexcept { return shaders; }
    const juce::var& getParamsMigration() const noexcept { return paramsMigration; }
    const juce::var& getChannelArrangementPresets() const noexcept { return channelArrangementPresets; }
    const juce::var& getChannelArrangementDefaults() const noexcept { return channelArrangementDefaults; }

    /** Replace the list under "presets" / "themes" / "channelArrangementPresets" (no save). */
    void setPresets(const juce::var& list);
    void setThemes(const juce::var& list);
    void setChannelArrangementPresets(const juce::var& list);

    /** Replaces the default preset by an entry and saves at once. */
    void setDefaultPreset(const juce::var& entry);
    /** Removes the default preset and saves at once. */
    void clearDefaultPreset();

    /** Put the built-in preset / theme list back (no save). */
    void resetPresetsToDefaults();
    void resetThemesToDefaults();

    const BuiltInTexts& getBuiltInTexts() const noexcept { return builtIn; }

    //==============================================================================================
    /** The axis-label scale of the global options as a factor ("125%" gives 1.25, "" gives 1). */
    static float getScaleFactorAxis();

    /** Legacy preset keys: a key holding an old index (decimal) is replaced by the parameter id
        at that index of the int / float / bool list; false (key unchanged) when out of range. */
    bool migrateIntParamKey(juce::String& key) const;
    bool migrateFloatParamKey(juce::String& key) const;
    bool migrateBoolParamKey(juce::String& key) const;

    const std::vector<juce::String>& getLegacyIntParamIds() const noexcept { return legacyIntParamIds; }
    const std::vector<juce::String>& getLegacyFloatParamIds() const noexcept { return legacyFloatParamIds; }
    const std::vector<juce::String>& getLegacyBoolParamIds() const noexcept { return legacyBoolParamIds; }

protected:
    /** The open property file, or null. */
    juce::PropertiesFile* getUserSettings() const noexcept { return userSettings; }

    /** Reads a JSON-valued key into a document; with a built-in text, a stored list is merged
        with the built-in one (built-in entries first; stored entries kept only when "user"). */
    void loadJsonSetting(juce::var& document, const juce::String& key, const juce::String* builtInText);

    /** Records a problem met while loading (kept in getLoadResult, written to stderr). */
    void reportLoadProblem(const juce::String& message);

    /** Keeps a copy of the settings file beside it (once per load) so nothing stored is lost
        when a part of it cannot be used; returns the copy (or an empty File on failure). */
    juce::File keepCopyAside();

    /** Stores a document as JSON text (the empty text when void). */
    void writeJsonValue(const juce::String& key, const juce::var& document);

private:
    void writeSettingsFile();
    void mergeListsFromDisk();
    void rememberStoredLists();
    static bool migrateKey(juce::String& key, const std::vector<juce::String>& ids);

    juce::String productName;
    juce::File settingsFolder;
    BuiltInTexts builtIn;

    juce::ApplicationProperties applicationProperties;
    juce::PropertiesFile* userSettings = nullptr;

    juce::var defaultPreset, presets, themes, shaders, paramsMigration, channelArrangementPresets,
        channelArrangementDefaults;
    std::vector<juce::String> legacyIntParamIds, legacyFloatParamIds, legacyBoolParamIds;

    /** Entries of the mergeable lists as last seen on disk (read or written), per key. */
    PluginGlobalsListMerge::Snapshot storedLists;

    juce::StringArray loadProblems;
    juce::File copyAside;
    bool writeBlocked = false;
    bool readOnly = false;
    juce::Result writeResult = juce::Result::ok();
};
} // namespace ryx
