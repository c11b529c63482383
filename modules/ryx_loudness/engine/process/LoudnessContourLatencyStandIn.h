#pragma once

// A flat contour filter with a settable latency. The prepare path builds it where the audio
// path has no FIR contour filter: in a product without one, when the FIR filter cannot be
// designed for the format, and for tests that need a known latency. It reports the latency but
// passes the audio undelayed.

#include <ryx_loudness/contour/LoudnessContour.h>

namespace ryx
{
class LoudnessContourLatencyStandIn : public LoudnessContour
{
public:
    /** Latency in samples that the next `prepare` takes (negative counts as 0). */
    void setDesignLatency(int samples) noexcept { designLatency = samples < 0 ? 0 : samples; }

    void design() override { latency = designLatency; }

private:
    int designLatency = 0;
};
} // namespace ryx
