// The registrars of the self-test suites: one per suite, each queueing one job per case in the
// order of its loops, and the product's list of suites in its fixed order.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <iomanip>
#include <sstream>

namespace ryx
{
namespace test_suites
{
/** A one-job suite whose body is a test method without arguments. */
void queueMethod(PluginTests* runner, const char* testName, const char* subtestName, int testId,
                 void (LoudnessTest::*method)())
{
    // The method pointer is captured by value, so the job does not depend on this call's arguments
    // still existing when it runs. The engine is handed in by whoever runs the job.
    LoudnessTest::queueCase(runner, testName, subtestName, testId,
                            [method](LoudnessTest& engine) { (engine.*method)(); });
}

/** The full list of measured loudness types, per-channel first, then linked. */
constexpr int fullTypeList[] = {0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};
} // namespace test_suites

// The list is a function-local static, built on the first call and returned by reference, so
// callers share one vector and must not expect a copy. The null test is in neither list and has to
// be started separately.
const std::vector<LoudnessTest::Registrar>& LoudnessTest::suiteRegistrars()
{
    // The suites of this product, in their fixed order after the null test.
    if constexpr (isLimiter)
    {
        // The branch is chosen at compile time, but this is no template, so both lists must still
        // compile for each product. The limiter adds five suites to the thirteen shared ones:
        // pass-through, compression curve, Atmos, EBU R128 and loudness meter.
        static const std::vector<Registrar> registrars{startLookaheadBudgetTests,
                                                       startLookaheadBudgetMsTests,
                                                       startLookaheadBudgetBeatsTests,
                                                       startPassthroughTests,
                                                       startCompressionCurveTests,
                                                       startAtmosTests,
                                                       startEburTests,
                                                       startLoudnessMeterTests,
                                                       startLoudnessTimelineTests,
                                                       startBlocksizeTests,
                                                       startBlocksizeMsTests,
                                                       startBlocksizeBeatsTests,
                                                       startRunningTests,
                                                       startRampProcessorTests,
                                                       startLatencyTests,
                                                       startDiscontinuityTests,
                                                       startAudioProcessorStateTests,
                                                       startResetParamsTests};
        return registrars;
    }
    else
    {
        // Holds the thirteen shared suites in the same relative order, plus the window pool and
        // the contour response. A new shared suite has to be entered in both lists.
        static const std::vector<Registrar> registrars{startLookaheadBudgetTests,
                                                       startLookaheadBudgetMsTests,
                                                       startLookaheadBudgetBeatsTests,
                                                       startLoudnessTimelineTests,
                                                       startBlocksizeTests,
                                                       startBlocksizeMsTests,
                                                       startBlocksizeBeatsTests,
                                                       startRunningTests,
                                                       startPluginWindowPoolTests,
                                                       startContourFrequencyResponseTests,
                                                       startRampProcessorTests,
                                                       startLatencyTests,
                                                       startDiscontinuityTests,
                                                       startAudioProcessorStateTests,
                                                       startResetParamsTests};
        return registrars;
    }
}

void LoudnessTest::startNullTests(PluginTests* runner)
{
    // Without the limiter an empty job is queued under the same name and id, so the suite still
    // yields exactly one job in either product.
    if constexpr (isLimiter)
        test_suites::queueMethod(runner, "Null test", "Null", 0, &LoudnessTest::runNullTest);
    else
        queueCase(runner, "Null test", "Null", 0, [](LoudnessTest&) {});
}

// The base, ms and beats variants are suites of their own, with the ids 25, 26 and 27, so each can
// be queued without the others.
void LoudnessTest::startLookaheadBudgetTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Look-ahead budget test", "LookaheadBudget-base", 25,
                             &LoudnessTest::runLookaheadBudgetTest);
}

void LoudnessTest::startLookaheadBudgetMsTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Look-ahead budget test (ms)", "LookaheadBudget-ms", 26,
                             &LoudnessTest::runLookaheadBudgetMsTest);
}

void LoudnessTest::startLookaheadBudgetBeatsTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Look-ahead budget test (beats)", "LookaheadBudget-beats", 27,
                             &LoudnessTest::runLookaheadBudgetBeatsTest);
}

// One job only, so the suite name also serves as the name of the case.
void LoudnessTest::startLoudnessTimelineTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "LoudnessTimeline", "LoudnessTimeline", 31,
                             &LoudnessTest::runLoudnessTimelineTest);
}

// The suffix after the dash tells the three block-size suites apart. Their ids, 22 to 24, are
// lower than those of the look-ahead suites although they come later in the list: the list sets
// the order, not the id.
void LoudnessTest::startBlocksizeTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Blocksize test", "Blocksize-base", 22, &LoudnessTest::runBlocksizeTest);
}

void LoudnessTest::startBlocksizeMsTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Blocksize test (ms)", "Blocksize-ms", 23,
                             &LoudnessTest::runBlocksizeMsTest);
}

void LoudnessTest::startBlocksizeBeatsTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Blocksize test (beats)", "Blocksize-beats", 24,
                             &LoudnessTest::runBlocksizeBeatsTest);
}

void LoudnessTest::startRunningTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Running", "RunningTest", 2, &LoudnessTest::runRunningTest);
}

