// The learnt compensation gain against the hops that run beside its switch: a hop between the
// learn switch's change and its handler must not lose the learnt value (nor swallow the restart
// of a mode change), also while another thread runs hops all the time; and the gain the GUI
// shows while learning and after it.

#include "engine/LimiterProcessRig.h"
#include "support/TestConstants.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace ryx;

namespace
{
using ryx::test::second;

/** A linked integrated output meter that has measured 2 s of a -24 dBFS tone (about -27 LUFS). */
struct LimiterLearningMeter
{
    LimiterLearningMeter()
    {
        meter.init(1, ryx::test::rate, LOUDNESS_WINDOW_INTEGRATED, 512, juce::AudioChannelSet::mono(),
                   nullptr);
        meter.setKindMask(1 << LOUDNESS_WINDOW_INTEGRATED);
        const float amplitude = std::pow(10.0f, -24.0f / 20.0f);
        std::vector<float> block(512);
        for (int start = 0; start < 2 * second; start += 512)
        {
            for (int i = 0; i < 512; ++i)
                block[static_cast<size_t>(i)] =
                    std::sin(static_cast<float>(start + i) * 6264.336f / 48000.0f) * amplitude;
            meter.addFrames(0, block.data(), 512);
        }
    }
    float measured() const { return meter.getValue(0, LOUDNESS_WINDOW_INTEGRATED, false); }

    LoudnessMeter meter;
};

LoudnessLimiterCompensationFeature& compensationOf(Loudness& engine)
{
    return engine;
}

/** Runs `hop` on its own thread until it goes out of scope. */
class LimiterHopThread
{
public:
    template <class Hop>
    explicit LimiterHopThread(Hop hop)
        : thread(
              [this, hop]() mutable
              {
                  while (!stop.load())
                  {
                      hop();
                      hops.fetch_add(1);
                  }
              })
    {
    }
    ~LimiterHopThread()
    {
        stop = true;
        thread.join();
    }
    /** Waits until `count` more hops have run. */
    void waitForHops(int count) const
    {
        const int seen = hops.load();
        while (hops.load() < seen + count)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> hops{0};
    std::thread thread;
};

/** An engine learning per channel (integrated, not linked) against the meter in mode 1. */
void startLearning(Loudness& engine, float target)
{
    engine.setChannelLink(LOUDNESS_ALGORITHM_INTEGRATED, false);
    engine.setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, 1);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, target);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    engine.setCompensationLearn(true);
}
} // namespace

TEST(LimiterCompensationLearning, AHopBetweenTheSwitchAndItsHandlerKeepsTheCommitAndTheRestart)
{
    LimiterLearningMeter output;
    ASSERT_TRUE(std::isfinite(output.measured()));
    Loudness engine;
    auto& feature = compensationOf(engine);
    startLearning(engine, -20.0f);
    ASSERT_TRUE(feature.updateCompensationGainDeltaDb(engine, output.meter));
    const float learnt = feature.learnState.liveGainDeltaDb;
    EXPECT_NEAR(learnt, -20.0f - output.measured(), 0.01f);

    // Learning switched off: the store changes first (no handler for a transient change), a hop
    // runs, then the handler.
    engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false, true);
    EXPECT_FALSE(feature.updateCompensationGainDeltaDb(engine, output.meter));
    feature.compensationLearnChanged(engine);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), learnt);
    EXPECT_FALSE(feature.learnState.learnEnabled);

    // A mode change while learning restarts the run from 0, also with a hop in between.
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    engine.setCompensationLearn(true);
    ASSERT_TRUE(feature.updateCompensationGainDeltaDb(engine, output.meter));
    const int runs = feature.learnState.learnRun;
    engine.setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, 0, true);
    feature.updateCompensationGainDeltaDb(engine, output.meter);
    feature.compensationModeChanged(engine);
    EXPECT_EQ(feature.learnState.learnRun, runs + 1);
    EXPECT_EQ(feature.learnState.compensationMode, 0);
    EXPECT_FLOAT_EQ(feature.learnState.liveGainDeltaDb, 0.0f);
    EXPECT_TRUE(feature.learnState.learnEnabled);
}

