#include <ryx_loudness/contour/LoudnessPartitionedConvolution.h>

#include <algorithm>
#include <complex>

namespace ryx
{
namespace
{
// The per-bin passes are compiled twice where the compiler can dispatch at run time: for AVX2
// and for the base instruction set, chosen when the program loads. Both round alike: AVX2 only
// widens the vectors (FMA is not enabled, so no multiply-add is fused). ThreadSanitizer
// instruments the dispatch function, which runs before its runtime exists: one version there.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RYX_CONVOLUTION_PASS __attribute__((target_clones("avx2", "default")))
#else
#define RYX_CONVOLUTION_PASS
#endif

std::complex<double>* asComplex(double* p) noexcept
{
    return reinterpret_cast<std::complex<double>*>(p);
}

/** a += x h for n complex values (re, im pairs), bin by bin (a overlaps neither x nor h); with
    `assign` a := x h, the same values as adding them to zeros. */
template <bool assign>
RYX_CONVOLUTION_PASS void multiplyAdd(const double* __restrict x, const double* __restrict h,
                                      double* __restrict a, int n) noexcept
{
    for (int j = 0; j < 2 * n; j += 2)
    {
        const double re = x[j] * h[j] - x[j + 1] * h[j + 1];
        const double im = x[j] * h[j + 1] + x[j + 1] * h[j];
        a[j] = assign ? re : a[j] + re;
        a[j + 1] = assign ? im : a[j + 1] + im;
    }
}

/** The same for two filters of one input: a0 += x h0 and a1 += x h1 in one pass. */
template <bool assign>
RYX_CONVOLUTION_PASS void multiplyAdd(const double* __restrict x, const double* __restrict h0,
                                      double* __restrict a0, const double* __restrict h1,
                                      double* __restrict a1, int n) noexcept
{
    for (int j = 0; j < 2 * n; j += 2)
    {
        const double r = x[j], i = x[j + 1];
        const double re0 = r * h0[j] - i * h0[j + 1], im0 = r * h0[j + 1] + i * h0[j];
        const double re1 = r * h1[j] - i * h1[j + 1], im1 = r * h1[j + 1] + i * h1[j];
        a0[j] = assign ? re0 : a0[j] + re0;
        a0[j + 1] = assign ? im0 : a0[j + 1] + im0;
        a1[j] = assign ? re1 : a1[j] + re1;
        a1[j + 1] = assign ? im1 : a1[j + 1] + im1;
    }
}

bool factorsIntoSmallPrimes(int n) noexcept
{
    for (int p : {2, 3, 5, 7})
        while (n % p == 0)
            n /= p;
    return n == 1;
}
} // namespace

int LoudnessPartitionedConvolution::choosePartitionSize(int hop) noexcept
{
    constexpr int smallest = 64, largest = 1 << 16, unknown = 1024;
    int size = hop > 0 ? std::min(hop, largest) : unknown;
    if (!factorsIntoSmallPrimes(size))
    {
        int power = 1;
        while (power * 2 <= size)
            power *= 2;
        size = power;
    }
    return std::max(size, smallest);
}

void LoudnessPartitionedConvolution::prepare(int newPartitionSize, int newKernelLength)
{
    release();
    partitionSize = std::max(newPartitionSize, 1);
    kernelLength = std::max(newKernelLength, 1);
    // The last partition may hold B + 1 taps: a piece of at most B samples convolved with it
    // still fits the 2B-point transform without wrapping.
    partitionCount = std::max(1, (kernelLength - 1 + partitionSize - 1) / partitionSize);
    stride = paddedToSimdStride(2 * (partitionSize + 1));
    fft.prepare(2 * partitionSize);
    timeBlock.allocate(static_cast<std::size_t>(paddedToSimdStride(2 * partitionSize)));
    outputBlock.allocate(static_cast<std::size_t>(paddedToSimdStride(2 * partitionSize)));
    dirtyBegin = dirtyEnd = 0;
    inputSpectrum.allocate(static_cast<std::size_t>(stride));
}

void LoudnessPartitionedConvolution::release() noexcept
{
    fft.release();
    timeBlock.release();
    outputBlock.release();
    dirtyBegin = dirtyEnd = 0;
    inputSpectrum.release();
    partitionSize = partitionCount = kernelLength = stride = 0;
}

void LoudnessPartitionedConvolution::allocate(Filter& filter, std::size_t minimumSpectrumSize) const
{
    const auto used = static_cast<std::size_t>(getSpectrumSize());
    filter.spectrum.allocate(std::max(used, minimumSpectrumSize));
    filter.accumulators.allocate(used);
    filter.overlap.allocate(static_cast<std::size_t>(partitionSize));
    filter.position = 0;
    filter.block = 0;
}

void LoudnessPartitionedConvolution::reset(Filter& filter) const noexcept
{
    filter.accumulators.clear();
    filter.overlap.clear();
    filter.position = 0;
    filter.block = 0;
}

void LoudnessPartitionedConvolution::copyState(const Filter& from, Filter& to) const noexcept
{
    if (&from == &to)
        return;
    const std::size_t accumulators = std::min(from.accumulators.size(), to.accumulators.size());
    const std::size_t overlap = std::min(from.overlap.size(), to.overlap.size());
    std::copy(from.accumulators.data(), from.accumulators.data() + accumulators, to.accumulators.data());
    std::copy(from.overlap.data(), from.overlap.data() + overlap, to.overlap.data());
    to.position = from.position;
    to.block = from.block;
}

void LoudnessPartitionedConvolution::transformKernel(const double* taps, int length,
                                                     double* spectrum) noexcept
{
    if (partitionCount == 0)
        return;
    const int b = partitionSize;
    const int m = 2 * b;
    const double scale = 1.0 / m;
    length = std::clamp(length, 0, kernelLength);
    double* time = timeBlock.data();
    for (int k = 0; k < partitionCount; ++k)
    {
        const int begin = std::min(k * b, length);
        const int end = k == partitionCount - 1 ? length : std::min(begin + b, length);
        std::fill(time, time + m, 0.0);
        for (int i = begin; i < end; ++i)
            time[i - begin] = taps[i] * scale;
        dirtyBegin = 0;
        dirtyEnd = m;
        double* out = spectrum + static_cast<std::ptrdiff_t>(k) * stride;
        fft.forward(time, asComplex(out));
        std::fill(out + 2 * (b + 1), out + stride, 0.0);
    }
}

template <typename S>
void LoudnessPartitionedConvolution::transformPiece(const S* src, double divisor, int offset, int n) noexcept
{
    double* time = timeBlock.data();
    // The transform keeps its input, so the block is zero but for what was written last (the
    // previous piece or a kernel partition): clear what of that this piece does not overwrite.
    std::fill(time + dirtyBegin, time + std::max(dirtyBegin, std::min(dirtyEnd, offset)), 0.0);
    std::fill(time + std::min(dirtyEnd, std::max(dirtyBegin, offset + n)), time + dirtyEnd, 0.0);
    dirtyBegin = offset;
    dirtyEnd = offset + n;
    // x / 1 is x: the usual divisor needs no division.
    if (divisor == 1.0)
        for (int i = 0; i < n; ++i)
            time[offset + i] = static_cast<double>(src[i]);
    else
        for (int i = 0; i < n; ++i)
            time[offset + i] = static_cast<double>(src[i]) / divisor;
    fft.forward(time, asComplex(inputSpectrum.data()));
}

void LoudnessPartitionedConvolution::accumulate(Filter& filter) noexcept
{
    const double* x = inputSpectrum.data();
    // The first piece of a block is the first to reach the block P - 1 ahead, whose accumulator
    // (the one finished last) it overwrites instead of adding to zeros.
    const bool fresh = filter.position == 0;
    for (int k = 0, slot = filter.block; k < partitionCount; ++k)
    {
        double* a = filter.accumulators.data() + static_cast<std::ptrdiff_t>(slot) * stride;
        const double* h = filter.spectrum.data() + static_cast<std::ptrdiff_t>(k) * stride;
        if (fresh && k == partitionCount - 1)
            multiplyAdd<true>(x, h, a, partitionSize + 1);
        else
            multiplyAdd<false>(x, h, a, partitionSize + 1);
        if (++slot == partitionCount)
            slot = 0;
    }
}

void LoudnessPartitionedConvolution::accumulate(Filter& first, Filter& second) noexcept
{
    const double* x = inputSpectrum.data();
    const bool fresh = first.position == 0; // both filters stand at the same position
    for (int k = 0, slot0 = first.block, slot1 = second.block; k < partitionCount; ++k)
    {
        const auto at = static_cast<std::ptrdiff_t>(k) * stride;
        double* a0 = first.accumulators.data() + static_cast<std::ptrdiff_t>(slot0) * stride;
        double* a1 = second.accumulators.data() + static_cast<std::ptrdiff_t>(slot1) * stride;
        const double* h0 = first.spectrum.data() + at;
        const double* h1 = second.spectrum.data() + at;
        if (fresh && k == partitionCount - 1)
            multiplyAdd<true>(x, h0, a0, h1, a1, partitionSize + 1);
        else
            multiplyAdd<false>(x, h0, a0, h1, a1, partitionSize + 1);
        if (++slot0 == partitionCount)
            slot0 = 0;
        if (++slot1 == partitionCount)
            slot1 = 0;
    }
}

template <typename D>
void LoudnessPartitionedConvolution::finishPiece(Filter& filter, D* dst, int offset, int n) noexcept
{
    const int b = partitionSize;
    double* current = filter.accumulators.data() + static_cast<std::ptrdiff_t>(filter.block) * stride;
    const bool finishes = offset + n == b;
    if (dst == nullptr && !finishes)
    {
        filter.position = offset + n;
        return;
    }
    double* time = outputBlock.data();
    // A finished block's accumulator is not read again before the next block overwrites it.
    if (finishes)
        fft.inverseOverwriting(asComplex(current), time);
    else
        fft.inverse(asComplex(current), time);
    double* overlap = filter.overlap.data();
    if (dst != nullptr)
        for (int i = 0; i < n; ++i)
            dst[i] = static_cast<D>(time[offset + i] + overlap[offset + i]);
    if (!finishes)
    {
        filter.position = offset + n;
        return;
    }
    // The finished accumulator is next written by the first piece of the next block.
    std::copy(time + b, time + 2 * b, overlap);
    filter.block = (filter.block + 1) % partitionCount;
    filter.position = 0;
}

template <typename S, typename D>
void LoudnessPartitionedConvolution::run(const S* src, double divisor, int frames, Filter& first, D* firstOut,
                                         Filter* second, double* secondOut) noexcept
{
    for (int done = 0; done < frames;)
    {
        const int offset = first.position;
        const int n = std::min(frames - done, partitionSize - offset);
        transformPiece(src + done, divisor, offset, n);
        if (second != nullptr)
            accumulate(first, *second);
        else
            accumulate(first);
        finishPiece(first, firstOut != nullptr ? firstOut + done : nullptr, offset, n);
        if (second != nullptr)
            finishPiece(*second, secondOut != nullptr ? secondOut + done : nullptr, offset, n);
        done += n;
    }
}

template <typename S, typename D>
void LoudnessPartitionedConvolution::process(const S* src, double divisor, int frames, Filter& filter,
                                             D* dst) noexcept
{
    if (partitionCount != 0)
        run(src, divisor, frames, filter, dst, nullptr, nullptr);
}

template <typename S>
void LoudnessPartitionedConvolution::process(const S* src, double divisor, int frames, Filter& first,
                                             double* firstOut, Filter& second, double* secondOut) noexcept
{
    if (partitionCount == 0)
        return;
    if (first.position == second.position && &first != &second)
    {
        run(src, divisor, frames, first, firstOut, &second, secondOut);
        return;
    }
    run(src, divisor, frames, first, firstOut, nullptr, nullptr);
    if (&first != &second)
        run(src, divisor, frames, second, secondOut, nullptr, nullptr);
}

template void LoudnessPartitionedConvolution::process(const float*, double, int, Filter&, float*) noexcept;
template void LoudnessPartitionedConvolution::process(const float*, double, int, Filter&, double*) noexcept;
template void LoudnessPartitionedConvolution::process(const double*, double, int, Filter&, float*) noexcept;
template void LoudnessPartitionedConvolution::process(const double*, double, int, Filter&, double*) noexcept;
template void LoudnessPartitionedConvolution::process(const float*, double, int, Filter&, double*, Filter&,
                                                      double*) noexcept;
template void LoudnessPartitionedConvolution::process(const double*, double, int, Filter&, double*, Filter&,
                                                      double*) noexcept;
} // namespace ryx

#undef RYX_CONVOLUTION_PASS
