// The generic parameter store: clamping, notification, comparison store, index bounds, the
// sample-rate floor, whole-state notification and the listener list.

#include "ParamsRecorder.h"
#include "support/TestConstants.h"

#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace ryx;
using ryx::test::ParamEvent;
using ryx::test::ParamsRecorder;

namespace
{
using ryx::test::inf;
using ryx::test::kNaN;

class ParamsStore : public ::testing::Test
{
protected:
    // Registered after construction, so the defaults written by the constructor are not heard. It
    // is also the first listener in the list, which the nested setter test relies on.
    void SetUp() override { params.addListener(&recorder); }
    // The recorder is declared after the store and so destroyed before it; removing it here keeps
    // a dead listener out of the list.
    void TearDown() override { params.removeListener(&recorder); }

    LoudnessParams params;
    ParamsRecorder recorder;
};

// Float slot 8 (dither strength) is not written by anything but the reset; the tests range it.
constexpr int kSlot = PLUGIN_PARAM_FLOAT_DITHER_STRENGTH;
} // namespace

TEST_F(ParamsStore, FloatClampingFollowsTheRange)
{
    struct Case
    {
        float min, max, value, stored;
    };
    // Each row gives the two bounds as passed, the value written and the value expected back. With
    // bounds 5 and -5 the range becomes -5 to 5, so writing 9 stores 5.
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 0.5f},  {0.0f, 1.0f, -3.0f, 0.0f}, {0.0f, 1.0f, 7.0f, 1.0f},
        {1.0f, 1.0f, 7.0f, 1.0f},  {1.0f, 1.0f, -7.0f, 1.0f}, // max not above min gives min
        {0.0f, 1.0f, inf, inf},    {0.0f, 1.0f, -inf, -inf},  // infinities pass unclamped
        {5.0f, -5.0f, 9.0f, 5.0f},                            // a and b are ordered: range -5 to 5
    };
    for (const auto& c : cases)
    {
        params.setFloatRange(kSlot, c.min, c.max);
        // In a 0 to 1 range this parks the slot at 0.25, so the result must come from the next
        // write and not from the previous case. In the 1 to 1 range it already lands on 1.
        params.setFloat(kSlot, 0.25f);
        params.setFloat(kSlot, c.value);
        EXPECT_EQ(params.getFloat(kSlot), c.stored) << c.min << ".." << c.max << " <- " << c.value;
    }

    // A new store is needed because the loop has left a range on the slot of the fixture's store.
    LoudnessParams fresh;
    fresh.setFloat(kSlot, 1.0e6f); // unranged: stored as is
    EXPECT_EQ(fresh.getFloat(kSlot), 1.0e6f);
}

TEST_F(ParamsStore, EqualValuesNotifyNobodyButNaNAlwaysDoes)
{
    const float stored = params.getFloat(kSlot);
    // Each setter gets back exactly what its getter returned, so the change test of each of the
    // three kinds finds nothing to report.
    params.setFloat(kSlot, stored);
    params.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, params.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE));
    params.setBool(PLUGIN_PARAM_BOOL_BYPASS, params.getBool(PLUGIN_PARAM_BOOL_BYPASS));
    EXPECT_EQ(recorder.count(), 0u);

    // The first write differs from the stored number. The second is reported as well because NaN
    // compares unequal to itself, so its event has NaN on both sides.
    params.setFloat(kSlot, kNaN);
    params.setFloat(kSlot, kNaN);
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::isnan(events[1].oldValue));
    EXPECT_TRUE(std::isnan(events[1].newValue));

    // Setting a range sends no event of its own: the single event counted below belongs to the NaN
    // write.
    params.setFloatRange(kSlot, 0.0f, 1.0f);
    params.setFloat(kSlot, kNaN); // NaN is not clamped on a ranged slot either
    EXPECT_TRUE(std::isnan(params.getFloat(kSlot)));
    EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(ParamsStore, NotificationCarriesOldNewAndTransient)
{
    // The third argument travels unchanged into the event. It is left out for the integer below,
    // which arrives as not transient.
    params.setFloat(kSlot, 0.5f, true);
    params.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    params.setBool(PLUGIN_PARAM_BOOL_BYPASS, true, true);
    const auto e = recorder.take();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].slot(), "F8");
    // 0.04 is what construction leaves in slot 8. The written values are compared exactly, because
    // they are handed on without arithmetic.
    EXPECT_FLOAT_EQ(e[0].oldValue, 0.04f);
    EXPECT_EQ(e[0].newValue, 0.5f);
    EXPECT_TRUE(e[0].transient);
    EXPECT_EQ(e[1].slot(), "I16");
    EXPECT_EQ(e[1].oldValue, 0);
    EXPECT_EQ(e[1].newValue, 2);
    EXPECT_FALSE(e[1].transient);
    EXPECT_EQ(e[2].slot(), "B1");
    EXPECT_TRUE(e[2].transient);
}

