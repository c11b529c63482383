#pragma once

// Test signals and the reference transform shared by the real FFT tests of both precisions.

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace ryx::test
{
/** `n` values uniformly distributed in [-1, 1), reproducible from `seed`. */
template <typename Real> std::vector<Real> randomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<Real> dist(Real(-1), Real(1));
    std::vector<Real> x(static_cast<std::size_t>(n));
    for (auto& v : x)
        v = dist(rng);
    return x;
}

/** Bins 0 .. n/2 of the DFT of `x`, summed directly in double precision. */
template <typename Real> std::vector<std::complex<double>> directDft(const std::vector<Real>& x)
{
    const auto n = x.size();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t i = 0; i < n; ++i)
            bins[k] += double(x[i]) * std::polar(1.0, -2.0 * M_PI * double(k * i % n) / double(n));
    return bins;
}
} // namespace ryx::test
