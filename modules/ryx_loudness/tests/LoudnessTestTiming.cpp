// Self tests of the engine's timing arithmetic: block size and look-ahead budget in their units,
// the look-ahead held to its budget, results that do not depend on the block size, separate
// cells of the measurement table, the reported latency against the real delay of an impulse,
// and the engine's jump policy.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ryx
{
namespace test_timing
{
/** Product features that change the engine's jump policy; none of the products has them. */
constexpr bool hasAnalysis = false;
constexpr bool isOptimizer = false;

/** Loudness types whose rows the block-size comparison leaves out (true peak and peak). */
bool isPeakType(int type)
{
    return type == 3 || type == 4 || type == 8 || type == 9;
}

// Integer division drops the remainder, so adding multiple - 1 first makes a partial step count as
// a whole one: 150 with a multiple of 65 gives 214 / 65 = 3, hence 195. An exact multiple stays as
// it is, and a multiple of zero or less returns the length unchanged instead of dividing by it.
int roundUpTo(int length, int multiple)
{
    return multiple > 0 ? (length + multiple - 1) / multiple * multiple : length;
}
} // namespace test_timing

void LoudnessTest::forEachMsCase(const MsCase& check)
{
    // Six cases. The expected size is the duration in samples rounded up, so a part of a sample
    // counts as a whole one: 5 ms at 44100 Hz is 220.5 samples and expects 221, at 22050 Hz it is
    // 110.25 and expects 111. The arithmetic is in float, so regrouping the factors can move a
    // result across a whole number and shift the expectation by one sample.
    for (const float rate : {44100.0f, 22050.0f})
        for (const float ms : {5.0f, 10.0f, 100.0f})
            check(rate, ms, static_cast<int>(std::ceil(rate / 1000.0f * ms)));
}

void LoudnessTest::forEachBeatsCase(const BeatsCase& check)
{
    for (const float rate : {44100.0f, 22050.0f})
        for (const float bpm : {128.0f, 128.5f, 256.0f})
            for (const float numerator : {1.0f, 2.5f, 16.0f})
                for (const float denominator : {1.0f, 2.5f, 16.0f})
                {
                    // One beat lasts 60000 / bpm ms, scaled by numerator / denominator. At 128 bpm
                    // a beat is 468.75 ms, so 1/16 is about 29.297 ms, which at 44100 Hz is
                    // 1291.99 samples and expects 1292. The smallest of the 54 cases (256 bpm,
                    // 1/16, 22050 Hz) still expects 323, far above the lower bound of 1.
                    const float ms = (60000.0f / bpm) / denominator * numerator;
                    check(rate, bpm, numerator, denominator,
                          std::max(1, static_cast<int>(std::ceil(rate / 1000.0f * ms))));
                }
}

//==================================================================================================
void LoudnessTest::runBlocksizeTest()
{
    setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 0);
    setInt(PLUGIN_PARAM_INT_PHASE_MODE, 1);
    setBool(PLUGIN_PARAM_BOOL_BYPASS, true);

    RYX_TEST_EXPECT_AS(processPinkNoiseFile(), "readFileUnchanged(pink_noise_5s)", "runBlocksizeTest");
    RYX_TEST_EXPECT_AS(unchanged(0.0f, 0.0f), "unchanged()", "runBlocksizeTest");

    // Takes the DSP mutex before the optimization mutex; keep this order in step with other code
    // that holds both. The lambda returns by value and the copy is complete before the guards
    // unlock, so a later run cannot change a table already taken.
    const auto copyTable = [this]
    {
        const std::lock_guard<std::mutex> dspLock(getDspMutex());
        const std::lock_guard<std::mutex> tableLock(getOptimizationMutex());
        return getCurrentMeasurementTable();
    };

    // Each pass doubles the size that the pass before it left, so the sizes compared are B with
    // 2B, then 2B with 4B. The old table has to be copied before the file is read again, because
    // that run produces the measurements for the new size.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int blockSize = getBlocksize();
        LoudnessMeasurementTable prev = copyTable();
        setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(2 * blockSize));
        ReadFileArgs args;
        args.fileName = pinkNoiseAsset;
        RYX_TEST_EXPECT_AS(readFile(std::move(args)), "readFileUnchanged(pink_noise_5s)", "runBlocksizeTest");
        RYX_TEST_EXPECT_AS(unchanged(0.0f, 0.0f), "unchanged()", "runBlocksizeTest");
        const LoudnessMeasurementTable curr = copyTable();

        // A row of the doubled block carries what the second of its two half-size blocks did.
        for (const int type : measuredTypes)
        {
            if (test_timing::isPeakType(type))
                continue;
            // The loop runs over the rows of the new table, which has the longer blocks: row 0 is
            // compared with old row 1, row 3 with old row 7.
            for (int row = 0; row < curr.getRows(); ++row)
            {
                const int channelCountCurr = curr.getChannelSlots(type);
                const int channelCountPrev = prev.getChannelSlots(type);
                RYX_TEST_EXPECT_AS(channelCountCurr == channelCountPrev,
                                   "channelCountCurr == channelCountPrev", "operator ()");
                for (int slot = 0; slot < channelCountCurr; ++slot)
                {
                    const float* measurementPrev = prev.getValuePtr(2 * row + 1, type, slot);
                    const float* measurementCurr = curr.findValuePtr(row, type, slot);
                    // A cell missing from the new table counts as a mismatch, and the loop
                    // condition then keeps the null pointer from being read. The four values must
                    // be exactly equal, without tolerance, so a NaN on either side fails too.
                    bool same = measurementCurr != nullptr;
                    for (int k = 0; same && k < 4; ++k)
                        same = measurementCurr[k] == measurementPrev[k];
                    RYX_TEST_EXPECT_AS(same, "measurementCurr == measurementPrev", "operator ()");
                }
            }
        }
    }
}

