#include <ryx_loudness/standalone/LoudnessCaptureRunHook.h>

namespace ryx
{
void runCaptureRun() {}
} // namespace ryx
