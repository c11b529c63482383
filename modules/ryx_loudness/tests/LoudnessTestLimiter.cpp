// Self tests of the limiter product: the compensation parameters and learning rules (its null
// test), the range mapping of the transfer curve, a 7.1 programme mapped 2 dB down and the
// pink noise through an identity mapping.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/engine/LoudnessEngineFeatures.h>
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace ryx
{
namespace test_limiter
{
constexpr float LOUDNESS_MAX_UI = 0.0f;

/** The range parameters of the active loudness type's set (dBFS for the peak types). */
void setActiveRanges(LoudnessTest& engine, float sourceMin, float sourceMax, float targetMin, float targetMax)
{
    // The loudness type is read at the time of the call, so it must be set before the ranges.
    // After a change of type the ranges have to be set again, or the new type may read the other
    // parameter set.
    const bool dbfs =
        LoudnessTransferCurve::usesDbfsRangeSet(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    engine.setFloat(dbfs ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS,
                    sourceMin);
    engine.setFloat(dbfs ? PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS,
                    sourceMax);
    engine.setFloat(dbfs ? PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS,
                    targetMin);
    engine.setFloat(dbfs ? PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS,
                    targetMax);
}

/** Rate mode 0, attack and release of 0 samples, and the loudness type to limit. */
void setInstantStages(LoudnessTest& engine, int loudnessType)
{
    // With no attack or release time the gain does not lag behind the curve, which lets
    // runAtmosTest expect the average output to equal the average target.
    engine.setInt(PLUGIN_PARAM_INT_RATE_MODE, 0);
    engine.setInt(PLUGIN_PARAM_INT_ATTACK_UNITS, 0);
    engine.setFloat(PLUGIN_PARAM_FLOAT_ATTACK, 0.0f);
    engine.setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 0);
    engine.setFloat(PLUGIN_PARAM_FLOAT_RELEASE, 0.0f);
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, loudnessType);
}

/** The engine's transfer curve for an input, with the same value as held level. */
float compressLoudness(const LoudnessTest& engine, float input, float offset)
{
    // The curve is built from the engine's parameters on each call, so a parameter set just before
    // already counts and no processing is needed in between.
    return makeTransferCurve(engine).compressLoudness(input, input, nullptr, offset);
}

/** The integrated type compensation learning reads: linked while integrated is channel-linked. */
int getCompensationLoudnessType(const LoudnessTest& engine)
{
    return engine.getBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_INTEGRATED) ? LOUDNESS_WINDOW_INTEGRATED_LINKED
                                                                     : LOUDNESS_WINDOW_INTEGRATED;
}

