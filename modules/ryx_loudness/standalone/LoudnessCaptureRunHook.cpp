#include <ryx_loudness/standalone/LoudnessCaptureRunHook.h>

#include <ryx_loudness/standalone/LoudnessCapture.h>

namespace ryx
{
int runCaptureRun()
{
    // The processor part's destructor ends the video writers that the run left (bounded waits).
    LoudnessCapture capture;
    return capture.run();
}
} // namespace ryx
