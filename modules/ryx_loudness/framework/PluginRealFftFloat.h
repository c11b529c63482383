#pragma once

// Real-input FFT of an even size in single precision (FFTW3, float library); powers of two are
// fastest. The single-precision counterpart of PluginRealFft's natural-order interface, for
// kernel work where float precision is enough (minimum-phase conversion).
//
// Plans are made once by prepare() on a non-audio thread, under PluginRealFft's planner lock;
// the transforms allocate nothing and take no lock. One object is used by one thread at a time.
// Transforms are unscaled: inverse(forward(x)) == N * x. The spectrum has N/2 + 1 complex bins,
// bin 0 (DC) to bin N/2 (Nyquist); the imaginary parts of DC and Nyquist are 0.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>

#include <complex>

namespace ryx
{
class PluginRealFftFloat
{
public:
    PluginRealFftFloat() = default;
    ~PluginRealFftFloat();
    PluginRealFftFloat(PluginRealFftFloat&& other) noexcept;
    PluginRealFftFloat& operator=(PluginRealFftFloat&& other) noexcept;
    PluginRealFftFloat(const PluginRealFftFloat&) = delete;
    PluginRealFftFloat& operator=(const PluginRealFftFloat&) = delete;

    /** Makes the plans for `size` points (allocates, plans; message or worker thread only).
        Accepts the sizes PluginRealFft::isValidSize() accepts; returns false and leaves the
        object unprepared otherwise. Preparing the size already prepared keeps the plans. */
    bool prepare(int size);

    /** Frees plans and buffers; getSize() becomes 0. Calling it again does nothing. */
    void release() noexcept;

    bool isPrepared() const noexcept { return size > 0; }
    /** N, the transform length in samples (0 when unprepared). */
    int getSize() const noexcept { return size; }
    /** N / 2 + 1, the number of bins (0 when unprepared). */
    int getBinCount() const noexcept { return size > 0 ? size / 2 + 1 : 0; }

    /** Forward transform of N real samples into N/2 + 1 bins; `time` is left unchanged. The
        arrays must not overlap; any alignment works (16-byte aligned arrays avoid a copy). */
    void forward(const float* time, std::complex<float>* spectrum) noexcept;

    /** Inverse transform of N/2 + 1 bins into N real samples (unscaled). The spectrum is used
        as work space and holds unspecified values afterwards; the arrays must not overlap. */
    void inverse(std::complex<float>* spectrum, float* time) noexcept;

private:
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    int size = 0;
    PluginAlignedBuffer<float> timeScratch;
    PluginAlignedBuffer<std::complex<float>> spectrumScratch;
};
} // namespace ryx