/** The null test's body; `Engine` carries the compensation feature in the limiter product. */
template <class Engine> void runCompensationChecks(Engine& engine)
{
    // The check is made at compile time. In a product without the feature the whole branch is
    // dropped from the template, so the casts and members below need not exist there and the test
    // passes without checking anything.
    if constexpr (pluginHasFeature<Engine, LoudnessLimiterCompensationFeature>)
    {
        auto& feature = static_cast<LoudnessLimiterCompensationFeature&>(engine);
        // The checks run in this helper but are reported under the name of the test that calls it.
        const char* const function = "runNullTest";

        // `owner` keeps the test processor alive; `processor` and `host` are references into it
        // and must not be used after it is gone.
        LoudnessTest::TestProcessor owner = engine.createTestProcessor();
        LoudnessAudioProcessor& processor = *owner;
        const LoudnessHostParameters& host = processor.getHostParameters();
        RYX_TEST_EXPECT_AS(processor.hasIntParameter(PLUGIN_PARAM_INT_COMPENSATION_MODE),
                           "processor.hasIntParameter(PLUGIN_PARAM_INT_COMPENSATION_MODE)", function);
        RYX_TEST_EXPECT_AS(processor.hasFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB),
                           "processor.hasFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB)",
                           function);
        RYX_TEST_EXPECT_AS(processor.hasFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS),
                           "processor.hasFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS)",
                           function);
        RYX_TEST_EXPECT_AS(processor.hasBoolParameter(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN),
                           "processor.hasBoolParameter(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN)", function);
        RYX_TEST_EXPECT_AS(!host.getIntParameter(PLUGIN_PARAM_INT_COMPENSATION_MODE)->isMetaParameter(),
                           "!processor.getIntParameter(PLUGIN_PARAM_INT_COMPENSATION_MODE).isMetaParameter()",
                           function);
        RYX_TEST_EXPECT_AS(
            !host.getFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB)->isMetaParameter(),
            "!processor.getFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB).isMetaParameter()",
            function);
        RYX_TEST_EXPECT_AS(
            !host.getFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS)->isMetaParameter(),
            "!processor.getFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS).isMetaParameter()",
            function);
        // Learn is the one meta parameter among the four, the JUCE mark for a parameter that
        // changes others: switching it off stores the learned gain in the gain delta parameter, as
        // the end of this function checks.
        RYX_TEST_EXPECT_AS(
            host.getBoolParameter(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN)->isMetaParameter(),
            "processor.getBoolParameter(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN).isMetaParameter()", function);
        const auto& targetRange =
            host.getFloatParameter(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS)->getNormalisableRange();
        RYX_TEST_EXPECT_AS(LoudnessParams::equalUI(targetRange.start, -60.0f),
                           "LoudnessParams::equalUI(targetRange.start, -60.0f)", function);
        RYX_TEST_EXPECT_AS(LoudnessParams::equalUI(targetRange.end, LOUDNESS_MAX_UI),
                           "LoudnessParams::equalUI(targetRange.end, LOUDNESS_MAX_UI)", function);

        // A mono setup with the statistics and the integrated measurement off. The learn switch is
        // then what changes between the three meter checks below, so the integrated kind appearing
        // in the output meter can be put down to it.
        engine.setChannelSet(juce::AudioChannelSet::mono());
        engine.setBool(PLUGIN_PARAM_BOOL_SHOW_STATS, false);
        engine.setInt(PLUGIN_PARAM_INT_METER_TYPE_V2, 7);
        engine.setBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_INTEGRATED, true);
        engine.setBool(PLUGIN_PARAM_BOOL_ENABLE_INTEGRATED, false);
        engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 2.0f);
        engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
        // While learning is off, the resolved gain is simply the stored parameter, here 2 dB.
        RYX_TEST_EXPECT_AS(
            LoudnessParams::equalUI(feature.resolveCompensationGainDeltaDb(engine), 2.0f),
            "LoudnessParams::equalUI(withLimiterCompensationFeature().resolveCompensationGainDeltaDb(), "
            "2.0f)",
            function);
        // Held in a variable that the lambda below captures by reference. It has to be read again
        // whenever the channel link of the integrated value changes.
        int type = getCompensationLoudnessType(engine);

        // Prepares the engine afresh and runs one silent mono block, so that a parameter set just
        // before has taken effect when the meter bank is inspected.
        const auto blockStep = [&engine]
        {
            const int blockSize = engine.getBlocksize();
            juce::AudioBuffer<float> buffer(1, blockSize);
            buffer.clear();
            engine.setSampleRate(48000.0f);
            engine.prepareToPlay(48000.0, blockSize, 1, 1);
            engine.prepare(1, 1, 48000.0, true);
            engine.process(1, 1, buffer, buffer, buffer, 0, false);
        };
        const auto outputMeterHasCompensationMeasurement = [&engine, &type]
        {
            // The meter bank belongs to the DSP state, so it is read under the DSP mutex. The kind
            // mask holds one bit per loudness type, type 7 being bit 128. A missing output meter
            // counts as having no measurement.
            const std::lock_guard<std::mutex> lock(engine.getDspMutex());
            const LoudnessMeter* output = engine.getDspState().meters[LoudnessDspState::BANK_OUTPUT].get();
            return output != nullptr && (output->getKindMask() & (1 << type)) != 0;
        };
        // Off, on and off again: the second off step shows that the kind is also removed from the
        // output meter, not just added on demand.
        blockStep();
        RYX_TEST_EXPECT_AS(!outputMeterHasCompensationMeasurement(),
                           "!outputMeterHasCompensationMeasurement()", function);
        engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, true);
        blockStep();
        RYX_TEST_EXPECT_AS(outputMeterHasCompensationMeasurement(), "outputMeterHasCompensationMeasurement()",
                           function);
        engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
        blockStep();
        RYX_TEST_EXPECT_AS(!outputMeterHasCompensationMeasurement(),
                           "!outputMeterHasCompensationMeasurement()", function);

        for (const int compensationMode : {0, 1})
        {
            // The gain delta is set to 0 before learning starts, so the value found at the end of
            // the round can only come from this round and not from the mode before.
            engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, -18.0f);
            engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
            engine.setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, compensationMode);
            engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, true);
            type = getCompensationLoudnessType(engine);

            LoudnessMeter meter;
            meter.init(1, 48000.0, type, 512, juce::AudioChannelSet::mono(), nullptr);
            const float amplitude = std::pow(10.0f, -24.0f / 20.0f);
            // Mode 0 gets 1.5 s, which is 72000 samples or 140.625 blocks, so 141 blocks are fed
            // and the last 192 samples are silence. Mode 1 gets 4 s, which is 192000 samples or
            // exactly 375 blocks.
            const double seconds = compensationMode == 0 ? 1.5 : 4.0;
            const auto length = static_cast<int>(std::ceil(48000.0 * seconds));
            std::vector<float> block(512);
            for (int start = 0; start < length; start += 512)
            {
                for (int i = 0; i < 512; ++i)
                {
                    // The phase runs on the overall sample number, so the tone continues across
                    // block borders without a jump.
                    const int n = start + i;
                    block[static_cast<size_t>(i)] =
                        n < length ? std::sin(static_cast<float>(n) * 6264.336f / 48000.0f) * amplitude
                                   : 0.0f;
                }
                meter.addFrames(0, block.data(), 512);
            }
            // The value is read with the flag set for mode 0 and clear for mode 1. It is the
            // reference from which the expected gain is worked out below, so it must be finite.
            const float outputMeasurement = meter.getValue(0, type, compensationMode == 0);
            RYX_TEST_EXPECT_AS(std::isfinite(outputMeasurement), "std::isfinite(outputMeasurement)",
                               function);
            RYX_TEST_EXPECT_AS(feature.updateCompensationGainDeltaDb(engine, meter),
                               "withLimiterCompensationFeature().updateCompensationGainDeltaDb(meter)",
                               function);
            // The learned gain is the distance from the measured level to the target, limited to
            // 12 dB either way. A measurement of -27 against the target of -18 gives 9 dB, and one
            // of -35 would give 17, held at 12.
            const float expectedGainDeltaDb = juce::jlimit(
                -12.0f, 12.0f,
                engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS) - outputMeasurement);
            RYX_TEST_EXPECT_AS(feature.learnState.compensationMode.load() == compensationMode,
                               "learnState.compensationMode == compensationMode", function);
            RYX_TEST_EXPECT_AS(feature.learnState.learnEnabled.load(), "learnState.learnEnabled", function);
            RYX_TEST_EXPECT_AS(
                LoudnessParams::equalUI(feature.learnState.liveGainDeltaDb.load(), expectedGainDeltaDb),
                "LoudnessParams::equalUI(learnState.liveGainDeltaDb, expectedGainDeltaDb)", function);
            // During learning the result lives in learnState alone; the parameter must still hold
            // the 0 set at the start of the round.
            RYX_TEST_EXPECT_AS(
                LoudnessParams::equalUI(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f),
                "LoudnessParams::equalUI(getCompensationGainDeltaDb(), 0.0f)", function);
            // Switching learning off is itself what stores the live gain in the parameter. No
            // block is processed between this call and the check.
            engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
            RYX_TEST_EXPECT_AS(
                LoudnessParams::equalUI(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB),
                                        expectedGainDeltaDb),
                "LoudnessParams::equalUI(getCompensationGainDeltaDb(), expectedGainDeltaDb)", function);
        }
    }
    else
        (void)engine;
}
} // namespace test_limiter

