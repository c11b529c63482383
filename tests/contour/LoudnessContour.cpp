// The contour filter interface: pass-through, divisor, response buffers and the latency delay.

#include <ryx_loudness/contour/LoudnessContour.h>

#include <gtest/gtest.h>

#include <numeric>

namespace ryx
{
namespace
{
/** A filter that only declares a latency, to exercise the delay lines of the base. */
class LatencyFilter : public LoudnessContour
{
public:
    explicit LatencyFilter(int samples)
        : samples(samples)
    {
    }
    // The base keeps `latency` as its own state, so setting it here is all the filter needs: after
    // prepare(), getLatency() and the delay lines work from this value.
    void design() override { latency = samples; }

private:
    int samples;
};

TEST(LoudnessContour, PassThroughDividesAndConverts)
{
    LoudnessContourPassthrough filter;
    filter.prepare(2, 48000.0f, std::nullopt, nullptr, false);
    // Three frames of two interleaved channels. 1.0 / 3.0 has no exact float form, so it shows
    // rounding in the float output, while the double output with divisor 1 must match bit for bit.
    const std::vector<double> src = {1.0, -0.5, 0.25, 3.0, 1.0 / 3.0, 7.0};
    std::vector<double> same(6);
    filter.processInterleaved(src.data(), same.data(), 3, 1.0);
    EXPECT_EQ(same, src);

    std::vector<float> halved(6);
    filter.processInterleaved(src.data(), halved.data(), 3, 2.0);
    for (size_t i = 0; i < src.size(); ++i)
        EXPECT_EQ(halved[i], (float)(src[i] / 2.0)); // converted once, after the division

    // Source and destination are the same buffer, so each sample has to be read before its place
    // is overwritten.
    std::vector<float> inPlace = {2.0f, 4.0f, 6.0f};
    filter.processChannel(1, inPlace.data(), inPlace.data(), 3, 2.0);
    EXPECT_EQ(inPlace, (std::vector<float>{1.0f, 2.0f, 3.0f}));

    // With zero channels both entry points must return without writing; the 9.0 fill would reveal
    // any stray store.
    LoudnessContourPassthrough empty;
    empty.prepare(0, 48000.0f, std::nullopt, nullptr, true);
    std::vector<double> untouched(6, 9.0);
    empty.processInterleaved(src.data(), untouched.data(), 3, 1.0);
    empty.processChannel(0, src.data(), untouched.data(), 3, 1.0);
    EXPECT_EQ(untouched, std::vector<double>(6, 9.0));
}

TEST(LoudnessContour, ResponseBuffersAndGainRange)
{
    // The range is read before prepare() too: it must already be valid on a filter that was never
    // prepared.
    LoudnessContourPassthrough filter;
    EXPECT_EQ(filter.getGainRange(), (std::pair<float, float>{-30.0f, 30.0f}));
    filter.prepare(3, 44100.0f, juce::AudioChannelSet::createLCR(), nullptr, true);
    EXPECT_EQ(filter.getResponseLength(), 4096);
    for (int c = 0; c < 3; ++c)
        ASSERT_NE(filter.getResponse(c), nullptr);
    EXPECT_TRUE(filter.getChannelLayout().has_value());
    EXPECT_EQ(filter.getGainRange(), (std::pair<float, float>{-30.0f, 30.0f}));
    EXPECT_FALSE(filter.consumeResponseChanged(0));
    EXPECT_EQ(filter.getGainDb(), 0.0f);

    // Preparing again without responses must drop the state of the first call, both the 4096-value
    // buffers and the LCR layout.
    filter.prepare(2, 48000.0f, std::nullopt, nullptr, false);
    EXPECT_EQ(filter.getResponseLength(), 0);
    EXPECT_FALSE(filter.getChannelLayout().has_value());
    EXPECT_EQ(filter.getSampleRate(), 48000.0);
}

TEST(LoudnessContour, DelayBlockDelaysByTheLatency)
{
    LatencyFilter filter(3);
    filter.prepare(2, 48000.0f, std::nullopt, nullptr, false);
    ASSERT_EQ(filter.getLatency(), 3);
    std::vector<double> input(40);
    std::iota(input.begin(), input.end(), 1.0);
    std::vector<double> output;
    // Five calls of 8 samples make the line carry its last 3 samples across each boundary:
    // output[8] is input[5], or 6.0, which arrived in the previous call.
    for (size_t pos = 0; pos < input.size(); pos += 8)
    {
        std::vector<double> block(8);
        filter.delayBlock(1, input.data() + pos, block.data(), 8);
        output.insert(output.end(), block.begin(), block.end());
    }
    for (size_t i = 0; i < output.size(); ++i)
        EXPECT_EQ(output[i], i < 3 ? 0.0 : input[i - 3]) << i;

    // Float and double lines are separate; a null output keeps the line in step.
    std::vector<float> f = {1.0f, 2.0f, 3.0f, 4.0f}, fo(4);
    // This call leaves 2, 3, 4 in the float line of channel 0, so the next one gives those three
    // and then its own first sample, 1.
    filter.delayBlock(0, f.data(), static_cast<float*>(nullptr), 4);
    filter.delayBlock(0, f.data(), fo.data(), 4);
    EXPECT_EQ(fo, (std::vector<float>{2.0f, 3.0f, 4.0f, 1.0f}));
}

TEST(LoudnessContour, ContourTypeTexts)
{
    EXPECT_STREQ(getLoudnessContourTypeText(0), "None (Flat)");
    EXPECT_STREQ(getLoudnessContourTypeText(2), "ECMA-418 (Precise)");
    EXPECT_STREQ(getLoudnessContourTypeText(8), "C-Weighting (High-SPL)");
    // Types run from 0 to 8; an index past either end falls back to the flat text instead of
    // reading outside the list.
    EXPECT_STREQ(getLoudnessContourTypeText(9), "None (Flat)");
    EXPECT_STREQ(getLoudnessContourTypeText(-1), "None (Flat)");
    EXPECT_TRUE(isLevelDependentContour(4));
    EXPECT_FALSE(isLevelDependentContour(6));
}

} // namespace
} // namespace ryx
