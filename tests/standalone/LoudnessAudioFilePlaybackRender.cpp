// Rendering the loaded file into the chain: conversion to the playback rate across host blocks
// of any length, the ramps as heard, seeks while playing, and the channel map.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace ryx
{
namespace
{
using test::PlayerRig;

/** The converted stream a file's channel gives when fed whole and followed by silence. */
std::vector<double> convertOffline(const juce::AudioBuffer<float>& file, int channel, int length,
                                   double fileRate, double playbackRate, size_t outputs)
{
    // The converter is of the type the player uses, so a difference from the played stream comes
    // from how blocks are fed and not from the filter.
    LoudnessAudioFilePlaybackState::Resampler converter(fileRate, playbackRate);
    // Two file lengths of silence follow the samples and push out the tail that the filter still
    // holds when the file ends.
    std::vector<double> in(static_cast<size_t>(length) * 3, 0.0);
    for (int i = 0; i < length; ++i)
        in[static_cast<size_t>(i)] = file.getSample(channel, i);
    std::vector<double> out(in.size() * 2);
    size_t produced = 0;
    for (size_t position = 0; position < in.size() && produced < outputs;)
    {
        size_t used = 0;
        produced += converter.process(in.data() + position, std::min<size_t>(4096, in.size() - position),
                                      out.data() + produced, out.size() - produced, &used);
        // The converter may take less than it was offered, so the input advances by what it
        // reports as used.
        position += used;
    }
    out.resize(outputs);
    return out;
}

/** Plays the loaded file through the processor in host blocks of random lengths; returns the
    output channels. */
template <typename Sample>
std::vector<std::vector<double>> playThrough(LoudnessAudioProcessor& processor, int total, unsigned seed)
{
    // A fixed seed repeats the same sequence of block lengths in each run with the same library.
    std::mt19937 random(seed);
    // From 1 to 1000 samples, so host blocks fall on both sides of the engine's 512.
    std::uniform_int_distribution<int> lengths(1, 1000);
    const int channels = test::blockChannels(processor);
    std::vector<std::vector<double>> output(static_cast<size_t>(channels));
    juce::MidiBuffer midi;
    for (int done = 0; done < total;)
    {
        // The last block is cut so that exactly total samples are played.
        const int n = std::min(lengths(random), total - done);
        // Each block goes in silent, so whatever comes out was put there by the processor.
        juce::AudioBuffer<Sample> buffer(channels, n);
        buffer.clear();
        processor.processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                output[static_cast<size_t>(c)].push_back(static_cast<double>(buffer.getSample(c, i)));
        done += n;
    }
    return output;
}

// Plays one second through the whole chain and compares it twice: with a conversion done in one
// go, which shows joins between blocks, and with the tones generated at the device rate, which
// shows a wrong pitch or level.
template <typename Sample> void checkResampledPlayback(unsigned seed)
{
    constexpr double fileRate = 44100.0, deviceRate = 48000.0;
    constexpr int length = 44100;
    const test::ScopedTempFolder folder;
    const auto file =
        test::writeAudioFile(folder.get(), "tones.wav", fileRate, 2, length, test::twoTones(fileRate), 32);
    PlayerRig rig(deviceRate);
    auto& engine = rig.engine();
    // With bypass on, the engine passes the samples on unprocessed but still delayed, so they can
    // be compared one by one.
    engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    int delay = 0;
    {
        // The delay is read after the load, which may set the engine up anew, and under the mutex
        // that guards this state.
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        delay = engine.getDspState().outputPrefill + engine.getDspState().contourLatency;
    }
    // A rise would scale the first 0.15 s and make it differ from the reference conversion.
    rig.player().fadesEnabled = false;
    rig.player().startPlayback(rig.playback(), 0);

    const int heard = static_cast<int>(
        LoudnessAudioFilePlaybackState::convertedLength(static_cast<size_t>(length), fileRate, deviceRate));
    // Longer than the file by the delay and 1000 samples, so the last samples and the silence
    // after them come out too.
    const auto output = playThrough<Sample>(*rig.processor, heard + delay + 1000, seed);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        const auto expected = convertOffline(rig.player().getSamples(), c, length, fileRate, deviceRate,
                                             static_cast<size_t>(heard + 1000));
        const auto& out = output[static_cast<size_t>(c)];
        double worst = 0.0, worstIdeal = 0.0;
        const auto ideal = test::twoTones(deviceRate);
        for (int n = 0; n < heard + 1000; ++n)
        {
            const double got = out[static_cast<size_t>(n + delay)];
            worst = std::max(worst, std::abs(got - expected[static_cast<size_t>(n)]));
            // The tones start and stop abruptly, which makes the filter ring, so 2000 samples at
            // either end are left out of this comparison. The one above covers them.
            if (n > 2000 && n < heard - 2000)
                worstIdeal = std::max(worstIdeal, std::abs(got - ideal(c, n)));
        }
        // Equal to one uninterrupted conversion, whatever the host's block lengths.
        const double tolerance = std::is_same_v<Sample, float> ? 1.0e-6 : 1.0e-9;
        EXPECT_LT(worst, tolerance);
        // And that conversion is the 48 kHz signal.
        EXPECT_LT(worstIdeal, 1.0e-3);
        for (int n = 0; n < delay; ++n)
            ASSERT_EQ(out[static_cast<size_t>(n)], 0.0) << "silent until the look-ahead is filled";
    }
    // The position counts file samples and stops at 44100, not at the 48000 heard nor at the
    // padded buffer's 44544.
    EXPECT_EQ(rig.playback().playPosition.load(), length) << "the end of the file";
}

TEST(LoudnessAudioFilePlaybackRender, A44kFileAt48kArrivesResampledAndContinuousInAnyBlocks)
{
    // Each sample type gets its own seed and so its own pattern of block lengths.
    checkResampledPlayback<float>(25u);
    checkResampledPlayback<double>(2025u);
}

/** Renders `count` samples of playback directly into a stereo block buffer of `block`. */
std::vector<float> renderDirect(LoudnessAudioFile& player, LoudnessAudioFilePlayback& playback, int count,
                                int block = 700)
{
    std::vector<float> heard;
    for (int done = 0; done < count; done += block)
    {
        // The buffer is not cleared, so silence in the result must have been written by
        // renderPlayback. The last one is shorter: 10000 samples in blocks of 700 end with 200.
        juce::AudioBuffer<float> buffer(2, std::min(block, count - done));
        player.renderPlayback(playback, buffer);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            heard.push_back(buffer.getSample(0, i));
    }
    return heard;
}

// Largest change between neighbouring samples, the measure for a click; 0 for fewer than two
// samples.
float largestStep(const std::vector<float>& x)
{
    float step = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::abs(x[i] - x[i - 1]));
    return step;
}

