#pragma once

// Synthesis of the EBU Tech 3341 / 3342 test signals and programme-like noise for the meter tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace ryx::test
{
/** Interleaved signal under construction. */
struct Signal
{
    int channels = 2;
    double rate = 48000.0;
    std::vector<float> samples;

    size_t frames() const { return samples.size() / (size_t)channels; }

    /** Appends `seconds` of a sine of peak level `dBFS`, the same on every channel, phase continuing. */
    void tone(double seconds, double dBFS, double hz = 1000.0)
    {
        const size_t n = (size_t)std::llround(seconds * rate);
        const double a = std::pow(10.0, dBFS / 20.0);
        for (size_t i = 0; i < n; ++i)
        {
            const double v = a * std::sin(2.0 * M_PI * hz * (double)phaseFrames / rate);
            ++phaseFrames;
            for (int c = 0; c < channels; ++c)
                samples.push_back((float)v);
        }
    }

    void silence(double seconds)
    {
        const size_t n = (size_t)std::llround(seconds * rate);
        samples.insert(samples.end(), n * (size_t)channels, 0.0f);
        phaseFrames += n;
    }

    size_t phaseFrames = 0;
};

/** Deterministic uniform noise in [-1, 1). */
struct Noise
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double)(state >> 11) / 4503599627370496.0 - 1.0;
    }
};

/** Programme-like material: bursts of filtered noise of random length (0.5 to 4 s) and level
    (-45 to -10 dBFS), with short pauses; interleaved, `channels` channels of independent noise. */
inline std::vector<float> programmeNoise(int channels, double rate, double seconds, uint64_t seed)
{
    Noise noise;
    noise.state ^= seed * 0x2545F4914F6CDD1Dull;
    const size_t total = (size_t)(seconds * rate);
    std::vector<float> out(total * (size_t)channels, 0.0f);
    std::vector<double> lowpass((size_t)channels, 0.0);
    size_t pos = 0;
    while (pos < total)
    {
        const size_t burst = (size_t)((0.5 + 3.5 * (noise.next() * 0.5 + 0.5)) * rate);
        const double level = std::pow(10.0, (-27.5 + 17.5 * noise.next()) / 20.0);
        const double tilt = 0.3 + 0.6 * (noise.next() * 0.5 + 0.5);
        for (size_t i = 0; i < burst && pos < total; ++i, ++pos)
            for (int c = 0; c < channels; ++c)
            {
                double& lp = lowpass[(size_t)c];
                lp = tilt * lp + (1.0 - tilt) * noise.next();
                out[pos * (size_t)channels + (size_t)c] = (float)(level * 3.0 * lp);
            }
        pos += (size_t)(0.2 * rate * (noise.next() * 0.5 + 0.5));
    }
    return out;
}

/** Hann fade of `seconds` at both ends of a mono buffer. */
inline void fadeEnds(std::vector<float>& x, double rate, double seconds)
{
    const size_t n = std::min(x.size() / 2, (size_t)(seconds * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const float g = (float)(0.5 - 0.5 * std::cos(M_PI * (double)i / (double)n));
        x[i] *= g;
        x[x.size() - 1 - i] *= g;
    }
}

/** Duplicates a mono buffer onto `channels` interleaved channels. */
inline std::vector<float> interleaveCopies(const std::vector<float>& mono, int channels)
{
    std::vector<float> out;
    out.reserve(mono.size() * (size_t)channels);
    for (float v : mono)
        for (int c = 0; c < channels; ++c)
            out.push_back(v);
    return out;
}
} // namespace ryx::test
