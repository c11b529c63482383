// Self tests of small signal-processing building blocks in isolation: the sliding-window
// extremum and sum trackers, the per-channel window pool, the loudness and cross-fade ramps and
// the FIR contour filter's response right after preparation.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/contour/LoudnessRampProcessor.h>
#include <ryx_loudness/engine/meter/RunningExtremum.h>
#include <ryx_loudness/engine/meter/RunningSum.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace ryx
{
namespace test_primitives
{
// Five times the longest window in windowLengths (882), so even that window fills up and then
// slides over several lengths of data.
constexpr int signalLength = 4410;
constexpr int signalChannels = 3;
// Each length is at least 2, because checkExtremumTracker halves it and needs a non-empty half.
// The odd 7 makes the halving round down to 3, so doubling back gives 6, not 7.
constexpr int windowLengths[] = {2, 4, 7, 441, 882};

/** Three channels of rand() / 32767 values. */
std::vector<std::vector<float>> randomSignal()
{
    std::vector<std::vector<float>> samples(signalChannels, std::vector<float>(signalLength));
    // Channels are filled one after another from the single rand() sequence, so they differ from
    // each other and a tracker that mixed up channels would be noticed. The values are never
    // negative, and exceed 1 where RAND_MAX is larger than 32767.
    for (auto& channel : samples)
        for (auto& v : channel)
            v = static_cast<float>(std::rand()) / 32767.0f;
    return samples;
}

/** The extremum of values[from .. to] (inclusive) by `better`. */
template <class Better>
float extremumOf(const std::vector<float>& values, int from, int to, float empty, Better better)
{
    // `empty` must lose to each real sample, as minus infinity does for a peak. It is also the
    // result when the range holds nothing.
    float result = empty;
    // Clamping covers the start of the signal, where the window is not yet full: for i = 1 and a
    // window of 4, `from` is -2 and only samples 0 and 1 are searched.
    for (int i = std::max(0, from); i <= to; ++i)
        result = better(values[static_cast<size_t>(i)], result) ? values[static_cast<size_t>(i)] : result;
    return result;
}

/** The window checks of one extremum tracker (peak or minimum) over every window length. */
template <class Tracker, class Better>
void checkExtremumTracker(Tracker& tracker, float empty, Better better, const char* latestText,
                          const char* currentText, const char* originalText)
{
    // Reset happens once, before the loop, so the same tracker goes through the successive window
    // lengths and must cope with its length being changed while in use.
    tracker.reset(16384, signalChannels);
    for (const int window : windowLengths)
    {
        const auto samples = randomSignal();
        for (int pass = 0; pass < 2; ++pass)
        {
            // The second pass finds the length already set and skips the call, so there clear()
            // alone has to bring the tracker back to its starting state.
            if (tracker.getWindowLength() != window)
                tracker.setWindowLength(window);
            // The expected values at the start of a pass count only samples of that pass. Without
            // this, the end of the previous pass would still be inside the window and could win at
            // i = 0.
            tracker.clear();
            for (int i = 0; i < signalLength; ++i)
                for (int channel = 0; channel < signalChannels; ++channel)
                {
                    const float value = samples[static_cast<size_t>(channel)][static_cast<size_t>(i)];
                    tracker.addSample(value, channel);
                    // Compared exactly, since the latest sample should come back unaltered. The
                    // message text is passed in because this template serves both the peak and the
                    // minimum tracker.
                    LoudnessTest::expect(tracker.getLatestSample(channel) == value, latestText, __FILE__,
                                         __LINE__, "runRunningTest");
                    const float expected =
                        extremumOf(samples[static_cast<size_t>(channel)], i - window + 1, i, empty, better);
                    LoudnessTest::expect(LoudnessParams::equal(tracker.getExtremum(channel), expected),
                                         currentText, __FILE__, __LINE__, "runRunningTest");
                }
        }

        // A shorter window drops the older values at once; growing it again brings none back.
        const int half = window / 2;
        // No clear() before this: the tracker still holds the end of the second pass. With a
        // window of 7, half is 3 and the expected extremum covers samples 4407 to 4409 only.
        tracker.setWindowLength(half);
        std::vector<float> original(signalChannels);
        for (int channel = 0; channel < signalChannels; ++channel)
        {
            const float expected = extremumOf(samples[static_cast<size_t>(channel)], signalLength - half,
                                              signalLength - 1, empty, better);
            LoudnessTest::expect(LoudnessParams::equal(tracker.getExtremum(channel), expected), currentText,
                                 __FILE__, __LINE__, "runRunningTest");
            original[static_cast<size_t>(channel)] = tracker.getExtremum(channel);
        }
        // For a window of 7 the length goes 3, 6, 3 with no samples added. The extremum has to
        // stay that of the last 3 samples even at length 6, because the values dropped by
        // shrinking are gone.
        for (const int length : {2 * half, half})
        {
            tracker.setWindowLength(length);
            for (int channel = 0; channel < signalChannels; ++channel)
                LoudnessTest::expect(LoudnessParams::equal(tracker.getExtremum(channel),
                                                           original[static_cast<size_t>(channel)]),
                                     originalText, __FILE__, __LINE__, "runRunningTest");
        }
    }
}
} // namespace test_primitives

void LoudnessTest::runRunningTest()
{
    using namespace test_primitives;
    RunningPeak runningPeak;
    // Minus infinity is the peak of nothing and plus infinity, below, the minimum of nothing, so
    // the first sample replaces either one.
    checkExtremumTracker(
        runningPeak, -std::numeric_limits<float>::infinity(), [](float a, float b) { return a > b; },
        "runningPeak.getLatestSample(channel) == samples[channel][i]",
        "LoudnessParams::equal(currentPeak, expected)",
        "LoudnessParams::equal(currentPeak, originalPeaks[channel])");
    RunningMin runningMin;
    checkExtremumTracker(
        runningMin, std::numeric_limits<float>::infinity(), [](float a, float b) { return a < b; },
        "runningMin.getLatestSample(channel) == samples[channel][i]",
        "LoudnessParams::equal(currentMin, expected)",
        "LoudnessParams::equal(currentMin, originalMins[channel])");

    for (const int window : windowLengths)
    {
        // Unlike the extremum trackers, a new sum tracker is made for each length, and the length
        // goes straight to reset(), so resizing is not exercised here.
        RunningSum runningSum;
        runningSum.reset(window, signalChannels);
        const auto floats = randomSignal();
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < signalLength; ++i)
                for (int channel = 0; channel < signalChannels; ++channel)
                {
                    const auto& values = floats[static_cast<size_t>(channel)];
                    runningSum.addSample(static_cast<double>(values[static_cast<size_t>(i)]), channel);
                    // The reference is added up afresh in double for each sample, so it carries no
                    // rounding error from one position to the next. This costs up to `window`
                    // additions per sample.
                    double expected = 0.0;
                    for (int k = std::max(0, i - window + 1); k <= i; ++k)
                        expected += static_cast<double>(values[static_cast<size_t>(k)]);
                    RYX_TEST_EXPECT_AS(LoudnessParams::equal(runningSum.getSum(channel), expected),
                                       "LoudnessParams::equal(currentSum, expected)", "runRunningTest");
                }
            // Empties the history between passes. The second pass expects its first sum to be its
            // first sample alone, so leftovers from the first pass would show up immediately.
            runningSum.keepLatest(0);
        }
    }
}

