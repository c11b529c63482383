#pragma once

// A folder of its own for the settings file of one self-test engine, so that test engines never
// read or write the user's per-user settings file.

#include <juce_core/juce_core.h>

namespace ryx
{
class LoudnessTestSettingsFolder
{
public:
    /** Creates a new, empty folder below the system's temporary folder. Any thread. */
    LoudnessTestSettingsFolder();
    /** Deletes the folder with everything in it. */
    ~LoudnessTestSettingsFolder();

    LoudnessTestSettingsFolder(const LoudnessTestSettingsFolder&) = delete;
    LoudnessTestSettingsFolder& operator=(const LoudnessTestSettingsFolder&) = delete;

    const juce::File& getSettingsFolder() const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace ryx
