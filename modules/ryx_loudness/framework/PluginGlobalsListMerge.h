#pragma once

// Merge rules of the JSON lists kept in the per-user settings file.

#include <juce_core/juce_core.h>

#include <map>

namespace ryx::PluginGlobalsListMerge
{
/** Entry texts (compact JSON) of the lists last seen on disk, per settings key. */
using Snapshot = std::map<juce::String, juce::StringArray>;

/** True when the document is an object holding an array under `key`. */
bool isListDocument(const juce::var& document, const juce::String& key);

/** The list under `key` of a list document, or null when there is none. */
juce::Array<juce::var>* getList(const juce::var& document, const juce::String& key);

/** An entry's "name" as text (empty for an entry that is not an object). */
juce::String getEntryName(const juce::var& entry);

/** Merge of a stored document with the built-in one, on load.

    When both are list documents under `key`: the result is the stored document whose list
    now holds every built-in entry in built-in order, then the stored entries whose name no
    built-in entry has and whose "user" converts to true. Otherwise the result is the built-in
    document. The documents passed in are not changed. */
juce::var mergeWithBuiltIn(const juce::var& storedDocument, const juce::var& builtInDocument,
                           const juce::String& key);

/** Compact JSON texts of the entries of a list document (empty when it has no list). */
juce::StringArray getEntryTexts(const juce::var& document, const juce::String& key);

/** Merge on write: appends to our list every "user" entry of the disk list that is neither in
    `seen` (entries this instance already knew from disk, so removing them here stays removed)
    nor in our list (compared as compact JSON). Without a list of ours the disk document is taken
    whole. Returns the number of entries added. */
int addEntriesOfOthers(juce::var& ourDocument, const juce::var& diskDocument, const juce::StringArray& seen,
                       const juce::String& key);
} // namespace ryx::PluginGlobalsListMerge
