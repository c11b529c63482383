// The true-peak interpolator (ITU-R BS.1770 Annex 2) interpolates a block per channel at a time.
// Its peaks must be exactly those of the polyphase filter run one input frame at a time over a
// circular delay line, for any split of the input into calls, any channel count and divisor,
// and also while infinite or NaN samples pass through the delay line.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/meter/LoudnessTruePeakInterpolator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
/** The filter frame by frame: f sub-filters over a circular float delay line per channel. */
class ReferenceInterpolator
{
public:
    ReferenceInterpolator(int f, unsigned channels)
        : factor(f)
        , d((49 + f - 1) / f)
        , numChannels(channels)
        , coefficients((size_t)f, std::vector<double>((size_t)d, 0.0))
        , delay((size_t)channels * (size_t)d, 0.0f)
    {
        for (int j = 0; j < 49; ++j)
        {
            const double m = j - 24;
            const double arg = m * M_PI / f;
            double c = std::abs(m) > 1e-6 ? std::sin(arg) / arg : 1.0;
            c *= 0.5 * (1.0 - std::cos(2.0 * M_PI * j / 48.0));
            if (std::abs(c) > 1e-6)
                coefficients[(size_t)(j % f)][(size_t)(j / f)] = c;
        }
    }

    /** Peaks of one call, and the outputs of channel 0 appended to `outputs` when given. */
    void process(const float* x, size_t frames, double divisor, double* peaks,
                 std::vector<float>* outputs = nullptr)
    {
        for (size_t i = 0; i < frames; ++i)
        {
            for (unsigned ch = 0; ch < numChannels; ++ch)
            {
                float* line = delay.data() + (size_t)ch * (size_t)d;
                line[position] = (float)((double)x[i * numChannels + ch] / divisor);
                for (int p = 0; p < factor; ++p)
                {
                    double acc = 0.0;
                    for (int k = 0; k < d; ++k)
                        acc += coefficients[(size_t)p][(size_t)k] *
                               (double)line[(size_t)((position - k + d) % d)];
                    const float out = (float)acc;
                    if (outputs != nullptr && ch == 0)
                        outputs->push_back(out);
                    if (std::abs((double)out) > peaks[ch])
                        peaks[ch] = std::abs((double)out);
                }
            }
            position = (position + 1) % d;
        }
    }

private:
    int factor;
    int d;
    unsigned numChannels;
    std::vector<std::vector<double>> coefficients;
    std::vector<float> delay;
    int position = 0;
};

using ryx::test::sameBits;

TEST(LoudnessTruePeakInterpolator, BlocksGiveThePeaksOfTheFrameByFrameFilter)
{
    struct Case
    {
        int factor;
        unsigned channels;
        double divisor;
        bool specials;
    };
    const Case cases[] = {{4, 1, 1.0, false},  {4, 2, 1.0, false}, {2, 1, 1.0, false}, {2, 3, 1.0, false},
                          {4, 5, 0.75, false}, {4, 1, 1.0, true},  {4, 2, 3.0, true},  {2, 2, 1.0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " channels " << c.channels << " divisor "
                                        << c.divisor << " specials " << c.specials);
        std::mt19937 rng(c.factor * 100 + (int)c.channels);
        std::normal_distribution<float> gauss(0.0f, 0.4f);
        LoudnessTruePeakInterpolator tested(c.factor, c.channels);
        ReferenceInterpolator reference(c.factor, c.channels);
        ASSERT_EQ(tested.getDelayLength(), c.factor == 4 ? 13 : 25);
        std::vector<float> x;
        size_t calls = 0;
        for (size_t fed = 0; fed < 20000; ++calls)
        {
            // Calls of 1 frame up to past two of the interpolator's internal blocks.
            const size_t n = calls % 3 == 0 ? 1 + rng() % 600 : rng() % 70;
            x.resize(n * c.channels);
            for (float& v : x)
                v = gauss(rng);
            if (c.specials && n > 0 && calls % 9 == 4)
            {
                const float special[3] = {std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(),
                                          std::numeric_limits<float>::quiet_NaN()};
                x[rng() % x.size()] = special[calls % 3];
            }
            std::vector<double> got(c.channels, 0.0), want(c.channels, 0.0);
            tested.process(x.data(), n, c.divisor, got.data());
            reference.process(x.data(), n, c.divisor, want.data());
            for (unsigned ch = 0; ch < c.channels; ++ch)
                ASSERT_TRUE(sameBits(got[ch], want[ch]))
                    << "call " << calls << " channel " << ch << ": " << got[ch] << " vs " << want[ch];
            fed += n;
        }
    }
}

