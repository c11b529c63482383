// Self tests of the limiter product's loudness measurement apart from its limiting stages: the
// R128 state with sliding windows against its plain block mode, how the meter bank treats
// channel layouts (surround weighting, LFE exclusion, linked against per-channel values), the
// gain and loudness conversions, adaptive gating on the drum loop, and a synthetic tone.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/engine/LoudnessSampleFifo.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>
#include <ryx_loudness/engine/meter/LoudnessR128State.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace ryx
{
namespace test_meter
{
constexpr double twoPi = 6.283185307179586476925286766559;
// Channel count expected of the drum loop; the meters in runLoudnessMeterTest are set up for two
// channels.
constexpr int InputChannelCount = 2;

/** The drum loop is 16 hits, each followed by a gap of digital silence shorter than every
    meter window (tools/test_assets). With adaptive gating each gap takes the meter below -80 dB
    and the next hit back above -20 dB; the loop ends on a gap: 16 falls and 15 rises. */
constexpr int drumLoopGaps = 16;
constexpr int drumLoopFlips = 2 * drumLoopGaps - 1;

// Builds a set from single channel types. A JUCE channel set orders its channels by type number
// and not by the order they are added, so an index must be looked up in the finished set. A type
// given twice counts once.
juce::AudioChannelSet channelSetOf(std::initializer_list<juce::AudioChannelSet::ChannelType> types)
{
    juce::AudioChannelSet set;
    for (const auto type : types)
        set.addChannel(type);
    return set;
}

/** A 1 kHz sine of amplitude 0.1 for one second in channel `index` of a meter of the set, the
    other channels silent: the meter's current value of `type` for that channel. */
float measureSingleChannel(const juce::AudioChannelSet& set, int type, int index)
{
    // A fresh meter per call keeps one measurement from leaking into the next. Adaptive edges are
    // off, so the value comes from the plain window.
    LoudnessMeter meter;
    meter.init(set.size(), 48000.0, type, 480, set, nullptr);
    meter.setAdaptiveEdges(false);
    std::vector<float> signal(480), silence(480, 0.0f);
    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 480; ++i)
        {
            // Counting n over all blocks keeps the phase continuous. 100 blocks of 480 make the
            // 48000 samples of one second, and a period of 48 samples fits ten times into each
            // block.
            const int n = block * 480 + i;
            signal[static_cast<size_t>(i)] =
                static_cast<float>(std::sin(static_cast<double>(n) / 48000.0 * twoPi * 1000.0) * 0.1);
        }
        // The silent channels are fed as well, so that all channels of the meter advance by the
        // same number of frames before the value is read.
        for (int c = 0; c < set.size(); ++c)
            meter.addFrames(c, c == index ? signal.data() : silence.data(), 480);
    }
    return meter.getValue(index, type, false);
}

// Window and integrated values of both channels from one pass. The second channel's values are
// compared for the per-channel type; for linked types the checks use the first.
struct SineMeasurement
{
    float rms0, rms1, integrated0, integrated1;
};

/** RMS and integrated values of a stereo signal through a fresh meter with A-weighting on its
    weighted states; `contourless` reads the integrated value from the unweighted states. */
SineMeasurement measureSineBuffer(const juce::AudioBuffer<float>& signal, int type, int blockSize,
                                  bool contourless)
{
    // The RMS and integrated kinds follow the measured type: a linked type is compared with linked
    // values, a per-channel type with per-channel ones.
    const bool linked = LoudnessMeasurementTable::isLinked(type);
    const int rmsType = linked ? LOUDNESS_WINDOW_RMS_LINKED : LOUDNESS_WINDOW_RMS;
    const int integratedType = linked ? LOUDNESS_WINDOW_INTEGRATED_LINKED : LOUDNESS_WINDOW_INTEGRATED;
    LoudnessMeter meter;
    meter.init(2, 48000.0, type, blockSize, std::nullopt, nullptr);
    meter.setContourlessIntegrated(contourless);
    // Adds both kinds to those the meter already measures for `type`, so a single pass yields all
    // values. This has to be done before the first frames, or the values would miss the start of
    // the signal.
    meter.setKindMask(meter.getKindMask() | (1 << rmsType) | (1 << integratedType));
    meter.setWeightingIndex(3);
    meter.setRmsWindowMs(300.0f);
    meter.setMomentaryWindowMs(400.0f);
    meter.setShortTermWindowMs(3000.0f);
    meter.setAdaptiveEdges(false);
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // Shortens the last block if the signal is not a whole number of blocks. The 288000
        // samples used here divide evenly by 480 and by 960.
        const int n = std::min(blockSize, signal.getNumSamples() - start);
        for (int c = 0; c < 2; ++c)
            meter.addFrames(c, signal.getReadPointer(c, start), n);
    }
    return {meter.getValue(0, rmsType, false), meter.getValue(1, rmsType, false),
            meter.getValue(0, integratedType, false), meter.getValue(1, integratedType, false)};
}
} // namespace test_meter

