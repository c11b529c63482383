/*
 * Gives the plug-in a table of plain function pointers and routes each call back to the host
 * object through the context pointer. Reports go through record() into one list guarded by a
 * mutex, while the transport and the last latency are atomics that can be read without it.
 */
#include "AaxHarnessHost.h"

namespace ryx::aaxharness
{
RyxAaxHostCallbacks AaxHarnessHost::callbacks() noexcept
{
    RyxAaxHostCallbacks table{};
    table.interfaceVersion = RYX_AAX_INTERFACE_VERSION;
    // The callbacks cast this pointer back, so the host must stay alive and in place for as long
    // as an instance can call them.
    table.context = this;
    table.latencyChanged = onLatencyChanged;
    table.parameterGestureBegin = onGestureBegin;
    table.parameterGestureEnd = onGestureEnd;
    table.parameterValueChanged = onValueChanged;
    table.getTransport = onGetTransport;
    return table;
}

// Returns a copy made under the lock, so the caller can walk through it while further reports
// arrive.
std::vector<AaxHarnessHost::Event> AaxHarnessHost::events() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

void AaxHarnessHost::clearEvents()
{
    const std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

void AaxHarnessHost::record(EventKind kind, int32_t index, float value)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Thread and time are taken inside the lock, so the order of the list agrees with the order of
    // the time stamps.
    recorded.push_back({kind, index, value, std::this_thread::get_id(), std::chrono::steady_clock::now()});
}

void AaxHarnessHost::onLatencyChanged(void* context, int32_t latencySamples)
{
    auto& host = *static_cast<AaxHarnessHost*>(context);
    host.latency.store(latencySamples);
    host.record(EventKind::latency, latencySamples, 0.0f);
}

void AaxHarnessHost::onGestureBegin(void* context, int32_t parameterIndex)
{
    static_cast<AaxHarnessHost*>(context)->record(EventKind::gestureBegin, parameterIndex, 0.0f);
}

void AaxHarnessHost::onGestureEnd(void* context, int32_t parameterIndex)
{
    static_cast<AaxHarnessHost*>(context)->record(EventKind::gestureEnd, parameterIndex, 0.0f);
}

void AaxHarnessHost::onValueChanged(void* context, int32_t parameterIndex, float normalised)
{
    static_cast<AaxHarnessHost*>(context)->record(EventKind::value, parameterIndex, normalised);
}

int32_t AaxHarnessHost::onGetTransport(void* context, RyxAaxTransport* result)
{
    const auto& host = *static_cast<AaxHarnessHost*>(context);
    // Returning 0 leaves `result` untouched.
    if (!host.transport.load() || result == nullptr)
        return 0;
    // The fields are separate atomics, so a change made during this call can show in one and not
    // yet in another.
    result->playing = host.playing.load() ? 1 : 0;
    result->samplePosition = host.position.load();
    result->bpm = host.bpm.load();
    return 1;
}
} // namespace ryx::aaxharness
