/*
 * Keeps the test HOME path in one function-local static, which main sets before any test runs, and
 * builds the temporary folders below it.
 */
#include "support/TestHelpers.h"

#include <cstdlib>

namespace ryx::test
{
namespace
{
std::string& homePath()
{
    static std::string path;
    return path;
}
} // namespace

juce::File testHome()
{
    return juce::File(homePath());
}

void setTestHome(const std::string& path)
{
    homePath() = path;
}

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0;
}

ScopedTempFolder::ScopedTempFolder()
    : folder(testHome().getChildFile("tmp").getNonexistentChildFile("folder", {}, false))
{
    // Picking a free name creates nothing on disk.
    folder.createDirectory();
}

ScopedTempFolder::~ScopedTempFolder()
{
    folder.deleteRecursively();
}
} // namespace ryx::test
