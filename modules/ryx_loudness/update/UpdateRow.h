#pragma once

// One product of the maker's update information: name, latest version, download address.

#include <string>
#include <utility>

namespace ryx
{
/** Three UTF-8 texts, as the update information lists them. */
struct UpdateRow
{
    UpdateRow() = default;
    UpdateRow(std::string nameToUse, std::string versionToUse, std::string downloadToUse)
        : name(std::move(nameToUse))
        , version(std::move(versionToUse))
        , download(std::move(downloadToUse))
    {
    }

    std::string name;     // product name as the endpoint lists it
    std::string version;  // latest version
    std::string download; // download address

    bool operator==(const UpdateRow& other) const
    {
        return name == other.name && version == other.version && download == other.download;
    }
};
} // namespace ryx
