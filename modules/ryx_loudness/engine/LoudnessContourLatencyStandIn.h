#pragma once

// A flat contour filter with a settable latency: it stands in for the FIR contour filter of
// the audio path while that filter is not available in this build.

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
