// Calibration signals of the adaptive-SPL feature (decoded from the embedded FLAC files and
// converted to the processing rate), their playback gains through the FIR contour filter, the
// calibration offset from the calibration table, and the contour curves for the display.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginAllocMonitor.h>
#include <ryx_loudness/framework/PluginBase.h>
#include <ryx_loudness/framework/PluginResources.h>

#include "contour/LoudnessContourFIRTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace ryx
{
namespace
{
static_assert(std::is_base_of_v<PluginBase, Loudness> && std::is_base_of_v<PluginAllocMonitor, Loudness>);
// Both bases must stay free of data members and virtual functions. Adding either to one of them
// breaks the build here.
static_assert(std::is_empty_v<PluginBase> && std::is_empty_v<PluginAllocMonitor>);
static_assert(pluginHasFeature<Loudness, LoudnessAdaptiveSPLFeature> &&
              pluginHasFeature<Loudness, LoudnessContourFrequencyResponseFeature>);

// The rate the embedded files are taken to have; expected lengths are scaled by rate / fileRate.
constexpr double fileRate = 48000.0;

/** The embedded file of a calibration signal, decoded here (first channel). */
std::vector<float> decodeResource(int type)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(
        LoudnessAdaptiveSPLFeature::calibrationSignalInfo[type].resourceName, size);
    juce::FlacAudioFormat flac;
    // The reader owns the stream once it is created, and the final true makes the format delete
    // the stream if opening fails, so neither path leaks. The false tells the stream to read the
    // embedded data in place instead of copying it.
    std::unique_ptr<juce::AudioFormatReader> reader(
        flac.createReaderFor(new juce::MemoryInputStream(data, static_cast<std::size_t>(size), false), true));
    // An unreadable resource gives an empty vector, which the length test rejects through its
    // minimum of 48000 samples.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels),
                                    static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // Builds the vector from a pointer range, so the samples are copied before the buffer goes out
    // of scope.
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

void prepareSignals(Loudness& engine, double rate)
{
    // prepareCalibrationSignals is called with the DSP mutex held, as it replaces sample data that
    // the playback state points to.
    const std::lock_guard<std::mutex> lock(engine.getDspMutex());
    engine.prepareCalibrationSignals(rate);
}

TEST(EngineCalibrationSignals, DecodedLengthsFollowTheRate)
{
    std::size_t fileLengths[LoudnessAdaptiveSPLFeature::numCalibrationSignals];
    for (int type = 0; type < LoudnessAdaptiveSPLFeature::numCalibrationSignals; ++type)
    {
        fileLengths[type] = decodeResource(type).size();
        // Stops here if a file failed to decode or is no longer than a second at 48 kHz, since the
        // expected lengths below are derived from these.
        ASSERT_GT(fileLengths[type], 48000u) << type;
    }

    Loudness engine;
    // The same engine goes through all rates, so each pass also checks that the signals of the
    // previous rate are replaced.
    for (const double rate : {48000.0, 44100.0, 96000.0, 22050.0})
    {
        prepareSignals(engine, rate);
        const auto& playback = engine.getCalibrationPlayback();
        for (int type = 0; type < LoudnessAdaptiveSPLFeature::numCalibrationSignals; ++type)
        {
            // Rounded up, so a fractional last sample is kept: 48001 file samples at 44100 Hz give
            // 44100.92 and hence 44101. At 48000 Hz the length is unchanged.
            const auto expected =
                static_cast<std::size_t>(std::ceil(static_cast<double>(fileLengths[type]) * rate / fileRate));
            const auto& slot = engine.calibrationSignals[static_cast<std::size_t>(type)];
            EXPECT_EQ(slot.samples.size(), expected) << rate << " type " << type;
            EXPECT_EQ(slot.sampleRate, rate);
            EXPECT_TRUE(playback.signals[type].ready);
            // Playback points straight into the slot's storage, so pointer and length have to be
            // renewed whenever the slot's samples are replaced.
            EXPECT_EQ(playback.signals[type].samples, slot.samples.data());
            EXPECT_EQ(playback.signals[type].length, static_cast<int>(expected));
        }
    }
}

TEST(EngineCalibrationSignals, EnginesAtOneRateShareOneDecodedCopy)
{
    Loudness first, second;
    prepareSignals(first, 44100.0);
    prepareSignals(second, 44100.0);
    for (int type = 0; type < LoudnessAdaptiveSPLFeature::numCalibrationSignals; ++type)
    {
        const auto& a = first.calibrationSignals[static_cast<std::size_t>(type)].samples;
        const auto& b = second.calibrationSignals[static_cast<std::size_t>(type)].samples;
        // Two empty vectors could both return a null pointer and pass as shared, so emptiness is
        // ruled out first.
        ASSERT_FALSE(a.empty()) << type;
        // Equal addresses, not just equal values, prove that the two engines use one copy.
        EXPECT_EQ(a.data(), b.data()) << type;
        EXPECT_EQ(second.getCalibrationPlayback().signals[type].samples, a.data()) << type;
    }

    // Another rate is another copy, and the first engine's copy stays as it was.
    const std::vector<float> before(first.calibrationSignals[1].samples.begin(),
                                    first.calibrationSignals[1].samples.end());
    // Only the second engine changes its rate. Converting in place would alter the samples the
    // first engine still plays, which the saved values would reveal.
    prepareSignals(second, 96000.0);
    EXPECT_NE(second.calibrationSignals[1].samples.data(), first.calibrationSignals[1].samples.data());
    EXPECT_GT(second.calibrationSignals[1].samples.size(), before.size());
    EXPECT_EQ(first.calibrationSignals[1].samples, before);
}

TEST(EngineCalibrationSignals, FileRateIsUsedSampleForSample)
{
    Loudness engine;
    // A rate within a tiny distance of the file rate counts as equal to it. The comparison below
    // is exact, so even a conversion by a ratio of almost 1 would fail.
    prepareSignals(engine, fileRate + 0.0005);
    for (int type = 0; type < LoudnessAdaptiveSPLFeature::numCalibrationSignals; ++type)
        EXPECT_EQ(engine.calibrationSignals[static_cast<std::size_t>(type)].samples, decodeResource(type))
            << type;
}

TEST(EngineCalibrationSignals, ConvertedSineStaysInPhaseAcrossTheLoop)
{
    // The 1 kHz sine is A sin(2 pi 1000 i / 48000) over a whole number of periods; converted, it
    // must be the same sine at the new rate everywhere, also where the loop wraps.
    const double amplitude = std::pow(10.0, -20.0 / 20.0) * std::sqrt(2.0);
    Loudness engine;
    for (const double rate : {44100.0, 96000.0})
    {
        prepareSignals(engine, rate);
        const auto& sine = engine.calibrationSignals[1].samples;
        ASSERT_FALSE(sine.empty());
        double worst = 0.0;
        for (std::size_t j = 0; j < sine.size(); ++j)
        {
            // The ideal value comes from the index alone, so a slow drift in phase grows with j
            // and shows up towards the end of the signal.
            const double ideal = amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(j) / rate);
            worst = std::max(worst, std::abs(sine[j] - ideal));
        }
        // The amplitude is 0.1 * sqrt(2), about 0.1414, so the limit allows an error of roughly
        // 0.7 percent.
        EXPECT_LT(worst, 1.0e-3) << rate;
        // In a loop the last sample is followed by the first, so this is the jump heard at the
        // wrap.
        const double step = std::abs(sine.front() - sine.back());
        // Neighbouring samples of a sine differ by at most 2 A sin(pi f / rate), about 0.0201 at
        // 44100 Hz. With 5 percent of margin the wrap may not jump by more than an ordinary step.
        EXPECT_LT(step, amplitude * 2.0 * std::sin(M_PI * 1000.0 / rate) * 1.05) << rate;
    }
}

TEST(EngineCalibrationSignals, PositionsRestartAndNoRateEmptiesEverySignal)
{
    Loudness engine;
    engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, 2);
    engine.prepareToPlay(48000.0, 512, 2, 2);
    prepareSignals(engine, 48000.0);
    auto& playback = engine.getCalibrationPlayback();
    // One position per channel, as prepared with two channels above.
    EXPECT_EQ(playback.positions, std::vector<int>(2, 0));
    // Preparing records the selected signal type as the last played one.
    EXPECT_EQ(playback.lastPlayedType, 2);

    // An arbitrary position in mid-signal. Preparing again must reset it even though the rate has
    // not changed.
    playback.positions[1] = 77;
    prepareSignals(engine, 48000.0);
    EXPECT_EQ(playback.positions[1], 0);

    // A rate of 0 is the way to drop the signals: samples, ready flag and length must be cleared
    // together, or playback would be left with a length that has no data behind it.
    prepareSignals(engine, 0.0);
    for (int type = 0; type < LoudnessAdaptiveSPLFeature::numCalibrationSignals; ++type)
    {
        EXPECT_TRUE(engine.calibrationSignals[static_cast<std::size_t>(type)].samples.empty());
        EXPECT_FALSE(playback.signals[type].ready);
        EXPECT_EQ(playback.signals[type].length, 0);
    }
}

