// The gain-change write-back: the mode in effect by wrapper, hook and setting; native mode
// appends one automation point per changed block at its last sample (VST3 with our layer);
// compatibility mode sends the newest value from the timer inside one gesture and returns to
// 0 dB when the host stops (never sending a value the audio thread did not publish, also while
// the transport and slot recalls race the timer); disabled mode holds 0 dB; the standalone
// programs have no write-back.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace ryx
{
namespace
{
class GestureCounter final : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override { starting ? ++begun : ++ended; }
    int values = 0, begun = 0, ended = 0;
};
} // namespace

TEST(LoudnessGainChangeWrite, CompatibilityModeSendsFromTheTimerInOneGesture)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    auto& value = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    GestureCounter counter;
    value.addListener(&counter);
    processor->stopTimer();

    for (const int mode : {LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY,
                           LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_NATIVE})
    {
        SCOPED_TRACE(mode);
        counter = {};
        engine.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE, mode);
        processor->getUndoManager().clearUndoHistory();
        EXPECT_EQ(processor->getEffectiveMode(),
                  LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY);

        processor->writeGainChange(-3.004f, 511, true);
        processor->writeGainChange(-3.5f, 511, true);
        processor->timerCallback();
        EXPECT_FLOAT_EQ(value.get(), -3.5f);
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), -3.5f);
        processor->writeGainChange(-3.5004f, 511, true);
        processor->timerCallback();
        processor->writeGainChange(-40.0f, 511, true);
        processor->timerCallback();
        EXPECT_FLOAT_EQ(value.get(), -35.0f);
        EXPECT_EQ(counter.begun, 1);
        EXPECT_EQ(counter.values, 2);

        processor->writeGainChange(-10.0f, 511, false);
        processor->timerCallback();
        EXPECT_EQ(counter.ended, 1);
        EXPECT_FLOAT_EQ(value.get(), 0.0f);
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), 0.0f);
        EXPECT_FALSE(processor->getUndoManager().canUndo());
    }
    value.removeListener(&counter);
}

TEST(LoudnessGainChangeWrite, TimerSendsNoStrayZeroWhileTheHostStopsAndRecallsSlots)
{
    // The audio thread starts and stops the transport and the host recalls a slot (which ends
    // the gesture) on another thread, while this thread, the timer's, ticks.
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    engine.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE,
                  LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY);
    processor->storeSlot(0);
    auto& value = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    const float zero = value.convertTo0to1(0.0f);

    // What the timer sends (on this thread); a recall may set the value on the host's thread.
    struct SentValues final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float normalised) override
        {
            if (std::this_thread::get_id() == timerThread)
                normalised == zero ? ++zeros : ++others;
        }
        void parameterGestureChanged(int, bool starting) override { starting ? ++begun : ++ended; }
        std::thread::id timerThread = std::this_thread::get_id();
        float zero = 0.0f;
        std::atomic<int> zeros{0}, others{0}, begun{0}, ended{0};
    } sent;
    sent.zero = zero;
    value.addListener(&sent);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                processor->writeGainChange(-6.0f, 511, i % 2 == 0);
                if (i % 64 == 63)
                    processor->recallSlot(0);
            }
        });
    // On a loaded machine the host thread may not run for a while after it started: the ticks
    // go on (for at most ten seconds) until the timer has sent one of its values.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int tick = 0; tick < 20000 || (sent.others.load() == 0 && std::chrono::steady_clock::now() < giveUp);
         ++tick)
        processor->timerCallback();
    done.store(true);
    host.join();
    processor->endGainChangeWrite(false);
    value.removeListener(&sent);

    EXPECT_EQ(sent.zeros.load(), 0) << "the timer only sends values the audio thread published";
    EXPECT_GT(sent.others.load(), 0);
    EXPECT_EQ(sent.begun.load(), sent.ended.load());
}

TEST(LoudnessGainChangeWrite, DisabledModeHoldsZero)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    engine.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE,
                  LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_DISABLED);
    processor->writeGainChange(-6.0f, 100, true);
    EXPECT_FALSE(processor->isPending());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), 0.0f);
}

TEST(LoudnessGainChangeWrite, StandaloneHasNone)
{
    if constexpr (RyxProduct::kind == ProductKind::limiter)
        GTEST_SKIP() << "the limiter product has no standalone program";
    const auto processor = test::makeProcessor(true);
    EXPECT_EQ(processor->getEffectiveMode(), LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_DISABLED);
    processor->writeGainChange(-6.0f, 100, true);
    processor->timerCallback();
    EXPECT_FALSE(processor->isPending());
}

