// The loudness parameter set's derived values: sizes in samples from their selected units,
// window lengths, FFT size, type mappings, typed accessors, choice texts and the parameter
// context.

#include "ParamsRecorder.h"
#include "support/TestConstants.h"

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

using namespace ryx;

namespace
{
using ryx::test::inf;
using ryx::test::kNaN;

// Returns the object it was given. At the default rate one millisecond is 48 samples, which most
// expected values in these tests rest on.
LoudnessParams& at48k(LoudnessParams& p, float rate = 48000.0f)
{
    p.setSampleRate(rate);
    return p;
}
} // namespace

TEST(ParamsSizes, BlocksizeByUnit)
{
    // The samples, ms and num/den columns each feed one unit (0, 1 and 2). All are set in every
    // case, but only the selected unit's columns may affect the result.
    struct Case
    {
        const char* what;
        float rate;
        int units;
        float samples, ms, num, den;
        float bpm; // applied tempo; -inf: none yet
        int expected;
    };
    // At 48 kHz 30 ms is 1440 samples. Beats are num/den of one beat: at 120 BPM a beat is 24000
    // samples, so 1/4 gives 6000. With no tempo yet, 128 BPM is assumed: a beat is 22500 samples
    // and 1/64 of it is 351.56, giving 352. A NaN tempo does not get this default and ends at the
    // floor of 32. The floor also catches 0.1 ms at 44.1 kHz, which is only 4.41 samples.
    const Case cases[] = {
        {"ms", 48000, 1, 2048, 30, 1, 64, -inf, 1440},
        {"ms below the floor", 44100, 1, 2048, 0.1f, 1, 64, -inf, 32},
        {"beats at unknown tempo", 48000, 2, 2048, 30, 1, 64, -inf, 352},
        {"beats at 120 BPM", 48000, 2, 2048, 30, 1, 4, 120, 6000},
        // Exactly 330750 samples: scaling by the rate before dividing by 1000 rounds to 330751.
        {"whole beats are whole samples", 44100, 2, 2048, 30, 16, 1, 128, 330750},
        {"a sixteenth at 128 BPM", 44100, 2, 2048, 30, 1, 16, 128, 1292},
        {"samples", 48000, 0, 2047.5f, 30, 1, 64, -inf, 2048},
        {"samples below the floor", 48000, 0, 5, 30, 1, 64, -inf, 32},
        {"unknown unit counts as samples", 48000, 9, 1000, 30, 1, 64, -inf, 1000},
        {"NaN size gives the floor", 48000, 0, kNaN, 30, 1, 64, -inf, 32},
        {"infinite size gives the floor", 48000, 0, inf, 30, 1, 64, -inf, 32},
        {"beats with NaN tempo", 48000, 2, 2048, 30, 1, 64, kNaN, 32},
    };
    for (const auto& c : cases)
    {
        // A fresh set for each case, so that no unit, size or tempo carries over from the one
        // before.
        LoudnessParams p;
        at48k(p, c.rate);
        p.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, c.units);
        p.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, c.samples);
        p.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_MS, c.ms);
        p.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_BEATS_NUM, c.num);
        p.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_BEATS_DEN, c.den);
        p.setBpm(c.bpm);
        EXPECT_EQ(p.getBlocksize(), c.expected) << c.what;
    }
}

