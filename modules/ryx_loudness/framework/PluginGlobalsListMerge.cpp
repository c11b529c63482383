/*
 * Merges JSON lists when settings are loaded and again when they are written. Loading matches
 * entries by name, so a built-in entry replaces a stored namesake; writing compares whole entries
 * as compact JSON, so an edited entry counts as a new one.
 */
#include "PluginGlobalsListMerge.h"

namespace ryx::PluginGlobalsListMerge
{
namespace
{
juce::String entryText(const juce::var& entry)
{
    return juce::JSON::toString(entry, true);
}

bool isUserEntry(const juce::var& entry)
{
    return static_cast<bool>(entry.getProperty("user", false));
}
} // namespace

bool isListDocument(const juce::var& document, const juce::String& key)
{
    return getList(document, key) != nullptr;
}

juce::Array<juce::var>* getList(const juce::var& document, const juce::String& key)
{
    auto* object = document.getDynamicObject();
    if (object == nullptr)
        return nullptr;
    // Points into the document's shared object, not a copy, so changes made through it alter the
    // document despite the const parameter.
    return object->getProperty(key).getArray();
}

juce::String getEntryName(const juce::var& entry)
{
    if (!entry.isObject())
        return {};
    return entry.getProperty("name", {}).toString();
}

juce::var mergeWithBuiltIn(const juce::var& storedDocument, const juce::var& builtInDocument,
                           const juce::String& key)
{
    auto* builtInList = getList(builtInDocument, key);
    auto* storedList = getList(storedDocument, key);
    if (builtInList == nullptr || storedList == nullptr)
        return builtInDocument;

    juce::Array<juce::var> merged;
    juce::StringArray names;
    for (const auto& entry : *builtInList)
    {
        merged.add(entry);
        const auto name = getEntryName(entry);
        if (name.isNotEmpty())
            names.addIfNotAlreadyThere(name);
    }
    // Built-in A, B with stored user entries B, C and non-user D gives A, B, C. Nameless user
    // entries stay, since empty names are not collected.
    for (const auto& entry : *storedList)
        if (!names.contains(getEntryName(entry)) && isUserEntry(entry))
            merged.add(entry);

    // The deep copy keeps the stored document unchanged and carries over its other root
    // properties.
    auto result = storedDocument.clone();
    result.getDynamicObject()->setProperty(key, merged);
    return result;
}

juce::StringArray getEntryTexts(const juce::var& document, const juce::String& key)
{
    juce::StringArray texts;
    if (auto* list = getList(document, key))
        for (const auto& entry : *list)
            texts.add(entryText(entry));
    return texts;
}

int addEntriesOfOthers(juce::var& ourDocument, const juce::var& diskDocument, const juce::StringArray& seen,
                       const juce::String& key)
{
    auto* disk = getList(diskDocument, key);
    if (disk == nullptr)
        return 0;
    if (getList(ourDocument, key) == nullptr)
    {
        // Nothing of ours to write under this key: keep what is stored.
        ourDocument = diskDocument.clone();
        return disk->size();
    }
    auto* ours = getList(ourDocument, key);

    auto ourTexts = getEntryTexts(ourDocument, key);
    int added = 0;
    for (const auto& entry : *disk)
    {
        if (!isUserEntry(entry))
            continue;
        const auto text = entryText(entry);
        // With user entries A, B, C on disk, A, B in seen and only A in ours, B stays removed, C
        // is added and the result is 1.
        if (seen.contains(text) || ourTexts.contains(text))
            continue;
        ours->add(entry.clone());
        // Recording the text stops a duplicate on disk from being added twice.
        ourTexts.add(text);
        ++added;
    }
    return added;
}
} // namespace ryx::PluginGlobalsListMerge
