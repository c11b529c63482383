// Playback of the loaded file: start, stop and seek with ramps, reset, and the renderer that
// plays the file into the processor's chain on the audio thread.

#include <ryx_loudness/player/LoudnessAudioFile.h>

#include <ryx_loudness/engine/Loudness.h>

#include <chrono>
#include <thread>

namespace ryx
{
namespace
{
/** Refills of the converters one block may take before it gives up (the converters hold back
    their filter length of input before their first output). */
constexpr int maxPlaybackRefillsPerBlock = 256;
} // namespace

// The length of a full rise or fall in file samples, 0.15 s cut to a whole number: 7200 at 48000
// Hz. It follows the file's rate because refill applies the ramp before the converters run.
int LoudnessAudioFile::getFadeLength() const noexcept
{
    return static_cast<int>(0.15 * sampleRate);
}

// Starts or restarts playing at `position`; -1 keeps the current play position. The render lock is
// taken in separate short blocks because seek locks the same mutex, which is not recursive, so the
// caller must not hold it either.
void LoudnessAudioFile::startPlayback(LoudnessAudioFilePlayback& playback, int position)
{
    {
        const std::lock_guard<std::mutex> lock(renderMutex);
        playback.syncedPosition = playback.publishedPosition = juce::int64(-1);
    }
    if (position != -1)
        seek(playback, position);
    {
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->getHistory().reset(true, false);
    }
    auto& owner = playback.getOwner();
    {
        // Drops what earlier playing left in the converters and both buffers, so no stale sound
        // opens the first block. With samplesConsumed back at 0, refill takes up the play position
        // even if a fall is running.
        const std::lock_guard<std::mutex> lock(renderMutex);
        for (int c = 0; c < playback.getResamplerCount(); ++c)
            playback.getResampler(c)->reset();
        playback.inputOffset = playback.inputPending = 0;
        playback.convertedOffset = playback.convertedAvailable = 0;
        playback.samplesConsumed = playback.samplesProduced = 0;
        // A rise begins here only from idle. A fall still running after a stop is left alone:
        // refill finds the flag raised when the fall ends and turns it into a rise.
        if (fadesEnabled && !owner.isNonRealtime() && playback.fadeState.getState() == AudioFadeState::idle)
        {
            playback.fadeCounter = 0;
            playback.fadeState.setState(AudioFadeState::fadeIn);
        }
    }
    // Raised after the ramp is set up: refill plays an idle state at full gain once this flag is
    // on, so raising it earlier could let a block through before the rise.
    owner.setNonRealtime(true);
    loudness->notifyStateChanged();
}

// Moves the play position. If sound is running and fades are on, the old place fades out first and
// refill jumps when the fall ends; the -1 written here keeps refill from publishing over the new
// target until then.
void LoudnessAudioFile::seek(LoudnessAudioFilePlayback& playback, int position)
{
    const std::lock_guard<std::mutex> lock(renderMutex);
    playback.syncedPosition = playback.publishedPosition = juce::int64(-1);
    if (fadesEnabled &&
        (playback.getOwner().isNonRealtime() || playback.fadeState.getState() != AudioFadeState::idle))
        beginFadeOutLocked(playback);
    // Rounds down to the start of an engine block: with blocks of 512, position 1000 becomes 512.
    // The lower limit of 1 avoids a division by zero.
    const int block = std::max(1, loudness->getBlocksize());
    playback.playPosition.exchange(position - position % block);
}

// For callers that do not hold the render lock. Code that does, such as seek, uses
// beginFadeOutLocked, since locking the mutex twice on one thread is undefined.
void LoudnessAudioFile::beginFadeOut(LoudnessAudioFilePlayback& playback)
{
    const std::lock_guard<std::mutex> lock(renderMutex);
    beginFadeOutLocked(playback);
}

void LoudnessAudioFile::beginFadeOutLocked(LoudnessAudioFilePlayback& playback)
{
    if (!fadesEnabled)
        return;
    switch (playback.fadeState.getState())
    {
        case AudioFadeState::idle:
            playback.fadeCounter = 0;
            playback.fadeState.setState(AudioFadeState::fadeOut);
            break;
        // With a length of 7200, a rise at 1800 has gain 0.25; the fall then starts at 5400, where
        // 1 - 5400 / 7200 is 0.25 as well.
        case AudioFadeState::fadeIn:
            // The fall starts at the level the rise had reached.
            playback.fadeCounter = std::max(0, getFadeLength() - playback.fadeCounter);
            playback.fadeState.setState(AudioFadeState::fadeOut);
            break;
        // A running fall keeps its counter; starting again at 0 would jump back to full level.
        case AudioFadeState::fadeOut:
            break;
    }
}

// With fades on this blocks the calling thread for the length of a ramp. Call it without the
// render lock: beginFadeOut takes it, and the audio thread needs it to play the fall.
void LoudnessAudioFile::stopPlayback(LoudnessAudioFilePlayback& playback)
{
    auto& owner = playback.getOwner();
    if (!owner.isNonRealtime() && playback.fadeState.getState() == AudioFadeState::idle)
        return;
    if (fadesEnabled)
    {
        // The fall must be set before the flag drops, because idle with the flag clear means gain
        // 0 and would cut the sound off. The cleared flag then makes the fall end in idle instead
        // of a new rise.
        beginFadeOut(playback);
        owner.setNonRealtime(false);
        // Matches the 0.15 s of a full ramp, giving the audio thread time to play the fall before
        // a caller such as resetPlayback discards the state.
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(150));
    }
    else
    {
        owner.setNonRealtime(false);
    }
    loudness->notifyStateChanged();
}

