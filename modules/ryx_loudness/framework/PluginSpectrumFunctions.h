#pragma once

// Small spectrum functions shared by the engine and the contour filters. None allocates or locks.

namespace ryx
{
class PluginFftWorkspace;

/** |sum x[k] e^(-i w k)|, w = 2 pi frequency / sampleRate: the DFT magnitude of `count` samples
    at one frequency. 0 when count is not positive or the sample rate is not positive. */
double singleBinMagnitude(const double* samples, int count, double sampleRate, double frequency) noexcept;

/** Replaces the `length` taps of `kernel` by the minimum-phase kernel with the same magnitude
    response, by the real cepstrum in the workspace's single-precision FFT (log magnitude
    floored at 1e-7 of the peak, folded cepstrum, complex exponential); the result carries
    float rounding, about 1e-6 of the kernel's largest tap. The result is then scaled so that its DFT
    magnitude at `referenceHz` equals that of the input (left unscaled when the new kernel has
    no energy there). Returns false and leaves the kernel unchanged when the workspace is not
    prepared or is shorter than the kernel. */
bool makeMinimumPhase(PluginFftWorkspace& workspace, double* kernel, int length, double sampleRate,
                      double referenceHz) noexcept;

/** Copies `binCount` magnitudes, then multiplies every copied value below 1e-6 by 10^(-0.05)
    (negative values become 0), so near-silent bins fade out instead of freezing. */
void copySpectrumFrameWithDecay(float* destination, const float* source, int binCount) noexcept;
} // namespace ryx
