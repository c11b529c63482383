// Playback state of a loaded file: channel maps between layouts, converters per file channel,
// converted lengths and content.

#include <ryx_loudness/engine/LoudnessAudioFilePlaybackState.h>

#include <gtest/gtest.h>

#include <cmath>

using ryx::LoudnessAudioFilePlaybackState;
using Set = juce::AudioChannelSet;

namespace
{
// Marks a playback channel that no file channel feeds.
constexpr int none = LoudnessAudioFilePlaybackState::noSource;

/** Streams a signal through a converter in blocks and flushes it. */
std::vector<double> convert(LoudnessAudioFilePlaybackState::Resampler& r, const std::vector<double>& in,
                            size_t block)
{
    // Collects the output of both phases, the block-wise feeding and the final flush, so its size
    // is the full converted length.
    std::vector<double> out;
    // Deliberately small output room: the converter must hold back what does not fit.
    std::vector<double> scratch(static_cast<size_t>(static_cast<double>(block) * r.getRatio() / 3.0) + 1);
    // The position moves by what the converter took, not by what was offered, so input that is
    // refused for lack of output room is offered again in the next pass. The loop ends only if the
    // converter keeps making progress.
    for (size_t pos = 0; pos < in.size();)
    {
        const size_t n = std::min(block, in.size() - pos);
        size_t consumed = 0;
        const size_t produced = r.process(in.data() + pos, n, scratch.data(), scratch.size(), &consumed);
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<long>(produced));
        pos += consumed;
    }
    // Samples still held inside the converter come out here, one scratch buffer at a time, until a
    // call returns 0. Without this step the output would end short of the converted length.
    while (const size_t produced = r.flush(scratch.data(), scratch.size()))
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<long>(produced));
    return out;
}
} // namespace

TEST(LoudnessAudioFilePlaybackState, ChannelMaps)
{
    // The map has one entry per playback channel, holding the index of the file channel that feeds
    // it or a special value. An empty map in the table means that the expected entries are worked
    // out from the channel types further down.
    struct Case
    {
        const char* name;
        Set file, playback;
        std::vector<int> map;
        bool identity;
    };
    // Mono feeds both sides of a stereo pair, but on quad it has no matching channel and is not
    // spread. Stereo on mono uses the special value stereoOnMono, since one entry cannot name two
    // sources. For 5.1 on stereo the indices are looked up by type, so the table does not depend
    // on JUCE's channel order.
    const Case cases[] = {
        {"stereo on stereo", Set::stereo(), Set::stereo(), {0, 1}, true},
        {"5.1 on 5.1", Set::create5point1(), Set::create5point1(), {0, 1, 2, 3, 4, 5}, true},
        {"mono on stereo", Set::mono(), Set::stereo(), {0, 0}, false},
        {"stereo on mono", Set::stereo(), Set::mono(), {LoudnessAudioFilePlaybackState::stereoOnMono}, false},
        {"5.1 on stereo",
         Set::create5point1(),
         Set::stereo(),
         {Set::create5point1().getChannelIndexForType(Set::left),
          Set::create5point1().getChannelIndexForType(Set::right)},
         false},
        {"stereo on 5.1", Set::stereo(), Set::create5point1(), {}, false},
        {"mono on quad", Set::mono(), Set::quadraphonic(), {none, none, none, none}, false},
    };
    for (const auto& c : cases)
    {
        LoudnessAudioFilePlaybackState state;
        // Both rates are equal, so only the layouts matter here. The playback layout and rate come
        // first, then those of the file and its channel count.
        state.prepare(c.playback, 48000.0, c.file, 48000.0, c.file.size());
        EXPECT_EQ(state.channelMapIsIdentity, c.identity) << c.name;
        if (!c.map.empty())
        {
            EXPECT_EQ(state.channelMap, c.map) << c.name;
            continue;
        }
        // Stereo on 5.1: left and right find their sources, every other channel has none.
        const auto playback = c.playback;
        ASSERT_EQ(state.channelMap.size(), static_cast<size_t>(playback.size()));
        for (int i = 0; i < playback.size(); ++i)
        {
            const auto type = playback.getTypeOfChannel(i);
            const int expected = type == Set::left ? 0 : type == Set::right ? 1 : none;
            EXPECT_EQ(state.channelMap[static_cast<size_t>(i)], expected) << c.name << " channel " << i;
        }
    }
}

TEST(LoudnessAudioFilePlaybackState, MissingLayoutsLeaveTheMapEmpty)
{
    LoudnessAudioFilePlaybackState state;
    // A valid preparation comes first, so that the next one has a map and an identity flag to
    // clear.
    state.prepare(Set::stereo(), 48000.0, Set::stereo(), 48000.0, 2);
    ASSERT_TRUE(state.channelMapIsIdentity);
    state.prepare(std::nullopt, 48000.0, Set::stereo(), 48000.0, 2);
    EXPECT_TRUE(state.channelMap.empty());
    EXPECT_FALSE(state.channelMapIsIdentity);
    EXPECT_FALSE(state.getPlaybackSet().has_value());
    // The playback layout is back but the file layout is missing; one unknown side is enough to
    // leave the map empty.
    state.prepare(Set::stereo(), 48000.0, std::nullopt, 48000.0, 2);
    EXPECT_TRUE(state.channelMap.empty());
}