//==================================================================================================
void LoudnessTest::runPluginWindowPoolTest(int interval, int blockSize, int windowCount, int channels)
{
    PluginWindowPool pool;
    pool.prepare(interval, blockSize, windowCount, channels);
    // The window pointers are collected here and read only after the last one has been handed out.
    // The pool therefore has to keep windowCount windows per channel intact at once; reusing a
    // buffer early would overwrite a window still to be checked.
    std::vector<std::vector<float*>> output(static_cast<size_t>(windowCount),
                                            std::vector<float*>(static_cast<size_t>(channels)));
    std::vector<float> input(static_cast<size_t>(blockSize));
    for (int k = 0; k < windowCount; ++k)
    {
        // Block k is filled with the value k, so a sample's value tells which block it came from.
        std::fill(input.begin(), input.end(), static_cast<float>(k));
        for (int c = 0; c < channels; ++c)
        {
            // The push has to come before nextWindow(), because the window is expected to end with
            // the last sample of the block just pushed.
            pool.pushSamples(c, input.data(), blockSize);
            output[static_cast<size_t>(k)][static_cast<size_t>(c)] = pool.nextWindow(c, true);
        }
    }
    for (int k = 0; k < windowCount; ++k)
        for (int c = 0; c < channels; ++c)
        {
            const float* outputSamples = output[static_cast<size_t>(k)][static_cast<size_t>(c)];
            // The null test comes first because address 0 would also pass the check for 32-byte
            // alignment.
            RYX_TEST_EXPECT_AS(
                outputSamples != nullptr && reinterpret_cast<intptr_t>(outputSamples) % 32 == 0,
                "reinterpret_cast<intptr_t>(outputSamples) % 32 == 0", "runPluginWindowPoolTest");
            for (int i = 0; i < interval; ++i)
            {
                // n is the position in the whole pushed stream of sample i of window k. With
                // interval 8 and blockSize 4, window 0 covers -4 to 3 and window 1 covers 0 to 7,
                // which reads 0, 0, 0, 0, 1, 1, 1, 1.
                const int n = blockSize * (k + 1) - interval + i;
                // Positions before the stream began must read as silence. The explicit test is
                // needed because integer division would turn -5 / 4 into -1 instead of 0.
                const float expected = n < 0 ? 0.0f : static_cast<float>(n / blockSize);
                RYX_TEST_EXPECT_AS(outputSamples[i] == expected, "outputSamples[i] == expected",
                                   "runPluginWindowPoolTest");
            }
        }
}

