/*
 * Turns the JSON reply into rows and keeps an unusable document (no value) apart from a valid one
 * without usable entries (an empty vector).
 */
#include <ryx_loudness/update/LoudnessUpdateInfo.h>

namespace ryx::LoudnessUpdateInfo
{
std::optional<std::vector<UpdateRow>> parse(const juce::String& text)
{
    juce::var document;
    if (juce::JSON::parse(text, document).failed() || !document.isObject())
        return std::nullopt;
    // getArray() gives null for a missing member as well as for one of another type, so one test
    // covers both.
    const auto* projects = document.getProperty("projects", {}).getArray();
    if (projects == nullptr)
        return std::nullopt;

    std::vector<UpdateRow> rows;
    for (const auto& project : *projects)
    {
        if (!project.isObject())
            continue;
        // Types are checked, not converted: an entry whose version is the number 2 instead of the
        // text "2" is skipped.
        const auto name = project.getProperty("name", {});
        const auto version = project.getProperty("version", {});
        const auto download = project.getProperty("download", {});
        if (name.isString() && version.isString() && download.isString())
            rows.emplace_back(name.toString().toStdString(), version.toString().toStdString(),
                              download.toString().toStdString());
    }
    return rows;
}
} // namespace ryx::LoudnessUpdateInfo
