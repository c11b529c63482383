#pragma once

// Real-input FFT of an even size in double precision (FFTW3); powers of two are fastest. See
// PluginRealFftCore for plans, threads and the natural-order layout (forward, inverse).
//
// A second layout is offered here, the packed order: N doubles, [0] = DC, [1] = Nyquist, then
// re, im of bins 1 .. N/2 - 1 in pairs.

#include <ryx_loudness/framework/PluginRealFftCore.h>

namespace ryx
{
class PluginRealFft : public PluginRealFftCore<double>
{
public:
    /** Forward transform into the packed layout; `time` and `packed` may be the same array. */
    void forwardPacked(const double* time, double* packed) noexcept;

    /** Inverse transform from the packed layout (unscaled); the arrays may be the same. */
    void inversePacked(const double* packed, double* time) noexcept;
};
} // namespace ryx
