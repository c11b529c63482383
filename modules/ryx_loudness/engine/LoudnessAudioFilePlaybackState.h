#pragma once

// What the audio-file player needs to bridge a loaded file's layout and rate to the playback
// layout and rate: a channel map and one sample-rate converter per file channel.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

struct soxr;

namespace ryx
{
class LoudnessAudioFilePlaybackState
{
public:
    /** Map entry of a playback channel whose channel type the file lacks. */
    static constexpr int noSource = -1;
    /** The single map entry of a stereo file on mono playback (the player mixes it down). */
    static constexpr int stereoOnMono = -2;
    /** Largest input block a converter takes in one call. */
    static constexpr std::size_t maxInputBlock = 1048576;

    /** One channel's sample-rate converter: linear phase, 2 % transition band, stop band below
        the 24-bit noise floor. Streams: output lags the input by the filter delay until flush. */
    class Resampler
    {
    public:
        Resampler(double inputRate, double outputRate);
        ~Resampler();
        Resampler(const Resampler&) = delete;
        Resampler& operator=(const Resampler&) = delete;

        /** Converts up to maxInputBlock input samples; returns the samples written to out (at
            most outCapacity). Input the converter could not take (out full, or beyond the block
            limit) is not consumed: `consumed` tells how much was. */
        std::size_t process(const double* in, std::size_t inCount, double* out, std::size_t outCapacity,
                            std::size_t* consumed = nullptr);

        /** Ends the input and writes what the filter still holds; returns the samples written.
            Call until it returns 0. */
        std::size_t flush(double* out, std::size_t outCapacity);

        /** Forgets all input so far (also after a flush): the next sample starts a new stream.
            Does not allocate. */
        void reset();

        double getRatio() const noexcept { return ratio; }
        bool isValid() const noexcept { return handle != nullptr; }

    private:
        ::soxr* handle = nullptr;
        double ratio = 1.0;
    };

    LoudnessAudioFilePlaybackState() = default;

    /** Message thread, after a file was loaded and whenever the playback layout or rate changes.
        channelCount is the number of file channels. Replaces the map and the converters. */
    void prepare(std::optional<juce::AudioChannelSet> playbackSet, double playbackRate,
                 const std::optional<juce::AudioChannelSet>& fileSet, double fileRate, int channelCount);

    /** Fills the map from the file layout to the stored playback layout; empty when either
        layout is unknown. */
    void buildChannelMap(const std::optional<juce::AudioChannelSet>& fileSet);

    /** One converter per file channel when the rates differ and the playback rate is known. */
    void buildResamplers(double fileRate, int channelCount);

    /** Converted length of inCount file samples once everything is flushed. */
    static std::size_t convertedLength(std::size_t inCount, double fileRate, double playbackRate) noexcept;

    const std::optional<juce::AudioChannelSet>& getPlaybackSet() const noexcept { return playbackSet; }
    double getPlaybackRate() const noexcept { return playbackRate; }
    int getResamplerCount() const noexcept { return static_cast<int>(resamplers.size()); }
    /** The converter of a file channel, or nullptr without conversion. */
    Resampler* getResampler(int channel) noexcept;

    /** Per playback channel: the file channel feeding it, noSource or stereoOnMono. */
    std::vector<int> channelMap;
    bool channelMapIsIdentity = false;

    /** Work buffers of the player's conversion and its counters (samples consumed, produced). */
    juce::AudioBuffer<double> doubleBuffer;
    juce::AudioBuffer<float> floatBuffer;
    juce::int64 samplesConsumed = 0;
    juce::int64 samplesProduced = 0;

private:
    std::optional<juce::AudioChannelSet> playbackSet;
    double playbackRate = 0.0;
    std::vector<std::unique_ptr<Resampler>> resamplers;
};
} // namespace ryx
