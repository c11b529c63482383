#pragma once

// FFT workspace for kernel processing (minimum-phase conversion and similar one-shot work): a
// single-precision real FFT of size M with three 64-byte aligned float buffers. Prepared by its
// user on a non-audio thread; the work done in it allocates nothing.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>
#include <ryx_loudness/framework/PluginRealFftFloat.h>

#include <complex>

namespace ryx
{
class PluginFftWorkspace
{
public:
    /** Sets up an FFT of `fftSize` points (even, 2 to 2^26) for kernels of up to
        `kernelLength` taps (1 .. fftSize); the buffers are zeroed. Returns false, leaving the
        workspace released, when the sizes do not fit. */
    bool prepare(int kernelLength, int fftSize);

    /** Frees the buffers and the FFT and sets both sizes to 0. */
    void release() noexcept;

    bool isPrepared() const noexcept { return fftSize > 0; }
    int getKernelLength() const noexcept { return kernelLength; }
    /** M, the FFT size. */
    int getFftSize() const noexcept { return fftSize; }

    PluginRealFftFloat& getFft() noexcept { return fft; }
    /** M time-domain values. */
    float* getTime() noexcept { return time.data(); }
    /** M / 2 + 1 bins, DC to Nyquist. */
    std::complex<float>* getSpectrum() noexcept { return spectrum.data(); }
    /** M further values for the user's intermediate results. Work done in the workspace
        leaves them all zero again when it ends (the minimum-phase conversion relies on it). */
    float* getScratch() noexcept { return scratch.data(); }

private:
    PluginRealFftFloat fft;
    int kernelLength = 0;
    int fftSize = 0;
    PluginAlignedBuffer<float> time;
    PluginAlignedBuffer<std::complex<float>> spectrum;
    PluginAlignedBuffer<float> scratch;
};
} // namespace ryx