TEST(LoudnessAudioFilePlaybackRender, RampsRiseFallAndMirrorWithoutSteps)
{
    const test::ScopedTempFolder folder;
    // A constant signal, so each change in the output is the work of a ramp.
    const auto file = test::writeAudioFile(
        folder.get(), "dc.wav", 48000.0, 2, 96000, [](int, int) { return 0.5f; }, 32);
    PlayerRig rig;
    auto& player = rig.player();
    auto& playback = rig.playback();
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    constexpr int ramp = 7200;
    // The slope of a full ramp on this signal, about 6.9e-5 per sample. The checks allow 1 % more
    // for float rounding.
    constexpr float step = 0.5f / ramp;

    player.startPlayback(playback, 0);
    auto heard = renderDirect(player, playback, 10000);
    // A stride of 97 does not divide the block of 700, so the checked samples fall at varying
    // places within the blocks.
    for (int k = 0; k < 10000; k += 97)
        ASSERT_NEAR(heard[static_cast<size_t>(k)], k < ramp ? 0.5f * k / ramp : 0.5f, 1.0e-6f) << k;
    EXPECT_EQ(playback.fadeState.getState(), AudioFadeState::idle) << "the rise has ended";

    // The fall of a stop (the renderer does the stop's 150 ms here).
    player.beginFadeOut(playback);
    rig.processor->setNonRealtime(false);
    // 9000 samples run past the 7200 of the ramp, so the end must be exact silence and the state
    // idle.
    heard = renderDirect(player, playback, 9000);
    EXPECT_LE(largestStep(heard), step * 1.01f);
    EXPECT_GT(heard.front(), 0.49f) << "the fall starts at full level";
    EXPECT_EQ(heard.back(), 0.0f);
    EXPECT_EQ(playback.fadeState.getState(), AudioFadeState::idle) << "the fall has ended";

    // A fall during a rise starts where the rise was: no step at the turn.
    player.startPlayback(playback, 0);
    // The rise is broken off at 1000 of 7200, a level of about 0.069, so the fall needs 1000
    // samples and the rest of the next 3000 is silence.
    auto turn = renderDirect(player, playback, 1000);
    player.beginFadeOut(playback);
    rig.processor->setNonRealtime(false);
    const auto after = renderDirect(player, playback, 3000);
    // The parts are joined so that the step across the turn is measured as well.
    turn.insert(turn.end(), after.begin(), after.end());
    EXPECT_LE(largestStep(turn), step * 1.01f);
    EXPECT_EQ(turn.back(), 0.0f);
}

