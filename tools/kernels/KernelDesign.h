#pragma once

// Linear-phase FIR design from a target magnitude curve: windowed frequency sampling with an
// iterative correction of the window's smoothing.
//
// Method (all in double precision, with FFTW's real-even transform):
//  1. the target magnitude is sampled on a grid of M / 2 + 1 bins from DC to Nyquist, M the power
//     of two at least four times the tap count, so the ideal zero-phase response is not
//     noticeably time-aliased;
//  2. its inverse transform is cut to the kernel length and shaped by a Kaiser window
//     (beta 5: first side lobe about -37 dB; the narrower main lobe keeps the steep low-frequency
//     slopes, and the corrections below remove most of the side-lobe ripple);
//  3. the realised response is compared with the target and the sampled target is corrected by
//     the ratio (limited to +-12 dB per step, only where the target lies above -80 dB), then
//     step 2 is repeated; three corrections bring the low-frequency slopes, which the window
//     smooths most, close to the target;
//  4. the kernel is scaled to exactly 0 dB at 1 kHz.
//
// The kernel's gain value is the level change that keeps pink noise in the band 20 Hz to
// 20 kHz (or 0.45 of the rate when lower) at equal power through the kernel:
//     gain = -10 lg( sum |H(f)|^2 / f  /  sum 1 / f )   over the bins of that band,
// so it is strongly negative for kernels that boost and small for kernels that cut.

#include <fftw3.h>

#include <map>
#include <mutex>
#include <vector>

namespace ryx::kernels
{
/** FFTW plans for the real-even transform, made once per grid size on the main thread. */
class RealEvenTransforms
{
public:
    ~RealEvenTransforms();
    /** Makes the plan for a grid of `points` values (not thread safe: call before the workers). */
    void prepare(int points);
    /** Transforms `points` values from in to out (thread safe; arrays from fftw_malloc). */
    void execute(int points, double* in, double* out) const;

private:
    std::map<int, fftw_plan> plans;
};

/** Number of grid points (M / 2 + 1) used for a kernel of `taps` taps. */
int gridPointsForTaps(int taps);

struct DesignedKernel
{
    float gainDb = 0.0f;
    std::vector<double> half; // taps h[0] .. h[centre], the centre tap last
};

/** Designs a kernel of `taps` (odd) taps at `sampleRate` whose magnitude follows `targetDb`, a
    grid of gridPointsForTaps(taps) values in dB from DC to Nyquist. */
DesignedKernel designKernel(const RealEvenTransforms& transforms, const std::vector<double>& targetDb,
                            int taps, double sampleRate);

/** A unit impulse of `taps` taps with gain value 0. */
DesignedKernel unitImpulse(int taps);
} // namespace ryx::kernels