// Queues 2 x 4 x 3 x 3 = 72 jobs, with the channel count changing fastest. Only the non-limiter
// list contains this suite.
void LoudnessTest::startPluginWindowPoolTests(PluginTests* runner)
{
    for (const int interval : {128, 256})
        for (const int blockSize : {1, 2, 3, 7})
            for (const int windowCount : {5, 10, 16})
                for (const int channels : {1, 2, 3})
                {
                    // The jobs share one suite name and the id 6, so the case name has to carry
                    // all four values to be unique. The first reads "pluginWindowPool (interval:
                    // 128, blockSize: 1, windowCount: 5, channels: 1)".
                    const std::string name = "pluginWindowPool (interval: " + std::to_string(interval) +
                                             ", blockSize: " + std::to_string(blockSize) +
                                             ", windowCount: " + std::to_string(windowCount) +
                                             ", channels: " + std::to_string(channels) + ")";
                    // The loop variables are captured by copy. References would dangle in a job
                    // that runs after the loops have moved on.
                    queueCase(runner, "pluginWindowPool", name, 6,
                              [=](LoudnessTest& engine) {
                                  engine.runPluginWindowPoolTest(interval, blockSize, windowCount, channels);
                              });
                }
}

void LoudnessTest::startContourFrequencyResponseTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Contour frequency response", "Initial stereo response", 7,
                             &LoudnessTest::runContourFrequencyResponseInitializationTest);
}

// Three jobs in the order written, so 44 comes first. It is the only size here that is not a power
// of two. The size is part of the case name because the suite name and the id 5 are shared.
void LoudnessTest::startRampProcessorTests(PluginTests* runner)
{
    for (const int blockSize : {44, 32, 16384})
        queueCase(runner, "RampProcessor", "RampProcessorTest (blockSize: " + std::to_string(blockSize) + ")",
                  5, [blockSize](LoudnessTest& engine) { engine.runRampProcessorTest(blockSize); });
}

void LoudnessTest::startLatencyTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Latency", "Latency", 32, &LoudnessTest::runLatencyTest);
}

void LoudnessTest::startDiscontinuityTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Discontinuity", "Discontinuity", 33,
                             &LoudnessTest::runDiscontinuityTest);
}

// Id 43 is queued ahead of the reset suite's 42 in both lists, so the ids must not be taken for a
// running order.
void LoudnessTest::startAudioProcessorStateTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "AudioProcessorState", "AudioProcessorState", 43,
                             &LoudnessTest::runAudioProcessorStateTest);
}

void LoudnessTest::startResetParamsTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "Reset params coverage", "Reset registered params", 42,
                             &LoudnessTest::runResetParamsCoverageTest);
}

//==================================================================================================
void LoudnessTest::startPassthroughTests(PluginTests* runner)
{
    // Queues 2 x 2 x 1 x 12 = 48 jobs, with the loudness type changing fastest. The ratio is a
    // list of one entry: at 1:1 a compressor leaves the level as it is, whether the threshold is
    // 20 or -70. Another ratio would no longer describe a pass-through.
    for (const float blockSize : {32.0f, 16384.0f})
        for (const float threshold : {20.0f, -70.0f})
            for (const float ratio : {1.0f})
                for (const int type : test_suites::fullTypeList)
                {
                    // Fixed notation with two decimals applies to the floats only; the int type is
                    // printed as it is. The first case reads "Pass-through (blockSize: 32.00,
                    // threshold: 20.00, ratio: 1.00, loudnessType: 0)". The block size is a float
                    // here, hence its decimals.
                    std::ostringstream name;
                    name << std::fixed << std::setprecision(2) << "Pass-through (blockSize: " << blockSize
                         << ", threshold: " << threshold << ", ratio: " << ratio << ", loudnessType: " << type
                         << ")";
                    // The name is copied out of the stream and the four values into the job, so
                    // nothing refers to this loop pass afterwards.
                    queueCase(runner, "Pass-through", name.str(), 30,
                              [=](LoudnessTest& engine)
                              { engine.runPassthroughTest(blockSize, threshold, ratio, type); });
                }
}

// Twelve jobs in the order of the type list, not in numeric order: after types 0 and 1 comes 10,
// then 2.
void LoudnessTest::startCompressionCurveTests(PluginTests* runner)
{
    for (const int type : test_suites::fullTypeList)
        queueCase(runner, "Compression curve test",
                  "Compression-curve (loudnessTypeActive: " + std::to_string(type) + ")", 9,
                  [type](LoudnessTest& engine) { engine.runCompressionCurveTest(type); });
}

// Counts through types 0 to 9 in numeric order, which gives ten jobs. Types 10 and 11 of the full
// list are not part of this suite.
void LoudnessTest::startAtmosTests(PluginTests* runner)
{
    for (int type = 0; type <= 9; ++type)
        queueCase(runner, "Atmos test", "Atmos (loudnessTypeActive: " + std::to_string(type) + ")", 10,
                  [type](LoudnessTest& engine) { engine.runAtmosTest(type); });
}

void LoudnessTest::startEburTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "EBUR128 Library", "Ebur128Test", 3, &LoudnessTest::runEburTest);
}

// The only registrar that queues two methods. Both jobs share the suite name and the id 4, so just
// the case name tells them apart, and the channel layout case is queued first.
void LoudnessTest::startLoudnessMeterTests(PluginTests* runner)
{
    test_suites::queueMethod(runner, "LoudnessMeter", "LoudnessChannelLayoutTest", 4,
                             &LoudnessTest::runLoudnessChannelLayoutTest);
    test_suites::queueMethod(runner, "LoudnessMeter", "LoudnessMeterTest", 4,
                             &LoudnessTest::runLoudnessMeterTest);
}
} // namespace ryx