TEST(LoudnessGainChangeWrite, ModeInEffectByWrapperHookAndSetting)
{
    using W = juce::AudioProcessor;
    using F = LoudnessGainChangeWriteFeature;
    struct Case
    {
        W::WrapperType wrapper;
        bool hook;
        int setting;
        int expected;
    };
    const Case cases[] = {
        {W::wrapperType_VST3, true, F::GAIN_CHANGE_WRITE_MODE_NATIVE, F::GAIN_CHANGE_WRITE_MODE_NATIVE},
        {W::wrapperType_VST3, false, F::GAIN_CHANGE_WRITE_MODE_NATIVE,
         F::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY},
        {W::wrapperType_AAX, true, F::GAIN_CHANGE_WRITE_MODE_NATIVE, F::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY},
        {W::wrapperType_Undefined, false, F::GAIN_CHANGE_WRITE_MODE_NATIVE,
         F::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY},
        {W::wrapperType_VST3, true, F::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY,
         F::GAIN_CHANGE_WRITE_MODE_COMPATIBILITY},
        {W::wrapperType_VST3, true, F::GAIN_CHANGE_WRITE_MODE_DISABLED, F::GAIN_CHANGE_WRITE_MODE_DISABLED},
        {W::wrapperType_AAX, false, F::GAIN_CHANGE_WRITE_MODE_DISABLED, F::GAIN_CHANGE_WRITE_MODE_DISABLED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(W::getWrapperTypeDescription(c.wrapper)) + (c.hook ? " with" : " without") +
                     " hook, setting " + juce::String(c.setting));
        const auto processor = test::makePluginOfWrapper(c.wrapper);
        if (c.hook)
            processor->getAutomationPoints().attachWrapper();
        processor->getEngine().setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE, c.setting);
        EXPECT_EQ(processor->hasNativeAutomationHook(), c.hook);
        EXPECT_EQ(processor->getEffectiveMode(), c.expected);
    }
}

TEST(LoudnessGainChangeWrite, NativeModeAppendsOnePointPerChangedBlockAtItsLastSample)
{
    const auto processor = test::makePluginOfWrapper(juce::AudioProcessor::wrapperType_VST3);
    processor->stopTimer();
    auto& points = processor->getAutomationPoints();
    points.attachWrapper();
    auto& engine = processor->getEngine();
    engine.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE,
                  LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_NATIVE);
    processor->getUndoManager().clearUndoHistory();
    auto& value = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    GestureCounter counter;
    value.addListener(&counter);

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        float gainDb;
        int offset;
        bool playing;
        bool point;        // whether the block writes one
        float writtenDb;   // the value written (and held)
        int writtenOffset; // the point's offset
    };
    const Step steps[] = {
        {-3.0f, 511, true, true, -3.0f, 511},   // the first block always writes
        {-3.0f, 511, true, false, -3.0f, 0},    // unchanged
        {-3.0005f, 511, true, false, -3.0f, 0}, // 0.0005 dB writes nothing
        {-3.004f, 255, true, false, -3.0f, 0},  // the same 0.01 dB step
        {-3.01f, 99, true, true, -3.01f, 99},   // moved by a step
        {-40.0f, 0, true, true, -35.0f, 0},     // the range's end
        {12.345f, -5, true, true, 12.35f, 0},   // snapped; a negative offset is 0
        {-6.0f, 511, false, false, 0.0f, 0},    // host stopped: 0 dB, silently
        {-6.0f, 511, true, true, -6.0f, 511},   // playing again: the memory was dropped
        {nan, 10, true, true, 0.0f, 10},        // an undefined gain is 0 dB
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(juce::String(step.gainDb) + " dB at " + juce::String(step.offset));
        points.clear();
        processor->writeGainChange(step.gainDb, step.offset, step.playing);
        ASSERT_EQ(points.get().size(), step.point ? 1u : 0u);
        if (step.point)
        {
            const auto& point = points.get().front();
            EXPECT_EQ(point.parameterIndex, value.getParameterIndex());
            EXPECT_FLOAT_EQ(point.value, value.convertTo0to1(step.writtenDb));
            EXPECT_EQ(point.sampleOffset, step.writtenOffset);
        }
        EXPECT_NEAR(value.get(), step.writtenDb, 1.0e-4f);
        EXPECT_NEAR(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), step.writtenDb, 1.0e-4f);
        EXPECT_FALSE(processor->isPending());
        processor->timerCallback();
    }
    EXPECT_EQ(counter.values, 0) << "native writes never notify through the parameter";
    EXPECT_EQ(counter.begun, 0);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
    value.removeListener(&counter);
}

TEST(LoudnessGainChangeWrite, NativeBlockWritesItsPointAtTheLastSample)
{
    const auto processor = test::makePluginOfWrapper(juce::AudioProcessor::wrapperType_VST3);
    processor->getAutomationPoints().attachWrapper();
    auto& engine = processor->getEngine();
    engine.setContourStandInLatency(0);
    engine.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE,
                  LoudnessGainChangeWriteFeature::GAIN_CHANGE_WRITE_MODE_NATIVE);
    test::prepareLikeAHost(*processor, 48000.0, 300);
    test::FakePlayHead head;
    head.playing = true;
    head.timeInSamples = 0;
    processor->setPlayHead(&head);

    juce::AudioBuffer<float> buffer(test::blockChannels(*processor), 300);
    buffer.clear();
    juce::MidiBuffer midi;
    auto& points = processor->getAutomationPoints();
    processor->processBlock(buffer, midi);
    ASSERT_EQ(points.get().size(), 1u);
    EXPECT_EQ(points.get().front().sampleOffset, 299);

    points.clear();
    head.playing = false;
    processor->processBlock(buffer, midi);
    EXPECT_TRUE(points.get().empty()) << "stopped";
    processor->setPlayHead(nullptr);
}
} // namespace ryx
