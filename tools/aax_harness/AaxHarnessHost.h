#pragma once

// The harness's side of an instance: the host callbacks, which record what the plug-in reports
// (latency, gestures, value changes, each with its thread and time), and the transport it plays.

#include <RyxAaxInterface.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ryx::aaxharness
{
class AaxHarnessHost
{
public:
    enum class EventKind
    {
        latency,
        gestureBegin,
        gestureEnd,
        value
    };

    struct Event
    {
        EventKind kind;
        int32_t index; ///< descriptor parameter index; the latency in samples for `latency`
        float value;   ///< normalised value for `value`
        std::thread::id thread;
        std::chrono::steady_clock::time_point time;
    };

    AaxHarnessHost() = default;
    AaxHarnessHost(const AaxHarnessHost&) = delete;
    AaxHarnessHost& operator=(const AaxHarnessHost&) = delete;

    /** A complete callback table bound to this host. */
    RyxAaxHostCallbacks callbacks() noexcept;

    /** What was reported so far, in order. Any thread. */
    std::vector<Event> events() const;
    void clearEvents();
    /** The latency last reported, -1 before any report. */
    int32_t lastLatency() const noexcept { return latency.load(); }

    /** The transport the next blocks report. Any thread. */
    void setPlaying(bool shouldPlay) noexcept { playing.store(shouldPlay); }
    void setPosition(int64_t samplePosition) noexcept { position.store(samplePosition); }
    void setBpm(double beatsPerMinute) noexcept { bpm.store(beatsPerMinute); }
    /** Whether blocks have a transport at all (off: getTransport returns 0). */
    void setHasTransport(bool hasTransport) noexcept { transport.store(hasTransport); }

private:
    void record(EventKind kind, int32_t index, float value);

    static void onLatencyChanged(void* context, int32_t latencySamples);
    static void onGestureBegin(void* context, int32_t parameterIndex);
    static void onGestureEnd(void* context, int32_t parameterIndex);
    static void onValueChanged(void* context, int32_t parameterIndex, float normalised);
    static int32_t onGetTransport(void* context, RyxAaxTransport* result);

    mutable std::mutex mutex;
    std::vector<Event> recorded;
    std::atomic<int32_t> latency{-1};
    std::atomic<bool> transport{true};
    std::atomic<bool> playing{false};
    std::atomic<int64_t> position{0};
    std::atomic<double> bpm{120.0};
};
} // namespace ryx::aaxharness
