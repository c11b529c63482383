#pragma once

// Small helpers shared by the tests.

#include <juce_core/juce_core.h>

#include <string>

namespace ryx::test
{
/** The private HOME folder of this test process. */
juce::File testHome();
void setTestHome(const std::string& path);

/** True when an X display is available (editor and OpenGL tests skip without one). */
bool hasDisplay();

/** A fresh, empty folder below the test HOME, removed when the object goes. */
class ScopedTempFolder
{
public:
    ScopedTempFolder();
    ~ScopedTempFolder();
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace ryx::test
