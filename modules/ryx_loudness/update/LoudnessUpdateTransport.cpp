/*
 * Fetches one https address into memory under limits on time and size. fetch() opens the stream
 * and reads it on the calling thread, while a Watchdog on a second thread cancels that stream when
 * the time is up or the caller asks. The cancelled stream makes the blocking call return, and
 * fetch() then asks the watchdog for the reason before it looks at the stream's own errors. An
 * empty error text is what marks success.
 */
#include <ryx_loudness/update/LoudnessUpdateTransport.h>

#include <ryx_loudness/update/LoudnessUpdateSettings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ryx
{
namespace
{
// The cancel query cannot signal by itself, so it is asked at this interval; a cancel is noticed
// about 50 ms late at worst, plus the query's own time.
constexpr int kWatchdogPollMs = 50;
constexpr int kReadChunkBytes = 16384;
} // namespace

struct LoudnessUpdateUrlTransport::Watchdog::State
{
    State(int limitMs, std::function<bool()> cancelQuery, std::function<void()> cancelAction)
        : deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
        , shouldCancel(std::move(cancelQuery))
        , cancel(std::move(cancelAction))
        , thread([this] { watch(); })
    {
    }

    ~State()
    {
        {
            // `done` is set under the mutex so that the wake-up cannot fall between the watcher's
            // test of it and its wait. Notifying ends the wait at once, so a quick fetch is not
            // held up for a poll interval.
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

    void watch()
    {
        bool fire = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!done)
            {
                // Tested before the deadline: when both apply, the caller's cancel is the reason
                // reported.
                if (shouldCancel && shouldCancel())
                {
                    cancelledByCaller = true;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    expired = true;
                    break;
                }
                wake.wait_for(lock, std::chrono::milliseconds(kWatchdogPollMs));
            }
            // Still under the lock: true only if the loop was left by one of the breaks, not by
            // the destructor.
            fire = !done;
        }
        // Called without the mutex held. The destructor joins this thread, so whatever `cancel`
        // refers to must live until the Watchdog is gone.
        if (fire && cancel)
            cancel();
    }

    const std::chrono::steady_clock::time_point deadline;
    std::function<bool()> shouldCancel;
    std::function<void()> cancel;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> expired{false};
    std::atomic<bool> cancelledByCaller{false};
    std::thread thread; // last: starts once everything above exists
};

LoudnessUpdateUrlTransport::Watchdog::Watchdog(int limitMs, std::function<bool()> shouldCancel,
                                               std::function<void()> cancel)
    : state(std::make_unique<State>(limitMs, std::move(shouldCancel), std::move(cancel)))
{
}

// Defined here because unique_ptr needs the complete State to delete it.
LoudnessUpdateUrlTransport::Watchdog::~Watchdog() = default;

bool LoudnessUpdateUrlTransport::Watchdog::timedOut() const noexcept
{
    return state->expired.load();
}

bool LoudnessUpdateUrlTransport::Watchdog::cancelled() const noexcept
{
    return state->cancelledByCaller.load();
}

LoudnessUpdateUrlTransport::Body LoudnessUpdateUrlTransport::readBody(juce::InputStream& stream, int maxBytes)
{
    Body body;
    juce::HeapBlock<char> chunk(kReadChunkBytes);
    // A negative limit counts as 0, which refuses the first byte.
    const auto limit = static_cast<size_t>(juce::jmax(0, maxBytes));
    while (!stream.isExhausted())
    {
        const int read = stream.read(chunk.get(), kReadChunkBytes);
        if (read <= 0)
            break;
        // Tested before appending, so `bytes` stays within the limit. With 1048576 bytes allowed,
        // 64 full chunks of 16384 fit exactly and one more byte sets tooLarge.
        if (body.bytes.getSize() + static_cast<size_t>(read) > limit)
        {
            body.tooLarge = true;
            break;
        }
        body.bytes.append(chunk.get(), static_cast<size_t>(read));
    }
    return body;
}

LoudnessUpdateTransport::Response LoudnessUpdateUrlTransport::fetch(const Request& request,
                                                                    const std::function<bool()>& shouldCancel)
{
    Response response;
    if (!isHttpsAddress(request.address))
    {
        response.error = "Not an https address: " + request.address;
        return response;
    }

    juce::WebInputStream stream(juce::URL(request.address), false);
    stream.withConnectionTimeout(request.connectionTimeoutMs);
    // Only the requested address was checked for https, so no redirect is followed; a 3xx status
    // fails the status test below.
    stream.withNumRedirectsToFollow(0);

    Body body;
    bool connected = false;
    {
        // Cancelling the stream ends a blocking connect or read at once.
        const Watchdog watchdog(request.totalTimeLimitMs, shouldCancel, [&stream] { stream.cancel(); });
        connected = stream.connect(nullptr);
        if (connected)
        {
            response.statusCode = stream.getStatusCode();
            body = readBody(stream, request.maxBytes);
        }
        // Asked first because a cancelled stream would otherwise be reported as an unreachable
        // server.
        if (watchdog.cancelled())
            response.error = "The update check was cancelled";
        else if (watchdog.timedOut())
            response.error =
                "The update server did not answer within " + juce::String(request.totalTimeLimitMs) + " ms";
    }

    if (response.error.isEmpty())
    {
        if (!connected || stream.isError())
            response.error = "Could not reach the update server: " + request.address;
        else if (body.tooLarge)
            response.error =
                "The update information is larger than " + juce::String(request.maxBytes) + " bytes";
        else if (response.statusCode < 200 || response.statusCode > 299)
            response.error =
                "The update server answered with HTTP status " + juce::String(response.statusCode);
    }
    // Success is derived from the error text, so each failure above must leave a non-empty
    // message.
    response.ok = response.error.isEmpty();
    // The block has no terminating zero, hence the explicit length.
    if (response.ok)
        response.body = juce::String::fromUTF8(static_cast<const char*>(body.bytes.getData()),
                                               static_cast<int>(body.bytes.getSize()));
    return response;
}
} // namespace ryx