TEST(ParamsSizes, BudgetsFollowTheAppliedTempoAttackAndReleaseThePendingOne)
{
    LoudnessParams p;
    at48k(p);
    // Unit 2 selects beats for both the budget and the attack, with the same 1/4, so any
    // difference between the two results comes from the tempo they read.
    p.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 2);
    p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_NUM, 1);
    p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_DEN, 4);
    p.setInt(PLUGIN_PARAM_INT_ATTACK_UNITS, 2);
    p.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BEATS_NUM, 1);
    p.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BEATS_DEN, 4);
    // No tempo has been set, so both use 128 BPM: 48000 * 60 / 128 = 22500 samples a beat, a
    // quarter of which is 5625.
    EXPECT_EQ(p.getLookaheadBudget(), 5625); // a quarter at 128 BPM
    EXPECT_EQ(p.getAttack(), 5625);
    p.setPendingBpm(120.0f); // a new host tempo, not applied yet
    EXPECT_EQ(p.getLookaheadBudget(), 5625);
    // The attack already follows the pending 120 BPM, 24000 / 4 = 6000, while the budget above
    // keeps its size until setBpm() applies a tempo.
    EXPECT_EQ(p.getAttack(), 6000);
    p.setBpm(60.0f);
    // At 60 BPM a beat lasts one second, so a quarter of it is 12000 samples.
    EXPECT_EQ(p.getLookaheadBudget(), 12000);

    p.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 1);
    p.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_MS, 50);
    EXPECT_EQ(p.getAttackBudget(), 2400);
    p.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
    // A negative budget is limited to 0; the block size's floor of 32 does not apply here.
    p.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, -10);
    EXPECT_EQ(p.getAttackBudget(), 0);
}

TEST(ParamsSizes, AttackAndReleaseInPercentOfTheLookahead)
{
    LoudnessParams p;
    at48k(p);
    // 100 ms is 4800 samples at 48 kHz, the base for the percentages below: 50 % gives 2400 for
    // the attack and 200 % gives 9600 for the release, so a share may exceed the look-ahead
    // itself.
    p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, -100.0f); // magnitude counts
    p.setInt(PLUGIN_PARAM_INT_ATTACK_UNITS, 3);
    p.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT, 50.0f);
    EXPECT_EQ(p.getAttack(), 2400);
    p.setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 3);
    p.setFloat(PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT, 200.0f);
    EXPECT_EQ(p.getRelease(), 9600);
    // Back to milliseconds: 120 * 48 = 5760, with the look-ahead and the percentage no longer
    // involved.
    p.setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 1);
    p.setFloat(PLUGIN_PARAM_FLOAT_RELEASE_MS, 120.0f);
    EXPECT_EQ(p.getRelease(), 5760);
    p.setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 5); // unknown unit: samples
    p.setFloat(PLUGIN_PARAM_FLOAT_RELEASE, 100.5f);
    EXPECT_EQ(p.getRelease(), 101);

    // The budgets have no percentage slot: unit 3 reserves the whole current look-ahead.
    p.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 3);
    EXPECT_EQ(p.getLookaheadBudget(), 4800);
    p.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 3);
    EXPECT_EQ(p.getBlocksize(), 4800);
}

TEST(ParamsSizes, HistoryLength)
{
    struct Case
    {
        int units;
        int expected;
    };
    // Units are samples, seconds, minutes and beats: 0.4 s is 19200 samples, one minute 2880000,
    // and 1.875 s of beats 90000. Unknown units such as 7 and -1 count as seconds here, whereas
    // block size and release treat them as samples.
    const Case cases[] = {
        {0, 16384}, {1, 19200}, {2, 2880000}, {3, 90000}, {7, 19200}, {-1, 19200},
    };
    for (const auto& c : cases)
    {
        LoudnessParams p;
        at48k(p);
        // Only the seconds and minutes slots are set below; the sample and beat cases rely on the
        // values a new parameter set starts with.
        p.setInt(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, c.units);
        p.setFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_SECS, 0.4f);
        p.setFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_MINS, 1.0f);
        // 4 / 1 beats at 128 BPM: 1.875 s
        EXPECT_EQ(p.getHistoryLength(), c.expected) << c.units;
    }
}