TEST(LoudnessAudioFilePlaybackState, ConvertersOnlyWhenRatesDiffer)
{
    struct Case
    {
        double fileRate, playbackRate;
        int channels, expected;
    };
    // Equal rates, a rate of 0 on either side, or no file channels all give no converters. The
    // count follows the channel argument, not the layout: six channels give six converters even
    // though the layouts passed below are stereo.
    const Case cases[] = {{48000.0, 48000.0, 2, 0}, {44100.0, 0.0, 2, 0},     {44100.0, 48000.0, 2, 2},
                          {96000.0, 44100.0, 6, 6}, {44100.0, 48000.0, 0, 0}, {0.0, 48000.0, 2, 0}};
    for (const auto& c : cases)
    {
        LoudnessAudioFilePlaybackState state;
        // Leftovers from an earlier file are faked here, so the checks below can show that prepare
        // empties the buffer and resets the counter.
        state.floatBuffer.setSize(2, 100);
        state.samplesProduced = 5;
        state.prepare(Set::stereo(), c.playbackRate, Set::stereo(), c.fileRate, c.channels);
        EXPECT_EQ(state.getResamplerCount(), c.expected) << c.fileRate << " -> " << c.playbackRate;
        EXPECT_EQ(state.floatBuffer.getNumChannels(), 0);
        EXPECT_EQ(state.samplesProduced, 0);
        EXPECT_EQ(state.channelMapIsIdentity, true) << "equal sets are the identity whatever the rates";
        for (int ch = 0; ch < c.expected; ++ch)
            EXPECT_TRUE(state.getResampler(ch) != nullptr && state.getResampler(ch)->isValid());
        // The index just past the last converter gives null; where no converters are expected,
        // that is index 0.
        EXPECT_EQ(state.getResampler(c.expected), nullptr);
    }

    LoudnessAudioFilePlaybackState state;
    state.prepare(Set::stereo(), 48000.0, Set::stereo(), 44100.0, 2);
    // If converters were added to the old ones, the count would be 4.
    state.prepare(Set::stereo(), 48000.0, Set::stereo(), 44100.0, 2);
    EXPECT_EQ(state.getResamplerCount(), 2) << "a second preparation replaces the converters";
}

TEST(LoudnessAudioFilePlaybackState, ResampledLengthsAndContent)
{
    struct Case
    {
        double fileRate, playbackRate;
        size_t length, block;
    };
    // The table covers rates going up and down. The last two lengths do not convert to whole
    // numbers: 10007 samples from 96000 to 44100 Hz come to about 4596.97, so the rounding has to
    // agree as well. None of the lengths is a multiple of its block size.
    const Case cases[] = {{44100.0, 48000.0, 44100, 512},
                          {48000.0, 44100.0, 48000, 4096},
                          {96000.0, 44100.0, 10007, 1000},
                          {22050.0, 48000.0, 7777, 333}};
    for (const auto& c : cases)
    {
        LoudnessAudioFilePlaybackState state;
        state.prepare(Set::mono(), c.playbackRate, Set::mono(), c.fileRate, 1);
        ASSERT_EQ(state.getResamplerCount(), 1);

        // A 1 kHz sine keeps its level through the conversion.
        std::vector<double> in(c.length);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * static_cast<double>(i) /
                                   c.fileRate);
        const auto out = convert(*state.getResampler(0), in, c.block);

        const auto expected =
            LoudnessAudioFilePlaybackState::convertedLength(c.length, c.fileRate, c.playbackRate);
        // The streamed output must match the predicted length to the sample: 44100 samples at
        // 44100 Hz become 48000 at 48000 Hz.
        EXPECT_EQ(out.size(), expected) << c.fileRate << " -> " << c.playbackRate;

        // Compare against the ideal sine in the middle, away from the edges.
        double maxError = 0.0;
        // The middle half is compared, for 48000 output samples those from 12000 to 35999. Near
        // the ends the converter lacks signal on one side, so larger errors are to be expected
        // there.
        for (size_t i = out.size() / 4; i < out.size() * 3 / 4; ++i)
        {
            // Output sample i is compared with the sine at time i / playbackRate, so the test also
            // fails if the converter leaves a delay in its output, not just if the level is off.
            const double ideal = 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                static_cast<double>(i) / c.playbackRate);
            maxError = std::max(maxError, std::abs(out[i] - ideal));
        }
        EXPECT_LT(maxError, 1e-4) << c.fileRate << " -> " << c.playbackRate;
    }
    // At equal rates the length passes through unchanged.
    EXPECT_EQ(LoudnessAudioFilePlaybackState::convertedLength(1000, 48000.0, 48000.0), 1000u);
}
