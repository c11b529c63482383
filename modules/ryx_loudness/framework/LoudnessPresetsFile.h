#pragma once

// "*.preset" and "*.theme" files: a JSON array of preset or theme entries.

#include <juce_core/juce_core.h>

namespace ryx
{
/** Import and export of entry lists. Every failure comes back as a failed result with a message
    naming the problem and the file; a failed read leaves the output untouched and a failed
    write leaves an existing file unchanged. Caller's thread (message thread). */
namespace LoudnessPresetsFile
{
/** Files larger than this (bytes) are refused unread. */
constexpr juce::int64 maxFileSize = 8 * 1024 * 1024;

/** Checks the form of one entry: an object whose "name", "category", "description" and
    "themeNameHint" are texts, "tags" an array of texts, "user" a boolean, "options" an object
    and the three parameter maps objects of numbers ("parametersBool": booleans). Fields it
    does not know are allowed. Returns an empty text when sound, else what is wrong. */
juce::String checkEntry(const juce::var& entry);

/** Reads a list of entries. Refuses a missing or oversized file, text that is not JSON, JSON
    that is not an array and any entry that checkEntry refuses. */
juce::Result readEntries(const juce::File& file, juce::Array<juce::var>& entries);

/** Writes the entries as a JSON array (through a temporary file beside the target). Refuses a
    missing parent folder and entries that checkEntry refuses. */
juce::Result writeEntries(const juce::File& file, const juce::Array<juce::var>& entries);
} // namespace LoudnessPresetsFile
} // namespace ryx
