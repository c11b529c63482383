/*
 * Reads one product's settings file into the shared options record and a set of JSON documents,
 * and writes them back. openSettings() moves an unreadable file out of the way, loads the values
 * with defaults or built-in lists filling the gaps, and remembers which list entries the file
 * held. save() rereads the file to take in list entries that other instances wrote meanwhile,
 * using that memory, and then stores and writes the values. Load problems are collected for the
 * caller and printed, and writeBlocked keeps a file that could be neither read nor moved from
 * being overwritten.
 */
#include "PluginGlobals.h"

#include "PluginGlobalOptions.h"

#include <iostream>

namespace ryx
{
namespace
{
// JUCE uses this as the file extension, so a product called Demo is stored in
// Demo.global.settings.
constexpr const char* kSettingsSuffix = "global.settings";

/** Keys whose stored list is merged with the built-in one and with other instances' writes. */
const juce::StringArray& mergedListKeys()
{
    // The order matters: mergeListsFromDisk() pairs these keys by index with its array of
    // documents, so a key added or moved here needs the same change there.
    static const juce::StringArray keys{"presets", "themes", "channelArrangementPresets"};
    return keys;
}

juce::PropertiesFile::Options settingsOptions(const juce::String& productName, const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    // An absolute folder: the per-user application-data folder on every platform, unless the
    // owner chose its own.
    options.folderName = folder != juce::File()
                             ? folder.getFullPathName()
                             : juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                   .getChildFile(productName)
                                   .getFullPathName();
    options.filenameSuffix = kSettingsSuffix;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Written explicitly by save(), so that a failure can be reported.
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// Accepts true and false in any letter case, or an integer where nonzero means true: "1" and "2"
// give true, "0" gives false, while "yes" or an empty value gives the fallback.
bool readBool(const juce::PropertiesFile& settings, const juce::String& key, bool fallback)
{
    if (!settings.containsKey(key))
        return fallback;
    const auto text = settings.getValue(key).trim();
    if (text.equalsIgnoreCase("true"))
        return true;
    if (text.equalsIgnoreCase("false"))
        return false;
    if (text.isEmpty() || !text.containsOnly("+-0123456789"))
        return fallback;
    return text.getIntValue() != 0;
}

// A missing key reads as empty text and so gives the fallback, as does text with any other
// character: "12" is read, "12.5" is not.
int readInt(const juce::PropertiesFile& settings, const juce::String& key, int fallback)
{
    const auto text = settings.getValue(key).trim();
    if (text.isEmpty() || !text.containsOnly("+-0123456789"))
        return fallback;
    return text.getIntValue();
}

// Only an absent key gives the fallback; a stored empty text is returned as it is, which lets a
// cleared file name stay cleared.
juce::String readText(const juce::PropertiesFile& settings, const juce::String& key,
                      const juce::String& fallback)
{
    return settings.containsKey(key) ? settings.getValue(key) : fallback;
}

// Malformed text gives void just as empty text does, and getProperty() on a void value returns its
// default, so callers can chain lookups without a test.
juce::var parseOrVoid(const juce::String& text)
{
    juce::var result;
    if (text.isEmpty() || juce::JSON::parse(text, result).failed())
        return {};
    return result;
}

juce::String timeStamp()
{
    return juce::Time::getCurrentTime().formatted("%Y%m%d-%H%M%S");
}
} // namespace

PluginGlobals::PluginGlobals(const juce::String& productNameToUse, BuiltInTexts builtInTexts,
                             const juce::File& settingsFolderToUse)
    : productName(productNameToUse)
    , settingsFolder(settingsFolderToUse)
    , builtIn(std::move(builtInTexts))
{
}

PluginGlobals::~PluginGlobals()
{
    closeSettings();
}

juce::Result PluginGlobals::openSettings()
{
    // This pointer is not owned: applicationProperties holds the object and deletes it in
    // closeFiles(), so the pointer is dropped first.
    userSettings = nullptr;
    loadProblems.clear();
    copyAside = juce::File();
    writeBlocked = false;

    applicationProperties.closeFiles();
    applicationProperties.setStorageParameters(settingsOptions(productName, settingsFolder));
    userSettings = applicationProperties.getUserSettings();

    const auto file = userSettings->getFile();
    if (file.isDirectory())
    {
        writeBlocked = true;
        reportLoadProblem("The settings path is a folder, not a file: " + file.getFullPathName() +
                          "; the defaults are used and nothing is written there.");
    }
    else if (file.exists() && !userSettings->isValidFile())
    {
        // The time stamp only resolves seconds, so getNonexistentSibling() keeps two files set
        // aside within one second from sharing a name.
        const auto aside = file.getSiblingFile(file.getFileName() + ".unreadable-" + timeStamp())
                               .getNonexistentSibling(false);
        if (file.moveFileTo(aside))
        {
            // The path is free now, so reload() finds no file and the settings count as valid and
            // empty.
            userSettings->reload();
            reportLoadProblem("The settings file could not be read: " + file.getFullPathName() +
                              "; it was moved to " + aside.getFullPathName() + " and the defaults are used.");
        }
        else
        {
            // The unreadable file is still in place and may be the user's only copy, so later
            // saves must not touch it.
            writeBlocked = true;
            reportLoadProblem("The settings file could not be read: " + file.getFullPathName() +
                              "; it could not be moved aside either, so the defaults are used and the file"
                              " is left as it is.");
        }
    }

    load();
    // Must follow the load and precede the first save(), whose merge needs to know what this
    // instance found in the file.
    rememberStoredLists();
    return getLoadResult();
}

juce::Result PluginGlobals::closeSettings()
{
    // A second close, such as the destructor's after an explicit one, ends here and neither saves
    // again nor reports an old failure.
    if (userSettings == nullptr)
        return juce::Result::ok();
    save();
    userSettings = nullptr;
    applicationProperties.closeFiles();
    return writeResult;
}

juce::File PluginGlobals::getSettingsFile() const
{
    return userSettings != nullptr ? userSettings->getFile()
                                   : settingsOptions(productName, settingsFolder).getDefaultFile();
}

juce::String PluginGlobals::getStoredText(const juce::String& key, const juce::String& fallback) const
{
    return userSettings != nullptr ? readText(*userSettings, key, fallback) : fallback;
}

juce::Result PluginGlobals::getLoadResult() const
{
    if (loadProblems.isEmpty())
        return juce::Result::ok();
    return juce::Result::fail(loadProblems.joinIntoString("\n"));
}

void PluginGlobals::reportLoadProblem(const juce::String& message)
{
    loadProblems.add(message);
    std::cerr << productName << ": " << message << std::endl;
}

// Makes at most one copy per openSettings(), shared by all the problems found in that load. An
// empty File means that no copy could be made; the messages then leave out its path, and the next
// problem tries again.
juce::File PluginGlobals::keepCopyAside()
{
    if (copyAside != juce::File())
        return copyAside;
    const auto file = getSettingsFile();
    const auto copy =
        file.getSiblingFile(file.getFileName() + ".unreadable-" + timeStamp()).getNonexistentSibling(false);
    if (file.existsAsFile() && file.copyFileTo(copy))
        copyAside = copy;
    return copyAside;
}

//==================================================================================================
void PluginGlobals::load()
{
    if (userSettings == nullptr)
        return;
    auto& settings = *userSettings;

    // Held until load() returns, including the JSON parsing below. The mutex is not recursive, so
    // nothing called from here may lock it again, as getScaleFactorAxis() does.
    std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    auto& options = PluginGlobalOptions::get();

    const bool fileExists = settings.getFile().existsAsFile();
    const bool presetKeyPresent =
        settings.containsKey("loadPresetVisuals") || settings.containsKey("loadPresetRanges");

    options.renderBPP = readInt(settings, "renderBPP", 8);
    options.velocitySensitiveKnobs = readBool(settings, "velocitySensitiveKnobs", false);
    // The fallback depends on history: with no file and neither preset key, as on a first start,
    // it is true; a file that exists but lacks this key gives false. A file that openSettings()
    // moved aside counts as absent.
    options.resetOnPresetLoad = readBool(settings, "resetOnPresetLoad", !fileExists && !presetKeyPresent);
    options.loadPresetVisuals = readBool(settings, "loadPresetVisuals", true);
    options.loadPresetRanges = readBool(settings, "loadPresetRanges", false);
    options.scaleFactor = readText(settings, "scaleFactor", "100%");
    options.scaleFactorAxis = readText(settings, "scaleFactorAxis", "100%");
    options.meterFilename = readText(settings, "meterFilename", {});
    options.panelFilename = readText(settings, "panelFilename", {});
    options.sliderFilename = readText(settings, "sliderFilename", {});
    options.backgroundFilename = readText(settings, "backgroundFilename", {});
    options.meterExternal = readBool(settings, "meterExternal", false);
    options.panelExternal = readBool(settings, "panelExternal", false);
    options.sliderExternal = readBool(settings, "sliderExternal", false);
    options.backgroundExternal = readBool(settings, "backgroundExternal", false);

    // The null pointer means that there is no built-in text to fall back on, so without a stored
    // value the default preset is void.
    loadJsonSetting(defaultPreset, "defaultPreset", nullptr);
    loadJsonSetting(presets, "presets", &builtIn.presets);
    loadJsonSetting(themes, "themes", &builtIn.themes);
    loadJsonSetting(shaders, "shaders", &builtIn.shaders);
    loadJsonSetting(paramsMigration, "paramsMigration", &builtIn.paramsMigration);
    loadJsonSetting(channelArrangementPresets, "channelArrangementPresets",
                    &builtIn.channelArrangementPresets);
    loadJsonSetting(channelArrangementDefaults, "channelArrangementDefaults",
                    &builtIn.channelArrangementDefaults);

    const auto migration = paramsMigration.getProperty("paramsMigration", {});
    const auto fill = [&migration](const char* property, std::vector<juce::String>& ids)
    {
        // The ids are replaced only when the property is an array; otherwise the previous ones
        // stay. Their order must be kept, because migrateKey() uses an old numeric key as the
        // position in the list.
        if (auto* list = migration.getProperty(property, {}).getArray())
        {
            ids.clear();
            for (const auto& id : *list)
                ids.push_back(id.toString());
        }
    };
    fill("parametersInt", legacyIntParamIds);
    fill("parametersFloat", legacyFloatParamIds);
    fill("parametersBool", legacyBoolParamIds);
}

// Turns one stored text into a document in one of three ways. Without a built-in text the stored
// value is taken alone, or void if it does not parse. Keys outside mergedListKeys() are merged
// without a report when the stored text is bad. List keys are merged too, but a stored text that
// is no list is reported first.
void PluginGlobals::loadJsonSetting(juce::var& document, const juce::String& key,
                                    const juce::String* builtInText)
{
    const auto storedText = userSettings != nullptr ? userSettings->getValue(key) : juce::String();
    juce::var stored;
    const bool parsed = storedText.isNotEmpty() && juce::JSON::parse(storedText, stored).wasOk();

    if (builtInText == nullptr)
    {
        document = parsed ? stored : juce::var();
        if (storedText.isNotEmpty() && !parsed)
        {
            // The copy is taken now because the next save() writes the void document over the bad
            // text.
            const auto copy = keepCopyAside();
            reportLoadProblem("The stored \"" + key + "\" is not valid JSON and was dropped" +
                              (copy != juce::File()
                                   ? "; a copy of the settings file is kept at " + copy.getFullPathName()
                                   : juce::String()));
        }
        return;
    }

    const auto builtInDocument = parseOrVoid(*builtInText);
    if (!mergedListKeys().contains(key))
    {
        // These hold an object under their key: the built-in document is always used.
        document =
            PluginGlobalsListMerge::mergeWithBuiltIn(parsed ? stored : juce::var(), builtInDocument, key);
        return;
    }

    // Empty text is no problem, only a list not stored yet. Text that parses but has the wrong
    // shape is reported like text that does not parse.
    if (storedText.isNotEmpty() && !PluginGlobalsListMerge::isListDocument(stored, key))
    {
        const auto copy = keepCopyAside();
        reportLoadProblem("The stored \"" + key + "\" list could not be read; the built-in list is used" +
                          (copy != juce::File()
                               ? "; a copy of the settings file is kept at " + copy.getFullPathName()
                               : juce::String()));
    }
    document = PluginGlobalsListMerge::mergeWithBuiltIn(parsed ? stored : juce::var(), builtInDocument, key);
}

//==================================================================================================
void PluginGlobals::writeJsonValue(const juce::String& key, const juce::var& document)
{
    // Void becomes empty text, which loadJsonSetting() takes as nothing stored, so a cleared
    // default preset loads as void again without a reported problem.
    if (userSettings != nullptr)
        userSettings->setValue(key, document.isVoid() ? juce::String() : juce::JSON::toString(document));
}

void PluginGlobals::save()
{
    if (userSettings == nullptr)
    {
        writeResult = juce::Result::fail("The settings file is not open");
        return;
    }
    auto& settings = *userSettings;

    // Has to come before the lists are stored below, or entries that other instances added to the
    // file would be overwritten.
    mergeListsFromDisk();
    {
        // The block limits the lock to copying the options, so other threads do not wait for the
        // disk access before and after it.
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        const auto& options = PluginGlobalOptions::get();
        settings.setValue("renderBPP", options.renderBPP);
        settings.setValue("velocitySensitiveKnobs", options.velocitySensitiveKnobs ? "1" : "0");
        settings.setValue("resetOnPresetLoad", options.resetOnPresetLoad ? "1" : "0");
        settings.setValue("loadPresetVisuals", options.loadPresetVisuals ? "1" : "0");
        settings.setValue("loadPresetRanges", options.loadPresetRanges ? "1" : "0");
        settings.setValue("scaleFactor", options.scaleFactor);
        settings.setValue("scaleFactorAxis", options.scaleFactorAxis);
        settings.setValue("meterFilename", options.meterFilename);
        settings.setValue("panelFilename", options.panelFilename);
        settings.setValue("sliderFilename", options.sliderFilename);
        settings.setValue("backgroundFilename", options.backgroundFilename);
        settings.setValue("meterExternal", options.meterExternal ? "1" : "0");
        settings.setValue("panelExternal", options.panelExternal ? "1" : "0");
        settings.setValue("sliderExternal", options.sliderExternal ? "1" : "0");
        settings.setValue("backgroundExternal", options.backgroundExternal ? "1" : "0");
    }
    writeJsonValue("defaultPreset", defaultPreset);
    writeJsonValue("presets", presets);
    writeJsonValue("themes", themes);
    writeJsonValue("paramsMigration", paramsMigration);
    writeJsonValue("channelArrangementPresets", channelArrangementPresets);
    writeJsonValue("channelArrangementDefaults", channelArrangementDefaults);

    writeSettingsFile();
}

void PluginGlobals::mergeListsFromDisk()
{
    const auto file = userSettings->getFile();
    if (writeBlocked || !file.existsAsFile())
        return;

    auto options = settingsOptions(productName, settingsFolder);
    // This second view of the file is for reading only; its destructor must not write anything
    // back.
    options.doNotSave = true;
    juce::PropertiesFile onDisk(file, options);
    if (!onDisk.isValidFile())
        return;

    juce::var* documents[] = {&presets, &themes, &channelArrangementPresets};
    for (int i = 0; i < mergedListKeys().size(); ++i)
    {
        const auto& key = mergedListKeys()[i];
        const auto diskDocument = parseOrVoid(onDisk.getValue(key));
        PluginGlobalsListMerge::addEntriesOfOthers(*documents[i], diskDocument, storedLists[key], key);
    }
}

// Takes the entries from the stored texts, not from the documents in memory, which may also hold
// built-in entries that were never written. It runs after opening and after each successful write;
// a failed write keeps the earlier memory.
void PluginGlobals::rememberStoredLists()
{
    storedLists.clear();
    if (userSettings == nullptr)
        return;
    for (const auto& key : mergedListKeys())
        storedLists[key] =
            PluginGlobalsListMerge::getEntryTexts(parseOrVoid(userSettings->getValue(key)), key);
}

void PluginGlobals::writeSettingsFile()
{
    const auto file = userSettings->getFile();
    // A read-only instance skips the write and still reports success, since nothing went wrong.
    if (readOnly)
    {
        // PropertiesFile saves itself when destroyed if it is still marked as changed, so the mark
        // is cleared or closeFiles() would write the file after all.
        userSettings->setNeedsToBeSaved(false);
        writeResult = juce::Result::ok();
        return;
    }
    if (writeBlocked)
    {
        userSettings->setNeedsToBeSaved(false);
        writeResult = juce::Result::fail("Settings not written: the unreadable file was kept as it is: " +
                                         file.getFullPathName());
        std::cerr << productName << ": " << writeResult.getErrorMessage() << std::endl;
        return;
    }

    if (userSettings->save())
    {
        writeResult = juce::Result::ok();
        rememberStoredLists();
        return;
    }
    // Without this, closing would repeat the failed write with no way to report its result.
    userSettings->setNeedsToBeSaved(false);
    writeResult = juce::Result::fail("Failed to write settings file: " + file.getFullPathName());
    std::cerr << productName << ": " << writeResult.getErrorMessage() << std::endl;
}

//==================================================================================================
void PluginGlobals::setPresets(const juce::var& list)
{
    // Replaces the list inside the existing object, so the change shows through every var that
    // shares the object. It does nothing when the document is not an object, and the file changes
    // only with the next save(). The setters for themes and channel arrangements work the same
    // way.
    if (auto* object = presets.getDynamicObject())
        object->setProperty("presets", list);
}

void PluginGlobals::setThemes(const juce::var& list)
{
    if (auto* object = themes.getDynamicObject())
        object->setProperty("themes", list);
}

void PluginGlobals::setChannelArrangementPresets(const juce::var& list)
{
    if (auto* object = channelArrangementPresets.getDynamicObject())
        object->setProperty("channelArrangementPresets", list);
}

void PluginGlobals::setDefaultPreset(const juce::var& entry)
{
    defaultPreset = entry;
    // Unlike the list setters, this writes the whole settings file at once; the outcome is left in
    // writeResult.
    save();
}

void PluginGlobals::clearDefaultPreset()
{
    defaultPreset = juce::var();
    save();
}

void PluginGlobals::resetPresetsToDefaults()
{
    // The built-in text is parsed anew each time, so the restored list shares nothing with the
    // edited one. As with setPresets(), saving is left to the caller.
    setPresets(parseOrVoid(builtIn.presets).getProperty("presets", {}));
}

void PluginGlobals::resetThemesToDefaults()
{
    setThemes(parseOrVoid(builtIn.themes).getProperty("themes", {}));
}

//==================================================================================================
float PluginGlobals::getScaleFactorAxis()
{
    juce::String text;
    {
        std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        text = PluginGlobalOptions::get().scaleFactorAxis;
    }
    // The percent sign is optional: "150%" and "150" both give 1.5. An empty text or a lone "%"
    // gives 1.
    const auto number = text.upToFirstOccurrenceOf("%", false, false);
    if (number.isEmpty())
        return 1.0f;
    return static_cast<float>(number.getDoubleValue() / 100.0);
}

// Replaces an old numeric key by the id at that position: with three ids, "2" becomes the third
// one, while "3" and "-1" are left unchanged and return false. Text without a leading number reads
// as 0 and would select the first id, so the key has to be numeric.
bool PluginGlobals::migrateKey(juce::String& key, const std::vector<juce::String>& ids)
{
    const auto index = key.getLargeIntValue();
    if (index < 0 || index >= static_cast<juce::int64>(ids.size()))
        return false;
    key = ids[static_cast<size_t>(index)];
    return true;
}

// Integer, float and bool parameters are numbered separately, so the same old key stands for a
// different parameter in each list and the caller must pick the method by type.
bool PluginGlobals::migrateIntParamKey(juce::String& key) const
{
    return migrateKey(key, legacyIntParamIds);
}

bool PluginGlobals::migrateFloatParamKey(juce::String& key) const
{
    return migrateKey(key, legacyFloatParamIds);
}

bool PluginGlobals::migrateBoolParamKey(juce::String& key) const
{
    return migrateKey(key, legacyBoolParamIds);
}
} // namespace ryx
