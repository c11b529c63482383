// The self tests' file processing in block mode, in every product: the pink-noise asset read from
// the working directory or from the product's embedded copy, the latency offset, the padding to
// a whole block and the extra output block, the looped gain steps, the per-block callback and
// the pass-through flag of the tail, and a bypassed chain that leaves the audio unchanged.

#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/tests/LoudnessTest.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ryx::LoudnessTest;
using ryx::ReadFileArgs;

/** Runs with the working directory at a folder for the life of the object. */
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};

juce::AudioBuffer<float> readAsset()
{
    const juce::File file = juce::File(RYX_TEST_ASSETS_DIR).getChildFile(LoudnessTest::pinkNoiseAsset);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> samples(static_cast<int>(reader->numChannels),
                                     static_cast<int>(reader->lengthInSamples));
    reader->read(&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

std::int64_t roundUpTo(std::int64_t length, std::int64_t block)
{
    return (length + block - 1) / block * block;
}

TEST(LoudnessTestFile, TheAssetIsFivePinkSecondsInStereo)
{
    const auto asset = readAsset();
    ASSERT_EQ(asset.getNumChannels(), 2);
    EXPECT_EQ(asset.getNumSamples(), 5 * 44100);
    for (int c = 0; c < 2; ++c)
    {
        const float rms = asset.getRMSLevel(c, 0, asset.getNumSamples());
        EXPECT_NEAR(20.0f * std::log10(rms), -20.0f, 0.1f) << c;
    }
    // Two independent noises: the channels are nearly uncorrelated.
    double cross = 0.0, left = 0.0, right = 0.0;
    for (int i = 0; i < asset.getNumSamples(); ++i)
    {
        cross += asset.getSample(0, i) * asset.getSample(1, i);
        left += asset.getSample(0, i) * asset.getSample(0, i);
        right += asset.getSample(1, i) * asset.getSample(1, i);
    }
    EXPECT_LT(std::abs(cross / std::sqrt(left * right)), 0.2);
}

TEST(LoudnessTestFile, BlockModeDelaysByTheLatencyAndPadsToWholeBlocks)
{
    const auto asset = readAsset();
    ASSERT_GT(asset.getNumSamples(), 0);
    const ScopedWorkingDirectory cwd{juce::File(RYX_TEST_ASSETS_DIR)};

    LoudnessTest engine(22);
    engine.setBool(ryx::PLUGIN_PARAM_BOOL_BYPASS, true);
    std::vector<int> blockStarts;
    std::vector<bool> passThrough;
    ReadFileArgs args;
    args.fileName = LoudnessTest::pinkNoiseAsset;
    args.onBlock = [&](int start, juce::AudioBuffer<float>& block)
    {
        blockStarts.push_back(start);
        passThrough.push_back(engine.getTestPassThrough());
        EXPECT_EQ(block.getNumSamples(), engine.getBlocksize());
    };
    ASSERT_TRUE(engine.readFile(std::move(args)));

    const int length = asset.getNumSamples();
    const int block = engine.getBlocksize();
    const auto& dsp = engine.getDspState();
    const int latency = dsp.outputPrefill + dsp.contourLatency;
    ASSERT_EQ(engine.m_reader->lengthInSamples, length);
    EXPECT_EQ(engine.m_input.getNumSamples(), roundUpTo(length + latency, block));
    EXPECT_EQ(engine.m_output.getNumSamples(), engine.m_input.getNumSamples() + block);
    EXPECT_FALSE(engine.getTestPassThrough());

    ASSERT_EQ(static_cast<int>(blockStarts.size()), engine.m_input.getNumSamples() / block);
    for (std::size_t i = 0; i < blockStarts.size(); ++i)
    {
        EXPECT_EQ(blockStarts[i], static_cast<int>(i) * block);
        EXPECT_EQ(passThrough[i], blockStarts[i] >= length) << blockStarts[i];
    }

    // The input is the file followed by silence; bypassed, the output is the input delayed by
    // exactly the latency, so the metered output equals the metered input.
    int mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < engine.m_input.getNumSamples(); ++i)
        {
            const float expected = i < length ? asset.getSample(c, i) : 0.0f;
            mismatches += engine.m_input.getSample(c, i) != expected ? 1 : 0;
            if (i >= latency)
                mismatches +=
                    engine.m_output.getSample(c, i) != engine.m_input.getSample(c, i - latency) ? 1 : 0;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(engine.unchanged(0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(engine.m_meteredInput[0][0]));
    EXPECT_EQ(engine.m_meteredInput[0].size(), 2u);
    EXPECT_EQ(engine.m_meteredInput[0][0], engine.m_meteredOutput[0][0]);
}

TEST(LoudnessTestFile, LoopsStepTheirGain)
{
    const auto asset = readAsset();
    ASSERT_GT(asset.getNumSamples(), 0);
    const ScopedWorkingDirectory cwd{juce::File(RYX_TEST_ASSETS_DIR)};
    LoudnessTest engine(0);
    ReadFileArgs args;
    args.fileName = LoudnessTest::pinkNoiseAsset;
    args.loopCount = 2;
    args.loopGainStepDb = -6.0f;
    args.passThroughTail = false;
    ASSERT_TRUE(engine.readFile(std::move(args)));

    const int length = asset.getNumSamples();
    const float step = std::pow(10.0f, 0.05f * -6.0f);
    double firstError = 0.0, secondError = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            firstError = std::max(firstError,
                                  (double)std::abs(engine.m_input.getSample(c, i) - asset.getSample(c, i)));
            secondError = std::max(secondError, (double)std::abs(engine.m_input.getSample(c, length + i) -
                                                                 asset.getSample(c, i) * step));
        }
    EXPECT_EQ(firstError, 0.0);
    EXPECT_LT(secondError, 1.0e-6);
}

TEST(LoudnessTestFile, TheEmbeddedCopyStandsInForAMissingFile)
{
    const ryx::test::ScopedTempFolder empty;
    const ScopedWorkingDirectory cwd{empty.get()};
    LoudnessTest engine(0);
    ASSERT_TRUE(engine.processPinkNoiseFile());
    EXPECT_EQ(engine.m_reader->lengthInSamples, 5 * 44100);
    EXPECT_EQ(engine.m_reader->numChannels, 2u);

    // A name the product does not embed is not read, and nothing measured before is lost.
    const auto before = engine.m_meteredInput;
    ReadFileArgs args;
    args.fileName = "test/no-such-asset.wav";
    EXPECT_FALSE(engine.readFile(std::move(args)));
    EXPECT_EQ(engine.m_reader, nullptr);
    EXPECT_EQ(engine.m_meteredInput, before);
}
} // namespace