TEST(EngineCalibrationSignals, PlaybackGainsThroughTheContourFilter)
{
    Loudness engine;
    prepareSignals(engine, 22050.0);
    test::FirRig rig;
    // The rig refers to the engine's own playback state, so the engine is declared first and
    // outlives it.
    rig.in.calibration = &engine.getCalibrationPlayback();
    rig.prepare(1, 22050.0, 256);
    rig.in.playCalibrationSignal = true;

    struct Row
    {
        int type;
        float offsetDb;
        double gain;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The offset is ignored for types 0 and 2, which play at gain 1 whatever is set. For types 3
    // and 4 it is a level in dB: -6 gives about 0.501, 6 gives about 1.995, and minus infinity
    // gives exactly 0.
    const Row rows[] = {
        {0, -6.0f, 1.0},
        {2, -30.0f, 1.0},
        {3, -6.0f, std::pow(10.0, -6.0 / 20.0)},
        {4, 6.0f, std::pow(10.0, 6.0 / 20.0)},
        {4, static_cast<float>(-inf), 0.0},
    };
    for (const auto& row : rows)
    {
        rig.in.calibrationSignalType = row.type;
        rig.in.calibrationOffsetParam = row.offsetDb;
        // -1 equals no signal type, so each row counts as a change of signal, also the last one,
        // which repeats type 4.
        rig.in.calibration->lastPlayedType = -1; // start at the signal's beginning
        // With a silent input the output consists of the calibration signal alone, so it can be
        // compared sample by sample with the stored one.
        const std::vector<double> silence(64, 0.0);
        const auto out = rig.run(silence, 64);
        const auto& signal = engine.calibrationSignals[static_cast<std::size_t>(row.type)].samples;
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], row.gain * signal[i], 1.0e-6) << row.type << " at " << i;
    }
}