//==================================================================================================
void LoudnessTest::runRampProcessorTest(int blockSize)
{
    const int n = blockSize;
    const auto size = static_cast<size_t>(n);
    LoudnessRampProcessor processor;
    const std::vector<float> ones(size, 1.0f), zeros(size, 0.0f);
    std::vector<float> rampOutput(size), fadeOutput(size);
    const float nf = static_cast<float>(n);

    // One processor serves all the rounds, so state left behind by an earlier ramp or fade would
    // disturb the exact comparisons of a later one.
    for (int round = 0; round < 100; ++round)
    {
        for (const bool lufs : {false, true})
        {
            // The level of a gain of 1, written out here without gainToDecibels(): -0.691 on the
            // LUFS scale and 0 in decibels.
            const float zeroLoudness = lufs ? 10.0f * (std::log(1.0f) / std::log(10.0f)) - 0.691f
                                            : std::max(20.0f * std::log10(1.0f), kNoLevel);
            // Wipes what the previous ramp wrote, so a call that left the output untouched could
            // not pass on old ones.
            std::fill(rampOutput.begin(), rampOutput.end(), kNoLevel);
            // Start and target are equal and the slope is 0, so the gain stays at 1: the samples
            // must come through bit for bit and the returned loudness must be the target.
            const float rmpActual =
                processor.ramp(ones.data(), rampOutput.data(), zeroLoudness, zeroLoudness, 0.0f, n, lufs);
            RYX_TEST_EXPECT_AS(rmpActual == zeroLoudness, "rmpActual == zeroLoudness",
                               "runRampProcessorTest");
            for (size_t i = 0; i < size; ++i)
                RYX_TEST_EXPECT_AS(ones[i] == rampOutput[i], "src[i] == rmp[i]", "runRampProcessorTest");
        }

        for (const bool lufs : {false, true})
        {
            const float unity = gainToDecibels(1.0f, lufs);
            // Slopes are loudness change per sample, so dividing by nf fixes the total change over
            // the block: -4 / nf ends 4 below unity whatever the block size. Only flat and falling
            // ramps are covered.
            for (const float s : {0.0f, -1.0f / nf, -0.5f / nf, -0.25f / nf, -2.0f / nf, -4.0f / nf})
            {
                // The result is compared with == below, so ramp() has to end on exactly this
                // value, without rounding error gathered along the block.
                const float targetLoud = nf * s + unity;
                const float rmpOutLoudness =
                    processor.ramp(ones.data(), rampOutput.data(), unity, targetLoud, s, n, lufs);
                RYX_TEST_EXPECT_AS(rmpOutLoudness == targetLoud, "rmpOutLoudness == targetLoud",
                                   "runRampProcessorTest");
            }
        }

        // Fading from zeros to ones makes each output sample equal to the weight of the second
        // input, so the ratio can be read directly from the output.
        for (const float constRatio : {0.0f, 0.5f, 1.0f})
        {
            const float xfdActual = processor.crossfade(zeros.data(), ones.data(), fadeOutput.data(),
                                                        constRatio, constRatio, 0.0f, n);
            RYX_TEST_EXPECT_AS(xfdActual == constRatio, "xfdActual == constRatio", "runRampProcessorTest");
            for (size_t i = 0; i < size; ++i)
                RYX_TEST_EXPECT_AS(fadeOutput[i] == constRatio, "xfd[i] == constRatio",
                                   "runRampProcessorTest");
        }

        for (const float t : {1.0f / nf, 2.0f / nf, 0.5f / nf, -1.0f / nf, -2.0f / nf})
        {
            // Rising fades start at 0 and falling ones at 1, so each has room to move.
            const float u = t >= 0.0f ? 0.0f : 1.0f;
            // Slopes of 2 / nf and -2 / nf would run to 2 and -1, so the end ratio is clamped to 1
            // and 0; 0.5 / nf stops midway at 0.5.
            const float targetRatio = std::clamp(nf * t + u, 0.0f, 1.0f);
            const float xfdOutRatio =
                processor.crossfade(zeros.data(), ones.data(), fadeOutput.data(), u, targetRatio, t, n);
            RYX_TEST_EXPECT_AS(xfdOutRatio == targetRatio, "xfdOutRatio == targetRatio",
                               "runRampProcessorTest");
            // Checks that the ratio is limited inside the block too, not just in the returned
            // value. With n = 512 and a slope of 2 / nf, an unlimited ratio would be about 1.17 by
            // sample 300.
            for (size_t i = 0; i < size; ++i)
                RYX_TEST_EXPECT_AS(fadeOutput[i] >= 0.0f && fadeOutput[i] <= 1.0f,
                                   "xfd[i] >= 0.0f && xfd[i] <= 1.0f", "runRampProcessorTest");
        }
    }
}