void LoudnessAudioFile::resetPlayback(LoudnessAudioFilePlayback& playback)
{
    if (getFileState() == AudioFileState::empty)
        return;
    // The title belongs to the user interface, so a reset from another thread leaves it alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setWindowTitle(playback, nullptr);
    // Runs before the lock below is taken: it locks the same mutex, and holding that during the
    // wait would keep the renderer from playing the fall.
    stopPlayback(playback);

    const std::lock_guard<std::mutex> lock(renderMutex);
    playback.playPosition.store(0);
    playback.fadeCounter = 0;
    playback.fadeState.setState(AudioFadeState::idle);
    playback.syncedPosition = playback.publishedPosition = juce::int64(-1);
    // No converters (and counters 0) until playback is prepared again.
    playback.buildResamplers(0.0, 0);
    playback.inputOffset = playback.inputPending = 0;
    playback.convertedOffset = playback.convertedAvailable = 0;
    // While this is false, renderPlayback does not touch the buffers or converters.
    playback.renderReady = false;
}

//==================================================================================================
// Rendering (audio thread, render lock held)

void LoudnessAudioFile::takeUpPlayPosition(LoudnessAudioFilePlayback& playback) noexcept
{
    // A syncedPosition of 0 or more tells refill that no start or seek is waiting any longer.
    playback.readPosition = playback.playPosition.load();
    playback.syncedPosition = playback.publishedPosition = playback.readPosition;
}