//==================================================================================================
juce::var builtInCalibration()
{
    return juce::JSON::parse(PluginResources::getText("calibration_json"));
}

TEST(EngineCalibrationOffset, LooksUpTheTableBySignalTypeAndWeighting)
{
    const auto document = builtInCalibration();
    ASSERT_TRUE(document.isObject());
    struct Row
    {
        int signal, loudnessType, weighting;
        float expected;
    };
    // Levels differ by signal, measurement and weighting, while the RMS and peak rows are
    // independent of the weighting. Rows without a level, and those with an index out of range,
    // must give 0.
    const Row rows[] = {
        {0, 0, 0, -19.21f},                      // band-limited pink noise, momentary, K
        {0, 5, 3, -20.67f},                      // linked momentary, A
        {1, 1, 1, -20.63f},                      // sine, short term, ECMA-418
        {2, 10, 2, -15.79f},                     // pink noise, integrated, ITU-R 468
        {3, 11, 4, -22.01f},                     // male dialog, integrated linked, C
        {4, 6, 0, -22.19f},                      // female dialog, linked short term, K
        {4, 2, 3, -22.03f},                      // RMS: the weighting does not matter
        {4, 7, 0, -22.03f},  {3, 3, 2, -0.99f},  // true peak
        {2, 8, 4, -6.49f},   {1, 4, 0, -16.99f}, // peak
        {0, 9, 1, -6.7f},    {0, 12, 0, 0.0f},   // all types: no level
        {0, 13, 0, 0.0f},                        // Auto: no level
        {7, 0, 0, 0.0f}, // unknown signal: the measurement is looked for at the top level
        {-1, 2, 0, 0.0f},    {1, 0, 9, 0.0f}, // unknown weighting: the weighting object is no number
    };
    for (const auto& row : rows)
        EXPECT_NEAR(LoudnessAdaptiveSPLFeature::lookupCalibrationOffset(document, row.signal,
                                                                        row.loudnessType, row.weighting),
                    row.expected, 1.0e-5f)
            << row.signal << " " << row.loudnessType << " " << row.weighting;
}