TEST(LoudnessAudioFilePlaybackRender, ASeekWhilePlayingFallsAndRisesAtTheNewPosition)
{
    constexpr int length = 48000;
    const test::ScopedTempFolder folder;
    // Each sample's value is its own position divided by the length, so the output tells which
    // place is heard.
    const auto file = test::writeAudioFile(
        folder.get(), "ramp.wav", 48000.0, 2, length,
        [](int, int i) { return static_cast<float>(i) / static_cast<float>(length); }, 32);
    PlayerRig rig;
    auto& player = rig.player();
    auto& playback = rig.playback();
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());

    // 24064 is 47 whole blocks and is kept as it is. The 8000 samples outlast the rise, so the
    // last one is sample 32063 at full level, about 0.668.
    player.startPlayback(playback, 24064);
    auto heard = renderDirect(player, playback, 8000);
    EXPECT_NEAR(heard.back(), (24064.0f + 7999.0f) / length, 1.0e-5f);

    player.seek(playback, 512);
    EXPECT_EQ(playback.fadeState.getState(), AudioFadeState::fadeOut);
    // The fall and the new rise take 7200 samples each, so 20000 leave time for both.
    const auto after = renderDirect(player, playback, 20000);
    heard.insert(heard.end(), after.begin(), after.end());
    // Never a jump between the two places: the old one falls to silence, the new one rises.
    EXPECT_LE(largestStep(heard), 1.0f / 7200.0f + 2.0f / length);
    EXPECT_EQ(playback.fadeState.getState(), AudioFadeState::idle);
    const float last = heard.back();
    EXPECT_GT(last, 512.0f / length);
    EXPECT_LT(last, (512.0f + 20000.0f) / length) << "the new place plays, not the old one";
    // Neighbouring samples differ by exactly the signal's slope once the gain is constant at 1;
    // during a ramp the difference would be another.
    EXPECT_NEAR(heard[heard.size() - 1] - heard[heard.size() - 2], 1.0f / length, 1.0e-6f) << "at full level";
    EXPECT_GT(playback.playPosition.load(), 512);
}

TEST(LoudnessAudioFilePlaybackRender, ChannelsFollowTheMapFromTheFileToThePlaybackLayout)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        int fileChannels;
        Set playback;
        std::vector<float> heard;
    };
    // The first file channel holds 0.25 and the second 0.75, so a swap would show. Mono goes to
    // both sides, stereo on mono is the mean (0.25 + 0.75) / 2 = 0.5, and the channels of 5.1
    // without a source stay silent.
    const Case cases[] = {
        {"mono on stereo", 1, Set::stereo(), {0.25f, 0.25f}},
        {"stereo on mono", 2, Set::mono(), {0.5f}},
        {"stereo on stereo", 2, Set::stereo(), {0.25f, 0.75f}},
        {"stereo on 5.1", 2, Set::create5point1(), {0.25f, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    const test::ScopedTempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = test::writeAudioFile(
            folder.get(), juce::String(c.fileChannels) + ".wav", 48000.0, c.fileChannels, 4800,
            [](int channel, int) { return channel == 0 ? 0.25f : 0.75f; }, 32);
        PlayerRig rig;
        auto& player = rig.player();
        auto& playback = rig.playback();
        ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
        // Sets the layout to play on, after the load and before the start, in place of the one the
        // rig was prepared with.
        player.preparePlayback(playback, c.playback);
        // Sample 1999, which is checked below, would still lie inside a rise of 7200.
        player.fadesEnabled = false;
        player.startPlayback(playback, 0);
        // Not cleared beforehand, so channels without a source are silent only if the renderer
        // writes zeros to them.
        juce::AudioBuffer<double> buffer(c.playback.size(), 2000);
        player.renderPlayback(playback, buffer);
        for (int ch = 0; ch < c.playback.size(); ++ch)
            EXPECT_DOUBLE_EQ(buffer.getSample(ch, 1999), c.heard[static_cast<size_t>(ch)]) << ch;
    }
}

// A host's offline render raises the same flag as a playing file: without a file the host's
// audio must pass.
TEST(LoudnessAudioFilePlaybackRender, WithoutAFileTheInputPassesWhateverTheFlag)
{
    PlayerRig rig;
    rig.engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
    rig.processor->setNonRealtime(true);
    int delay = 0;
    {
        const std::lock_guard<std::mutex> lock(rig.engine().getDspMutex());
        delay = rig.engine().getDspState().outputPrefill + rig.engine().getDspState().contourLatency;
    }
    juce::MidiBuffer midi;
    float last = 0.0f;
    // Runs at least 2048 samples past the delay, so the last sample comes from the steady input
    // and not from the silence before it.
    for (int block = 0; block * 512 < delay + 2048; ++block)
    {
        juce::AudioBuffer<float> buffer(test::blockChannels(*rig.processor), 512);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, 512);
        rig.processor->processBlock(buffer, midi);
        last = buffer.getSample(1, 511);
    }
    EXPECT_EQ(last, 0.25f);

    // A single impulse shows that the renderer, called directly without a file, leaves the buffer
    // alone and neither clears nor overwrites it.
    juce::AudioBuffer<float> direct(2, 256);
    direct.clear();
    direct.setSample(0, 10, 1.0f);
    rig.player().renderPlayback(rig.playback(), direct);
    EXPECT_EQ(direct.getSample(0, 10), 1.0f);
}
} // namespace
} // namespace ryx