// Shared by the block size and look-ahead budget tests: `size` is the getter under test, called on
// this object after the parameters are set. The four float parameters of a size must stay
// consecutive in the enum, because the slots are reached by adding 1, 2 or 3 to `firstSlot`.
void LoudnessTest::checkUnitSweep(bool beats, int unitsParam, int firstSlot,
                                  int (LoudnessParams::*size)() const, const char* expression)
{
    // The size's float slots: samples, ms, beats numerator, beats denominator.
    if (!beats)
        forEachMsCase(
            [&](float rate, float ms, int expected)
            {
                // Units 1 makes the getter read the millisecond slot. The sample rate belongs to
                // the case as well, since the same duration expects a different number of samples
                // at each rate.
                setInt(unitsParam, 1);
                setFloat(firstSlot + 1, ms);
                setSampleRate(std::max(rate, 1.0f));
                RYX_TEST_EXPECT_AS((this->*size)() == expected, expression, "operator ()");
            });
    else
        forEachBeatsCase(
            [&](float rate, float bpm, float numerator, float denominator, int expected)
            {
                // Units 2 selects beats, where the result depends on five settings at once: units,
                // rate, tempo, numerator and denominator. All of them must be in place before the
                // getter is called.
                setInt(unitsParam, 2);
                setSampleRate(std::max(rate, 1.0f));
                setBpm(bpm);
                setFloat(firstSlot + 2, numerator);
                setFloat(firstSlot + 3, denominator);
                RYX_TEST_EXPECT_AS((this->*size)() == expected, expression, "operator ()");
            });
}

void LoudnessTest::runBlocksizeMsTest()
{
    checkUnitSweep(false, PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, PLUGIN_PARAM_FLOAT_BLOCK_SIZE,
                   &LoudnessParams::getBlocksize, "getBlocksize() == expected");
}

void LoudnessTest::runBlocksizeBeatsTest()
{
    checkUnitSweep(true, PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, PLUGIN_PARAM_FLOAT_BLOCK_SIZE,
                   &LoudnessParams::getBlocksize, "getBlocksize() == expected");
}

void LoudnessTest::runLookaheadBudgetMsTest()
{
    checkUnitSweep(false, PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET,
                   &LoudnessParams::getLookaheadBudget, "getLookaheadBudget() == expected");
}

