#pragma once

// Uniformly partitioned FFT convolution without added latency, for long FIR kernels applied in
// blocks of any size.
//
// The kernel of L taps is cut into P partitions of B taps (the last one may hold B + 1), each
// transformed once with an FFT of 2B points when the kernel is built. The input stream is cut at
// multiples of B. Each processed piece of input (at most up to the next multiple of B) is
// transformed once at its position inside its B-sample block and multiplied with every partition
// spectrum; the products are added to the spectra of the P output blocks they reach (a
// frequency-domain delay line of output accumulators). The current block's accumulator is then
// transformed back and its samples up to the end of the piece are final, so every call returns
// its own samples at once: the output equals the direct convolution sample for sample, whatever
// the call sizes.
//
// Every input sample is convolved with the kernel the filter holds when that sample is
// processed; later kernel changes never rewrite contributions already accumulated. A filter's
// running state (accumulators, overlap, position) can be copied to another filter, which then
// continues the same output with its own kernel from the next sample on.
//
// Not thread safe: one object serves one thread at a time. prepare/allocate run off the audio
// thread; transformKernel, reset, copyState and process allocate nothing and never wait.

#include <ryx_loudness/framework/PluginAlignedBuffer.h>
#include <ryx_loudness/framework/PluginRealFft.h>

#include <cstddef>

namespace ryx
{
class LoudnessPartitionedConvolution
{
public:
    /** One kernel and the running state of the stream it filters. */
    struct Filter
    {
        /** The partitions' spectra, one after the other at getPartitionStride() values each
            (bins 0 .. B as re, im pairs), pre-scaled by 1 / 2B; zero beyond getSpectrumSize(). */
        PluginAlignedBuffer<double> spectrum;
        /** Spectra of the next P output blocks (same layout), the current block's first. */
        PluginAlignedBuffer<double> accumulators;
        /** B samples: the second half of the last finished block, added to the current one. */
        PluginAlignedBuffer<double> overlap;
        int position = 0; // input samples of the current block already processed, 0 .. B - 1
        int block = 0;    // accumulator of the current block, 0 .. P - 1
    };

    /** Plans for partitions of `partitionSize` samples (even FFT of 2B; >= 1) and kernels of up
        to `kernelLength` taps (>= 1). Allocates; off the audio thread. */
    void prepare(int partitionSize, int kernelLength);

    /** Frees the plans and work buffers. */
    void release() noexcept;

    /** A partition size for calls of `hop` samples (0: unknown): the hop itself when an FFT of
        twice its size factors into 2, 3, 5 and 7, else the largest power of two not above it;
        never below 64. */
    static int choosePartitionSize(int hop) noexcept;

    /** B, P and the layout of the spectra (0 before prepare). */
    int getPartitionSize() const noexcept { return partitionSize; }
    int getPartitionCount() const noexcept { return partitionCount; }
    int getKernelLength() const noexcept { return kernelLength; }
    /** Values per partition spectrum: twice B + 1 (re, im pairs) rounded up to the SIMD
        stride. */
    int getPartitionStride() const noexcept { return stride; }
    /** P times the stride: the values of a filter's spectrum that are in use. */
    int getSpectrumSize() const noexcept { return partitionCount * stride; }

    /** Sizes a filter's buffers for the prepared layout, all zero; the spectrum gets at least
        `minimumSpectrumSize` values. Allocates; off the audio thread. */
    void allocate(Filter& filter, std::size_t minimumSpectrumSize = 0) const;

    /** Clears the running state of a filter (its kernel stays). */
    void reset(Filter& filter) const noexcept;

    /** Copies the running state of `from` into `to` (not the kernel). */
    void copyState(const Filter& from, Filter& to) const noexcept;

    /** Transforms `length` taps (at most the prepared kernel length; missing taps are zero)
        into partition spectra written to `spectrum` (getSpectrumSize() values). */
    void transformKernel(const double* taps, int length, double* spectrum) noexcept;

    /** Convolves `frames` samples of src / divisor with `filter`; dst (may be null: the state
        still advances) receives the output. S and D are float or double. */
    template <typename S, typename D>
    void process(const S* src, double divisor, int frames, Filter& filter, D* dst) noexcept;

    /** The same input through two filters standing at the same position (a cross-fade): the
        input is transformed once. Either output may be null. */
    template <typename S>
    void process(const S* src, double divisor, int frames, Filter& first, double* firstOut, Filter& second,
                 double* secondOut) noexcept;

private:
    template <typename S> void transformPiece(const S* src, double divisor, int offset, int n) noexcept;
    /** Adds the products of the input piece's spectrum with every partition of the filter to
        the accumulators of the blocks they reach (one filter, or two in one pass). */
    void accumulate(Filter& filter) noexcept;
    void accumulate(Filter& first, Filter& second) noexcept;
    /** The piece's output from the current block's accumulator and the overlap into dst (may be
        null); at the end of a block the overlap is kept and the next block begins. */
    template <typename D> void finishPiece(Filter& filter, D* dst, int offset, int n) noexcept;
    template <typename S, typename D>
    void run(const S* src, double divisor, int frames, Filter& first, D* firstOut, Filter* second,
             double* secondOut) noexcept;

    PluginRealFft fft;
    PluginAlignedBuffer<double> timeBlock;     // 2B transform input: one piece, zeros elsewhere
    PluginAlignedBuffer<double> outputBlock;   // 2B transform output of a finished accumulator
    PluginAlignedBuffer<double> inputSpectrum; // the piece's bins 0 .. B, laid out like a partition
    int partitionSize = 0;
    int partitionCount = 0;
    int kernelLength = 0;
    int stride = 0;
    int dirtyBegin = 0, dirtyEnd = 0; // where the time block may hold values other than 0
};
} // namespace ryx
