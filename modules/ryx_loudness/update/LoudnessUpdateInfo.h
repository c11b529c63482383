#pragma once

// The update information: a JSON object whose "projects" array lists the maker's products,
// each an object with the string members "name", "version" and "download".

#include <ryx_loudness/update/UpdateRow.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace ryx
{
namespace LoudnessUpdateInfo
{
/** The rows of the update information, in array order; entries that are not objects or lack
    a string "name", "version" or "download" are skipped (other members are ignored). Nothing
    when the text is not a JSON object with a "projects" array; an empty array gives no rows. */
std::optional<std::vector<UpdateRow>> parse(const juce::String& text);
} // namespace LoudnessUpdateInfo
} // namespace ryx
