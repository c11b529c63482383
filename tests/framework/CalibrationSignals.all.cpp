// The calibration signals embedded in the gain and contour products: decodable from memory by
// JUCE's FLAC reader, at the levels they were designed for, unclipped and seamless in a loop.

#include <RyxProduct.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <ebur128.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace ryx
{
namespace
{
// The samples are a decoded copy, so they stay valid after the reader and its stream are gone.
struct Decoded
{
    double sampleRate = 0.0;
    int channels = 0;
    juce::AudioBuffer<float> samples;
};

// Returns false when the resource is not embedded, when no FLAC reader can be opened on it, or
// when reading fails. The contents of out are meaningful only after true.
bool decode(const char* name, Decoded& out)
{
    const PluginResource resource = PluginResources::find(name);
    if (!resource.exists())
        return false;
    juce::FlacAudioFormat flac;
    // The stream reads the resource bytes in place, without a copy. The format takes over the
    // stream, and the last argument makes it delete the stream if no reader can be created.
    std::unique_ptr<juce::AudioFormatReader> reader(flac.createReaderFor(
        new juce::MemoryInputStream(resource.data, static_cast<std::size_t>(resource.size), false), true));
    if (reader == nullptr)
        return false;
    out.sampleRate = reader->sampleRate;
    out.channels = static_cast<int>(reader->numChannels);
    // The buffer needs its full size before the read, which fills existing samples and does not
    // grow it.
    out.samples.setSize(out.channels, static_cast<int>(reader->lengthInSamples));
    return reader->read(&out.samples, 0, out.samples.getNumSamples(), 0, true, true);
}

// Takes the mean square of channel 0, so 10 * log10 is right without a square root. A full-scale
// constant gives 0 dB and a full-scale sine about -3.01 dB.
double rmsDb(const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    const float* data = buffer.getReadPointer(0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += static_cast<double>(data[i]) * data[i];
    return 10.0 * std::log10(sum / buffer.getNumSamples());
}

// Uses the largest absolute sample of channel 0, not the peak between samples. An amplitude of
// 0.891 reads as about -1 dB.
double peakDb(const juce::AudioBuffer<float>& buffer)
{
    return 20.0 * std::log10(static_cast<double>(buffer.getMagnitude(0, 0, buffer.getNumSamples())));
}

// Feeds the whole signal to libebur128 as one mono channel and asks for the gated loudness over
// all of it. The state must be destroyed after the result is read.
double integratedLufs(const Decoded& signal)
{
    ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(signal.sampleRate), EBUR128_MODE_I);
    ebur128_add_frames_float(state, signal.samples.getReadPointer(0),
                             static_cast<std::size_t>(signal.samples.getNumSamples()));
    double loudness = 0.0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

class CalibrationSignals : public ::testing::Test
{
protected:
    // Skipping in SetUp keeps the test bodies from running, so their lookups do not fail in a
    // product without these resources.
    void SetUp() override
    {
        if (RyxProduct::kind == ProductKind::limiter)
            GTEST_SKIP() << "the limiter product embeds no calibration signals";
    }
};

TEST_F(CalibrationSignals, DecodeAsMonoAtTheirDesignedLevels)
{
    struct Case
    {
        const char* name;
        double rmsDb;
    };
    const Case cases[] = {
        {"pink_noise_cal_flac", -20.0},
        {"pink_noise_cal_band_limited_flac", -20.0},
        {"sine_1khz_cal_flac", -20.0},
        {"headphones_calibration_male_header_fixed_optimized_flac", -21.6},
        {"headphones_calibration_female_header_fixed_optimized_flac", -22.03},
    };
    for (const auto& c : cases)
    {
        Decoded signal;
        // Stops at a signal that cannot be decoded, since the level checks below would otherwise
        // work on an empty buffer.
        ASSERT_TRUE(decode(c.name, signal)) << c.name;
        // The level helpers read channel 0 only, so their results describe the whole signal just
        // when it is mono.
        EXPECT_EQ(signal.channels, 1) << c.name;
        EXPECT_DOUBLE_EQ(signal.sampleRate, 48000.0) << c.name;
        // At 48 kHz this is at least eight seconds, 384000 samples.
        EXPECT_GE(signal.samples.getNumSamples(), 8 * 48000) << c.name;
        EXPECT_NEAR(rmsDb(signal.samples), c.rmsDb, 0.05) << c.name;
        EXPECT_LT(peakDb(signal.samples), -1.0) << c.name << " is clipped or nearly so";
    }
}

TEST_F(CalibrationSignals, SineHasItsPeakAndLoudnessAndLoopsWithoutAStep)
{
    Decoded sine;
    ASSERT_TRUE(decode("sine_1khz_cal_flac", sine));
    // A sine's peak lies 3.01 dB above its RMS level: -20 + 3.01 = -16.99.
    EXPECT_NEAR(peakDb(sine.samples), -16.99, 0.02);
    EXPECT_NEAR(integratedLufs(sine), -20.05, 0.1); // K-weighting adds a little gain at 1 kHz

    // Played in a loop, the end joins the start like one more sample of the same sine.
    const float* data = sine.samples.getReadPointer(0);
    const int n = sine.samples.getNumSamples();
    // The magnitudes are compared, not the directions. With 48 samples per cycle and a peak near
    // 0.141, the sine moves at most about 0.0185 per sample, so a tolerance of 0.001 is small
    // against an ordinary step.
    const float step = std::abs(data[0] - data[n - 1]);
    const float typicalStep = std::abs(data[1] - data[0]);
    EXPECT_NEAR(step, typicalStep, 0.001f);
}

TEST_F(CalibrationSignals, NoiseLoopsWithoutAStepAndHasNoDcOffset)
{
    for (const char* name : {"pink_noise_cal_flac", "pink_noise_cal_band_limited_flac"})
    {
        Decoded noise;
        ASSERT_TRUE(decode(name, noise)) << name;
        const float* data = noise.samples.getReadPointer(0);
        const int n = noise.samples.getNumSamples();
        double meanStep = 0.0;
        double mean = 0.0;
        // n samples have n - 1 differences, hence the different divisors below.
        for (int i = 1; i < n; ++i)
            meanStep += std::abs(data[i] - data[i - 1]);
        for (int i = 0; i < n; ++i)
            mean += data[i];
        meanStep /= n - 1;
        mean /= n;
        // Noise has no fixed step to compare with, so the jump from the last to the first sample
        // is measured against the average step.
        EXPECT_LT(std::abs(data[0] - data[n - 1]), 6.0 * meanStep) << name;
        EXPECT_LT(std::abs(mean), 0.01) << name;
    }
}
} // namespace
} // namespace ryx
