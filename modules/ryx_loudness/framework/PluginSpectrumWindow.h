#pragma once

// Analysis windows of the spectrum analyser and the Bessel function behind the Kaiser window.

namespace ryx
{
/** Analysis window types by their stored parameter value ("Rect", "Hann", "Hamming",
    "Blackman", "Kaiser"). */
enum class PluginWindowType : int
{
    rectangular = 0,
    hann = 1,
    hamming = 2,
    blackman = 3,
    kaiser = 4
};

/** The modified Bessel function of the first kind of order zero, I0(x), by the polynomial
    approximations of Abramowitz and Stegun 9.8.1 (|x| < 3.75) and 9.8.2 (above). */
double besselI0(double x) noexcept;

/** Fills `window` with `size` samples of the given type and returns their sum. Hann, Hamming
    and Blackman are the symmetric forms (period size - 1) scaled so that the samples sum to
    `size`; Kaiser, w[i] = I0(beta sqrt(1 - ((i - c) / c)^2)) / I0(beta) with c = (size - 1) / 2,
    is not scaled. The rectangular type (and any unknown type) fills ones. A size of 1 gives
    the single sample 1. */
double fillAnalysisWindow(double* window, int size, int windowType, double kaiserBeta) noexcept;
} // namespace ryx
