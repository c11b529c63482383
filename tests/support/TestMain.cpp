// Entry point of every test executable: a private temporary HOME (the engine writes per-user
// settings and must never touch the real ones), JUCE's message manager, then GoogleTest.

#include "support/TestHelpers.h"

#include <ryx_loudness/renderer/LoudnessGraphicsDrivers.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

void installQuietXErrorHandler();

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override
    {
        // Closing JUCE's display unloads the graphics drivers that the tests' contexts loaded.
        ryx::keepGraphicsDriversLoaded();
        juceInit.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-test-home-XXXXXX").string();
    const char* home = mkdtemp(pattern.data());
    if (home == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    ryx::test::setTestHome(home);

    if (std::getenv("DISPLAY") != nullptr)
        installQuietXErrorHandler();

    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
