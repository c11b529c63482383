#pragma once

// What the runner's crash handler reads: fixed buffers filled before any crash, so that the
// handler needs no lock and no allocation (see PluginTestsCrash.cpp).

#include <ryx_loudness/tests/PluginTests.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace ryx
{
struct PluginTests::CrashState
{
    char junitPath[4096] = {};
    char logPath[4096] = {};
    std::atomic<int> filterInstalled{0};
    std::mutex logMutex;
    /** The actions in place before this runner's handler, per handled signal. */
    std::array<struct sigaction, 5> previous{};
    std::atomic<int> crashHandled{0};
};

struct PluginTests::ThreadCrashState
{
    bool armed = false;
    char crashLine[1024] = {};
    std::uint64_t crashLineLength = 0;
    char crashReport[8192] = {};
    std::uint64_t crashReportLength = 0;
};
} // namespace ryx
