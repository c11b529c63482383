#pragma once

// Pink noise for tests that play programme-like audio through the engine: white noise from a
// seeded generator through Paul Kellet's economy filter (-3 dB per octave within 0.5 dB from
// about 10 Hz to the upper audio range), scaled to a stated RMS level.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace ryx::test
{
/** One channel's generator; every call of next() gives the following sample. */
class PinkNoiseGenerator
{
public:
    /** rmsDb: the long-term RMS level in dBFS of the samples (about -20 dBFS at the default). */
    explicit PinkNoiseGenerator(std::uint32_t seed, float rmsDb = -20.0f)
        : random(seed)
        , gain(std::pow(10.0f, rmsDb / 20.0f) / kUnscaledRms)
    {
    }

    float next()
    {
        const float white = uniform(random);
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return gain * (b0 + b1 + b2 + white * 0.1848f);
    }

private:
    /** RMS of the filter's output for uniform white noise in [-1, 1), measured once. */
    static constexpr float kUnscaledRms = 1.707f;

    std::minstd_rand random;
    std::uniform_real_distribution<float> uniform{-1.0f, 1.0f};
    float gain;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** Fills every channel of the buffer with its own pink noise (seed + channel), so channels are
    uncorrelated and a run is repeatable. */
inline void fillPinkNoise(juce::AudioBuffer<float>& buffer, std::uint32_t seed = 1, float rmsDb = -20.0f)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        PinkNoiseGenerator generator(seed + static_cast<std::uint32_t>(c), rmsDb);
        auto* samples = buffer.getWritePointer(c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = generator.next();
    }
}

/** A buffer of pink noise: channels x samples. */
inline juce::AudioBuffer<float> makePinkNoise(int channels, int samples, std::uint32_t seed = 1,
                                              float rmsDb = -20.0f)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    fillPinkNoise(buffer, seed, rmsDb);
    return buffer;
}
} // namespace ryx::test
