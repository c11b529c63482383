#pragma once

// Kernel loading of the FIR contour filter: reads every kernel of the product's directory for one
// table rate, resamples it to the processing rate (libsoxr, very-high quality, linear phase,
// 2 % transition band) on a set of worker threads, and centres the results in one common length.
// Runs on the thread that prepares the filter, never on the audio thread.

#include <ryx_loudness/contour/LoudnessContourFIR.h>

#include <array>
#include <memory>
#include <vector>

namespace ryx::LoudnessContourFIRLoader
{
/** Kernels of one contour type at their own lengths, by set; the list index is the grid cell
    (gain product: row x 11 + column) or the level (contour product). */
struct TypeKernels
{
    std::array<std::vector<std::vector<double>>, 2> kernels;
    std::array<std::vector<float>, 2> gains;
};

struct Result
{
    std::array<TypeKernels, kLoudnessContourTypeCount> types;
    int longest = 0; // longest kernel in taps, 0 when the directory held none
};

/** Loads and resamples (from `tableRate` to `sampleRate`) every kernel of the product's
    directory. The gain product loads one set (its directory has one). Throws std::bad_alloc
    when memory runs out; an entry without a kernel gives an empty kernel with gain 0. */
Result load(bool gainProduct, double tableRate, double sampleRate);

/** Copies the loaded kernels into `states`, each centred in `length` taps (odd) and zero
    elsewhere, and fills the flat state with a unit impulse at length / 2. */
void centre(const Result& loaded, int length, bool gainProduct,
            std::array<LoudnessContourFIR::ContourState, kLoudnessContourTypeCount>& states,
            LoudnessContourFIR::ContourState& flatState);

/** The kernel tables for one product, table rate and processing rate: loaded and centred in the
    longest kernel's length (made odd) by the first caller, then shared read-only by every caller
    of the process while any of them holds them. Callers at the same key wait for one load.
    Throws what `load` throws; nothing is kept then. */
std::shared_ptr<const LoudnessContourFIR::KernelTables> acquire(bool gainProduct, double tableRate,
                                                                double sampleRate);

/** Resamples a kernel from `fromRate` to `toRate` in one shot, producing
    ceil(size x toRate / fromRate) samples scaled by fromRate / toRate (unchanged when the rates
    agree within 0.001 Hz). */
std::vector<double> resampleKernel(const std::vector<double>& kernel, double fromRate, double toRate);
} // namespace ryx::LoudnessContourFIRLoader
