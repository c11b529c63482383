#pragma once

// Running code synchronously on JUCE's message thread, and the debug hook.

#include <functional>

namespace ryx
{
/** Makes sure the message manager exists and runs `function` on the message thread, returning
    after it ran. Called on the message thread it runs the function directly; from another
    thread it blocks until the message thread has run it (so that thread must not be waiting
    for the caller). */
void runOnMessageThread(const std::function<void()>& function);

/** Debug hook taking a printf-style format and its values. This build discards them; the
    format is still checked by the compiler. Any thread. */
[[gnu::format(printf, 1, 2)]] inline void debugLog(const char* /*format*/, ...) noexcept {}
} // namespace ryx