TEST(EngineCalibrationOffset, MissingOrBrokenTablesGiveZero)
{
    // Signal 1, type 0 and weighting 0 select the path sine_1khz_cal.flac, MOMENTARY, K_WEIGHTING,
    // which the tables below provide or break one step at a time.
    const auto lookup = [](const juce::String& json)
    { return LoudnessAdaptiveSPLFeature::lookupCalibrationOffset(juce::JSON::parse(json), 1, 0, 0); };
    EXPECT_EQ(LoudnessAdaptiveSPLFeature::lookupCalibrationOffset({}, 1, 0, 0), 0.0f); // unparsable: void
    EXPECT_EQ(lookup("{}"), 0.0f);
    // Another weighting is not used as a substitute for the missing one.
    EXPECT_EQ(lookup(R"({"calibration": {"sine_1khz_cal.flac": {"MOMENTARY": {"A_WEIGHTING": -3}}}})"), 0.0f);
    // An entry that exists but is not a number counts as missing.
    EXPECT_EQ(lookup(R"({"calibration": {"sine_1khz_cal.flac": {"MOMENTARY": {"K_WEIGHTING": [1]}}}})"),
              0.0f);
    EXPECT_EQ(lookup(R"({"calibration": {"sine_1khz_cal.flac": {"MOMENTARY": {"K_WEIGHTING": -3.5}}}})"),
              -3.5f);
    // A whole number in the JSON text is parsed as an integer, not a double, and has to be
    // accepted as well.
    EXPECT_EQ(lookup(R"({"calibration": {"sine_1khz_cal.flac": {"MOMENTARY": {"K_WEIGHTING": 4}}}})"), 4.0f);
}

TEST(EngineCalibrationOffset, FollowsTheParameters)
{
    Loudness engine;
    EXPECT_NEAR(engine.getCalibrationOffset(), -19.21f, 1.0e-5f); // defaults: signal 0, momentary, K
    // The steps build on each other: each call changes one parameter and the earlier ones stay, so
    // their order determines the expected values.
    engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, 4);
    EXPECT_NEAR(engine.getCalibrationOffset(), -24.07f, 1.0e-5f);
    engine.setInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 3);
    EXPECT_NEAR(engine.getCalibrationOffset(), -28.4f, 1.0e-5f);
    // The third argument marks the change as transient; the offset follows it all the same.
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 10, true); // transient changes count too
    EXPECT_NEAR(engine.getCalibrationOffset(), -26.31f, 1.0e-5f);
    // The legacy parameter replaces the type set just before, so the last write wins whichever
    // form it takes.
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE, 3); // legacy form, mirrored into the current one
    EXPECT_NEAR(engine.getCalibrationOffset(), -5.6f, 1.0e-5f);
    engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE, 1);
    // The same level as signal 1 with type 4 in the lookup test, although the weighting is still 3
    // here, because peak levels do not depend on it.
    EXPECT_NEAR(engine.getCalibrationOffset(), -16.99f, 1.0e-5f);
}

