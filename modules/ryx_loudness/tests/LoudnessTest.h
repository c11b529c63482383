#pragma once

// The self tests' fixture: a complete engine built fresh for one test, with its parameter store
// in a fixed, known state, and the buffers, file reader and measurement stores the test methods
// use. Also the registration of the suites on the runner, the assertion every test method uses
// and the small routines the test methods share.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginNumeric.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/tests/LoudnessTestSettingsFolder.h>
#include <ryx_loudness/tests/PluginTests.h>
#include <ryx_loudness/tests/ReadFileArgs.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/** The self tests' check: a false condition fails the test with the expression as written, the
    source file, the line and the function. */
#define RYX_TEST_EXPECT(condition)                                                                           \
    ::ryx::LoudnessTest::expect(static_cast<bool>(condition), #condition, __FILE__, __LINE__, __func__)

/** The same check with the expression text and the function name given as they stand in the
    test's description (checks made inside loops and local helpers). */
#define RYX_TEST_EXPECT_AS(condition, expressionText, functionName)                                          \
    ::ryx::LoudnessTest::expect(static_cast<bool>(condition), expressionText, __FILE__, __LINE__,            \
                                functionName)

namespace ryx
{
/**
    The engine of one test. Every job builds its own on its worker thread, runs one test method
    on it and destroys it, so tests never share an engine and may run in parallel. Its settings
    file lives in a folder of its own, deleted with it: a test engine never touches the user's.
*/
class LoudnessTest : private LoudnessTestSettingsFolder, public Loudness
{
public:
    /** A registrar: queues the jobs of one suite on the runner. */
    using Registrar = void (*)(PluginTests* runner);
    /** Per loudness type (`LoudnessWindowType`) and slot (channel, or 0 for linked types). */
    using MeasurementMap = std::map<int, std::map<int, float>>;

    /** The test asset of the gain and contour products, relative to the working directory. */
    static constexpr const char* pinkNoiseAsset = "test/pink-noise-5s-stereo.wav";
    /** The limiter product's stereo drum loop and its 7.1 programme (LFE fourth). */
    static constexpr const char* drumLoopAsset = "test/drum-loop-stereo.wav";
    static constexpr const char* atmos71Asset = "test/programme-7.1.wav";
    /** The twelve measured loudness types in the order the routines visit them. */
    static constexpr int measuredTypes[12] = {0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};

    /** Builds the engine and sets the fixture state (see LoudnessTestFixture.cpp). */
    explicit LoudnessTest(int testId);
    ~LoudnessTest() override;

    /** Registers every suite on the runner in the fixed order, then setTestsQueued. With
        "--null-unit-tests" only the null test. Message thread. */
    static void startAllTests(PluginTests* runner);

    /** Returns when ok; otherwise stores "Test failure: <expression>\n  File: <file>\n  Line:
        <line>\n  Func: <function>\n" as the thread's failure text and throws
        std::runtime_error(expression). */
    static void expect(bool ok, const std::string& expression, const std::string& file, int line,
                       const std::string& function);

    /** readFile of the pink-noise asset with the default arguments. */
    bool processPinkNoiseFile();

    /** Reads a test asset, prepares the engine for it and processes it block by block or as a
        whole file, then meters input and output with fresh meters (LoudnessTestFile.cpp). False
        only when the file cannot be read (nothing in the engine has changed then). */
    bool readFile(ReadFileArgs&& args);
    /** For the current loudness type and each of its slots: |output - input - offset| <=
        tolerance in the metered maps (missing entries read 0). */
    bool unchanged(float tolerance, float offset);
    /** The averages of the Source, Target and Output values of every (type, slot) over the rows
        of `table`, skipping infinite cells (-inf when nothing was taken). */
    void collectEngineMeasurements(const LoudnessMeasurementTable& table);

    /** The table readFile reads its rows from: the analysis table after a whole-file run, the
        table the block processing writes otherwise. Hold the DSP and the optimisation mutex. */
    LoudnessMeasurementTable& getTestMeasurementTable(bool wholeFile) noexcept;

    /** A processor made on the message thread and, through its deleter, destroyed there (its
        timers belong to that thread), with its engine's settings file in this test's folder. */
    struct MessageThreadDeleter
    {
        void operator()(LoudnessAudioProcessor* processor) const;
    };
    using TestProcessor = std::unique_ptr<LoudnessAudioProcessor, MessageThreadDeleter>;
    TestProcessor createTestProcessor(const char* processorName = "RyxTest") const;

    /** The folder of this engine's settings file. */
    const juce::File& getTestSettingsFolder() const noexcept { return getSettingsFolder(); }
    int getTestId() const noexcept { return m_testId; }

    // Loudness
    bool jumpOnReset() override { return m_testFlag; }
    bool jumpOnDiscontinuity() override { return m_testFlag; }

    //==============================================================================================
    // Test bodies. Each runs on its own fresh engine; the first failed check throws.
    // Signal primitives (LoudnessTestPrimitives.cpp)
    void runRunningTest();
    void runPluginWindowPoolTest(int interval, int blockSize, int windowCount, int channels);
    void runRampProcessorTest(int blockSize);
    void runContourFrequencyResponseInitializationTest();
    // Timing (LoudnessTestTiming.cpp)
    using MsCase = std::function<void(float sampleRate, float ms, int expected)>;
    using BeatsCase =
        std::function<void(float sampleRate, float bpm, float numerator, float denominator, int expected)>;
    /** Rates 44100, 22050 x 5, 10, 100 ms; expected = ceil(rate / 1000 x ms) in single precision. */
    static void forEachMsCase(const MsCase& check);
    /** Rates 44100, 22050 x tempi 128, 128.5, 256 x numerators and denominators 1, 2.5, 16;
        expected = max(1, ceil(rate / 1000 x (60000 / bpm / denominator x numerator))). */
    static void forEachBeatsCase(const BeatsCase& check);
    void runBlocksizeTest();
    void runBlocksizeMsTest();
    void runBlocksizeBeatsTest();
    void runLookaheadBudgetTest();
    void runLookaheadBudgetMsTest();
    void runLookaheadBudgetBeatsTest();
    void runLoudnessTimelineTest();
    void runLatencyTest();
    void runDiscontinuityTest();
    // Parameters and state (LoudnessTestState.cpp)
    void runResetParamsCoverageTest();
    void runAudioProcessorStateTest();
    // Limiter product (LoudnessTestLimiter.cpp, LoudnessTestMeter.cpp)
    void runNullTest();
    void runPassthroughTest(float blockSize, float threshold, float ratio, int loudnessType);
    void runCompressionCurveTest(int loudnessTypeActive);
    void runAtmosTest(int loudnessTypeActive);
    void runEburTest();
    void runLoudnessChannelLayoutTest();
    void runLoudnessMeterTest();

    /** The suites registered after the null test, in their order (empty entries skipped). */
    static const std::vector<Registrar>& suiteRegistrars();

    /** Queues one job that builds a test engine with `testId`, runs body(engine) and destroys
        the engine, also when the body throws. */
    template <class Body>
    static void queueCase(PluginTests* runner, std::string testName, std::string subtestName, int testId,
                          Body body)
    {
        runner->queueTest(std::move(testName), std::move(subtestName),
                          [testId, body = std::move(body)]
                          {
                              LoudnessTest engine(testId);
                              body(engine);
                          });
    }

    juce::AudioFormatManager m_formatManager;
    std::unique_ptr<juce::AudioFormatReader> m_reader;
    juce::AudioBuffer<float> m_input;
    juce::AudioBuffer<float> m_scratch;
    juce::AudioBuffer<float> m_output;
    MeasurementMap m_meteredInput;
    MeasurementMap m_meteredOutput;
    MeasurementMap m_engineSourceAverages;
    MeasurementMap m_engineTargetAverages;
    MeasurementMap m_engineOutputAverages;
    bool m_testFlag = false;
    int m_testId = 0;

protected:
    /** The engine's processing latency, samples: the sum of its two parts. */
    virtual int getProcessingLatency();
    /** The parameter reset the reset-coverage test checks, on a processor's engine. */
    virtual void resetParamsOf(Loudness& engine);
    /** The latency check of the latency test: engine blocks 65, 66, 71 x host blocks 1, 2, 7;
        `extraLength` stands in for the latency in the input length when not negative. */
    void checkLatencies(int extraLength);
    /** The ms (or beats) sweep of a size whose units are `unitsParam` and whose float slots start
        at `firstSlot` (samples, ms, beats numerator, beats denominator), read back by `size`. */
    void checkUnitSweep(bool beats, int unitsParam, int firstSlot, int (LoudnessParams::*size)() const,
                        const char* expression);

private:
    static void startNullTests(PluginTests* runner);
    static void startLookaheadBudgetTests(PluginTests* runner);
    static void startLookaheadBudgetMsTests(PluginTests* runner);
    static void startLookaheadBudgetBeatsTests(PluginTests* runner);
    static void startLoudnessTimelineTests(PluginTests* runner);
    static void startBlocksizeTests(PluginTests* runner);
    static void startBlocksizeMsTests(PluginTests* runner);
    static void startBlocksizeBeatsTests(PluginTests* runner);
    static void startRunningTests(PluginTests* runner);
    static void startPluginWindowPoolTests(PluginTests* runner);
    static void startContourFrequencyResponseTests(PluginTests* runner);
    static void startRampProcessorTests(PluginTests* runner);
    static void startLatencyTests(PluginTests* runner);
    static void startDiscontinuityTests(PluginTests* runner);
    static void startAudioProcessorStateTests(PluginTests* runner);
    static void startResetParamsTests(PluginTests* runner);
    static void startPassthroughTests(PluginTests* runner);
    static void startCompressionCurveTests(PluginTests* runner);
    static void startAtmosTests(PluginTests* runner);
    static void startEburTests(PluginTests* runner);
    static void startLoudnessMeterTests(PluginTests* runner);

    void setFixtureState();
    /** Creates the reader of a test asset: the file below the working directory or, when there is
        none, the copy the product embeds under the same file name. */
    std::unique_ptr<juce::AudioFormatReader> createAssetReader(const char* fileName);
    void meterType(int type, const juce::AudioBuffer<float>& processed, std::int64_t lengthInSamples,
                   int offset, int blockSize, const ReadFileArgs& args);

    /** Whether "--null-unit-tests" is on the command line (asked once per process). */
    static bool nullUnitTestsOnly();
    /** Whether the last readFile ran the whole-file analysis. */
    bool lastRunWholeFile = false;
};
} // namespace ryx
