/*
 * Prepares the engine a self test runs on and provides the shared steps around it. Construction
 * puts the parameters into one known state, so a test body only sets what it wants to differ.
 * Checks report through expect(), which leaves a text for the thread and throws, ending the test
 * body at the first failure. Extra processors are created and deleted on the message thread, while
 * the tests themselves run as jobs queued on a runner.
 */
#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/framework/PluginMessageThread.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <stdexcept>

namespace ryx
{
// The settings folder is the first base class, so it exists before Loudness receives its path and
// is destroyed only after the engine.
LoudnessTest::LoudnessTest(int testId)
    : Loudness(getSettingsFolder())
    , m_testId(testId)
{
    // The routines read the block table's rows of their runs.
    setKeepBlockRows(true);
    setFixtureState();
}

LoudnessTest::~LoudnessTest() = default;

void LoudnessTest::setFixtureState()
{
    setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0);
    setInt(PLUGIN_PARAM_INT_DISTRIBUTION_RANGE_TYPE, 0);
    setSampleRate(44100.0f);
    setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);

    // The limiter product's tests start from the range its meters show, -70 to 0 dB.
    const float rangeMin = isLimiter ? -70.0f : -160.0f;
    const float rangeMax = isLimiter ? 0.0f : 40.0f;
    // Each type is either a peak type with limits in dBFS or another one with limits in LUFS; both
    // kinds get the same numbers, so source, target and distribution start with one common range.
    for (const int type : measuredTypes)
    {
        const bool peak = isPeakWindowType(type);
        setFloat(peak ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, rangeMin);
        setFloat(peak ? PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, rangeMax);
        setFloat(peak ? PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, rangeMin);
        setFloat(peak ? PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, rangeMax);
    }
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN, rangeMin);
    setFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX, rangeMax);

    setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 1024.0f);
    setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);

    for (const int enable : {PLUGIN_PARAM_BOOL_ENABLE_MOMENTARY, PLUGIN_PARAM_BOOL_ENABLE_SHORT_TERM,
                             PLUGIN_PARAM_BOOL_ENABLE_RMS, PLUGIN_PARAM_BOOL_ENABLE_TRUE_PEAK,
                             PLUGIN_PARAM_BOOL_ENABLE_PEAK, PLUGIN_PARAM_BOOL_ENABLE_INTEGRATED})
        setBool(enable, false);

    // The length of one sample in milliseconds, 1000 / 44100 or about 0.0227. It depends on the
    // sample rate set above, and it makes the millisecond values of attack and release match their
    // value of 1 in samples.
    const float sampleMs = 1000.0f / getSampleRate();
    setInt(PLUGIN_PARAM_INT_ATTACK_UNITS, 0);
    setFloat(PLUGIN_PARAM_FLOAT_ATTACK, 1.0f);
    setFloat(PLUGIN_PARAM_FLOAT_ATTACK_MS, sampleMs);
    setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 0);
    setFloat(PLUGIN_PARAM_FLOAT_RELEASE, 1.0f);
    setFloat(PLUGIN_PARAM_FLOAT_RELEASE_MS, sampleMs);

    setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 0.0f);
    setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, 1);
    setPlaybackState(PLAYBACK_PLAYING);
    setInt(PLUGIN_PARAM_INT_METER_TYPE_V2, 7);
    setBool(PLUGIN_PARAM_BOOL_LEARN_SOURCE, false);
    setBool(PLUGIN_PARAM_BOOL_LEARN_TARGET, false);
    setInt(PLUGIN_PARAM_INT_LIMITER_MODE, 0);
    setFloat(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS, 300.0f);
    setFloat(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS, 400.0f);
    setFloat(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS, 3000.0f);
    setInt(PLUGIN_PARAM_INT_TIMING_MODE_V3, 1);
    setInt(PLUGIN_PARAM_INT_GUARD_MODE, 0);
    setInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 0);

    // Adds JUCE's built-in formats, among them the WAV reader the test assets need.
    m_formatManager.registerBasicFormats();
}

//==================================================================================================
bool LoudnessTest::nullUnitTestsOnly()
{
    // A static local is initialised once, even when several threads get here together, so the
    // command line is searched a single time.
    static const bool only = hasCommandLineOption("--null-unit-tests");
    return only;
}

void LoudnessTest::startAllTests(PluginTests* runner)
{
    startNullTests(runner);
    if (!nullUnitTestsOnly())
        for (const Registrar registrar : suiteRegistrars())
            if (registrar != nullptr)
                registrar(runner);
    // Has to follow the last registrar, as it tells the runner that the queue is complete; it is
    // also called when only the null tests were queued.
    runner->setTestsQueued();
}

//==================================================================================================
void LoudnessTest::expect(bool ok, const std::string& expression, const std::string& file, int line,
                          const std::string& function)
{
    if (ok)
        return;
    // Stored before the throw because the exception carries only the expression; the file, line
    // and function are found in this text alone.
    PluginTests::testFailureText() = "Test failure: " + expression + "\n" + "  File: " + file + "\n" +
                                     "  Line: " + std::to_string(line) + "\n" + "  Func: " + function + "\n";
    throw std::runtime_error(expression);
}

bool LoudnessTest::processPinkNoiseFile()
{
    ReadFileArgs args;
    args.fileName = pinkNoiseAsset;
    // The limiter product also holds its input and output measurements block by block together.
    args.compareInputToOutput = isLimiter;
    return readFile(std::move(args));
}

//==================================================================================================
void LoudnessTest::MessageThreadDeleter::operator()(LoudnessAudioProcessor* processor) const
{
    // The caller may be on a worker thread, so the deletion is handed over instead of being done
    // in place.
    runOnMessageThread([processor] { delete processor; });
}

LoudnessTest::TestProcessor LoudnessTest::createTestProcessor(const char* processorName) const
{
    LoudnessAudioProcessor* processor = nullptr;
    const juce::File folder = getSettingsFolder();
    // The lambda writes to a local variable by reference and the next line reads it, so this
    // relies on runOnMessageThread() returning only after the lambda has run. The processor must
    // be released before this test engine, whose folder holds its settings file.
    runOnMessageThread([&] { processor = new LoudnessAudioProcessor(processorName, folder); });
    return TestProcessor(processor);
}
} // namespace ryx