TEST(LoudnessTruePeakInterpolator, PortableAndVectorScansGiveTheReferencePeaks)
{
    // The outputs run four frames per vector, four vectors at a time, with a frame-by-frame tail:
    // calls of every length around those steps, loud and quiet stretches, and non-finite
    // samples now and then, through the AVX2 scan (where the processor has it) and the portable
    // one alike.
    for (const int factor : {4, 2})
        for (const unsigned channels : {1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message() << "factor " << factor << " channels " << channels);
            std::mt19937 rng(factor * 10 + (int)channels);
            std::normal_distribution<float> gauss(0.0f, 0.5f);
            LoudnessTruePeakInterpolator vector(factor, channels), portable(factor, channels, false);
            ReferenceInterpolator reference(factor, channels);
            for (size_t calls = 0; calls < 300; ++calls)
            {
                const size_t n = calls < 40 ? calls : (size_t)(rng() % 300);
                const float level = calls % 7 == 3 ? 1e-3f : 1.0f;
                std::vector<float> x(n * channels);
                for (float& v : x)
                    v = level * gauss(rng);
                if (n > 0 && calls % 23 == 11)
                    x[rng() % x.size()] = calls % 2 == 0 ? std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::quiet_NaN();
                const double divisor = calls % 5 == 0 ? 1.5 : 1.0;
                std::vector<double> want(channels, 0.0), fast(channels, 0.0), plain(channels, 0.0);
                reference.process(x.data(), n, divisor, want.data());
                vector.process(x.data(), n, divisor, fast.data());
                portable.process(x.data(), n, divisor, plain.data());
                for (unsigned ch = 0; ch < channels; ++ch)
                {
                    ASSERT_TRUE(sameBits(fast[ch], want[ch]))
                        << "call " << calls << " frames " << n << " channel " << ch << ": " << fast[ch]
                        << " vs " << want[ch];
                    ASSERT_TRUE(sameBits(plain[ch], want[ch]))
                        << "call " << calls << " frames " << n << " channel " << ch << ": " << plain[ch]
                        << " vs " << want[ch];
                }
            }
        }
}

TEST(LoudnessTruePeakInterpolator, SilenceZerosAndTinyValuesGiveTheReferencePeaks)
{
    // The scans add the products of zero taps, and of the frames between non-zero ones, as
    // signed zeros: stretches of exact zeros of either sign, an impulse among zeros, the
    // smallest floats and full scale, at both factors and in calls that end inside and at the
    // edges of the vector steps.
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        const char* name;
        float (*sample)(size_t i, float tiny);
    };
    const Case cases[] = {
        {"zeros", [](size_t, float) { return 0.0f; }},
        {"negative zeros", [](size_t, float) { return -0.0f; }},
        {"zeros of both signs", [](size_t i, float) { return i % 3 == 0 ? -0.0f : 0.0f; }},
        {"impulse among zeros",
         [](size_t i, float) { return i % 97 == 13 ? 1.0f : (i % 2 == 0 ? -0.0f : 0.0f); }},
        {"smallest floats", [](size_t i, float t) { return i % 5 == 0 ? -t : (i % 5 == 2 ? t : 0.0f); }},
        {"full scale", [](size_t i, float) { return i % 4 < 2 ? 1.0f : -1.0f; }},
    };
    for (const int factor : {4, 2})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "factor " << factor << " " << c.name);
            LoudnessTruePeakInterpolator vector(factor, 1), portable(factor, 1, false);
            ReferenceInterpolator reference(factor, 1);
            size_t at = 0;
            for (const size_t n : {64u, 12u, 16u, 11u, 1u, 48u, 300u, 0u, 17u})
            {
                std::vector<float> x(n);
                for (float& v : x)
                    v = c.sample(at++, tiny);
                double want = 0.0, fast = 0.0, plain = 0.0;
                reference.process(x.data(), n, 1.0, &want);
                vector.process(x.data(), n, 1.0, &fast);
                portable.process(x.data(), n, 1.0, &plain);
                ASSERT_TRUE(sameBits(fast, want)) << "frames " << n << ": " << fast << " vs " << want;
                ASSERT_TRUE(sameBits(plain, want)) << "frames " << n << ": " << plain << " vs " << want;
            }
        }
}