TEST(ParamsSizes, LookaheadIsLimitedByTheBudgetKeepingItsSign)
{
    LoudnessParams p;
    at48k(p);
    // A budget of 1000 samples is about 20.8 ms, so 50 ms (2400 samples) is cut to 1000 and 10 ms
    // (480) passes.
    p.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
    p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 1000.0f);
    struct Case
    {
        float ms;
        int expected;
    };
    // The limit works on the magnitude, so -50 ms gives -1000. Infinities end at the limit with
    // their sign, and NaN gives 0 instead of reaching the integer conversion.
    for (const Case c : {Case{50, 1000}, Case{-50, -1000}, Case{10, 480}, Case{-10, -480}, Case{0, 0},
                         Case{inf, 1000}, Case{-inf, -1000}, Case{kNaN, 0}})
    {
        p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, c.ms);
        EXPECT_EQ(p.getLookahead(), c.expected) << c.ms;
    }
    p.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, 25.0f);
    // The millisecond getter returns the setting as stored: 25 ms would be 1200 samples, above the
    // budget, yet it is not limited.
    EXPECT_EQ(p.getLookaheadMs(), 25.0f);
}

TEST(ParamsSizes, WindowLengthsAndFftSize)
{
    LoudnessParams p;
    at48k(p);
    p.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
    p.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, 2048.0f);
    // The block length in milliseconds, about 42.67, which the peak types use as their window.
    const float block = 2048.0f * 1000.0f / 48000.0f;
    // Indexed by window type. Types 5 to 9 repeat the lengths of 0 to 4, since linking channels
    // does not change the window, and 10 and 11 form another such pair.
    const float expected[] = {400, 3000, 300, block, block, 400, 3000, 300, block, block, 3000, 3000, block};
    for (int type = 0; type <= 12; ++type)
        EXPECT_FLOAT_EQ(p.getWindowMs(type), expected[type]) << type;
    // An unknown type falls back to the block length.
    EXPECT_FLOAT_EQ(p.getWindowMs(99), block);
    p.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 10);
    // Type 13 takes the window of the type selected in the loudness type slot, here 10 with its
    // 3000 ms.
    EXPECT_FLOAT_EQ(p.getWindowMs(13), 3000.0f);
    p.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 3);
    EXPECT_NEAR(p.getWindowMs(13), 42.67f, 0.01f);
    EXPECT_TRUE(p.isPeakWindowType(13));
    p.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 13); // Auto resolves once only
    // With 13 selected the lookup would lead back to itself; it stops after one step and uses the
    // block length.
    EXPECT_FLOAT_EQ(p.getWindowMs(13), block);
    // The slot still selects 13, so type 13 no longer counts as a peak type, although it did while
    // 3 was selected.
    for (int type = 0; type <= 14; ++type)
        EXPECT_EQ(p.isPeakWindowType(type), type == 3 || type == 4 || type == 8 || type == 9) << type;

    // The slot holds an index and not a size: index v stands for 128 shifted left by v, so 4 gives
    // 2048.
    const int sizes[] = {128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
    for (int v = 0; v < 10; ++v)
    {
        p.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE, v);
        EXPECT_EQ(p.getFftSize(), sizes[v]);
    }
    // Indexes outside 0 to 9 give 2048, not the nearest end of the table.
    for (const int v : {-1, 10, 12})
    {
        p.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE, v);
        EXPECT_EQ(p.getFftSize(), 2048);
    }
}

