#pragma once

// Real-input FFT of an even size on FFTW3, in double or single precision (`Real` is double or
// float); powers of two are fastest. Natural-order spectrum: N/2 + 1 complex bins, bin 0 (DC)
// to bin N/2 (Nyquist); the imaginary parts of DC and Nyquist are 0. Transforms are unscaled:
// inverse(forward(x)) == N * x.
//
// Plans are made once by prepare() on a non-audio thread, under one process-wide lock around
// FFTW's planners (they are not thread-safe); the transforms allocate nothing and take no lock,
// so they may run on the audio thread. One object is used by one thread at a time.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>

#include <complex>
#include <mutex>

namespace ryx
{
template <typename Real> class PluginRealFftCore
{
public:
    PluginRealFftCore() = default;
    ~PluginRealFftCore();
    PluginRealFftCore(PluginRealFftCore&& other) noexcept;
    PluginRealFftCore& operator=(PluginRealFftCore&& other) noexcept;
    PluginRealFftCore(const PluginRealFftCore&) = delete;
    PluginRealFftCore& operator=(const PluginRealFftCore&) = delete;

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

    /** Forward transform of N real samples into N/2 + 1 bins; `time` is left unchanged. The
        arrays must not overlap; any alignment works (16-byte aligned arrays avoid a copy). */
    void forward(const Real* time, std::complex<Real>* spectrum) noexcept;

    /** Inverse transform of N/2 + 1 bins into N real samples (unscaled); the spectrum is left
        unchanged and the arrays must not overlap. */
    void inverse(const std::complex<Real>* spectrum, Real* time) noexcept;

    /** The same inverse transform for a spectrum that is not needed afterwards: its values are
        left undefined, which spares the copy that keeping them takes. */
    void inverseOverwriting(std::complex<Real>* spectrum, Real* time) noexcept;

    /** The process-wide lock around FFTW's planners. Held by prepare() and release(); any other
        code that makes or destroys FFTW plans must hold it. */
    static std::mutex& plannerMutex() noexcept;

protected:
    /** Forward transform of the time scratch (or an aligned `time`) into the spectrum scratch. */
    void forwardIntoScratch(const Real* time) noexcept;
    /** Inverse transform of the spectrum scratch into `time` (through the time scratch when
        `time` is not aligned). */
    void inverseFromScratch(Real* time) noexcept;

    std::complex<Real>* getSpectrumScratch() noexcept { return spectrumScratch.data(); }

private:
    /** An inverse transform with `plan` (through the scratch arrays where an array is not
        aligned). */
    void runInverse(void* plan, std::complex<Real>* spectrum, Real* time) noexcept;

    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    void* overwritingInversePlan = nullptr;
    int size = 0;
    PluginAlignedBuffer<Real> timeScratch;
    PluginAlignedBuffer<std::complex<Real>> spectrumScratch;
};

extern template class PluginRealFftCore<double>;
extern template class PluginRealFftCore<float>;
} // namespace ryx
