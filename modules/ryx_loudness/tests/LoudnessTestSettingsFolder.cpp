#include <ryx_loudness/tests/LoudnessTestSettingsFolder.h>

#include <atomic>
#include <unistd.h>

namespace ryx
{
namespace
{
juce::File newTestSettingsFolder()
{
    static std::atomic<int> counter{0};
    const juce::String name = "ryx-selftest-settings-" + juce::String(static_cast<int>(::getpid())) + "-" +
                              juce::String(counter.fetch_add(1));
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
}
} // namespace

LoudnessTestSettingsFolder::LoudnessTestSettingsFolder()
    : folder(newTestSettingsFolder())
{
    // A folder left by an earlier process of the same id starts empty again.
    folder.deleteRecursively();
    folder.createDirectory();
}

LoudnessTestSettingsFolder::~LoudnessTestSettingsFolder()
{
    folder.deleteRecursively();
}
} // namespace ryx