void LoudnessTest::runLookaheadBudgetBeatsTest()
{
    checkUnitSweep(true, PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET,
                   &LoudnessParams::getLookaheadBudget, "getLookaheadBudget() == expected");
}

void LoudnessTest::runLookaheadBudgetTest()
{
    for (const float lookaheadBudget : {1024.0f, 2.0f, 2048.0f})
    {
        // With units 0 the budget is taken directly in samples, so the getter must return the very
        // number that was set.
        setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
        setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, lookaheadBudget);
        RYX_TEST_EXPECT_AS(static_cast<float>(getLookaheadBudget()) == lookaheadBudget,
                           "Loudness::getLookaheadBudget() == lookaheadBudget", "runLookaheadBudgetTest");
        // The look-ahead is set in milliseconds but checked in samples, so the budget is converted
        // at the current sample rate; at 44100 Hz, 1024 samples are about 23.22 ms. The conversion
        // there and back must return exactly the budget.
        const float ms = lookaheadBudget * 1000.0f / getSampleRate();
        setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, ms);
        RYX_TEST_EXPECT_AS(static_cast<float>(getLookahead()) == lookaheadBudget,
                           "Loudness::getLookahead() == lookaheadBudget", "runLookaheadBudgetTest");
        // Below the budget the look-ahead must follow its parameter. The budgets are even, so half
        // of each is a whole number of samples, down to 1 for the budget of 2.
        setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, ms * 0.5f);
        RYX_TEST_EXPECT_AS(static_cast<float>(getLookahead()) == lookaheadBudget / 2.0f,
                           "Loudness::getLookahead() == lookaheadBudget / 2.0f", "runLookaheadBudgetTest");
        // Twice the budget must be cut back to it: with 2048, a request for 4096 samples still
        // gives 2048.
        setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, ms * 2.0f);
        RYX_TEST_EXPECT_AS(static_cast<float>(getLookahead()) == lookaheadBudget,
                           "Loudness::getLookahead() == lookaheadBudget", "runLookaheadBudgetTest");
    }
}

//==================================================================================================
void LoudnessTest::runLoudnessTimelineTest()
{
    LoudnessMeasurementTable table;
    table.reset(4);
    // The first pass writes a different number into each cell and the second walks the same order
    // and expects the same numbers. The write pass has to finish first: if two cells shared
    // memory, the later write would replace the earlier value and the read pass would find it.
    for (const bool write : {true, false})
    {
        float fCurrent = 0.0f;
        for (int row = 0; row < 1024; ++row)
            for (const int type : measuredTypes)
            {
                // A linked type has one slot and takes 4 numbers per row, another type takes 4 x 4
                // = 16. Over 1024 rows that is at most 16384 per type, so for up to 1024 types the
                // count stays within 2^24, below which float steps of 1 are exact.
                const int slots = LoudnessMeasurementTable::isLinked(type) ? 1 : 4;
                for (int slot = 0; slot < slots; ++slot)
                    for (int measurementType = 0; measurementType < 4; ++measurementType)
                    {
                        float* measurement = table.getValuePtr(row, type, slot);
                        if (write)
                            measurement[measurementType] = fCurrent;
                        else
                            RYX_TEST_EXPECT_AS(measurement[measurementType] == fCurrent,
                                               "measurement.getMeasurement(measurementType) == fCurrent",
                                               "runLoudnessTimelineTest");
                        fCurrent += 1.0f;
                    }
            }
    }
}

