#pragma once

// The messages of JACK's client library in the standalone programs.

namespace ryx
{
/** JACK's client library writes every failure to the standard error stream, a JACK device scan
    without a running server included: each start of a standalone program would print lines of
    it before (and mixed with) the program's own messages. JUCE opens the library when it scans
    for devices and quietens it only once a client of its own is open; this quietens it before
    the first scan. */
class LoudnessJackMessages
{
public:
    /** Opens JACK's client library (the one JUCE opens; nothing when it is not installed) and
        sets its error and information handlers to ones that drop the text. Returns whether the
        library was found. Idempotent; message thread, before the audio device manager starts. */
    static bool quieten() noexcept;
};
} // namespace ryx
