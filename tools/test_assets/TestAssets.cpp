// Writes the assets of the products' built-in self tests:
//
//   test/pink-noise-5s-stereo.wav   five seconds of stereo pink noise, 44.1 kHz, 16-bit PCM,
//                                   each channel its own fixed-seed noise at -20 dBFS RMS
//   test/drum-loop-stereo.wav       a stereo drum loop, 44.1 kHz, 16-bit PCM: 16 hits of 150 ms
//                                   (kick, snare and hat voices in turn, wide attacks, the decay
//                                   the same in both channels), each followed by 100 ms of digital silence;
//                                   the loop ends on a gap
//   test/programme-7.1.wav          three seconds of a 7.1 programme, 44.1 kHz, 16-bit PCM, in the
//                                   order L R C LFE Ls Rs Lss Rss: pink noise of its own seed and
//                                   level per channel, a 60 Hz tone in the LFE
//
// The noise comes from the calibration signals' generator and pink filter, so the files are the
// same on every build; each is rewritten only when its bytes change.
//
// usage: ryx_test_assets <output folder>     (the file goes to <output folder>/test/)

#include "NoiseSources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr double assetRate = 44100.0;
constexpr int assetSeconds = 5;
constexpr double assetRmsDb = -20.0;

std::vector<double> pinkChannel(std::uint64_t seed, int length)
{
    auto samples = ryx::tools::filterLoop(ryx::tools::whiteNoise(seed, length), ryx::tools::PinkFilter());
    double sum = 0.0;
    for (const double s : samples)
        sum += s * s;
    const double gain = std::pow(10.0, assetRmsDb / 20.0) / std::sqrt(sum / static_cast<double>(length));
    for (auto& s : samples)
        s *= gain;
    return samples;
}

/** The drum loop: each hit decays from 0.9 by 72 per second, below one 16-bit step by its end,
    and is followed by digital silence. A hit and its gap (250 ms) are shorter than the shortest
    meter window (300 ms), so a meter without adaptive gating never falls silent. */
constexpr int drumHits = 16;
constexpr double drumHitSeconds = 0.15;
constexpr double drumGapSeconds = 0.1;
constexpr double drumDecayPerSecond = 72.0;
constexpr double drumWideSeconds = 0.03;

std::vector<std::vector<double>> drumLoop()
{
    const auto hitLength = static_cast<int>(drumHitSeconds * assetRate);
    const auto gapLength = static_cast<int>(drumGapSeconds * assetRate);
    const auto wideLength = static_cast<int>(drumWideSeconds * assetRate);
    const int length = drumHits * (hitLength + gapLength);
    std::vector<std::vector<double>> channels(2, std::vector<double>(static_cast<size_t>(length), 0.0));
    ryx::tools::Random random(21);
    for (int hit = 0; hit < drumHits; ++hit)
    {
        const int voice = hit % 4 == 0 ? 0 : (hit % 2 == 0 ? 1 : 2); // kick, snare, hat
        const int start = hit * (hitLength + gapLength);
        double phase = 0.0;
        for (int i = 0; i < hitLength; ++i)
        {
            const double t = i / assetRate;
            const double envelope = 0.9 * std::exp(-t * drumDecayPerSecond);
            const double noise = random.uniform() * 2.0 - 1.0;
            double mid = 0.0;
            if (voice == 0)
            {
                phase += ryx::tools::twoPi * (50.0 + 100.0 * std::exp(-t * 30.0)) / assetRate;
                mid = std::sin(phase);
            }
            else if (voice == 1)
            {
                phase += ryx::tools::twoPi * 190.0 / assetRate;
                mid = 0.5 * std::sin(phase) + 0.5 * noise;
            }
            else
                mid = noise;
            // The stereo part of the attack; the decay is the same in both channels to the bit.
            const double side = i < wideLength ? 0.3 * (random.uniform() * 2.0 - 1.0) : 0.0;
            channels[0][static_cast<size_t>(start + i)] = envelope * (mid + side);
            channels[1][static_cast<size_t>(start + i)] = envelope * (mid - side);
        }
    }
    return channels;
}

std::vector<std::vector<double>> programme71()
{
    const int length = 3 * static_cast<int>(assetRate);
    std::vector<std::vector<double>> channels;
    const double levelsDb[8] = {-18.0, -18.5, -16.0, 0.0, -24.0, -24.5, -26.0, -26.5};
    for (int c = 0; c < 8; ++c)
    {
        if (c == 3)
        {
            std::vector<double> lfe(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i)
                lfe[static_cast<size_t>(i)] = 0.25 * std::sin(ryx::tools::twoPi * 60.0 * i / assetRate);
            channels.push_back(std::move(lfe));
            continue;
        }
        auto noise = pinkChannel(31 + static_cast<std::uint64_t>(c), length);
        const double gain = std::pow(10.0, (levelsDb[c] - assetRmsDb) / 20.0);
        for (auto& s : noise)
            s *= gain;
        channels.push_back(std::move(noise));
    }
    return channels;
}

bool writeWav(const juce::File& file, const std::vector<std::vector<double>>& channels)
{
    const int length = static_cast<int>(channels.front().size());
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), length);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i,
                             static_cast<float>(juce::jlimit(
                                 -1.0, 1.0, channels[static_cast<size_t>(c)][static_cast<size_t>(i)])));

    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream(bytes, false);
        juce::WavAudioFormat wav;
        // Eight channels carry the 7.1 layout in the file's channel mask: WAV's back and side
        // pairs (the rear surrounds beyond them have no WAV speaker position).
        juce::AudioChannelSet layout =
            juce::AudioChannelSet::canonicalChannelSet(static_cast<int>(channels.size()));
        if (channels.size() == 8)
        {
            using CT = juce::AudioChannelSet::ChannelType;
            layout = {};
            for (const CT type : {CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurround,
                                  CT::rightSurround, CT::leftSurroundSide, CT::rightSurroundSide})
                layout.addChannel(type);
        }
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream, assetRate, layout, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return false;
        }
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, length))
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
        std::fprintf(stderr, "usage: ryx_test_assets <output folder>\n");
        return 2;
    }
    const juce::File folder = juce::File(juce::String::fromUTF8(argv[1])).getChildFile("test");
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "ryx_test_assets: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    const int length = assetSeconds * static_cast<int>(assetRate);
    const std::pair<const char*, std::vector<std::vector<double>>> assets[] = {
        {"pink-noise-5s-stereo.wav", {pinkChannel(11, length), pinkChannel(12, length)}},
        {"drum-loop-stereo.wav", drumLoop()},
        {"programme-7.1.wav", programme71()},
    };
    for (const auto& [name, channels] : assets)
        if (!writeWav(folder.getChildFile(name), channels))
        {
            std::fprintf(stderr, "ryx_test_assets: cannot write %s\n", name);
            return 1;
        }
    return 0;
}
