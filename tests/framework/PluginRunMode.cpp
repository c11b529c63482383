/*
 * Checks how command-line options are recognised and how the run-mode queries follow them. The
 * first tests build a PluginCommandLine and query it directly; the later ones install a list
 * through ScopedCommandLineForTesting and read it back through free functions such as
 * isTestMode(). An injected list holds as long as its scoped object lives, so the queries must run
 * inside that scope.
 */
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
TEST(PluginCommandLine, OptionIsPresentAloneOrWithValue)
{
    // A lookup compares the whole argument, or the part before its '='. No leading dash is
    // required, so the bare word "meter" counts as present, while an empty option matches nothing.
    const PluginCommandLine line({"--test", "--captureName=intro", "--test-substr", "meter", "-x"});
    struct Case
    {
        const char* option;
        bool present;
        const char* value;
    };
    const Case cases[] = {
        {"--test", true, ""},
        {"--captureName", true, "intro"},
        {"--test-substr", true, ""}, // separate values are not taken
        {"meter", true, ""},
        {"--capture", false, ""}, // a prefix of another option does not count
        {"--unit-tests", false, ""},
        {"--tes", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(line.hasOption(c.option), c.present) << c.option;
        EXPECT_EQ(line.getValue(c.option), juce::String(c.value)) << c.option;
    }
}

TEST(PluginCommandLine, ValueKeepsEverythingAfterTheFirstEquals)
{
    const PluginCommandLine line({"--test-junit-path=/tmp/a=b.xml", "--captureName=", "--captureName=late"});
    EXPECT_EQ(line.getValue("--test-junit-path"), "/tmp/a=b.xml");
    EXPECT_TRUE(line.hasOption("--captureName"));
    EXPECT_EQ(line.getValue("--captureName"), ""); // the first occurrence answers
}

TEST(PluginCommandLine, ProcessArgumentsExcludeTheProgramName)
{
    const auto arguments = PluginCommandLine::ofProcess().getArguments();
    for (const auto& argument : arguments)
        EXPECT_FALSE(argument.endsWith("ryx_tests_framework_gain")) << argument;
}

TEST(PluginRunMode, FlagsFollowAnInjectedCommandLine)
{
    struct Case
    {
        juce::StringArray arguments;
        bool unitTests, test, capture;
        const char* captureName;
    };
    // A name option alone also turns capture mode on, with or without a value. "--test=1" counts
    // as "--test", but longer words such as "--testing" set no mode.
    const Case cases[] = {
        {{}, false, false, false, ""},
        {{"--unit-tests"}, true, false, false, ""},
        {{"--test"}, false, true, false, ""},
        {{"--test=1"}, false, true, false, ""},
        {{"--capture"}, false, false, true, ""},
        {{"--captureName=intro"}, false, false, true, "intro"},
        {{"--captureName", "intro"}, false, false, true, ""},
        {{"--null-unit-tests", "--test-thread-count=4", "--testing"}, false, false, false, ""},
        {{"--unit-tests", "--test", "--capture", "--captureName=x y"}, true, true, true, "x y"},
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop body, so one case's arguments are withdrawn before the next
        // case installs its own.
        const ScopedCommandLineForTesting commandLine(c.arguments);
        const auto joined = c.arguments.joinIntoString(" ");
        EXPECT_EQ(isUnitTestMode(), c.unitTests) << joined;
        EXPECT_EQ(isTestMode(), c.test) << joined;
        EXPECT_EQ(isCaptureMode(), c.capture) << joined;
        // The name is a C string, so its characters are compared, not the pointers.
        EXPECT_STREQ(getCaptureName(), c.captureName) << joined;
        EXPECT_EQ(hasCommandLineOption("--null-unit-tests"), c.arguments.contains("--null-unit-tests"))
            << joined;
    }
}

TEST(PluginRunMode, InjectionsNestAndRestore)
{
    // The real command line is not assumed to lack "--test", so its answer is recorded and
    // compared at the end.
    const bool before = isTestMode();
    {
        const ScopedCommandLineForTesting outer({"--test"});
        EXPECT_TRUE(isTestMode());
        {
            // The inner list replaces the outer one instead of adding to it.
            const ScopedCommandLineForTesting inner({"--dump-param-traits"});
            EXPECT_FALSE(isTestMode());
            EXPECT_TRUE(hasCommandLineOption("--dump-param-traits"));
            EXPECT_EQ(getCommandLineValue("--dump-param-traits"), "");
        }
        EXPECT_TRUE(isTestMode());
        EXPECT_FALSE(hasCommandLineOption("--dump-param-traits"));
    }
    EXPECT_EQ(isTestMode(), before);
    EXPECT_FALSE(hasCommandLineOption(nullptr));
}
} // namespace
} // namespace ryx