TEST_F(ParamsStore, IntClampingAndBoolRanges)
{
    // The bounds are given in reverse and must be read back as 0 and 2.
    params.setIntRange(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2, 0);
    int lo = -1, hi = -1;
    EXPECT_TRUE(params.getIntRange(PLUGIN_PARAM_INT_OUTPUT_TYPE, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    params.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 9);
    EXPECT_EQ(params.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE), 2);
    params.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, -9);
    EXPECT_EQ(params.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE), 0);
    params.setIntRange(PLUGIN_PARAM_INT_OUTPUT_TYPE, 3, 3);
    params.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
    EXPECT_EQ(params.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE), 3);
    // This slot never got a range. The call returns false but still writes its outputs: hi held 2
    // from the call above and must now be 0.
    EXPECT_FALSE(params.getIntRange(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // Drops the integer events so that the counts for the bool part start from zero.
    recorder.take();

    constexpr int b = PLUGIN_PARAM_BOOL_BYPASS; // false after construction
    bool low = true, high = true;
    EXPECT_FALSE(params.getBoolRange(b, low, high));
    // Fixing the range does not touch the stored value: the next write still reports false as the
    // old one.
    params.setBoolRange(b, true);
    params.setBool(b, false); // fixed to true: reports false -> true
    EXPECT_TRUE(params.getBool(b));
    auto e = recorder.take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].oldValue, 0.0);
    EXPECT_EQ(e[0].newValue, 1.0);
    // The request is turned into true before it is compared with the stored true, so no change is
    // seen.
    params.setBool(b, false); // already true: nobody hears of it
    EXPECT_EQ(recorder.count(), 0u);

    // Passing false widens the range but does not remove it: getBoolRange still returns true, now
    // with false and true as its bounds.
    params.setBoolRange(b, false); // both values allowed again
    EXPECT_TRUE(params.getBoolRange(b, low, high));
    EXPECT_FALSE(low);
    EXPECT_TRUE(high);
    params.setBool(b, false);
    EXPECT_FALSE(params.getBool(b));
}

// With a fourth argument, that state takes the place of the stored value both in the change test
// and as the old value in the event.
TEST_F(ParamsStore, ComparisonStoreSuppliesTheOldValue)
{
    // This is a copy of the values, so the edit on the next line leaves the store at 0.04.
    PluginState previous = params;
    previous.floats[kSlot] = 0.7f;
    params.setFloat(kSlot, 0.7f, false, &previous); // equal to the comparison: not stored
    EXPECT_FLOAT_EQ(params.getFloat(kSlot), 0.04f);
    EXPECT_EQ(recorder.count(), 0u);

    params.setFloat(kSlot, 0.04f, false, &previous); // equal to the stored value, not to the comparison
    const auto e = recorder.take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FLOAT_EQ(e[0].oldValue, 0.7f);
    EXPECT_FLOAT_EQ(e[0].newValue, 0.04f);
}