//==================================================================================================
void LoudnessTest::runEburTest()
{
    const char* const function = "runEburTest";
    // Converts a loudness to energy and back, with the 0.691 dB offset of the R128 measure in both
    // directions. For -23 the energy is 10^(-2.2309), about 0.0059, and the way back must give -23
    // again.
    for (const double loudness : {-23.0, -18.0, -13.0})
    {
        const double energy = std::pow(10.0, (loudness + 0.691) / 10.0);
        const double outLoudness = 10.0 * (std::log(energy) / std::log(10.0)) - 0.691;
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(loudness, outLoudness),
                           "LoudnessParams::equal(loudness, outLoudness)", function);
    }

    const int blockSize = getBlocksize();
    // Pushes one block, two blocks or half a block at a time. The FIFO cuts whole blocks out of
    // them, so one push yields one block, two blocks, or a block on every second push.
    for (const int pushSize : {blockSize, 2 * blockSize, blockSize / 2})
    {
        m_reader = createAssetReader(pinkNoiseAsset);
        RYX_TEST_EXPECT_AS(m_reader != nullptr, "m_reader != nullptr", function);
        const auto fileLength = static_cast<int>(m_reader->lengthInSamples);
        // Rounded up to whole pushes so that the loop below never reads past the buffer. The part
        // after the file stays silent, because the buffer is cleared before the file is read into
        // it.
        const int length = (fileLength + pushSize - 1) / pushSize * pushSize;
        juce::AudioBuffer<float> input(static_cast<int>(m_reader->numChannels), length);
        input.clear();
        m_reader->read(&input, 0, fileLength, 0, true, true);

        // Holds the momentary loudness of the first pass by position. It is rebuilt for each push
        // size, because the keys depend on where the pushes fall.
        std::map<std::int64_t, double> baseline;
        for (int pass = 0; pass < 2; ++pass)
        {
            LoudnessSampleFifo<float> fifo;
            // Room for one push on top of a rest that is shorter than a block, which is the most
            // the FIFO can hold: the inner loop drains it down to less than a block after each
            // push.
            fifo.reset(1, blockSize, pushSize + blockSize);
            // The two passes differ in the last argument alone, 0 for the baseline and the push
            // size for the pass compared with it. Both are fed the same blocks of the first
            // channel.
            auto state = LoudnessR128State::create(
                1, static_cast<unsigned>(m_reader->sampleRate),
                LOUDNESS_R128_MODE_MOMENTARY | LOUDNESS_R128_MODE_SHORT_TERM | LOUDNESS_R128_MODE_INTEGRATED |
                    LOUDNESS_R128_MODE_LOUDNESS_RANGE | LOUDNESS_R128_MODE_SAMPLE_PEAK,
                pass == 0 ? 0 : pushSize);
            RYX_TEST_EXPECT_AS(state != nullptr, "state != nullptr", function);
            state->setChannel(0, 1);
            for (int offset = 0; offset < length; offset += pushSize)
            {
                fifo.push(0, input.getReadPointer(0, offset), offset, pushSize);
                for (int n = 0; fifo.available(0) >= blockSize; ++n)
                {
                    state->addFrames(fifo.front(0, blockSize), static_cast<size_t>(blockSize), 1.0);
                    double result = 0.0;
                    state->loudnessMomentary(&result, -1);
                    // The key is the push position plus the blocks already taken from this push.
                    // With blocks of 512 and pushes of 1024 the keys run 0, 512, 1024 and so on.
                    // Both passes go through the same keys, so the second finds a baseline for
                    // each one.
                    const std::int64_t key = offset + static_cast<std::int64_t>(n) * blockSize;
                    if (pass == 0)
                        baseline[key] = result;
                    else
                        RYX_TEST_EXPECT_AS(LoudnessParams::equalUI(static_cast<float>(baseline[key]),
                                                                   static_cast<float>(result)),
                                           "LoudnessParams::equalUI(baseline, result)", function);
                    // Removed only after the state has taken the frames in. Without this step the
                    // inner loop would not end.
                    fifo.pop(0, blockSize);
                }
            }
        }
    }
}