//==================================================================================================
/** A contour whose responses and change flags the test sets. */
class ScriptedContour : public LoudnessContour
{
public:
    std::vector<std::vector<float>> responses;
    std::vector<char> changed;
    // Counts how often the flags were asked for, so a test can tell whether each channel was
    // checked.
    int consumed = 0;

    // Sizes both vectors from the channel count held by the base class. It overwrites what was
    // there, so a test has to fill in its responses after preparing the contour.
    void design() override
    {
        responseLength = 8;
        responses.assign(static_cast<std::size_t>(numChannels), std::vector<float>(8, 0.0f));
        changed.assign(static_cast<std::size_t>(numChannels), 0);
    }
    bool consumeResponseChanged(int channel) override
    {
        ++consumed;
        // Returns the flag and clears it in one step, so a change is reported once and a second
        // query gives false.
        return std::exchange(changed[static_cast<std::size_t>(channel)], char(0)) != 0;
    }
    const float* getResponse(int channel) override
    {
        return responses[static_cast<std::size_t>(channel)].data();
    }
};

TEST(EngineContourCurves, CopiedPerChannelWhenChangedOrResized)
{
    Loudness engine;
    // Without a prepared engine this must leave the curves empty instead of failing.
    engine.copyContourCurves(); // not prepared: nothing to copy
    EXPECT_TRUE(engine.getContourCurves().empty());

    engine.prepareToPlay(48000.0, 512, 3, 3);
    ScriptedContour* contour = nullptr;
    {
        // The contour is part of the DSP state, so it is swapped with the DSP mutex held.
        const std::lock_guard<std::mutex> lock(engine.getDspMutex());
        auto scripted = std::make_unique<ScriptedContour>();
        // The raw pointer stays valid after the move below, because moving the unique_ptr hands
        // over ownership without relocating the object.
        contour = scripted.get();
        // Preparing comes before the contour is handed to the engine and sizes the responses that
        // the loop below indexes.
        contour->prepare(3, 48000.0f, std::nullopt, nullptr, true);
        engine.getDspState().contour = std::move(scripted);
    }
    // Each channel gets its own value, 0.1, 0.2 and 0.3, so curves copied to the wrong channel
    // would be noticed.
    for (int c = 0; c < 3; ++c)
        contour->responses[static_cast<std::size_t>(c)].assign(8, 0.1f * static_cast<float>(c + 1));

    engine.copyContourCurves(); // sizes differ: every channel is copied
    // A reference, so the checks after the second copy see the updated curves.
    const auto& curves = engine.getContourCurves();
    ASSERT_EQ(curves.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(curves[static_cast<std::size_t>(c)], contour->responses[static_cast<std::size_t>(c)]);

    // A steady response is not copied again; a changed channel is.
    contour->responses[0].assign(8, 5.0f);
    contour->responses[2].assign(8, 7.0f);
    // Channel 0 was also given new values, but only channel 2 has its flag set.
    contour->changed[2] = 1;
    // The first copy may have queried the flags too, so counting starts again here.
    contour->consumed = 0;
    engine.copyContourCurves();
    // All three channels are asked, including the unchanged ones; stopping at the first change
    // would leave later flags pending.
    EXPECT_EQ(contour->consumed, 3);
    // Still the value of the first copy: the 5.0 is ignored because the channel did not report a
    // change.
    EXPECT_EQ(curves[0], std::vector<float>(8, 0.1f));
    EXPECT_EQ(curves[2], std::vector<float>(8, 7.0f));
}
} // namespace
} // namespace ryx