TEST_F(ParamsStore, IndicesOutsideTheSlotsAreIgnored)
{
    // -1 lies just before the first slot and the count is the first index past the last one.
    for (const int index : {-1, kPluginParamFloatCount, 100000})
    {
        params.setFloat(index, 3.0f);
        params.setFloatRange(index, 0.0f, 1.0f);
        EXPECT_EQ(params.getFloat(index), 0.0f);
        EXPECT_FALSE(params.isLatencyFloatParam(index));
    }
    for (const int index : {-1, kPluginParamIntCount})
    {
        params.setInt(index, 3);
        params.setIntRange(index, 0, 1);
        EXPECT_EQ(params.getInt(index), 0);
        // Only the return value is checked for an index outside the slots; the contents of lo and
        // hi are left open.
        int lo = 7, hi = 7;
        EXPECT_FALSE(params.getIntRange(index, lo, hi));
    }
    for (const int index : {-1, kPluginParamBoolCount})
    {
        params.setBool(index, true);
        params.setBoolRange(index, true);
        EXPECT_FALSE(params.getBool(index));
        bool lo = true, hi = true;
        EXPECT_FALSE(params.getBoolRange(index, lo, hi));
    }
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ParamsStore, SampleRateNeverBelowOneAndTempoFields)
{
    EXPECT_EQ(LoudnessParams().getSampleRate(), 1.0f);
    // NaN fails every comparison, so a floor written as "if rate is below 1" would let it through.
    // The store must still end at 1.
    for (const float rate : {0.5f, 0.0f, -48000.0f, kNaN})
    {
        // Moves the rate away from 1 first, so that the 1 read back is the work of the second
        // call.
        params.setSampleRate(48000.0f);
        params.setSampleRate(rate);
        EXPECT_EQ(params.getSampleRate(), 1.0f) << rate;
    }
    params.setSampleRate(44100.0f);
    EXPECT_EQ(params.getSampleRate(), 44100.0f);

    EXPECT_EQ(params.getPendingBpm(), -inf);
    EXPECT_EQ(params.getBpm(), -inf);
    // A pending tempo leaves the current one at minus infinity, whereas setBpm below overwrites
    // both.
    params.setPendingBpm(90.0f);
    EXPECT_EQ(params.getPendingBpm(), 90.0f);
    EXPECT_EQ(params.getBpm(), -inf);
    params.setBpm(120.0f);
    EXPECT_EQ(params.getPendingBpm(), 120.0f);
    EXPECT_EQ(params.getBpm(), 120.0f);
}

TEST_F(ParamsStore, NotifyChangedSinceReportsLatencySlotsFirst)
{
    PluginState before = params;
    // The state is an exact copy, so there is no difference to report.
    params.notifyChangedSince(before, false);
    EXPECT_EQ(recorder.count(), 0u);

    // Every slot different from the earlier state.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        before.floats[i] = params.getFloat(i) + 1.0f;
    for (int i = 0; i < kPluginParamIntCount; ++i)
        before.ints[i] = params.getInt(i) + 1;
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        before.bools[i] = params.getBool(i) ? 0 : 1;
    // Kept to show at the end that notifying only reads the store.
    const PluginState current = params;
    params.notifyChangedSince(before, true);

    const auto e = recorder.take();
    ASSERT_EQ(e.size(), std::size_t(kPluginParamFloatCount + kPluginParamIntCount + kPluginParamBoolCount));
    // These twelve slots come ahead of the rest, across all three kinds. The remaining slots
    // follow from F8 to B85.
    const std::vector<std::string> first = {"F0", "F1", "F2", "F3", "F4",  "F5",
                                            "F6", "F7", "I0", "I1", "I41", "B2"};
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(e[i].slot(), first[i]) << i;
    EXPECT_EQ(e[first.size()].slot(), "F8");
    EXPECT_EQ(e.back().slot(), "B85");
    for (const auto& event : e)
        EXPECT_TRUE(event.transient);
    EXPECT_FLOAT_EQ(e[0].oldValue, before.floats[0]);
    EXPECT_FLOAT_EQ(e[0].newValue, current.floats[0]);
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        EXPECT_EQ(params.getFloat(i), current.floats[i]);
}