//==================================================================================================
void LoudnessTest::runLoudnessChannelLayoutTest()
{
    using namespace test_meter;
    using CT = juce::AudioChannelSet::ChannelType;
    const char* const function = "runLoudnessChannelLayoutTest";
    // The rear surrounds are listed last because their type numbers, 20 and 21, are higher than
    // those of the top channels, and the set sorts by type number. The expected list is in that
    // order.
    const juce::AudioChannelSet channelSet714 =
        channelSetOf({CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurroundSide, CT::rightSurroundSide,
                      CT::topFrontLeft, CT::topFrontRight, CT::topRearLeft, CT::topRearRight,
                      CT::leftSurroundRear, CT::rightSurroundRear});
    const std::vector<int> expectedChannelTypes{1, 2, 3, 4, 10, 11, 13, 15, 16, 18, 20, 21};
    RYX_TEST_EXPECT_AS(channelSet714.size() == static_cast<int>(expectedChannelTypes.size()),
                       "channelSet714.size() == static_cast<int>(expectedChannelTypes.size())", function);
    // Pins down which channel sits at which index. The meters are fed by index, so a different
    // order would put the weighting and the LFE exclusion on the wrong channels.
    for (int channel = 0; channel < 12; ++channel)
        RYX_TEST_EXPECT_AS(channelSet714.getTypeOfChannel(channel) ==
                               expectedChannelTypes[static_cast<size_t>(channel)],
                           "channelSet714.getTypeOfChannel(channel) == "
                           "expectedChannelTypes[static_cast<size_t>(channel)]",
                           function);

    {
        // Type 0 is JUCE's unknown channel type. Without a channel set and with no known type,
        // both channels must still be measured and not be dropped like an LFE.
        const juce::Array<int> unknownTypes{0, 0};
        LoudnessMeter stereoMeter;
        stereoMeter.init(2, 48000.0, 0, 480, std::nullopt, &unknownTypes);
        RYX_TEST_EXPECT_AS(stereoMeter.channelIsUsed(0), "stereoMeter.channelIsUsed(0)", function);
        RYX_TEST_EXPECT_AS(stereoMeter.channelIsUsed(1), "stereoMeter.channelIsUsed(1)", function);
    }

    {
        const juce::AudioChannelSet set71 =
            channelSetOf({CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurroundSide,
                          CT::rightSurroundSide, CT::leftSurroundRear, CT::rightSurroundRear});
        const int sideIndex = set71.getChannelIndexForType(CT::leftSurroundSide);
        const int rearIndex = set71.getChannelIndexForType(CT::leftSurroundRear);
        LoudnessMeter splitMeter;
        splitMeter.init(8, 48000.0, 0, 480, set71, nullptr);
        RYX_TEST_EXPECT_AS(splitMeter.channelIsUsed(sideIndex), "splitMeter.channelIsUsed(sideIndex)",
                           function);
        RYX_TEST_EXPECT_AS(splitMeter.channelIsUsed(rearIndex), "splitMeter.channelIsUsed(rearIndex)",
                           function);
        // The same tone is played once in the side and once in the rear channel. ITU-R BS.1770
        // weights the side surrounds by 1.41, which is 10 x log10(1.41), about 1.5 dB, and the
        // rear ones by 1, so the side must read about 1.5 dB higher.
        const float sideSplit = measureSingleChannel(set71, 0, sideIndex);
        const float rearSplit = measureSingleChannel(set71, 0, rearIndex);
        RYX_TEST_EXPECT_AS(std::isfinite(sideSplit), "std::isfinite(sideSplit)", function);
        RYX_TEST_EXPECT_AS(std::isfinite(rearSplit), "std::isfinite(rearSplit)", function);
        RYX_TEST_EXPECT_AS(std::abs((sideSplit - rearSplit) - 1.5f) < 0.25f,
                           "std::abs((sideSplit - rearSplit) - 1.5f) < 0.25f", function);
    }

    // Looked up by type and not written as numbers, since the indices follow from the sorting of
    // the set.
    const int lfeIndex = channelSet714.getChannelIndexForType(CT::LFE);
    const int topFrontLeftIndex = channelSet714.getChannelIndexForType(CT::topFrontLeft);
    const int topRearLeftIndex = channelSet714.getChannelIndexForType(CT::topRearLeft);
    {
        // The LFE is to be left out of the measurement, while the top channels take part in it.
        LoudnessMeter splitMeter;
        splitMeter.init(12, 48000.0, 0, 480, channelSet714, nullptr);
        RYX_TEST_EXPECT_AS(!splitMeter.channelIsUsed(lfeIndex), "!splitMeter.channelIsUsed(lfeIndex)",
                           function);
        RYX_TEST_EXPECT_AS(splitMeter.channelIsUsed(topFrontLeftIndex),
                           "splitMeter.channelIsUsed(topFrontLeftIndex)", function);
        RYX_TEST_EXPECT_AS(splitMeter.channelIsUsed(topRearLeftIndex),
                           "splitMeter.channelIsUsed(topRearLeftIndex)", function);
    }
    // With a tone in one channel and silence in the others, the linked value sums up just that
    // channel. It must therefore agree with the per-channel value, here to within 0.25 dB.
    const float topFrontSplit = measureSingleChannel(channelSet714, 0, topFrontLeftIndex);
    const float topFrontLinked = measureSingleChannel(channelSet714, 5, topFrontLeftIndex);
    const float topRearSplit = measureSingleChannel(channelSet714, 0, topRearLeftIndex);
    const float topRearLinked = measureSingleChannel(channelSet714, 5, topRearLeftIndex);
    const float lfeSplit = measureSingleChannel(channelSet714, 0, lfeIndex);
    const float lfeLinked = measureSingleChannel(channelSet714, 5, lfeIndex);
    RYX_TEST_EXPECT_AS(std::isfinite(topFrontSplit), "std::isfinite(topFrontSplit)", function);
    RYX_TEST_EXPECT_AS(std::isfinite(topFrontLinked), "std::isfinite(topFrontLinked)", function);
    RYX_TEST_EXPECT_AS(std::isfinite(topRearSplit), "std::isfinite(topRearSplit)", function);
    RYX_TEST_EXPECT_AS(std::isfinite(topRearLinked), "std::isfinite(topRearLinked)", function);
    RYX_TEST_EXPECT_AS(std::abs(topFrontSplit - topFrontLinked) < 0.25f,
                       "std::abs(topFrontSplit - topFrontLinked) < 0.25f", function);
    RYX_TEST_EXPECT_AS(std::abs(topRearSplit - topRearLinked) < 0.25f,
                       "std::abs(topRearSplit - topRearLinked) < 0.25f", function);
    // A tone in the LFE alone must leave both the per-channel and the linked value at infinity, as
    // if nothing had been played.
    RYX_TEST_EXPECT_AS(std::isinf(lfeSplit), "std::isinf(lfeSplit)", function);
    RYX_TEST_EXPECT_AS(std::isinf(lfeLinked), "std::isinf(lfeLinked)", function);
}

