#pragma once

// Run-mode flags: options of the process command line (inside a plug-in host, the host's) that
// switch every deliverable into test, capture or unit-test behaviour.
//
// An option is present when an argument equals it or has the form option=value; a value is
// only taken from the option=value form ("--captureName=intro"), never from a separate
// argument. The flags are evaluated once, on first use, and kept for the life of the process.

#include <juce_core/juce_core.h>

namespace ryx
{
/** A list of command-line arguments (without the program name). Immutable; any thread. */
class PluginCommandLine
{
public:
    explicit PluginCommandLine(juce::StringArray arguments);

    /** The arguments of this process: /proc/self/cmdline without the program name, or JUCE's
        application arguments when that cannot be read. Read anew on every call. */
    static PluginCommandLine ofProcess();

    /** True when an argument equals `option` or begins with `option` followed by '='. */
    bool hasOption(const juce::String& option) const;

    /** The text after '=' of the first argument of the form option=value; empty otherwise. */
    juce::String getValue(const juce::String& option) const;

    const juce::StringArray& getArguments() const noexcept { return arguments; }

    /** The file a path given on the command line names: a path beginning with '/' directly,
        any other below the current working directory ("." and ".." resolved). */
    static juce::File resolvePath(const juce::String& path);

private:
    juce::StringArray arguments;
};

/** Whether the option is on the process command line; evaluated anew on every call. */
bool hasCommandLineOption(const char* option);

/** The option's value from its option=value form on the process command line, or empty. */
juce::String getCommandLineValue(const char* option);

/** "--unit-tests": the editor shows the self-test window. Cached; any thread, lock-free. */
bool isUnitTestMode();
/** "--test": long tasks run inline without a progress window. Cached; any thread, lock-free. */
bool isTestMode();
/** "--capture" or "--captureName": a scripted capture run. Cached; any thread, lock-free. */
bool isCaptureMode();
/** The value of "--captureName=", empty when absent. Cached; valid for the life of the process. */
const char* getCaptureName();

/** For tests: while it lives, the process command line reads as `arguments` for the functions
    above, cached flags included. Create and destroy on one thread; other threads may ask
    meanwhile and read the old or the new line (each line stays readable until the process
    ends). Instances nest. */
class ScopedCommandLineForTesting
{
public:
    explicit ScopedCommandLineForTesting(juce::StringArray arguments);
    ~ScopedCommandLineForTesting();

    ScopedCommandLineForTesting(const ScopedCommandLineForTesting&) = delete;
    ScopedCommandLineForTesting& operator=(const ScopedCommandLineForTesting&) = delete;

    struct State;

private:
    std::unique_ptr<State> state;
    State* previous = nullptr;
};
} // namespace ryx
