/*
 * Moves audio between disk, memory and the harness as planar float vectors, and synthesises test
 * signals in the same shape. The three functions are independent of each other and share no state.
 * Failures are reported by a false return with a message in `error`, and the two that produce
 * audio assign `stereo` only after their last check, so a failed call leaves the caller's samples
 * as they were. Writing goes through a temporary file that replaces the target as the final step.
 */
#include "AaxHarnessAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace ryx::aaxharness
{
bool readAudioFile(const std::string& path, Planar& stereo, double& sampleRate, std::string& error)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    if (!file.existsAsFile())
    {
        error = "no audio file at " + path;
        return false;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0)
    {
        error = "cannot read " + path + " (unsupported file type?)";
        return false;
    }
    // AudioBuffer counts samples in int, so a longer file has to be refused before the narrowing
    // cast below. At 48 kHz the limit is about 12.4 hours.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = path + " is too long";
        return false;
    }
    const int length = static_cast<int>(reader->lengthInSamples);
    const int channels = static_cast<int>(std::min(reader->numChannels, 2u));
    juce::AudioBuffer<float> buffer(channels, length);
    // The last two arguments choose the left and right source channels; the right one is requested
    // only when the buffer has a second channel to hold it.
    if (!reader->read(&buffer, 0, length, 0, true, channels > 1))
    {
        error = "cannot read the samples of " + path;
        return false;
    }
    stereo.assign(2, std::vector<float>(static_cast<size_t>(length)));
    for (int c = 0; c < 2; ++c)
    {
        // For a mono file channels - 1 is 0, so both passes copy channel 0; with two channels the
        // index is simply c.
        const float* from = buffer.getReadPointer(std::min(c, channels - 1));
        std::copy(from, from + length, stereo[static_cast<size_t>(c)].begin());
    }
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWavFile(const std::string& path, const Planar& channels, double sampleRate, std::string& error)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    // Holds the samples beside the target until they are complete. On an early return its
    // destructor removes the temporary file and an existing target keeps its old contents.
    const juce::TemporaryFile temporary(file);
    {
        // The inner scope matters: the writer must be destroyed, which completes the WAV header
        // and closes the stream, before the temporary file is moved over the target.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
        {
            error = "cannot write " + path;
            return false;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(channels.size()), 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write WAV at this rate or channel count: " + path;
            return false;
        }
        // A writer that was created owns the stream and deletes it, so the unique_ptr has to let
        // go here. Releasing before the null check would leak the stream when no writer was made.
        stream.release();
        // The first channel sets the length for all of them, so every channel must hold at least
        // that many samples.
        const size_t length = channels.empty() ? 0 : channels[0].size();
        std::vector<const float*> pointers;
        for (const auto& channel : channels)
            pointers.push_back(channel.data());
        if (!writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()),
                                          static_cast<int>(length)))
        {
            error = "cannot write the samples of " + path;
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool generateSignal(const std::string& kind, double sampleRate, double seconds, float levelDb, Planar& stereo,
                    std::string& error)
{
    // Rounded to the nearest sample, with negative durations clamped to an empty signal: 0.5 s at
    // 44100 Hz gives 22050 samples.
    const auto length = static_cast<size_t>(std::max(0.0, std::round(seconds * sampleRate)));
    // Decibels to linear amplitude: 0 dB gives 1.0 and -20 dB gives 0.1.
    const float level = std::pow(10.0f, levelDb / 20.0f);
    std::vector<float> signal(length, 0.0f);
    const juce::String text(kind);
    if (text == "sine" || text.startsWith("sine:"))
    {
        const double hz =
            text.contains(":") ? text.fromFirstOccurrenceOf(":", false, false).getDoubleValue() : 1000.0;
        // Text after the colon that is not a number parses as 0 and is refused here. The negated
        // form also catches NaN, for which both comparisons are false.
        if (!(hz > 0.0 && hz < sampleRate / 2.0))
        {
            error = "the sine's frequency must lie between 0 Hz and half the sample rate";
            return false;
        }
        // The phase is computed from the index instead of being accumulated, so rounding errors do
        // not build up over a long signal. At 48000 Hz a 1000 Hz sine repeats every 48 samples and
        // first peaks at k = 12.
        for (size_t k = 0; k < length; ++k)
            signal[k] = level * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * hz *
                                                            static_cast<double>(k) / sampleRate));
    }
    else if (text == "noise")
    {
        // The constant seed restarts the same sequence on each call, so two runs can be compared
        // sample by sample.
        std::mt19937 generator(1);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (auto& sample : signal)
            sample = level * uniform(generator);
    }
    else if (text == "impulse")
    {
        if (length > 0)
            signal[0] = level;
    }
    else
    {
        error = "unknown signal \"" + kind + "\" (sine, sine:<Hz>, noise, impulse)";
        return false;
    }
    stereo.assign(2, signal);
    return true;
}
} // namespace ryx::aaxharness
