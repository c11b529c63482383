// The tests' pink noise: its RMS level, equal power per octave, repeatability.

#include "support/PinkNoise.h"
#include "support/TestConstants.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ryx::test
{
namespace
{
// Measures one long stereo buffer from makePinkNoise in three ways. The RMS of both channels is
// compared with the requested level, the spectrum of channel 0 is summed into octave bands that
// must hold equal power, and single samples show repeatability and a difference between the
// channels.
TEST(PinkNoise, LevelSlopeAndSeeds)
{
    const int samples = 16 * second;
    const auto noise = makePinkNoise(2, samples, 5, -20.0f);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(juce::Decibels::gainToDecibels(noise.getRMSLevel(c, second, samples - second)), -20.0f,
                    0.3f)
            << c;

    // Power per octave band of the averaged spectrum: the same in every octave (within 1 dB).
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft(order);
    std::vector<float> work(2 * size), power(size / 2 + 1, 0.0f);
    for (int start = 0; start + size <= samples; start += size)
    {
        // The transform overwrites the buffer with magnitudes, so the upper half needs zeroing
        // again for each block.
        std::fill(work.begin(), work.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const float hann = 0.5f - 0.5f * std::cos(2.0f * static_cast<float>(pi) * i / size);
            work[static_cast<size_t>(i)] = hann * noise.getSample(0, start + i);
        }
        fft.performFrequencyOnlyForwardTransform(work.data(), true);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += work[k] * work[k];
    }
    const auto octaveDb = [&](double lowHz)
    {
        double sum = 0.0;
        for (size_t k = 0; k < power.size(); ++k)
        {
            const double hz = static_cast<double>(k) * rate / size;
            // The band is half-open, so a bin exactly at 2000 Hz counts only in the octave that
            // starts there.
            if (hz >= lowHz && hz < 2.0 * lowHz)
                sum += power[k];
        }
        return 10.0 * std::log10(sum);
    };
    // Window loss and FFT scaling add the same offset to each band, so comparing with one octave
    // cancels them.
    const double reference = octaveDb(1000.0);
    for (const double low : {62.5, 125.0, 250.0, 500.0, 2000.0, 4000.0, 8000.0})
        EXPECT_NEAR(octaveDb(low), reference, 1.0) << low;

    // Repeatable per seed, channels uncorrelated.
    const auto again = makePinkNoise(2, 1000, 5, -20.0f);
    // The lengths differ, 1000 samples against 16 seconds, so a level fitted to the buffer length
    // would fail here.
    EXPECT_EQ(again.getSample(1, 999), noise.getSample(1, 999));
    EXPECT_NE(noise.getSample(0, 999), noise.getSample(1, 999));
}
} // namespace
} // namespace ryx::test
