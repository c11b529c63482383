#pragma once

// FFT magnitude analyser with a selectable analysis window.
//
// prepare() allocates everything (message or worker thread); the analysis itself allocates
// nothing and takes no lock. One analyser is used by one thread at a time.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>
#include <ryx_loudness/framework/PluginRealFft.h>
#include <ryx_loudness/framework/PluginSpectrumWindow.h>

namespace ryx
{
class PluginSpectrumAnalyzer
{
public:
    PluginSpectrumAnalyzer() = default;
    ~PluginSpectrumAnalyzer() = default;
    PluginSpectrumAnalyzer(PluginSpectrumAnalyzer&&) noexcept = default;
    PluginSpectrumAnalyzer& operator=(PluginSpectrumAnalyzer&&) noexcept = default;

    /** Releases everything, then sets up an FFT of `fftSize` points (even, 2 to 2^26) with the
        analysis window `windowType` (a PluginWindowType value; beta is used by the Kaiser
        window). Input and output buffers are zeroed. Returns false, leaving the analyser
        released, when the size is not valid. */
    bool prepare(int fftSize, int windowType, double kaiserBeta);

    /** Frees window, buffers and FFT; the sizes become 0. Calling it again does nothing. */
    void release() noexcept;

    bool isPrepared() const noexcept { return fftSize > 0; }
    /** N, the FFT size in samples. */
    int getFftSize() const noexcept { return fftSize; }
    /** N rounded up to a multiple of 32: the length of the input and output buffers. */
    int getPaddedSize() const noexcept { return paddedSize; }
    /** N / 2 + 1, the number of magnitudes. */
    int getBinCount() const noexcept { return binCount; }
    int getWindowType() const noexcept { return windowType; }
    double getKaiserBeta() const noexcept { return kaiserBeta; }
    /** Sum of the window's samples; N for the rectangular window. */
    double getWindowSum() const noexcept { return windowSum; }
    /** The N window samples, or null for the rectangular window. */
    const double* getWindow() const noexcept { return window.empty() ? nullptr : window.data(); }

    /** Input (time) and output (work) buffers of the padded size, 64-byte aligned. */
    double* getInputBuffer() noexcept { return input.data(); }
    double* getOutputBuffer() noexcept { return output.data(); }
    /** The analyser's transform of size N, free for its owner's own transforms. */
    PluginRealFft& getFft() noexcept { return fft; }

    /** Magnitudes of a packed-order spectrum (N doubles: DC, Nyquist, then re/im pairs) into
        `magnitudes` (bin count floats). With `normalise` and a window sum above 1e-9 every
        value is divided by the window sum and bins 1 .. N/2 - 1 are doubled, so a full-scale
        sine on a bin centre reads about 1.0; otherwise the raw moduli are written. */
    void fftToMagnitudes(const double* packed, float* magnitudes, bool normalise) const noexcept;

    /** The analysis step: N samples of `samples` are windowed, transformed and written as the
        bin count normalised magnitudes into `magnitudes` (which may be `samples`). No effect
        while unprepared. */
    void computeMagnitudes(const float* samples, float* magnitudes) noexcept;
    void computeMagnitudes(const double* samples, float* magnitudes) noexcept;

    /** In place: the frame's N samples are replaced by its bin count magnitudes. */
    void computeMagnitudes(float* frame) noexcept { computeMagnitudes(frame, frame); }

private:
    void analyseInput(float* magnitudes) noexcept;

    PluginRealFft fft;
    int fftSize = 0;
    int paddedSize = 0;
    int binCount = 0;
    int windowType = 0;
    double kaiserBeta = 6.0;
    double windowSum = 0.0;
    PluginAlignedBuffer<double> window;
    PluginAlignedBuffer<double> input;
    PluginAlignedBuffer<double> output;
};
} // namespace ryx