TEST_F(ParamsStore, ListenersInOrderDuplicatesTwiceOneRemovalForAll)
{
    ParamsRecorder second;
    params.addListener(&second);
    // The list keeps duplicates, so one change reaches this listener twice.
    params.addListener(&second);
    params.setFloat(kSlot, 0.3f);
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(second.count(), 2u);

    // One call removes both entries: the second recorder stays at 2 while the first goes from 1 to
    // 2.
    params.removeListener(&second);
    params.setFloat(kSlot, 0.4f);
    EXPECT_EQ(second.count(), 2u);
    EXPECT_EQ(recorder.count(), 2u);

    params.notifyAllChanged();
    const auto e = recorder.take();
    EXPECT_EQ(e.back().kind, 'A');
}

namespace
{
/** Mirrors slot 8 into slot 9 from inside the notification. */
class MirrorListener : public PluginParamsListener
{
public:
    explicit MirrorListener(PluginParams& p)
        : params(p)
    {
    }
    // Writing slot 9 calls this method again from inside itself. The index test ends the recursion
    // there, so it must not be widened to slot 9.
    void floatParameterChanged(int index, float, float newValue, bool) override
    {
        if (index == PLUGIN_PARAM_FLOAT_DITHER_STRENGTH)
            params.setFloat(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MS, newValue * 2.0f);
    }
    PluginParams& params;
};
} // namespace

TEST_F(ParamsStore, NestedSettersRunAtOnceWhileAnotherThreadRegisters)
{
    MirrorListener mirror(params);
    params.addListener(&mirror);
    // The recorder was registered before the mirror, so it hears F8 before the mirror writes 0.25
    // * 2 = 0.5 to slot 9 and causes the F9 event.
    params.setFloat(kSlot, 0.25f);
    EXPECT_EQ(params.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MS), 0.5f);
    const auto e = recorder.take();
    ASSERT_EQ(e.size(), 2u); // the nested change is heard inside the outer one
    EXPECT_EQ(e[0].slot(), "F8");
    EXPECT_EQ(e[1].slot(), "F9");

    // A writer waiting for the lock between the outer and the nested notification must not
    // deadlock the notifying thread.
    std::atomic<bool> stop{false};
    std::thread registrar(
        [&]
        {
            // Lives on the registering thread and is removed in each round, so it is off the list
            // when the thread ends.
            ParamsRecorder other;
            while (!stop.load())
            {
                params.addListener(&other);
                params.removeListener(&other);
            }
        });
    // The values run from 0.00 to 0.99 and start over, so each write differs from the one before
    // and triggers a nested notification. The last one is 19999 % 100 = 99, leaving 0.99 in slot 8
    // and twice that in slot 9.
    for (int i = 0; i < 20000; ++i)
        params.setFloat(kSlot, float(i % 100) / 100.0f);
    stop = true;
    registrar.join();
    // The mirror is a local and dies before the fixture's store, so it has to leave the list here.
    params.removeListener(&mirror);
    EXPECT_EQ(params.getFloat(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MS), params.getFloat(kSlot) * 2.0f);
}

TEST(ParamsTransient, OnlyTheTwoOutputValues)
{
    // The loop runs one index past each end, where the answer must be false.
    for (int i = -1; i <= kPluginParamFloatCount; ++i)
        EXPECT_EQ(PluginParams::isTransientParamFloat(i),
                  i == PLUGIN_PARAM_FLOAT_GAIN_REDUCTION || i == PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE)
            << i;
}