void LoudnessTest::runNullTest()
{
    test_limiter::runCompensationChecks(*this);
}

//==================================================================================================
void LoudnessTest::runCompressionCurveTest(int loudnessTypeActive)
{
    using test_limiter::compressLoudness;
    // Sets the loudness type, which has to happen before any ranges are set, because
    // setActiveRanges picks the dBFS or the LUFS parameters by it.
    test_limiter::setInstantStages(*this, loudnessTypeActive);

    const auto setRanges = [this](float sourceMin, float sourceMax, float targetMin, float targetMax)
    {
        test_limiter::setActiveRanges(*this, sourceMin, sourceMax, targetMin, targetMax);
        // The knee goes back to 0 with each new set of ranges, since the case for low level type 1
        // leaves it at 12 for whatever follows.
        setFloat(PLUGIN_PARAM_FLOAT_KNEE, 0.0f);
    };
    const auto symmetry = [&](float sourceMin, float sourceMax, float targetMin, float targetMax)
    {
        setRanges(sourceMin, sourceMax, targetMin, targetMax);
        // Checks that the curve has no jump at -70 and 20: inputs 0.001 to either side, such as
        // -70.001 and -69.999, must give the same level within the UI tolerance.
        for (const float edge : {-70.0f, 20.0f})
        {
            const float aboveT = compressLoudness(*this, edge - 0.001f, 0.0f);
            const float belowT = compressLoudness(*this, edge + 0.001f, 0.0f);
            RYX_TEST_EXPECT_AS(LoudnessParams::equalUI(aboveT, belowT),
                               "LoudnessParams::equalUI(aboveT, belowT)", "operator ()");
        }
    };
    const auto curve = [&](float input, float targetLoudnessExpected)
    {
        // Source -40 to -20 onto target -30 to -10 is a plain shift of 10 dB. An input below -40
        // therefore shows what the low level type does under the source range.
        setRanges(-40.0f, -20.0f, -30.0f, -10.0f);
        const float targetLoudness = compressLoudness(*this, input, 0.0f);
        RYX_TEST_EXPECT_AS(LoudnessParams::equalUI(targetLoudnessExpected, targetLoudness),
                           "LoudnessParams::equalUI(targetLoudnessExpected, targetLoudness)", "operator ()");
    };

    for (int lowLevelType = 0; lowLevelType <= 3; ++lowLevelType)
    {
        setInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, lowLevelType);
        // One mapping squeezes 30 dB of source into 20 dB of target, the other spreads 20 dB over
        // 30, so both slopes are tested with each low level type.
        symmetry(-45.0f, -15.0f, -40.0f, -20.0f);
        symmetry(-40.0f, -20.0f, -45.0f, -15.0f);
        switch (lowLevelType)
        {
            case 0:
                // Type 0 carries the shift on below the source range: -50 + 10 = -40. Types 1 and
                // 2 leave the same input at -50.
                curve(-50.0f, -40.0f);
                break;
            case 1:
                curve(-50.0f, -50.0f);
                // Set here without the setRanges lambda, which would put the knee back to 0. Both
                // inputs lie below the source minimum of -40 and may change by the offset alone,
                // -45 - 6 = -51 and -41 - 6 = -47, even though -41 is just 1 dB from the corner
                // and the knee is 12 dB wide.
                test_limiter::setActiveRanges(*this, -40.0f, -20.0f, -30.0f, -10.0f);
                setFloat(PLUGIN_PARAM_FLOAT_KNEE, 12.0f);
                RYX_TEST_EXPECT_AS(
                    LoudnessParams::equalUI(compressLoudness(*this, -45.0f, -6.0f), -51.0f),
                    "LoudnessParams::equalUI(compressLoudness(-45.0f, -45.0f, nullptr, -6.0f), -51.0f)",
                    "runCompressionCurveTest");
                RYX_TEST_EXPECT_AS(
                    LoudnessParams::equalUI(compressLoudness(*this, -41.0f, -6.0f), -47.0f),
                    "LoudnessParams::equalUI(compressLoudness(-41.0f, -41.0f, nullptr, -6.0f), -47.0f)",
                    "runCompressionCurveTest");
                break;
            case 2:
                curve(-50.0f, -50.0f);
                break;
            default:
                // The gate silences: held levels above its floor read the floor, lower ones stay.
                curve(-50.0f, LoudnessTransferCurve::gateFloorDb);
                curve(-80.0f, LoudnessTransferCurve::gateFloorDb);
                curve(-200.0f, -200.0f);
                break;
        }
    }
}

