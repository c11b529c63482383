// Writes the calibration signals that the gain and contour products embed, as mono 16-bit FLAC
// files at 48 kHz. Every signal is made from a fixed-seed generator, so the files are the same
// on every build; a file is rewritten only when its bytes change.
//
//   pink_noise_cal.flac               full-bandwidth pink noise, -20 dBFS RMS
//   pink_noise_cal_band_limited.flac  pink noise band-limited to 500 Hz - 2 kHz (as used for
//                                     loudspeaker level alignment, cf. SMPTE RP 200), -20 dBFS RMS
//   sine_1khz_cal.flac                1 kHz sine, -20 dBFS RMS (a whole number of periods)
//   headphones_calibration_{male,female}_header_fixed_optimized.flac
//       synthetic stand-ins for recorded speech: pink noise shaped to a voice band and gated
//       by a syllable-rate envelope with phrase pauses, at -21.6 and -22.03 dBFS RMS (no
//       recording can be made here; the calibration table must hold these signals' levels).
//
// The noise signals loop seamlessly: their filters run over the white noise twice and only the
// second pass is kept, so the filter state at the end equals the one at the start.
//
// usage: ryx_calibration_signals <output folder>

#include "NoiseSources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
using ryx::tools::filterLoop;
using ryx::tools::PinkFilter;
using ryx::tools::Random;
using ryx::tools::twoPi;
using ryx::tools::whiteNoise;

constexpr double sampleRate = 48000.0;

/** A second-order Butterworth section (bilinear transform, RBJ form). */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad make(double frequency, bool highPass)
    {
        const double w = twoPi * frequency / sampleRate;
        const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
        const double cosw = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        if (highPass)
        {
            q.b0 = (1.0 + cosw) / 2.0 / a0;
            q.b1 = -(1.0 + cosw) / a0;
        }
        else
        {
            q.b0 = (1.0 - cosw) / 2.0 / a0;
            q.b1 = (1.0 - cosw) / a0;
        }
        q.b2 = q.b0;
        q.a1 = -2.0 * cosw / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** Pink noise through a band of two cascaded Butterworth sections at each edge (24 dB/octave). */
struct BandPinkFilter
{
    BandPinkFilter(double low, double high)
        : hp1(Biquad::make(low, true))
        , hp2(Biquad::make(low, true))
        , lp1(Biquad::make(high, false))
        , lp2(Biquad::make(high, false))
    {
    }
    double operator()(double white) { return lp2(lp1(hp2(hp1(pink(white))))); }

    PinkFilter pink;
    Biquad hp1, hp2, lp1, lp2;
};

void scaleToRms(std::vector<double>& samples, double rmsDb)
{
    double sum = 0.0;
    for (const double s : samples)
        sum += s * s;
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    const double gain = std::pow(10.0, rmsDb / 20.0) / rms;
    for (auto& s : samples)
        s *= gain;
}

std::vector<double> sine(double frequency, double rmsDb, int length)
{
    const double amplitude = std::pow(10.0, rmsDb / 20.0) * std::sqrt(2.0);
    std::vector<double> samples(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        samples[static_cast<std::size_t>(i)] = amplitude * std::sin(twoPi * frequency * i / sampleRate);
    return samples;
}

/** Speech-like stand-in: voice-band noise gated by syllables (raised-cosine bursts at a
    varying syllable rate) grouped into phrases with pauses between them. */
std::vector<double> voice(std::uint64_t seed, double low, double high, double syllableRate, double rmsDb,
                          int length)
{
    // Clipping the white noise at 3 sigma bounds the crest factor, as a voice's peaks are bounded.
    std::vector<double> white = whiteNoise(seed, length);
    for (auto& s : white)
        s = std::max(-3.0, std::min(3.0, s));
    std::vector<double> samples = filterLoop(white, BandPinkFilter(low, high));
    Random random(seed ^ 0x5eedull);
    const double phraseSeconds = 2.4;
    const double pauseSeconds = 0.6;
    double phase = 0.0;
    double rate = syllableRate;
    double accent = 1.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inPhrase = std::fmod(t, phraseSeconds + pauseSeconds);
        // Half a syllable of fade at the phrase edges so the gate never clicks.
        const double edge = std::min(inPhrase, phraseSeconds - inPhrase) * syllableRate * 2.0;
        const double phraseGate = inPhrase < phraseSeconds ? std::min(1.0, std::max(0.0, edge)) : 0.0;
        phase += rate / sampleRate;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            rate = syllableRate * (0.7 + 0.6 * random.uniform());
            accent = 0.6 + 0.4 * random.uniform();
        }
        const double syllable = 0.5 - 0.5 * std::cos(twoPi * phase);
        samples[static_cast<std::size_t>(i)] *= phraseGate * accent * syllable;
    }
    scaleToRms(samples, rmsDb);
    return samples;
}

bool writeFlac(const juce::File& file, const std::vector<double>& samples)
{
    juce::AudioBuffer<float> buffer(1, static_cast<int>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i)
        buffer.setSample(0, static_cast<int>(i), static_cast<float>(juce::jlimit(-1.0, 1.0, samples[i])));

    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream(bytes, false);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            flac.createWriterFor(stream, sampleRate, 1, 16, {}, flac.getQualityOptions().size() - 1));
        if (writer == nullptr)
        {
            delete stream;
            return false;
        }
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
            return false;
    }

    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes)
        return true;
    const juce::File temporary = file.getSiblingFile(file.getFileName() + ".tmp");
    return temporary.replaceWithData(bytes.getData(), bytes.getSize()) && temporary.moveFileTo(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ryx_calibration_signals <output folder>\n");
        return 2;
    }
    const juce::File folder(juce::String::fromUTF8(argv[1]));
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "ryx_calibration_signals: cannot create %s\n", argv[1]);
        return 1;
    }

    const int seconds8 = static_cast<int>(8 * sampleRate);
    const int seconds10 = static_cast<int>(10 * sampleRate);

    auto pink = filterLoop(whiteNoise(1, seconds8), PinkFilter());
    scaleToRms(pink, -20.0);
    auto bandPink = filterLoop(whiteNoise(2, seconds8), BandPinkFilter(500.0, 2000.0));
    scaleToRms(bandPink, -20.0);

    const struct
    {
        const char* name;
        std::vector<double> samples;
    } signals[] = {
        {"pink_noise_cal.flac", pink},
        {"pink_noise_cal_band_limited.flac", bandPink},
        {"sine_1khz_cal.flac", sine(1000.0, -20.0, seconds10)},
        {"headphones_calibration_male_header_fixed_optimized.flac",
         voice(3, 100.0, 4000.0, 4.0, -21.6, seconds10)},
        {"headphones_calibration_female_header_fixed_optimized.flac",
         voice(4, 180.0, 6000.0, 4.5, -22.03, seconds10)},
    };
    for (const auto& signal : signals)
    {
        if (!writeFlac(folder.getChildFile(signal.name), signal.samples))
        {
            std::fprintf(stderr, "ryx_calibration_signals: cannot write %s\n", signal.name);
            return 1;
        }
    }
    return 0;
}