TEST(ParamsSizes, TypeMappingsAndFamilies)
{
    // Linked window types by algorithm. The last one breaks the row and is 11, because 10 is
    // already the unlinked type of the same algorithm.
    const int linked[] = {5, 6, 7, 8, 9, 11};
    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        // Algorithm 5 cannot use its own number as window type, since 5 is the linked form of
        // algorithm 0.
        const int single = algorithm == 5 ? 10 : algorithm;
        EXPECT_EQ(LoudnessParams::getWindowType(algorithm, false), single);
        EXPECT_EQ(LoudnessParams::getWindowType(algorithm, true), linked[algorithm]);
        EXPECT_EQ(LoudnessParams::getAlgorithmType(single), algorithm);
        EXPECT_EQ(LoudnessParams::getAlgorithmType(linked[algorithm]), algorithm);
        // Each family takes six consecutive slots, so a parameter is the family's first index plus
        // the algorithm; the ceiling of algorithm 4 is 132. The plain numbers make this test fail
        // if slots are moved or a family is reordered.
        EXPECT_EQ(LoudnessParams::getLimiterThresholdParam(algorithm), 122 + algorithm);
        EXPECT_EQ(LoudnessParams::getLimiterCeilingParam(algorithm), 128 + algorithm);
        EXPECT_EQ(LoudnessParams::getLimiterLookaheadParam(algorithm), 110 + algorithm);
        EXPECT_EQ(LoudnessParams::getLimiterAttackParam(algorithm), 116 + algorithm);
        EXPECT_EQ(LoudnessParams::getEnableParam(algorithm), 53 + algorithm);
        EXPECT_EQ(LoudnessParams::getChannelLinkParam(algorithm), 41 + algorithm);
        EXPECT_EQ(LoudnessParams::getThresholdLinkParam(algorithm), 47 + algorithm);
    }
    // An algorithm outside 0 to 5 is served as algorithm 0: window type 0, or 5 when linked, and
    // the first slot of a family.
    for (const int outside : {-1, 6, 99})
    {
        EXPECT_EQ(LoudnessParams::getWindowType(outside, true), 5);
        EXPECT_EQ(LoudnessParams::getWindowType(outside, false), 0);
        EXPECT_EQ(LoudnessParams::getEnableParam(outside), 53);
        EXPECT_EQ(LoudnessParams::getLimiterCeilingParam(outside), 128);
    }
    // 5 is the linked form of algorithm 0; the other types name no algorithm of their own and fall
    // back to 0 as well.
    for (const int type : {0, 5, 12, 13, -1, 40})
        EXPECT_EQ(LoudnessParams::getAlgorithmType(type), 0) << type;

    // The low digits hold the member, with 5 the last one accepted; 0x20006 is just past it and
    // 0x10000 belongs to another category.
    EXPECT_TRUE(LoudnessParams::isMeterCategory(0x20000));
    EXPECT_TRUE(LoudnessParams::isMeterCategory(0x20002));
    EXPECT_TRUE(LoudnessParams::isMeterCategory(0x20005));
    EXPECT_FALSE(LoudnessParams::isMeterCategory(0x10000));
    EXPECT_FALSE(LoudnessParams::isMeterCategory(0x20006));

    // The old values run through the modes 1 to 4 twice, so 0 and 4 both give 1. The value 8 and
    // negative values give 1 too.
    const int timing[] = {1, 2, 3, 4, 1, 2, 3, 4, 1};
    for (int v = 0; v <= 8; ++v)
        EXPECT_EQ(LoudnessParams::timingModeFromV1(v), timing[v]) << v;
    EXPECT_EQ(LoudnessParams::timingModeFromV1(-3), 1);

    // The tolerance lies between 0.0009 and 0.0011. Equal infinities need more than a difference
    // test, because -inf minus -inf is NaN, while NaN itself must stay unequal.
    EXPECT_TRUE(LoudnessParams::equal(1.0f, 1.0009f));
    EXPECT_FALSE(LoudnessParams::equal(1.0f, 1.0011f));
    EXPECT_TRUE(LoudnessParams::equal(-inf, -inf));
    EXPECT_FALSE(LoudnessParams::equal(kNaN, kNaN));
    EXPECT_TRUE(LoudnessParams::equal(2.0, 2.0009));
}

