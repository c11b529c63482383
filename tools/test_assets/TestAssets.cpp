// Writes the assets of the products' built-in self tests:
//
//   test/pink-noise-5s-stereo.wav   five seconds of stereo pink noise, 44.1 kHz, 16-bit PCM,
//                                   each channel its own fixed-seed noise at -20 dBFS RMS
//
// The noise comes from the calibration signals' generator and pink filter, so the file is the
// same on every build; it is rewritten only when its bytes change.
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
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream, assetRate, static_cast<unsigned>(channels.size()), 16, {}, 0));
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
    if (!writeWav(folder.getChildFile("pink-noise-5s-stereo.wav"),
                  {pinkChannel(11, length), pinkChannel(12, length)}))
    {
        std::fprintf(stderr, "ryx_test_assets: cannot write pink-noise-5s-stereo.wav\n");
        return 1;
    }
    return 0;
}