TEST(LimiterCompensationLearning, LockWhileAnotherThreadRunsHopsKeepsTheLearntValueEveryTime)
{
    LimiterLearningMeter output;
    Loudness engine;
    auto& feature = compensationOf(engine);
    startLearning(engine, -20.0f);
    const float expected = -20.0f - output.measured();
    ASSERT_LT(std::abs(expected), 12.0f);

    LimiterHopThread audio([&] { feature.updateCompensationGainDeltaDb(engine, output.meter); });

    constexpr int runs = 1000;
    int lost = 0;
    for (int run = 0; run < runs; ++run)
    {
        engine.setCompensationLearn(true);
        // Wait for a hop that learns the value (a run starts at 0).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!LoudnessParams::equalUI(feature.learnState.liveGainDeltaDb, expected) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(LoudnessParams::equalUI(feature.learnState.liveGainDeltaDb, expected)) << "run " << run;
        // Let some hops run with learning on, then lock.
        audio.waitForHops(2);
        engine.setCompensationLearn(false);
        if (!LoudnessParams::equalUI(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB),
                                     expected))
            ++lost;
        engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    }
    EXPECT_EQ(lost, 0) << "of " << runs << " locks";
}

TEST(LimiterCompensationLearning, TheDisplayedGainIsTheLiveOneWhileLearningAndTheStoredOneAfter)
{
    LimiterLearningMeter output;
    Loudness engine;
    auto& feature = compensationOf(engine);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, -3.25f);
    EXPECT_FLOAT_EQ(engine.getDisplayedCompensationGainDeltaDb(), -3.25f);

    // A run starts at 0 whatever is stored, and shows what it learns.
    engine.setChannelLink(LOUDNESS_ALGORITHM_INTEGRATED, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, -20.0f);
    engine.setCompensationLearn(true);
    EXPECT_FLOAT_EQ(engine.getDisplayedCompensationGainDeltaDb(), 0.0f);
    ASSERT_TRUE(feature.updateCompensationGainDeltaDb(engine, output.meter));
    const float live = feature.learnState.liveGainDeltaDb;
    EXPECT_FLOAT_EQ(engine.getDisplayedCompensationGainDeltaDb(), live);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), -3.25f);

    engine.setCompensationLearn(false);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), live);
    EXPECT_FLOAT_EQ(engine.getDisplayedCompensationGainDeltaDb(), live);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 1.5f);
    EXPECT_FLOAT_EQ(engine.getDisplayedCompensationGainDeltaDb(), 1.5f);
}

TEST(LimiterCompensationLearning, LockWhileTheEngineProcessesOnAnotherThreadStoresTheLearntGain)
{
    // The whole chain: blocks of a steady programme on an audio thread, Lock on this one.
    ryx::test::LimiterRig rig(512, 0, 0);
    rig->setChannelLink(LOUDNESS_ALGORITHM_INTEGRATED, true);
    rig->setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, 1);
    rig->setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, -14.0f);
    rig.prepare(2, 512);
    const ryx::test::Planar block{ryx::test::steadyNoise(512, 31, 0.05f),
                                  ryx::test::steadyNoise(512, 32, 0.05f)};

    LimiterHopThread audio([&] { rig.render(block, 512); });
    auto& feature = compensationOf(*rig);
    for (int run = 0; run < 20; ++run)
    {
        rig->setCompensationLearn(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (LoudnessParams::equalUI(feature.learnState.liveGainDeltaDb, 0.0f) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(LoudnessParams::equalUI(feature.learnState.liveGainDeltaDb, 0.0f)) << "run " << run;
        rig->setCompensationLearn(false);
        const float stored = rig->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
        EXPECT_FALSE(LoudnessParams::equalUI(stored, 0.0f)) << "run " << run;
        EXPECT_TRUE(LoudnessParams::equalUI(stored, feature.learnState.liveGainDeltaDb)) << "run " << run;
        rig->setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    }
}