//==================================================================================================
void LoudnessTest::runLoudnessMeterTest()
{
    using namespace test_meter;
    const char* const function = "runLoudnessMeterTest";
    for (int level = -60; level <= 60; level += 10)
    {
        const auto loudness = static_cast<float>(level);
        // The reference gain is worked out independently as 10^(level / 20), so -20 dB is 0.1.
        // Both conversions are then held against it, first on the plain dB scale and then on the
        // LUFS scale.
        const float gain = std::pow(10.0f, loudness / 20.0f);
        float gainCur = loudnessToGain(loudness, false);
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(gain, gainCur), "LoudnessParams::equal(gain, gainCur)",
                           function);
        float loudnessCur = gainToDecibels(gain, false);
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(loudness, loudnessCur),
                           "LoudnessParams::equal(loudness, loudnessCur)", function);
        gainCur = loudnessToGain(loudness, true);
        RYX_TEST_EXPECT_AS(gain != gainCur, "gain != gainCur", function);
        loudnessCur = gainToDecibels(gain, true);
        // On the LUFS scale the same gain reads 0.691 lower: a gain of 0.1 is -20 dB but -20.691
        // LUFS.
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(loudness - loudnessCur, 0.691f),
                           "LoudnessParams::equal(loudness - loudnessCur, 0.691f)", function);
        const float loudnessDb = gainToDecibels(gain, false);
        const float loudnessLUFS = gainToDecibels(gain, true);
        const float loudnessLUFSDb = loudnessLUFS + 0.691f;
        const float loudnessDbLUFS = loudnessDb - 0.691f;
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(loudnessDb, loudnessLUFSDb),
                           "LoudnessParams::equal(loudnessDb, loudnessLUFSDb)", function);
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(loudnessLUFS, loudnessDbLUFS),
                           "LoudnessParams::equal(loudnessLUFS, loudnessDbLUFS)", function);
    }
    for (const bool lufs : {false, true})
    {
        // Silence must give exactly minus infinity on both scales, since other code tells "no
        // level" from a very low one by it. The comparison is exact, without a tolerance.
        const float loudnessSilence = gainToDecibels(0.0f, lufs);
        RYX_TEST_EXPECT_AS(loudnessSilence == -INFINITY, "loudnessSilence == -INFINITY", function);
    }

    // Makes new arguments for each run, because readFile takes them by rvalue and each loudness
    // type adds a hook of its own.
    const auto drumLoopArgs = []
    {
        ReadFileArgs args;
        args.fileName = drumLoopAsset;
        return args;
    };
    // This first run leaves the reader open: the meters in the loop below take their sample rate
    // from it before the next readFile replaces it.
    readFile(drumLoopArgs());
    RYX_TEST_EXPECT_AS(m_reader != nullptr && m_reader->numChannels == InputChannelCount,
                       "m_reader->numChannels == InputChannelCount", function);

    for (const int type : {6, 5, 7, 1, 0, 2})
    {
        const int channelCount = LoudnessMeasurementTable::isLinked(type) ? 1 : 2;
        // Set first, as the threshold below goes into the dBFS or the LUFS parameter depending on
        // the type.
        setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, type);
        setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 5);
        setFloat(isPeakWindowType(type) ? PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS
                                        : PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS,
                 -50.0f);
        setFloat(PLUGIN_PARAM_FLOAT_KNEE, 0.0f);
        setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 1);
        setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_MS, 1.0f);
        setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 1);
        setFloat(PLUGIN_PARAM_FLOAT_RELEASE_MS, 0.0f);
        setInt(PLUGIN_PARAM_INT_ATTACK_UNITS, 1);
        setFloat(PLUGIN_PARAM_FLOAT_ATTACK_MS, 0.0f);
        // Read after the block size parameters are set, because the meters and the hook both have
        // to work with the size readFile will use for its blocks.
        const int blockSize = getBlocksize();

        // Three meters hear the same blocks. The first is set up with a block size of 0 and the
        // second with the engine's; both run without gating. The third adds adaptive gating at -80
        // dB.
        std::array<LoudnessMeter, 3> meters;
        for (int m = 0; m < 3; ++m)
        {
            LoudnessMeter& meter = meters[static_cast<size_t>(m)];
            meter.init(2, m_reader->sampleRate, type, m == 0 ? 0 : blockSize, std::nullopt, nullptr);
            meter.setRmsWindowMs(getFloat(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS));
            meter.setMomentaryWindowMs(getFloat(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS));
            meter.setShortTermWindowMs(getFloat(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS));
            meter.setAdaptiveEdges(false);
        }
        LoudnessMeter& gated = meters[2];
        gated.setAdaptiveType(LoudnessMeter::ADAPTIVE_THRESHOLD);
        gated.setAdaptiveEdges(true);
        gated.setAdaptiveThreshold(-80.0f);
        // Restarted once the gating is configured, so that its windows begin under the new
        // settings.
        gated.restartWindows();

        // Counts how often each meter changes between high and low. It turns low below -80 and
        // high again above -20; values in between change nothing, so small movements are not
        // counted. Both channels share one state, so a gap seen in both counts once.
        std::array<bool, 3> isHigh{true, true, true};
        std::array<int, 3> flipCount{0, 0, 0};
        ReadFileArgs args = drumLoopArgs();
        // The hook captures local variables by reference, which works because readFile calls it
        // before returning. It is given the block before processing, so the meters hear the drum
        // loop and not the limiter's output.
        args.onBlock = [&](int, juce::AudioBuffer<float>& block)
        {
            const int n = std::min(blockSize, block.getNumSamples());
            for (int c = 0; c < 2; ++c)
                for (auto& meter : meters)
                    meter.addFrames(c, block.getReadPointer(c), n);
            for (int c = 0; c < channelCount; ++c)
                for (size_t m = 0; m < 3; ++m)
                {
                    const float value = meters[m].getValue(c, type, false);
                    if (isHigh[m] && value < -80.0f)
                    {
                        isHigh[m] = false;
                        ++flipCount[m];
                    }
                    else if (!isHigh[m] && value > -20.0f)
                    {
                        isHigh[m] = true;
                        ++flipCount[m];
                    }
                }
        };
        RYX_TEST_EXPECT_AS(readFile(std::move(args)), "readFile(std::move(args))", function);
        // The meters without gating must never turn low, as each gap is shorter than their windows
        // and some signal stays inside. The gated one must follow every gap; starting high, an odd
        // number of changes leaves it low.
        RYX_TEST_EXPECT_AS(isHigh[0] == true, "isHigh[0] == true", function);
        RYX_TEST_EXPECT_AS(flipCount[0] == 0, "flipCount[0] == 0", function);
        RYX_TEST_EXPECT_AS(isHigh[1] == true, "isHigh[1] == true", function);
        RYX_TEST_EXPECT_AS(flipCount[1] == 0, "flipCount[1] == 0", function);
        RYX_TEST_EXPECT_AS(isHigh[2] == false, "isHigh[2] == false", function);
        RYX_TEST_EXPECT_AS(flipCount[2] == drumLoopFlips, "flipCount[2] == 31", function);
    }

    // The RMS of a sine is its peak divided by the square root of 2, so the peak is raised by that
    // factor: -18 dB is a gain of 0.126 and the peak about 0.178.
    const float amplitude = loudnessToGain(-18.0f, false) * std::sqrt(2.0f);
    juce::AudioBuffer<float> signal(2, 288000);
    for (int n = 0; n < 288000; ++n)
    {
        // A 100 Hz tone has a period of 480 samples at 48000 Hz, so blocks of 480 and 960 hold
        // whole periods. The signal lasts 6 seconds, longer than the 3 second short-term window,
        // and is the same in both channels.
        const auto v =
            static_cast<float>(std::sin(static_cast<double>(n) * twoPi * 100.0 / 48000.0)) * amplitude;
        signal.setSample(0, n, v);
        signal.setSample(1, n, v);
    }
    // The runs differ in one thing at a time: the block size, linked against per-channel, and
    // finally the integrated value taken from the weighted states instead of the unweighted ones.
    const auto linked480 = measureSineBuffer(signal, 7, 480, true);
    const auto linked960 = measureSineBuffer(signal, 7, 960, true);
    const auto split480 = measureSineBuffer(signal, 2, 480, true);
    const auto split960 = measureSineBuffer(signal, 2, 960, true);
    const auto weightedLinked480 = measureSineBuffer(signal, 11, 480, false);
    constexpr float contourlessTargetDb = -18.0f;
    // The linked value must also be -18: two equal channels are not to read 3 dB higher than one.
    RYX_TEST_EXPECT_AS(std::abs(linked480.rms0 - contourlessTargetDb) < 0.15f,
                       "std::abs(linked480.rms0 - contourlessTargetDb) < 0.15f", function);
    RYX_TEST_EXPECT_AS(std::abs(linked480.integrated0 - contourlessTargetDb) < 0.15f,
                       "std::abs(linked480.integrated0 - contourlessTargetDb) < 0.15f", function);
    RYX_TEST_EXPECT_AS(std::abs(linked480.rms0 - linked480.integrated0) < 0.05f,
                       "std::abs(linked480.rms0 - linked480.integrated0) < 0.05f", function);
    // Doubling the block size may hardly change the result, so the tolerance is 0.01 dB, far
    // tighter than the 0.15 dB allowed against the target.
    RYX_TEST_EXPECT_AS(std::abs(linked960.rms0 - linked480.rms0) < 0.01f,
                       "std::abs(linked960.rms0 - linked480.rms0) < 0.01f", function);
    RYX_TEST_EXPECT_AS(std::abs(linked960.integrated0 - linked480.integrated0) < 0.01f,
                       "std::abs(linked960.integrated0 - linked480.integrated0) < 0.01f", function);
    RYX_TEST_EXPECT_AS(std::abs(split480.rms0 - contourlessTargetDb) < 0.15f,
                       "std::abs(split480.rms0 - contourlessTargetDb) < 0.15f", function);
    RYX_TEST_EXPECT_AS(std::abs(split480.rms1 - contourlessTargetDb) < 0.15f,
                       "std::abs(split480.rms1 - contourlessTargetDb) < 0.15f", function);
    RYX_TEST_EXPECT_AS(std::abs(split480.integrated0 - contourlessTargetDb) < 0.15f,
                       "std::abs(split480.integrated0 - contourlessTargetDb) < 0.15f", function);
    RYX_TEST_EXPECT_AS(std::abs(split480.integrated1 - contourlessTargetDb) < 0.15f,
                       "std::abs(split480.integrated1 - contourlessTargetDb) < 0.15f", function);
    // Both channels carry the same samples, so their separate values must agree almost exactly; a
    // larger gap would mean that state is shared or mixed up between channels.
    RYX_TEST_EXPECT_AS(std::abs(split480.rms0 - split480.rms1) < 0.001f,
                       "std::abs(split480.rms0 - split480.rms1) < 0.001f", function);
    RYX_TEST_EXPECT_AS(std::abs(split480.integrated0 - split480.integrated1) < 0.001f,
                       "std::abs(split480.integrated0 - split480.integrated1) < 0.001f", function);
    RYX_TEST_EXPECT_AS(std::abs(split960.rms0 - split480.rms0) < 0.01f,
                       "std::abs(split960.rms0 - split480.rms0) < 0.01f", function);
    RYX_TEST_EXPECT_AS(std::abs(split960.integrated0 - split480.integrated0) < 0.01f,
                       "std::abs(split960.integrated0 - split480.integrated0) < 0.01f", function);
    RYX_TEST_EXPECT_AS(std::abs(weightedLinked480.rms0 - contourlessTargetDb) < 0.15f,
                       "std::abs(weightedLinked480.rms0 - contourlessTargetDb) < 0.15f", function);
    // A-weighting lowers a 100 Hz tone by about 19 dB, so the integrated value from the weighted
    // states must lie well below the RMS, which stays at -18. The margin of 5 dB is enough to tell
    // the two kinds of state apart.
    RYX_TEST_EXPECT_AS(weightedLinked480.integrated0 < weightedLinked480.rms0 - 5.0f,
                       "weightedLinked480.integrated0 < weightedLinked480.rms0 - 5.0f", function);
}
} // namespace ryx
