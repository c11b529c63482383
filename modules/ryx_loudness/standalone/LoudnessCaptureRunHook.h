#pragma once

// Where the standalone start-up hands a scripted capture run over ("--capture", "--captureName").

namespace ryx
{
/** Runs the capture run that the process command line asks for, on the message thread, and
    returns when it has finished; the program quits afterwards. Does nothing in a build without
    capture runs. Message thread. */
void runCaptureRun();
} // namespace ryx
