#pragma once

// Where the standalone start-up hands a scripted capture run over ("--capture", "--captureName").

namespace ryx
{
/** Runs the capture run that the process command line asks for, on the message thread, and
    returns the program's exit code when it has finished (1 after a message on the standard
    error stream); the program quits afterwards. Message thread. */
int runCaptureRun();
} // namespace ryx
