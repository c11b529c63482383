/*
 * Answers what the command line asked for: whether an option is present, its value, and the run
 * modes that follow from it. Mode questions read flags worked out once per State, while option
 * questions search the argument list itself. Both look first at one process-wide atomic pointer,
 * through which a scoped object can put its own arguments in place of the real ones; when it is
 * null, the process's command line answers.
 */
#include <ryx_loudness/framework/PluginRunMode.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ryx
{
PluginCommandLine::PluginCommandLine(juce::StringArray args)
    : arguments(std::move(args))
{
}

PluginCommandLine PluginCommandLine::ofProcess()
{
    // Linux lists the arguments here, each ended by a zero byte. Where the file cannot be opened,
    // JUCE's own list is used instead.
    std::ifstream stream("/proc/self/cmdline", std::ios::binary);
    if (stream)
    {
        const std::string raw((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        juce::StringArray args;
        std::size_t start = 0;
        bool first = true;
        while (start < raw.size())
        {
            // For "app\0--test\0" the first pass ends at 3 and skips the program name; the second
            // takes bytes 4 to 9 and leaves start at 11, the size, which ends the loop. Two zero
            // bytes in a row yield an empty argument.
            std::size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            if (!first)
                args.add(juce::String::fromUTF8(raw.data() + start, static_cast<int>(end - start)));
            first = false;
            start = end + 1;
        }
        // A program name without arguments gives a valid empty list; only an empty read falls
        // through to JUCE.
        if (!first)
            return PluginCommandLine(std::move(args));
    }
    return PluginCommandLine(juce::JUCEApplicationBase::getCommandLineParameterArray());
}

bool PluginCommandLine::hasOption(const juce::String& option) const
{
    if (option.isEmpty())
        return false;
    // "--test" matches "--test" and "--test=1" but not "--testing".
    for (const auto& argument : arguments)
        if (argument == option || argument.startsWith(option + "="))
            return true;
    return false;
}

juce::String PluginCommandLine::getValue(const juce::String& option) const
{
    if (option.isEmpty())
        return {};
    const juce::String prefix = option + "=";
    // The first match wins, and "--captureName=a=b" yields "a=b". A bare option gives the same
    // empty string as a missing one.
    for (const auto& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.substring(prefix.length());
    return {};
}

juce::File PluginCommandLine::resolvePath(const juce::String& path)
{
    if (path.startsWithChar('/'))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

struct ScopedCommandLineForTesting::State
{
    explicit State(juce::StringArray args)
        : commandLine(std::move(args))
        , unitTest(commandLine.hasOption("--unit-tests"))
        , test(commandLine.hasOption("--test"))
        , capture(commandLine.hasOption("--capture") || commandLine.hasOption("--captureName"))
        , captureName(commandLine.getValue("--captureName").toStdString())
    {
    }

    // Must stay the first member: the others are initialised from it, in declaration order.
    PluginCommandLine commandLine;
    bool unitTest;
    bool test;
    bool capture;
    std::string captureName;
};

namespace
{
using State = ScopedCommandLineForTesting::State;

std::atomic<State*>& testingState()
{
    static std::atomic<State*> state{nullptr};
    return state;
}

const State& processState()
{
    static const State state(PluginCommandLine::ofProcess().getArguments());
    return state;
}

const State& currentState()
{
    // Acquire pairs with the release half of the constructor's exchange, so the State is seen
    // fully built.
    if (const State* injected = testingState().load(std::memory_order_acquire))
        return *injected;
    return processState();
}

PluginCommandLine currentCommandLine()
{
    if (const State* injected = testingState().load(std::memory_order_acquire))
        return injected->commandLine;
    return PluginCommandLine::ofProcess();
}
} // namespace

bool hasCommandLineOption(const char* option)
{
    return option != nullptr && currentCommandLine().hasOption(juce::String::fromUTF8(option));
}

juce::String getCommandLineValue(const char* option)
{
    if (option == nullptr)
        return {};
    return currentCommandLine().getValue(juce::String::fromUTF8(option));
}

bool isUnitTestMode()
{
    return currentState().unitTest;
}

bool isTestMode()
{
    return currentState().test;
}

bool isCaptureMode()
{
    return currentState().capture;
}

const char* getCaptureName()
{
    return currentState().captureName.c_str();
}

ScopedCommandLineForTesting::ScopedCommandLineForTesting(juce::StringArray arguments)
    : state(std::make_unique<State>(std::move(arguments)))
{
    // Scopes nest, so they must end in reverse order for each to restore its predecessor.
    previous = testingState().exchange(state.get(), std::memory_order_acq_rel);
}

ScopedCommandLineForTesting::~ScopedCommandLineForTesting()
{
    testingState().store(previous, std::memory_order_release);
    // A thread that asked just before (an open editor's render thread) may still read the line it
    // found: the state stays until the process ends.
    static std::mutex retiredMutex;
    static std::vector<std::unique_ptr<State>> retired;
    const std::lock_guard<std::mutex> lock(retiredMutex);
    retired.push_back(std::move(state));
}
} // namespace ryx