TEST(LoudnessTruePeakInterpolator, InterpolatedOutputsContinueTheDelayLine)
{
    // A burst between full-scale samples of alternating sign peaks between the input samples;
    // the outputs (4 per frame) continue from call to call as one filter.
    std::vector<float> first(300), second(41);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = (float)std::sin(2.0 * M_PI * 0.23 * (double)i);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = i % 2 == 0 ? 1.0f : -1.0f;
    LoudnessTruePeakInterpolator tested(4, 1);
    ReferenceInterpolator reference(4, 1);
    std::vector<float> want;
    double peak = 0.0;
    reference.process(first.data(), first.size(), 1.0, &peak, &want);
    reference.process(second.data(), second.size(), 1.0, &peak, &want);
    std::vector<float> got = tested.interpolate(first);
    const std::vector<float> more = tested.interpolate(second);
    got.insert(got.end(), more.begin(), more.end());
    ASSERT_EQ(got.size(), 4 * (first.size() + second.size()));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "output " << i;
    EXPECT_GT(peak, 1.0) << "inter-sample peaks of the alternating burst exceed the samples";
}

TEST(LoudnessTruePeakInterpolator, SampleMagnitudesComeWithTheTruePeaks)
{
    // Asked for them, a call also raises each channel's largest |sample| (before the divisor),
    // as a plain running maximum that a NaN never replaces would: contiguous and interleaved
    // channels, calls that end inside and at the edges of the four-sample steps, zeros of both
    // signs, infinities and NaN, and earlier peaks that stay where nothing is larger.
    struct Case
    {
        const char* name;
        unsigned channels;
        double divisor;
        float (*sample)(size_t i, float v);
    };
    const Case cases[] = {
        {"mono", 1, 1.0, [](size_t, float v) { return v; }},
        {"stereo", 2, 1.0, [](size_t, float v) { return v; }},
        {"three channels", 3, 1.0, [](size_t, float v) { return v; }},
        {"mono with a divisor", 1, 2.5, [](size_t, float v) { return v; }},
        {"zeros of both signs", 1, 1.0, [](size_t i, float) { return i % 3 == 0 ? -0.0f : 0.0f; }},
        {"NaN now and then", 1, 1.0,
         [](size_t i, float v) { return i % 7 == 2 ? std::numeric_limits<float>::quiet_NaN() : v; }},
        {"infinities", 2, 1.0,
         [](size_t i, float v) { return i % 50 == 9 ? -std::numeric_limits<float>::infinity() : v; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7 + c.channels);
        std::normal_distribution<float> gauss(0.0f, 0.3f);
        LoudnessTruePeakInterpolator tested(4, c.channels);
        ReferenceInterpolator reference(4, c.channels);
        size_t at = 0;
        for (const size_t n : {64u, 1u, 3u, 4u, 5u, 17u, 0u, 300u, 8u, 2u})
        {
            std::vector<float> x(n * c.channels);
            for (float& v : x)
                v = c.sample(at++, gauss(rng));
            // An earlier peak in every second call: kept unless a sample is larger.
            std::vector<float> got(c.channels, at % 2 == 0 ? 0.5f : 0.0f), want = got;
            for (size_t i = 0; i < x.size(); ++i)
            {
                float& w = want[i % c.channels];
                w = std::max(w, std::abs(x[i]));
            }
            std::vector<double> peaks(c.channels, 0.0), referencePeaks(c.channels, 0.0);
            tested.process(x.data(), n, c.divisor, peaks.data(), got.data());
            reference.process(x.data(), n, c.divisor, referencePeaks.data());
            for (unsigned ch = 0; ch < c.channels; ++ch)
            {
                EXPECT_TRUE(sameBits(got[ch], want[ch]))
                    << "frames " << n << " channel " << ch << ": " << got[ch] << " vs " << want[ch];
                EXPECT_TRUE(sameBits(peaks[ch], referencePeaks[ch])) << "frames " << n << " channel " << ch;
            }
        }
    }
}

} // namespace
} // namespace ryx
