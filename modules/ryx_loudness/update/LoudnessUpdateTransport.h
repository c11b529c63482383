#pragma once

// How the update check fetches its document: one GET of an https address with hard limits.
// The check takes any transport; the program uses LoudnessUpdateUrlTransport, tests a fake.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ryx
{
class LoudnessUpdateTransport
{
public:
    /** One request and its limits. */
    struct Request
    {
        juce::String address;           // an https address
        int connectionTimeoutMs = 3000; // to connect
        int totalTimeLimitMs = 10000;   // for the whole request, connection included
        int maxBytes = 1 << 20;         // a longer reply is refused
    };

    /** What came back. `ok` only for a complete reply with an HTTP status of 200 to 299. */
    struct Response
    {
        bool ok = false;
        int statusCode = 0;
        juce::String body;  // the reply as UTF-8 text
        juce::String error; // why `ok` is false
    };

    virtual ~LoudnessUpdateTransport() = default;

    /** Fetches the address, following no redirect. `shouldCancel` is polled while waiting; once
        it answers true the request ends early with an error. Blocking; called on the checker's
        worker thread. */
    virtual Response fetch(const Request& request, const std::function<bool()>& shouldCancel) = 0;
};

/** The transport over JUCE's URL streams (libcurl): GET with the parameters in the address, no
    extra headers, the connection time-out, no redirects; a watchdog cancels the stream at the
    total time limit or when asked to, so a stalled server cannot hold the check. */
class LoudnessUpdateUrlTransport : public LoudnessUpdateTransport
{
public:
    Response fetch(const Request& request, const std::function<bool()>& shouldCancel) override;

    /** What readBody read. */
    struct Body
    {
        juce::MemoryBlock bytes;
        bool tooLarge = false; // the stream held more than the limit; `bytes` is incomplete
    };
    /** Reads the stream to its end in chunks, stopping once more than `maxBytes` arrived. */
    static Body readBody(juce::InputStream& stream, int maxBytes);

    /** Calls `cancel` once, on its own thread, when `limitMs` have passed or `shouldCancel`
        (polled every 50 ms; may be empty) answers true, unless it is destroyed first; the
        destructor waits for that thread. */
    class Watchdog
    {
    public:
        Watchdog(int limitMs, std::function<bool()> shouldCancel, std::function<void()> cancel);
        ~Watchdog();
        Watchdog(const Watchdog&) = delete;
        Watchdog& operator=(const Watchdog&) = delete;

        bool timedOut() const noexcept;
        bool cancelled() const noexcept;

    private:
        struct State;
        std::unique_ptr<State> state;
    };
};
} // namespace ryx
