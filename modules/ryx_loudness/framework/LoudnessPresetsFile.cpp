/*
 * Converts between files and entry lists, with one form check guarding both directions: an entry
 * that may be written also passes the form check when it is read. Each check returns an empty text
 * for a sound value and a description otherwise; readers and writers wrap that text with the entry
 * number and the path. Reading goes through size, bytes, text and parsed JSON in turn and stops at
 * the first failure.
 */
#include <ryx_loudness/framework/LoudnessPresetsFile.h>

namespace ryx::LoudnessPresetsFile
{
namespace
{
juce::String checkMap(const juce::var& map, const char* key, bool booleans)
{
    // An absent map arrives here as void and counts as sound. A JSON null also parses to void, so
    // it passes too.
    if (map.isVoid())
        return {};
    auto* object = map.getDynamicObject();
    if (object == nullptr)
        return juce::String("\"") + key + "\" is not an object";
    for (const auto& property : object->getProperties())
    {
        const auto& value = property.value;
        // Types are strict in both directions: true inside "parametersInt" is refused, and so is 1
        // inside "parametersBool".
        const bool sound = booleans ? value.isBool() : (value.isInt() || value.isInt64() || value.isDouble());
        if (!sound)
            return juce::String("\"") + key + "\".\"" + property.name.toString() + "\" is not a " +
                   (booleans ? "boolean" : "number");
    }
    return {};
}
} // namespace

juce::String checkEntry(const juce::var& entry)
{
    // A var can hold a reference-counted object that is not a DynamicObject, so isObject alone
    // would not prove that properties can be read.
    if (!entry.isObject() || entry.getDynamicObject() == nullptr)
        return "entry is not an object";
    // Only fields that are present are checked, so an entry without a name passes, while a name of
    // null is refused.
    for (const char* key : {"name", "category", "description", "themeNameHint"})
        if (entry.hasProperty(key) && !entry[key].isString())
            return juce::String("\"") + key + "\" is not a text";
    if (entry.hasProperty("tags"))
    {
        auto* tags = entry["tags"].getArray();
        if (tags == nullptr)
            return "\"tags\" is not an array";
        for (const auto& tag : *tags)
            if (!tag.isString())
                return "\"tags\" holds something other than texts";
    }
    if (entry.hasProperty("user") && !entry["user"].isBool())
        return "\"user\" is not a boolean";
    if (entry.hasProperty("options") && entry["options"].getDynamicObject() == nullptr)
        return "\"options\" is not an object";
    for (auto [key, booleans] : {std::pair{"parametersInt", false}, std::pair{"parametersFloat", false},
                                 std::pair{"parametersBool", true}})
        if (auto problem = checkMap(entry.getProperty(key, {}), key, booleans); problem.isNotEmpty())
            return problem;
    return {};
}

juce::Result readEntries(const juce::File& file, juce::Array<juce::var>& entries)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || !file.existsAsFile())
        return juce::Result::fail("Preset file does not exist: " + path);
    // The size is tested before loading, which keeps a huge file out of memory and the byte count
    // within the int cast below.
    if (file.getSize() > maxFileSize)
        return juce::Result::fail("Preset file is too large: " + path);
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return juce::Result::fail("Failed to read preset file: " + path);
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(data.getData()), static_cast<int>(data.getSize()));
    juce::var parsed;
    if (auto result = juce::JSON::parse(text, parsed); result.failed())
        return juce::Result::fail("Preset file is not valid JSON (" + result.getErrorMessage() +
                                  "): " + path);
    auto* list = parsed.getArray();
    if (list == nullptr)
        return juce::Result::fail("Preset file does not hold a list of entries: " + path);
    // One malformed entry refuses the whole list. Messages count from 1, so index 0 is reported as
    // entry 1.
    for (int i = 0; i < list->size(); ++i)
        if (auto problem = checkEntry(list->getReference(i)); problem.isNotEmpty())
            return juce::Result::fail("Preset file entry " + juce::String(i + 1) + " is malformed (" +
                                      problem + "): " + path);
    entries = *list;
    return juce::Result::ok();
}

juce::Result writeEntries(const juce::File& file, const juce::Array<juce::var>& entries)
{
    // All entries are checked before the disk is touched.
    for (int i = 0; i < entries.size(); ++i)
        if (auto problem = checkEntry(entries.getReference(i)); problem.isNotEmpty())
            return juce::Result::fail("Refusing to write malformed entry " + juce::String(i + 1) + " (" +
                                      problem + "): " + file.getFullPathName());
    const auto parent = file.getParentDirectory();
    if (!parent.isDirectory())
        return juce::Result::fail("Preset file directory does not exist: " + parent.getFullPathName());
    const auto text = juce::JSON::toString(juce::var(entries));
    // The two false flags select UTF-8 without a byte order mark, which is the encoding
    // readEntries decodes.
    if (file.isDirectory() || !file.replaceWithText(text, false, false, "\n"))
        return juce::Result::fail("Failed to write preset file: " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace ryx::LoudnessPresetsFile
