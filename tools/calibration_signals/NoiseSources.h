#pragma once

// Deterministic noise sources shared by the build-time signal generators: a fixed-seed random
// generator and a pink-noise filter, so every build writes the same bytes.

#include <cmath>
#include <cstdint>
#include <vector>

namespace ryx::tools
{
constexpr double twoPi = 6.283185307179586476925286766559;

// PCG32 (O'Neill): a small generator whose output is fixed by its seed on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) { state = seed * 6364136223846793005ull + 1442695040888963407ull; }

    std::uint32_t next()
    {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ull + 1442695040888963407ull;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    /** Uniform in (0, 1). */
    double uniform() { return (static_cast<double>(next()) + 0.5) / 4294967296.0; }

    /** Standard normal (Box-Muller). */
    double gaussian() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(twoPi * uniform()); }

private:
    std::uint64_t state;
};

/** Paul Kellet's refined pink-noise filter (-3 dB per octave within 0.05 dB above 9.2 Hz). */
struct PinkFilter
{
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double operator()(double white)
    {
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return pink;
    }
};

/** Gaussian white noise of a seed. */
inline std::vector<double> whiteNoise(std::uint64_t seed, int length)
{
    Random random(seed);
    std::vector<double> samples(static_cast<std::size_t>(length));
    for (auto& s : samples)
        s = random.gaussian();
    return samples;
}

/** A filter over a loop: run twice, keep the second pass. */
template <class Filter> std::vector<double> filterLoop(const std::vector<double>& input, Filter filter)
{
    std::vector<double> output(input.size());
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < input.size(); ++i)
            output[i] = filter(input[i]);
    return output;
}
} // namespace ryx::tools