// Works in two stages: it ramps new file samples into converterInput once the old ones are used
// up, then converts what is pending. Call it only when `converted` has been played out, since its
// contents are overwritten. It may yield no output, and renderPlayback then calls it again.
void LoudnessAudioFile::refill(LoudnessAudioFilePlayback& playback) noexcept
{
    if (playback.inputPending == 0)
    {
        // After a start, or a seek without a running fall, the play position is taken up at
        // once; a seek during a fall waits until the fall has ended.
        AudioFadeState fade = playback.fadeState.getState();
        if (playback.syncedPosition < 0 && !(fade == AudioFadeState::fadeOut && playback.samplesConsumed > 0))
            takeUpPlayPosition(playback);

        const bool playing = playback.getOwner().isNonRealtime();
        const int length = getFadeLength();
        const double step = length > 0 ? 1.0 / length : 1.0;
        int counter = playback.fadeCounter;
        bool fallEnded = false;
        // Cut short where a fall ends, so that the next refill starts at the new place with the
        // new ramp. At counter 7190 of 7200 a fall takes ten more samples.
        int count = playback.converterInput.getNumSamples();
        for (int i = 0; i < count; ++i)
        {
            double gain = playing ? 1.0 : 0.0;
            if (fade == AudioFadeState::fadeIn)
            {
                // The rise runs from 0 to 7199 / 7200 for a length of 7200; the rest of the same
                // buffer then continues as idle, at full gain while the flag is on.
                gain = length > 0 ? counter * step : 1.0;
                if (++counter >= length)
                {
                    fade = AudioFadeState::idle;
                    counter = 0;
                }
            }
            else if (fade == AudioFadeState::fadeOut)
            {
                gain = length > 0 ? 1.0 - counter * step : 0.0;
                fallEnded = ++counter >= length;
            }
            // Positions outside the file give silence, so reading simply runs on past the end.
            const juce::int64 p = playback.readPosition + i;
            const bool inside = p >= 0 && p < lengthInSamples;
            for (int c = 0; c < numChannels; ++c)
                playback.converterInput.setSample(
                    c, i, inside ? gain * samples.getSample(c, static_cast<int>(p)) : 0.0);
            if (fallEnded)
                count = i + 1;
        }
        playback.readPosition += count;
        playback.samplesConsumed += count;
        playback.inputOffset = 0;
        playback.inputPending = count;

        if (fallEnded)
        {
            // A fall while the file still plays was a seek (or a restart): rise again there.
            counter = 0;
            fade = playing ? AudioFadeState::fadeIn : AudioFadeState::idle;
            // A negative value here is a seek that waited for the fall, and the jump happens now
            // that the old place is silent. Otherwise the rise continues where the fall stopped
            // reading.
            if (playing && playback.syncedPosition < 0)
                takeUpPlayPosition(playback);
        }
        // Skipped while a seek waits, since storing would overwrite its target. The clamp makes a
        // read position past the end show as the file's length.
        if (playback.syncedPosition >= 0)
        {
            const auto published = std::clamp<juce::int64>(playback.readPosition, 0, lengthInSamples);
            playback.playPosition.store(static_cast<int>(published));
            playback.publishedPosition = published;
        }
        playback.fadeCounter = counter;
        if (fade != playback.fadeState.getState())
            playback.fadeState.setState(fade);
    }

    const int room = playback.converted.getNumSamples();
    playback.convertedOffset = 0;
    playback.convertedAvailable = 0;
    if (playback.getResamplerCount() > 0)
    {
        std::size_t produced = 0, consumed = 0;
        for (int c = 0; c < numChannels; ++c)
        {
            std::size_t used = 0;
            const auto made = playback.getResampler(c)->process(
                playback.converterInput.getReadPointer(c, playback.inputOffset),
                static_cast<std::size_t>(playback.inputPending), playback.converted.getWritePointer(c),
                static_cast<std::size_t>(room), &used);
            // Every channel's converter is alike and gets the same input: they stay in step.
            if (c == 0)
            {
                produced = made;
                consumed = used;
            }
        }
        // A converter may leave input unused when its output is full. The rest stays pending and
        // is fed by the next refill before more of the file is read.
        playback.inputOffset += static_cast<int>(consumed);
        playback.inputPending -= static_cast<int>(consumed);
        playback.convertedAvailable = static_cast<int>(produced);
    }
    else
    {
        // With 512 samples pending and room for 200, 200 are passed on unconverted and 312 remain
        // for the next call.
        const int count = std::min(playback.inputPending, room);
        for (int c = 0; c < numChannels; ++c)
            playback.converted.copyFrom(c, 0, playback.converterInput, c, playback.inputOffset, count);
        playback.inputOffset += count;
        playback.inputPending -= count;
        playback.convertedAvailable = count;
    }
}