//==================================================================================================
void LoudnessTest::runContourFrequencyResponseInitializationTest()
{
    // The settings are made on this test object and must be in place before readParameters() reads
    // them below. They are not put back at the end.
    setSampleRate(48000.0f);
    setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
    setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 512.0f);
    setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 5);
    setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 3);
    setFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL, 83.0f);
    setFloat(PLUGIN_PARAM_FLOAT_CONTOUR_WEIGHT, 100.0f);
    setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, 0.0f);
    // This is not a template, so the branch is still compiled for the other product kinds and the
    // parameter name has to exist in each of them.
    if constexpr (RyxProduct::kind == ProductKind::contour)
        setBool(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN, true);
    setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, false);

    // Declared before the filter, which is given its address, so it is destroyed after the filter.
    LoudnessContourFIRInputs inputs;
    inputs.readParameters(*this, getAttack(), getRelease());
    LoudnessContourFIR filter;
    filter.loudness = this;
    filter.setInputs(&inputs);
    // The rate matches setSampleRate() above. No audio is processed between this call and reading
    // the response, so preparation alone has to produce a usable one.
    filter.prepare(2, 48000.0f, juce::AudioChannelSet::stereo(), nullptr, true);

    // A count of zero would skip the loop below, and with it the checks made on each bin.
    const int binCount = filter.getResponseLength();
    RYX_TEST_EXPECT_AS(binCount > 0, "binCount > 0", "runContourFrequencyResponseInitializationTest");
    const float* response0 = filter.getResponse(0);
    const float* response1 = filter.getResponse(1);
    float maxMagnitude = 0.0f, maxDiff = 0.0f;
    for (int bin = 0; bin < binCount; ++bin)
    {
        const float magnitude0 = response0[bin];
        const float magnitude1 = response1[bin];
        // Tested per bin because the maxima below would hide a NaN: std::max compares with <,
        // which is false for NaN, so the running value would simply be kept.
        RYX_TEST_EXPECT_AS(std::isfinite(magnitude0) && magnitude0 >= 0.0f,
                           "std::isfinite(magnitude0) && magnitude0 >= 0.0f",
                           "runContourFrequencyResponseInitializationTest");
        RYX_TEST_EXPECT_AS(std::isfinite(magnitude1) && magnitude1 >= 0.0f,
                           "std::isfinite(magnitude1) && magnitude1 >= 0.0f",
                           "runContourFrequencyResponseInitializationTest");
        maxMagnitude = std::max({maxMagnitude, magnitude0, magnitude1});
        maxDiff = std::max(maxDiff, std::abs(magnitude0 - magnitude1));
    }
    // Rules out a response that is zero throughout, which would pass the finite and non-negative
    // checks.
    RYX_TEST_EXPECT_AS(maxMagnitude > 0.01f, "maxMagnitude > 0.01f",
                       "runContourFrequencyResponseInitializationTest");
    // Both stereo channels share the same settings, so their responses have to agree in each bin
    // to within this tolerance.
    RYX_TEST_EXPECT_AS(maxDiff < 1.0e-6f, "maxDiff < 1.0e-6f",
                       "runContourFrequencyResponseInitializationTest");
}
} // namespace ryx
