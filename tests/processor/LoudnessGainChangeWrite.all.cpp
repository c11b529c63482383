// The gain-change write-back: compatibility mode sends the newest value from the timer inside
// one gesture and returns to 0 dB when the host stops; disabled mode holds 0 dB; the
// standalone programs have no write-back.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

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
} // namespace ryx