//==================================================================================================
void LoudnessTest::runAtmosTest(int loudnessTypeActive)
{
    const char* const function = "runAtmosTest";
    const float top = isPeakWindowType(loudnessTypeActive) ? 6.0f : 20.0f;
    constexpr float targetDlt = 2.0f;
    // The adaptive features are switched off so that the windows are measured plainly and the
    // fixed 2 dB difference can be expected in every checked slot.
    setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_STARTUP, false);
    setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES, false);
    test_limiter::setInstantStages(*this, loudnessTypeActive);
    // Source and target have the same width, so the mapping is a pure shift of 2 dB down. With a
    // top of 20 it runs from -68 to 18 onto -70 to 16, both 86 dB wide; for peak types from -68 to
    // 4 onto -70 to 2, both 72.
    test_limiter::setActiveRanges(*this, -68.0f, top - 2.0f, -70.0f, top - 4.0f);
    setInt(PLUGIN_PARAM_INT_DISTRIBUTION_RANGE_TYPE, 0);
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN, -70.0f);
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX, top - 4.0f);

    ReadFileArgs args;
    args.fileName = atmos71Asset;
    RYX_TEST_EXPECT_AS(readFile(std::move(args)), "readFile(atmos71_wav)", function);

    // Locked only after readFile has returned, because readFile takes the same mutex itself and
    // would block forever on a lock held here.
    const std::lock_guard<std::mutex> lock(getDspMutex());
    const int channelCount = getTestMeasurementTable(false).getChannelSlots(loudnessTypeActive);
    RYX_TEST_EXPECT_AS(channelCount == (LoudnessMeasurementTable::isLinked(loudnessTypeActive) ? 1 : 8),
                       "channelCount == (LoudnessParams::isChannelLinked(loudnessTypeActive) ? 1 : 8)",
                       function);
    for (int i = 0; i < channelCount; ++i)
    {
        const float avgSourceMeasurement = m_engineSourceAverages[loudnessTypeActive][i];
        const float avgTargetMeasurement = m_engineTargetAverages[loudnessTypeActive][i];
        const float avgOutputMeasurement = m_engineOutputAverages[loudnessTypeActive][i];
        // In the 7.1 order slot 3 is the LFE, which is expected to have no finite row, so its
        // averages stay infinite. They are checked apart, since infinities cannot be compared by
        // difference. A linked type has a single slot and does not come here.
        if (i == 3 && channelCount == 8)
        {
            RYX_TEST_EXPECT_AS(std::isinf(avgSourceMeasurement), "isinf(avgSourceMeasurement)", function);
            RYX_TEST_EXPECT_AS(std::isinf(avgTargetMeasurement), "isinf(avgTargetMeasurement)", function);
            RYX_TEST_EXPECT_AS(std::isinf(avgOutputMeasurement), "isinf(avgOutputMeasurement)", function);
            continue;
        }
        // Two steps are checked: the curve asks for 2 dB less than the source, and the output
        // really reaches what the curve asks for.
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(avgSourceMeasurement - targetDlt, avgTargetMeasurement),
                           "equal(avgSourceMeasurement - targetDlt, avgTargetMeasurement)", function);
        RYX_TEST_EXPECT_AS(LoudnessParams::equal(avgOutputMeasurement, avgTargetMeasurement),
                           "equal(avgOutputMeasurement, avgTargetMeasurement)", function);
    }
}

//==================================================================================================
void LoudnessTest::runPassthroughTest(float blockSize, float threshold, float ratio, int loudnessType)
{
    const char* const function = "runPassthroughTest";
    setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
    setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, blockSize);
    // The type is set before the ranges because it decides which range parameters setActiveRanges
    // writes.
    setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, loudnessType);
    // The target maximum follows from the ratio, which must not be 0. A threshold of -20 with
    // ratio 4 gives -20 + 5 = -15, so 20 dB of source land in 5 dB of target. Ratio 1 gives -20 +
    // 20 = 0, the same range as the source, and so an identity mapping.
    test_limiter::setActiveRanges(*this, threshold, 0.0f, threshold, threshold - threshold / ratio);
    setInt(PLUGIN_PARAM_INT_DISTRIBUTION_RANGE_TYPE, 0);
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN, threshold);
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX, threshold);
    RYX_TEST_EXPECT_AS(processPinkNoiseFile(), "readFileUnchanged(pink_noise_5s)", function);
    // Compares the levels metered in the run just made, so the file has to be processed first. A
    // tolerance of 0 accepts no difference at all in the active loudness type.
    RYX_TEST_EXPECT_AS(unchanged(0.0f, 0.0f), "unchanged()", function);
}
} // namespace ryx