//==================================================================================================
void LoudnessTest::checkLatencies(int extraLength)
{
    // No block size here is a multiple of 7, so with hops of 7 samples the block boundaries fall
    // inside the hops.
    for (const int s : {65, 66, 71})
        for (const int h : {1, 2, 7})
        {
            setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(s));
            setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
            prepareToPlay(44100.0, h, 1, 1);
            prepare(1, 1, 44100.0, true);
            // Read after both prepare calls, so that it reflects the block size and hop length of
            // this case.
            const int latencySamples = getProcessingLatency();
            // A negative `extraLength` means that the reported latency sets the run length; zero
            // is a real value and is used as given. For s = 65, h = 7 and extra = 0 the length is
            // 72 * 2 = 144, rounded up to 195.
            const int extra = extraLength >= 0 ? extraLength : latencySamples;
            const int length = test_timing::roundUpTo((h + s + extra) * 2, std::max(s, h));
            m_input.setSize(1, length, false, true, false);
            m_input.clear();
            // The impulse is the only non-zero sample and 0.5 is exact in binary, so the output
            // can be searched with ==. This works only with settings that pass the impulse at
            // unchanged level.
            m_input.setSample(0, 0, 0.5f);

            int detectedSample = -1;
            juce::AudioBuffer<float> block(1, h);
            // Only whole hops are processed: of 195 samples with h = 7, the last hop starts at 182
            // and the final 6 samples are left out. The search ends at the first hit.
            for (int start = 0; start + h <= length && detectedSample < 0; start += h)
            {
                block.copyFrom(0, 0, m_input, 0, start, h);
                process(1, 1, block, block, block, start, false);
                for (int c = 0; c < block.getNumChannels() && detectedSample < 0; ++c)
                    for (int i = 0; i < h; ++i)
                        if (block.getSample(c, i) == 0.5f)
                        {
                            // The position counts from the start of the run: index 3 in the hop
                            // that starts at 63 is sample 66. The break leaves only the inner
                            // loop; the other two stop because `detectedSample` is no longer
                            // negative. Without a hit it stays -1 and the check fails.
                            detectedSample = start + i;
                            break;
                        }
            }
            RYX_TEST_EXPECT_AS(detectedSample == latencySamples, "detectedSample == latencySamples",
                               "operator ()");
        }
}

void LoudnessTest::runLatencyTest()
{
    // This is not a template, so the branch that is not taken must still compile: the parameter
    // names in both branches have to exist for every product.
    if constexpr (isLimiter)
    {
        // Look-ahead budget (outer) against attack budget (inner), both in samples.
        for (int a = 0; a <= 7; ++a)
            for (int k = 0; k <= 2; ++k)
            {
                setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
                setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, static_cast<float>(k));
                setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
                setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, static_cast<float>(a));
                setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 0.0f);
                setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, 0);
                // Passing the look-ahead budget makes the run length independent of the latency
                // the engine reports. The 24 budget pairs each go through nine size and hop
                // combinations.
                checkLatencies(a);
            }
    }
    else
    {
        setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
        checkLatencies(-1);
        for (const int phaseMode : {0, 1})
        {
            setInt(PLUGIN_PARAM_INT_PHASE_MODE, phaseMode);
            // Make-up gain is off and the contour type is 0 because any change of level would keep
            // the impulse from coming back as exactly 0.5.
            setBool(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN, false);
            if constexpr (RyxProduct::kind == ProductKind::contour)
                setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 0);
            else
            {
                setInt(PLUGIN_PARAM_INT_SPL_CONTOUR_TYPE, 0);
                setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, 0.0f);
            }
            checkLatencies(-1);
        }
    }
}

// The Loudness:: qualifier calls the engine's versions directly instead of the overrides. With
// both constants false, the expected answers are true for a reset and false for a discontinuity.
void LoudnessTest::runDiscontinuityTest()
{
    // The engine's own answers (the test engine overrides both). The limiter keeps the engine's
    // default of no jump on a discontinuity: a host loop or seek while playing would otherwise
    // restart its look-ahead stages and let the first hops after every jump through unlimited.
    RYX_TEST_EXPECT_AS(Loudness::jumpOnReset() == !test_timing::hasAnalysis,
                       "Loudness::jumpOnReset() == !hasAnalysis", "runDiscontinuityTest");
    RYX_TEST_EXPECT_AS(Loudness::jumpOnDiscontinuity() == (test_timing::isOptimizer),
                       "Loudness::jumpOnDiscontinuity() == (isOptimizer)", "runDiscontinuityTest");
}
} // namespace ryx