TEST(ParamsSizes, TypedAccessorsServeTheirSlots)
{
    LoudnessParams p;
    test::ParamsRecorder recorder;
    p.addListener(&recorder);

    // Index 0 is the Src switch, 2 Trg and 3 Out; indexes without switches are ignored when set
    // and read as false.
    p.setSnapshotEnable(0, true);
    p.setSnapshotFill(2, true);
    p.setSnapshotShow(3, false);
    p.setSnapshotEnable(1, true); // Normal has no snapshot switches
    p.setSnapshotEnable(7, true);
    EXPECT_TRUE(p.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC));
    EXPECT_TRUE(p.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_FILL_TRG));
    EXPECT_FALSE(p.getBool(PLUGIN_PARAM_BOOL_SNAPSHOT_SHOW_OUT));
    EXPECT_FALSE(p.getSnapshotEnable(1));
    EXPECT_FALSE(p.getSnapshotShow(1)); // although every show switch is on after the reset
    EXPECT_TRUE(p.getSnapshotShow(0));

    p.setChannelLink(4, true);
    EXPECT_TRUE(p.getBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_PEAK));
    // The overload without an index sets the general link switch, the one with an index the switch
    // of a single algorithm, here Integrated.
    p.setThresholdLink(false);
    p.setThresholdLink(5, false);
    EXPECT_FALSE(p.getBool(PLUGIN_PARAM_BOOL_THRESHOLD_LINK));
    EXPECT_FALSE(p.getBool(PLUGIN_PARAM_BOOL_THRESHOLD_LINK_INTEGRATED));
    p.setEnable(9, true); // outside: the first member
    EXPECT_TRUE(p.getEnable(0));
    p.setShowAxis(false);
    EXPECT_FALSE(p.getShowAxis());
    p.setQuelvanoV3(6.0f);
    p.setTargetSPL(70.0f);
    EXPECT_EQ(p.getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3), 6.0f);
    EXPECT_EQ(p.getFloat(PLUGIN_PARAM_FLOAT_TARGET_SPL), 70.0f);

    const auto events = recorder.take();
    // One notification for each setter call that reached a slot. The snapshot calls for 1 and 7
    // have no slot and must stay silent, which leaves ten.
    EXPECT_EQ(events.size(), 10u);
    for (const auto& e : events)
        EXPECT_FALSE(e.transient);
    // The recorder is declared after the parameter set and destroyed first, so it is removed
    // before the set could be left with a pointer to it.
    p.removeListener(&recorder);
}

TEST(ParamsSizes, ChoiceTexts)
{
    EXPECT_STREQ(LoudnessParams::getLookaheadModeText(8), "Look-ahead: Trend");
    // Each table has its own answer for an index it does not know: OFF here, Auto for the window
    // types, and the first entry for the calibration signals.
    EXPECT_STREQ(LoudnessParams::getLookaheadModeText(9), "Look-ahead: OFF");
    EXPECT_STREQ(LoudnessParams::getLookaheadModeText(-1), "Look-ahead: OFF");
    EXPECT_STREQ(LoudnessParams::getWindowTypeText(6), "Short term (Linked)");
    EXPECT_STREQ(LoudnessParams::getWindowTypeText(11), "Integrated (Linked)");
    EXPECT_STREQ(LoudnessParams::getWindowTypeText(12), "Auto");
    EXPECT_STREQ(LoudnessParams::getWindowTypeText(13), "Auto");
    EXPECT_STREQ(LoudnessParams::getWindowTypeText(-1), "Auto");
    // The texts start with a space so that they can follow a number directly. Linked types share
    // the unit of their unlinked form: 3 and 8 are both dBTP.
    const char* units[] = {" LUFS", " LUFS", " dBFS", " dBTP", " dBFS", " LUFS", " LUFS",
                           " dBFS", " dBTP", " dBFS", " LUFS", " LUFS", " LUFS", " LUFS"};
    for (int t = 0; t < 14; ++t)
        EXPECT_STREQ(LoudnessParams::getWindowTypeUnit(t), units[t]) << t;
    // Differences between levels drop the reference: dB for a peak type, LU for a loudness type.
    EXPECT_STREQ(LoudnessParams::getWindowTypeRelativeUnit(3), " dB");
    EXPECT_STREQ(LoudnessParams::getWindowTypeRelativeUnit(10), " LU");
    EXPECT_STREQ(LoudnessParams::getFftSizeText(9), "65536");
    EXPECT_STREQ(LoudnessParams::getFftSizeText(10), "128");
    EXPECT_STREQ(LoudnessParams::getFftWindowText(4), "Kaiser");
    EXPECT_STREQ(LoudnessParams::getFilterSlopeText(4), "48 dB/oct");
    EXPECT_STREQ(LoudnessParams::getFilterShapeText(5), "Bell");
    EXPECT_STREQ(LoudnessParams::getSidechainModeText(5), "Disengage Trg");
    EXPECT_STREQ(LoudnessParams::getLoudnessContourText(8), "C-Weighting (High-SPL)");
    EXPECT_STREQ(LoudnessParams::getLoudnessContourText(9), "None (Flat)");
    EXPECT_STREQ(LoudnessParams::getIirContourText(2), "ITU-R 468");
    EXPECT_STREQ(LoudnessParams::getCalibrationSignalText(4), "Headphones: Dialog (Female)");
    EXPECT_STREQ(LoudnessParams::getCalibrationSignalText(-2), "Speakers: Pink Noise (Band-Limited)");
}

