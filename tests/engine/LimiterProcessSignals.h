#pragma once

// Loud programme-like test material for the limiter: noise bursts and level-stepped sines.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ryx::test
{
/** Noise bursts of random length (about 1 ms to 125 ms at 48 kHz) and level (-40 to +12 dB around 0.35 rms).
 */
inline std::vector<float> noiseBursts(int length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_int_distribution<int> burst(50, 6000);
    std::uniform_real_distribution<float> level(-40.0f, 12.0f);
    std::vector<float> x(static_cast<size_t>(length));
    int k = 0;
    while (k < length)
    {
        const int n = std::min(burst(rng), length - k);
        const float gain = std::pow(10.0f, level(rng) / 20.0f) * 0.35f;
        for (int i = 0; i < n; ++i, ++k)
            x[static_cast<size_t>(k)] = gain * noise(rng);
    }
    return x;
}

/** A sine of `hz` whose level steps every 6000 samples through -30 .. +9 dB (a high `hz` gives
    strong inter-sample peaks). */
inline std::vector<float> steppedSine(int length, double hz, double phase, double rate = 48000.0)
{
    std::vector<float> x(static_cast<size_t>(length));
    const float steps[] = {-20.0f, 6.0f, -3.0f, 0.0f, -30.0f, 9.0f, -1.0f, 3.0f};
    for (int k = 0; k < length; ++k)
    {
        const float db = steps[(k / 6000) % 8];
        x[static_cast<size_t>(k)] =
            std::pow(10.0f, db / 20.0f) * static_cast<float>(std::sin(2.0 * M_PI * hz * k / rate + phase));
    }
    return x;
}

} // namespace ryx::test
