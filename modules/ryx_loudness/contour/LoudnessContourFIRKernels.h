#pragma once

// The product's directory of FIR contour kernels, embedded at build time (tools/kernels).
//
// A kernel record is an array of little-endian 32-bit floats: element 0 is the kernel's gain
// value in dB, elements 1 to N the first half of a symmetric (linear-phase) impulse response up to
// and including its centre tap, N = byteSize / 4 - 1; the full kernel has 2N - 1 taps.
//
// Gain product: 5 x 9 x 11 x 11 entries (rate index, contour type, row level, column level), only
// types 3 to 5 filled. Contour product: 5 x 9 x 11 entries (rate index, contour type, level), two
// kernel sets each, all filled. The limiter product has no directory (no entries).
// Everything here is constant after static initialisation and safe to read from any thread.

namespace ryx
{
/** One kernel record; `data` is null and `byteSize` 0 where the directory holds no kernel. */
struct LoudnessKernelRecord
{
    const float* data = nullptr;
    int byteSize = 0;

    bool isEmpty() const noexcept { return data == nullptr || byteSize < 1; }
    /** N, the number of stored taps (centre included); 0 when empty. */
    int getHalfLength() const noexcept { return isEmpty() ? 0 : byteSize / 4 - 1; }
    /** 2N - 1, the full tap count; 0 when empty. */
    int getTapCount() const noexcept { return isEmpty() ? 0 : 2 * getHalfLength() - 1; }
    /** Element 0, the kernel's gain value in dB (0 when empty). */
    float getGainDb() const noexcept { return isEmpty() ? 0.0f : data[0]; }
    /** Tap i of the full symmetric kernel, 0 <= i < getTapCount(). */
    float getTap(int i) const noexcept
    {
        const int n = getHalfLength();
        return data[1 + (i < n ? i : 2 * n - 2 - i)];
    }
};

namespace LoudnessContourKernels
{
constexpr int rateCount = 5;
constexpr int levelCount = 11;
/** Table rates in Hz by rate index. */
constexpr double tableRates[rateCount] = {22050.0, 32000.0, 44100.0, 48000.0, 192000.0};

/** Entries of this product's directory: 5445 (gain), 495 (contour) or 0 (limiter). */
int getEntryCount() noexcept;
/** Kernel sets per entry: 1 (gain), 2 (contour) or 0 (limiter). */
int getSetCount() noexcept;

/** Entry `entry` (0 <= entry < getEntryCount()) of set `set`; an empty record for indices out of
    range, for a product without kernels, or when the embedded blob is damaged. */
LoudnessKernelRecord getEntry(int entry, int set) noexcept;

/** Gain product: entry of (rate index, contour type, row index, column index). */
constexpr int gainEntryIndex(int rate, int type, int row, int column) noexcept
{
    return ((rate * 9 + type) * levelCount + row) * levelCount + column;
}
/** Contour product: entry of (rate index, contour type, level index). */
constexpr int contourEntryIndex(int rate, int type, int level) noexcept
{
    return (rate * 9 + type) * levelCount + level;
}
} // namespace LoudnessContourKernels
} // namespace ryx
