#pragma once

// Real-input FFT of an even size in double precision (FFTW3); powers of two are fastest.
//
// Plans are made once by prepare() on a non-audio thread; the transforms themselves allocate
// nothing and take no lock, so they may run on the audio thread. One object is used by one thread
// at a time. Transforms are unscaled: inverse(forward(x)) == N * x.
//
// Two spectrum layouts are offered:
//  - natural order: N/2 + 1 complex bins, bin 0 (DC) to bin N/2 (Nyquist); the imaginary parts of
//    DC and Nyquist are 0;
//  - packed order: N doubles, [0] = DC, [1] = Nyquist, then re, im of bins 1 .. N/2 - 1 in pairs.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>

#include <complex>
#include <mutex>

namespace ryx
{
class PluginRealFft
{
public:
    PluginRealFft() = default;
    ~PluginRealFft();
    PluginRealFft(PluginRealFft&& other) noexcept;
    PluginRealFft& operator=(PluginRealFft&& other) noexcept;
    PluginRealFft(const PluginRealFft&) = delete;
    PluginRealFft& operator=(const PluginRealFft&) = delete;

    /** True for the sizes prepare() accepts: even sizes from 2 to 2^26. */
    static bool isValidSize(int size) noexcept;

    /** Makes the plans for `size` points (allocates, plans; message or worker thread only).
        Returns false and leaves the object unprepared when the size is not valid. Preparing the
        size already prepared keeps the plans. */
    bool prepare(int size);

    /** Frees plans and buffers; getSize() becomes 0. Calling it again does nothing. */
    void release() noexcept;

    bool isPrepared() const noexcept { return size > 0; }
    /** N, the transform length in samples (0 when unprepared). */
    int getSize() const noexcept { return size; }
    /** N / 2 + 1, the number of natural-order bins (0 when unprepared). */
    int getBinCount() const noexcept { return size > 0 ? size / 2 + 1 : 0; }

    /** Forward transform of N real samples into N/2 + 1 natural-order bins. The arrays must not
        overlap; any alignment works (64-byte aligned arrays avoid a copy). */
    void forward(const double* time, std::complex<double>* spectrum) noexcept;

    /** Inverse transform of N/2 + 1 natural-order bins into N real samples (unscaled); the
        spectrum is left unchanged and the arrays must not overlap. */
    void inverse(const std::complex<double>* spectrum, double* time) noexcept;

    /** Forward transform into the packed layout; `time` and `packed` may be the same array. */
    void forwardPacked(const double* time, double* packed) noexcept;

    /** Inverse transform from the packed layout (unscaled); the arrays may be the same. */
    void inversePacked(const double* packed, double* time) noexcept;

    /** The process-wide lock around FFTW's planner, which is not thread-safe. Held by
        prepare() and release(); any other code that makes or destroys FFTW plans must hold it. */
    static std::mutex& plannerMutex() noexcept;

private:
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    int size = 0;
    PluginAlignedBuffer<double> timeScratch;
    PluginAlignedBuffer<std::complex<double>> spectrumScratch;
};
} // namespace ryx