namespace
{
/** A parameter set whose context quiet period can be moved into the past. */
class ContextParams : public LoudnessParams
{
public:
    // Lets a test show a context at once instead of waiting out the 3 s after construction. The
    // start is moved 4 s back, a second more than needed.
    void endQuietPeriod()
    {
        // The start is a nanosecond count of the steady clock, so the 4 s are subtracted as
        // 4'000'000'000.
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        setQuietPeriodStart(now - 4'000'000'000LL);
    }
};
} // namespace

TEST(ParamsContext, QuietPeriodSameKindKeepsItsStartAndExpiry)
{
    ContextParams p;
    p.setParamContext(1, 30); // within 3 s of construction: ignored
    EXPECT_EQ(p.getParamContextIndex(), -1);
    // -1 means that no float context is shown.
    EXPECT_EQ(p.getParamContextFloat(), -1);

    p.endQuietPeriod();
    p.setParamContext(1, 30);
    EXPECT_EQ(p.getParamContextFloat(), 30);
    const int start = p.getParamContextShownSince();
    // Lets the millisecond clock move on, so that a restarted start time would differ from the one
    // saved above.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The same parameter kind with a new value: the value is replaced but the display time keeps
    // running from the first call.
    p.setParamContext(1, 31);
    EXPECT_EQ(p.getParamContextFloat(), 31);
    EXPECT_EQ(p.getParamContextShownSince(), start);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p.setParamContext(2, 10); // an int: shown since restarts, never shown as float context
    EXPECT_GT(p.getParamContextShownSince(), start);
    EXPECT_EQ(p.getParamContextFloat(), -1);
    EXPECT_EQ(p.getParamContextKind(), 2);

    // Puts a float context back first, so that the reset has something to clear.
    p.setParamContext(1, 30);
    p.resetParams(true, false, true); // the general reset clears the context
    EXPECT_EQ(p.getParamContextIndex(), -1);
    EXPECT_EQ(p.getParamContextFloat(), -1);
}

TEST(ParamsContext, ExpiresAfterTheHoldTime)
{
    // In a capture run the clock follows the processed samples: at 1 kHz one sample is 1 ms.
    // The second start lies just before the 32-bit millisecond clock wraps around.
    const ScopedCommandLineForTesting commandLine({"--capture"});
    // The second start is 1000 ms below the largest signed 32-bit value, so both checks below fall
    // after the wrap and the elapsed time must still come out as 2999 and 3000.
    for (const std::uint64_t startMs : {std::uint64_t(10000), std::uint64_t(2147483647) - 1000})
    {
        ContextParams p;
        p.endQuietPeriod();
        p.setSampleRate(1000.0f);
        // Setting the counter moves the clock directly, so the test needs no sleeping and can hit
        // the exact millisecond.
        p.processedSamples = startMs;
        p.setParamContext(1, 42);
        p.processedSamples = startMs + 2999;
        EXPECT_EQ(p.getParamContextFloat(), 42) << startMs;
        // The sample time is taken from the full counter and does not wrap, even past the 32-bit
        // limit.
        EXPECT_DOUBLE_EQ(p.getTimeSamples(), double(startMs + 2999));
        // The hold time is 3000 ms with an exclusive end: still shown at 2999, gone at 3000, when
        // the kind also returns to 0.
        p.processedSamples = startMs + 3000;
        EXPECT_EQ(p.getParamContextFloat(), -1) << startMs;
        EXPECT_EQ(p.getParamContextKind(), 0);
    }
}
