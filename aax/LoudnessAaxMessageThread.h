#pragma once

// The AAX layer's own message thread: JUCE is initialised on it, it runs JUCE's dispatch loop
// (timers, asynchronous callbacks) for as long as the layer is started, and it releases JUCE
// again when it stops. Hosts of the layer have no JUCE message loop of their own.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ryx
{
class LoudnessAaxMessageThread
{
public:
    /** Starts the thread and returns once JUCE's message manager runs on it. */
    LoudnessAaxMessageThread();
    /** Stops the dispatch loop, lets the thread release JUCE and joins it. */
    ~LoudnessAaxMessageThread();

    LoudnessAaxMessageThread(const LoudnessAaxMessageThread&) = delete;
    LoudnessAaxMessageThread& operator=(const LoudnessAaxMessageThread&) = delete;

    /** Runs `function` on the message thread and waits for it (runs it at once when called on
        the message thread). An exception thrown by it is rethrown to the caller. False when
        the message could not be posted. Any thread but one that holds JUCE's message lock. */
    bool call(const std::function<void()>& function);

private:
    void run();

    std::mutex mutex;
    std::condition_variable started;
    bool running = false;
    std::condition_variable quitPostedChanged;
    bool quitPosted = false; ///< the destructor has posted the quit message and left JUCE's queue
    std::thread thread;
};
} // namespace ryx
