/*
 * Bridges a loaded file's channel layout and sample rate to the playback side. prepare stores the
 * playback layout and rate, then rebuilds the channel map and the converters, both of which read
 * those stored values. Each converter wraps a mono soxr stream: samples go in through process, the
 * delayed tail comes out through flush, and reset starts a new stream. When the rates match or one
 * is unusable, no converters exist and lengths pass through unchanged.
 */
#include <ryx_loudness/engine/LoudnessAudioFilePlaybackState.h>

#include <soxr.h>

#include <cmath>

namespace ryx
{
LoudnessAudioFilePlaybackState::Resampler::Resampler(double inputRate, double outputRate)
    : ratio(outputRate / inputRate)
{
    // Very high quality, linear phase; the pass band ends 2 % below the lower Nyquist frequency.
    auto quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    quality.passband_end = 0.98;
    const auto io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_error_t error = nullptr;
    handle = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
    // A failed creation leaves the handle null; process and flush then return 0 and isValid
    // reports false.
    if (error != nullptr)
        handle = nullptr;
}

LoudnessAudioFilePlaybackState::Resampler::~Resampler()
{
    if (handle != nullptr)
        soxr_delete(handle);
}

std::size_t LoudnessAudioFilePlaybackState::Resampler::process(const double* in, std::size_t inCount,
                                                               double* out, std::size_t outCapacity,
                                                               std::size_t* consumed)
{
    std::size_t used = 0, produced = 0;
    // Of 1,500,000 samples offered, at most 1,048,576 are taken, so the caller must offer the rest
    // again, starting after the consumed count.
    if (handle != nullptr && inCount > 0)
        soxr_process(handle, in, std::min(inCount, maxInputBlock), &used, out, outCapacity, &produced);
    if (consumed != nullptr)
        *consumed = used;
    return produced;
}

std::size_t LoudnessAudioFilePlaybackState::Resampler::flush(double* out, std::size_t outCapacity)
{
    if (handle == nullptr)
        return 0;
    std::size_t produced = 0;
    // Null input tells soxr that the stream has ended, so it releases the samples its filter still
    // holds.
    soxr_process(handle, nullptr, 0, nullptr, out, outCapacity, &produced);
    return produced;
}

void LoudnessAudioFilePlaybackState::Resampler::reset()
{
    if (handle != nullptr)
        soxr_clear(handle);
}

void LoudnessAudioFilePlaybackState::prepare(std::optional<juce::AudioChannelSet> set, double rate,
                                             const std::optional<juce::AudioChannelSet>& fileSet,
                                             double fileRate, int channelCount)
{
    // Both build steps below read the stored layout and rate, so these must be set first.
    playbackSet = std::move(set);
    playbackRate = rate;
    if (floatBuffer.getNumChannels() != 0 || floatBuffer.getNumSamples() != 0)
        floatBuffer.setSize(0, 0);
    buildChannelMap(fileSet);
    buildResamplers(fileRate, channelCount);
}

void LoudnessAudioFilePlaybackState::buildChannelMap(const std::optional<juce::AudioChannelSet>& fileSet)
{
    channelMap.clear();
    channelMapIsIdentity = false;
    if (!fileSet.has_value() || !playbackSet.has_value())
        return;

    const auto& file = *fileSet;
    const auto& playback = *playbackSet;
    channelMap.resize(static_cast<size_t>(playback.size()));
    if (file == playback)
    {
        for (size_t i = 0; i < channelMap.size(); ++i)
            channelMap[i] = static_cast<int>(i);
        channelMapIsIdentity = true;
    }
    else if (file == juce::AudioChannelSet::mono() && playback == juce::AudioChannelSet::stereo())
    {
        channelMap = {0, 0};
    }
    else if (file == juce::AudioChannelSet::stereo() && playback == juce::AudioChannelSet::mono())
    {
        channelMap = {stereoOnMono};
    }
    else
    {
        // JUCE returns -1 for a type the file lacks, which equals noSource. A stereo file on 5.1
        // playback gives {0, 1, -1, -1, -1, -1}.
        for (int i = 0; i < playback.size(); ++i)
            channelMap[static_cast<size_t>(i)] = file.getChannelIndexForType(playback.getTypeOfChannel(i));
    }
}

void LoudnessAudioFilePlaybackState::buildResamplers(double fileRate, int channelCount)
{
    resamplers.clear();
    doubleBuffer.setSize(0, 0);
    // The counters describe the stream of the converters just dropped, so they restart with them.
    samplesConsumed = 0;
    samplesProduced = 0;
    // Written as a negated comparison so that a NaN file rate also ends here, with no converters.
    if (fileRate == playbackRate || playbackRate == 0.0 || !(fileRate > 0.0))
        return;
    for (int c = 0; c < channelCount; ++c)
        resamplers.push_back(std::make_unique<Resampler>(fileRate, playbackRate));
}

LoudnessAudioFilePlaybackState::Resampler* LoudnessAudioFilePlaybackState::getResampler(int channel) noexcept
{
    if (channel < 0 || channel >= getResamplerCount())
        return nullptr;
    return resamplers[static_cast<size_t>(channel)].get();
}

std::size_t LoudnessAudioFilePlaybackState::convertedLength(std::size_t inCount, double fileRate,
                                                            double playbackRate) noexcept
{
    // Must match the condition in buildResamplers, or the length would disagree with whether
    // conversion takes place.
    if (fileRate == playbackRate || playbackRate == 0.0 || !(fileRate > 0.0))
        return inCount;
    // Rounds to the nearest sample: 1000 samples from 44100 to 48000 Hz are 1088.4, so 1088.
    return static_cast<std::size_t>(std::llround(static_cast<double>(inCount) * playbackRate / fileRate));
}
} // namespace ryx
