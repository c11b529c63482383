// The runner's crash report and log writes.
//
// A crash during a test (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes the crashing thread's
// prepared "TEST CRASH" line to the log and its prepared one-test JUnit report over the report
// file, then hands the signal to the handler that was installed before the runner's. The process
// may be damaged by then, so the handler only reads fixed buffers filled when the test started
// and writes with plain system calls: no lock, no allocation, no buffered stream. It runs on an
// alternate signal stack of each worker, so a stack overflow is reported too.

#include <ryx_loudness/tests/PluginTests.h>
#include <ryx_loudness/tests/PluginTestsCrashState.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace ryx
{
namespace crash_report
{
constexpr std::array<int, 5> handledSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

/** The runner whose handler is installed; the handler reads only this. */
std::atomic<PluginTests::CrashState*> currentState{nullptr};

/** A thread's crash record and, on a worker, the alternate signal stack it made. Freed when the
    thread ends. */
struct ThreadContext
{
    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    ~ThreadContext();

    PluginTests::ThreadCrashState record;
    std::unique_ptr<char[]> altStack;
};

/** The handler's way to the calling thread's record. A thread sets it when it arms itself, so its
    TLS block exists before the handler ever reads it there and the read never allocates. (No
    initial-exec TLS model: a plug-in built from this code is loaded with dlopen, where static TLS
    is too scarce for it.) */
thread_local PluginTests::ThreadCrashState* threadRecord = nullptr;

constexpr std::size_t altStackSize = 64 * 1024;

ThreadContext::~ThreadContext()
{
    threadRecord = nullptr;
    if (altStack != nullptr)
    {
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
    }
}

/** The calling thread's context, made on first use; a thread without an alternate signal stack
    (one that no sanitizer runtime gave one) gets its own. Not from a signal handler. */
ThreadContext& threadContext()
{
    thread_local ThreadContext context;
    if (threadRecord == nullptr)
    {
        threadRecord = &context.record;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
        {
            const std::size_t size = std::max<std::size_t>(altStackSize, static_cast<std::size_t>(SIGSTKSZ));
            context.altStack = std::make_unique<char[]>(size);
            stack_t stack{};
            stack.ss_sp = context.altStack.get();
            stack.ss_size = size;
            if (sigaltstack(&stack, nullptr) != 0)
                context.altStack.reset();
        }
    }
    return context;
}

/** Copies text into a fixed buffer, cut to its size less one; returns the length copied. */
template <std::size_t N> std::uint64_t copyInto(char (&buffer)[N], const std::string& text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

/** Async-signal-safe: appends to the log file, or writes to the standard output (the standard
    error stream when there is none). */
void writeCrashLine(const PluginTests::CrashState& state, const char* line, std::size_t length)
{
    if (state.logPath[0] != '\0')
    {
        const int fd = ::open(state.logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            writeAll(fd, line, length);
            ::fsync(fd);
            ::close(fd);
            return;
        }
    }
    writeAll(::fcntl(STDOUT_FILENO, F_GETFD) != -1 ? STDOUT_FILENO : STDERR_FILENO, line, length);
}

/** Async-signal-safe: replaces the report file by the crash report. */
void writeCrashReport(const PluginTests::CrashState& state, const char* report, std::size_t length)
{
    const int fd = ::open(state.junitPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, report, length);
    ::fsync(fd);
    ::close(fd);
}

int signalSlot(int signalNumber)
{
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        if (handledSignals[i] == signalNumber)
            return static_cast<int>(i);
    return -1;
}

void crashHandler(int signalNumber, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    PluginTests::CrashState* state = currentState.load();
    const int slot = signalSlot(signalNumber);
    if (state == nullptr || slot < 0)
    {
        // Not ours any more: the default action ends the process.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }

    int expected = 0;
    if (state->crashHandled.compare_exchange_strong(expected, 1))
    {
        const PluginTests::ThreadCrashState* record = threadRecord;
        const bool armed = record != nullptr && record->armed;
        if (armed && record->crashLineLength > 0)
            writeCrashLine(*state, record->crashLine, record->crashLineLength);
        else
        {
            static constexpr char unattributed[] = "TEST CRASH   [unattributed]\n";
            writeCrashLine(*state, unattributed, sizeof(unattributed) - 1);
        }
        if (armed && record->crashReportLength > 0 && state->junitPath[0] != '\0')
            writeCrashReport(*state, record->crashReport, record->crashReportLength);
    }

    // Hand over: the previous action takes this signal from now on. A fault comes back when the
    // faulting instruction runs again; a signal that was sent (raise, abort, kill) is sent
    // again, to be delivered once this handler returns.
    const struct sigaction& previous = state->previous[static_cast<std::size_t>(slot)];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction == &crashHandler)
        ::signal(signalNumber, SIG_DFL);
    else
        sigaction(signalNumber, &previous, nullptr);
    if (info == nullptr || info->si_code <= 0)
        ::raise(signalNumber);
    errno = savedErrno;
}
} // namespace crash_report

void PluginTests::installCrashHandlers()
{
    crashState = std::make_unique<CrashState>();
    crash_report::copyInto(crashState->junitPath, junitPath);
    crash_report::copyInto(crashState->logPath, logPath);
    crash_report::currentState.store(crashState.get());

    int expected = 0;
    if (!crashState->filterInstalled.compare_exchange_strong(expected, 1))
        return;
    struct sigaction action
    {
    };
    action.sa_sigaction = &crash_report::crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < crash_report::handledSignals.size(); ++i)
        sigaction(crash_report::handledSignals[i], &action, &crashState->previous[i]);
}

void PluginTests::restoreCrashHandlers()
{
    if (crashState == nullptr)
        return;
    if (crashState->filterInstalled.load() == 1)
    {
        for (std::size_t i = 0; i < crash_report::handledSignals.size(); ++i)
        {
            // Only where this runner's handler is still the one in place.
            struct sigaction current
            {
            };
            if (sigaction(crash_report::handledSignals[i], nullptr, &current) == 0 &&
                (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &crash_report::crashHandler)
                sigaction(crash_report::handledSignals[i], &crashState->previous[i], nullptr);
        }
    }
    CrashState* expected = crashState.get();
    crash_report::currentState.compare_exchange_strong(expected, nullptr);
    crashState.reset();
}

void PluginTests::armCrashRecord(const std::string& testName, const std::string& subtestName)
{
    ThreadCrashState& record = crash_report::threadContext().record;
    record.armed = false;
    const std::string line = "TEST CRASH   " + threadTag() + " " + testLabel(testName, subtestName) + "\n";
    record.crashLineLength = crash_report::copyInto(record.crashLine, line);
    record.crashReportLength =
        junitPath.empty()
            ? crash_report::copyInto(record.crashReport, std::string())
            : crash_report::copyInto(record.crashReport, buildCrashReportXml(testName, subtestName));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    record.armed = true;
}

void PluginTests::disarmCrashRecord()
{
    ThreadCrashState& record = crash_report::threadContext().record;
    record.armed = false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    record.crashLineLength = 0;
    record.crashLine[0] = '\0';
    record.crashReportLength = 0;
    record.crashReport[0] = '\0';
}

std::string PluginTests::threadTag()
{
    // FNV-1a, 64 bits: offset basis 14695981039346656037, prime 1099511628211.
    const auto tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < 4; ++i)
    {
        hash ^= (tid >> (8 * i)) & 0xffu;
        hash *= 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof(text), "[thread=0x%llx]", static_cast<unsigned long long>(hash));
    return text;
}

void PluginTests::appendLogLine(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(crashState->logMutex);
    if (!logPath.empty())
        if (std::FILE* file = std::fopen(logPath.c_str(), "ab"))
        {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fflush(file);
            std::fclose(file);
            return;
        }
    std::FILE* stream = stdout != nullptr ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}
} // namespace ryx
