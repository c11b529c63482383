#pragma once

// Shared fixtures of the audio-file player tests: audio files written by the tests in the
// formats the player reads, and a processor whose player runs without progress windows.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/player/LoudnessAudioFile.h>

#include <support/TestHelpers.h>

#include <cmath>
#include <functional>
#include <memory>

namespace ryx::test
{
/** Sample of a test signal at (channel, index). */
using SignalFn = std::function<float(int channel, int index)>;

/** Two sines, one per channel (440 Hz and 1 kHz at 0.4 and 0.3), at the given rate. */
inline SignalFn twoTones(double rate)
{
    return [rate](int channel, int index)
    {
        const double hz = channel == 0 ? 440.0 : 1000.0;
        const double amplitude = channel == 0 ? 0.4 : 0.3;
        return static_cast<float>(amplitude *
                                  std::sin(2.0 * juce::MathConstants<double>::pi * hz * index / rate));
    };
}

/** The signal as a buffer. */
inline juce::AudioBuffer<float> makeSignal(int channels, int length, const SignalFn& signal)
{
    juce::AudioBuffer<float> buffer(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, signal(c, i));
    return buffer;
}

/** Writes the signal with the format (WAV, AIFF, FLAC or Ogg Vorbis by the extension of `name`)
    into the folder; bits 16, 24 or 32 (32 is float, WAV only). */
inline juce::File writeAudioFile(const juce::File& folder, const juce::String& name, double rate,
                                 int channels, int length, const SignalFn& signal, int bits = 24)
{
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    int quality = 0;
    if (name.endsWithIgnoreCase(".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (name.endsWithIgnoreCase(".ogg"))
    {
        format = std::make_unique<juce::OggVorbisAudioFormat>();
        bits = 16;
        quality = 8;
    }
    else if (name.endsWithIgnoreCase(".aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), bits, {}, quality));
    if (writer == nullptr)
        return {};
    stream.release();
    const auto buffer = makeSignal(channels, length, signal);
    writer->writeFromAudioSampleBuffer(buffer, 0, length);
    return file;
}

/** Reads a whole file (empty buffer when unreadable); `rate` and `bits` receive its format. */
inline juce::AudioBuffer<float> readAudioFile(const juce::File& file, double* rate = nullptr,
                                              int* bits = nullptr, bool* floatingPoint = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels),
                                    static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    if (bits != nullptr)
        *bits = static_cast<int>(reader->bitsPerSample);
    if (floatingPoint != nullptr)
        *floatingPoint = reader->usesFloatingPointData;
    return buffer;
}

/** Block size of the engine in samples (the player pads and seeks by it). */
inline void setEngineBlock(Loudness& engine, int samples)
{
    engine.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
    engine.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(samples));
}

/** A processor of this product (the standalone build where the product has one) at `rate`,
    with the engine's block set to `block`; its long tasks run inline ("--test"). */
struct PlayerRig
{
    explicit PlayerRig(double rate = 48000.0, int block = 512)
        : commandLine({"--test"})
        , processor(makeProcessor(buildsOfThisProduct().front()))
    {
        setEngineBlock(engine(), block);
        processor->setRateAndBufferSizeDetails(rate, 512);
        processor->prepareToPlay(rate, 512);
    }

    Loudness& engine() { return processor->getEngine(); }
    LoudnessAudioFile& player() { return processor->getAudioFile(); }
    LoudnessAudioFilePlayback& playback() { return processor->getPlayback(); }

    ScopedCommandLineForTesting commandLine;
    std::unique_ptr<LoudnessAudioProcessor> processor;
};
} // namespace ryx::test