template <typename Sample>
void LoudnessAudioFile::renderChunk(LoudnessAudioFilePlayback& playback, Sample* const* channels,
                                    int numDestChannels, int offset, int count) noexcept
{
    const auto& map = playback.channelMap;
    for (int i = 0; i < numDestChannels; ++i)
    {
        // A channel map, when present, decides alone, and outputs beyond its end are silent.
        // Without one, channels go straight across and a mono file feeds every output, while a
        // stereo file leaves outputs from the third on silent.
        int source = LoudnessAudioFilePlaybackState::noSource;
        if (!map.empty())
            source = i < static_cast<int>(map.size()) ? map[static_cast<size_t>(i)]
                                                      : LoudnessAudioFilePlaybackState::noSource;
        else if (i < numChannels)
            source = i;
        else if (numChannels == 1)
            source = 0;

        Sample* out = channels[i] + offset;
        if (source == LoudnessAudioFilePlaybackState::stereoOnMono && numChannels >= 2)
        {
            const double* left = playback.converted.getReadPointer(0, playback.convertedOffset);
            const double* right = playback.converted.getReadPointer(1, playback.convertedOffset);
            // Averaging keeps the sum within the range of the two channels: 0.8 and 0.4 give 0.6.
            for (int j = 0; j < count; ++j)
                out[j] = static_cast<Sample>(0.5 * (left[j] + right[j]));
        }
        else if (source >= 0 && source < numChannels)
        {
            const double* in = playback.converted.getReadPointer(source, playback.convertedOffset);
            for (int j = 0; j < count; ++j)
                out[j] = static_cast<Sample>(in[j]);
        }
        else
        {
            std::fill(out, out + count, Sample(0));
        }
    }
}

template <typename Sample>
void LoudnessAudioFile::renderPlayback(LoudnessAudioFilePlayback& playback,
                                       juce::AudioBuffer<Sample>& destination) noexcept
{
    const int total = destination.getNumSamples();
    const int numDestChannels = destination.getNumChannels();
    // The audio thread must not wait for an operation on another thread. If the lock is taken,
    // only the atomic `playable` may be read to choose between silence and the untouched input.
    std::unique_lock<std::mutex> lock(renderMutex, std::try_to_lock);
    // Without a playable file the input stays as it is (a host's offline render also raises the
    // non-realtime flag); a file that is being changed plays silence.
    if (!lock.owns_lock())
    {
        if (playable.load(std::memory_order_acquire))
            destination.clear();
        return;
    }
    if (!renderable)
        return;
    if (!playback.renderReady || numChannels <= 0)
    {
        destination.clear();
        return;
    }
    Sample* const* channels = destination.getArrayOfWritePointers();
    int done = 0;
    // Only refills count towards the limit, so a converter that yields nothing cannot hold the
    // audio thread in this loop.
    for (int refills = 0; done < total;)
    {
        if (playback.convertedAvailable == 0)
        {
            if (++refills > maxPlaybackRefillsPerBlock)
                break;
            refill(playback);
            continue;
        }
        const int count = std::min(playback.convertedAvailable, total - done);
        renderChunk(playback, channels, numDestChannels, done, count);
        done += count;
        playback.convertedOffset += count;
        playback.convertedAvailable -= count;
        playback.samplesProduced += count;
    }
    // After giving up, the remainder still holds the processor's input and must be silenced.
    if (done < total)
        for (int c = 0; c < numDestChannels; ++c)
            destination.clear(c, done, total - done);
}

// The template's body is in this source file, so other sources can link only to the sample types
// instantiated here.
template void LoudnessAudioFile::renderPlayback(LoudnessAudioFilePlayback&,
                                                juce::AudioBuffer<float>&) noexcept;
template void LoudnessAudioFile::renderPlayback(LoudnessAudioFilePlayback&,
                                                juce::AudioBuffer<double>&) noexcept;
} // namespace ryx
