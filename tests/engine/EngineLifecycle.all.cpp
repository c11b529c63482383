// The engine object: construction and destruction with the per-user settings file, state
// notifications, suspension guards and the capture-run clock.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using namespace ryx;

namespace
{
// Checks what an engine does at the edges of its life and around its audio callback. A recorder or
// a second engine observes what construction, state changes and destruction leave behind, while
// other tests use a guard, a clock reading or a known ramp to observe a running engine. Objects
// that the engine still uses while it is being destroyed are declared before it, so scope order
// matters here. The recorder keeps each change as an old and new state pair, which exposes both
// repeated notifications and wrong transitions.
struct StateRecorder : LoudnessListener
{
    std::vector<std::pair<int, int>> playback, optimization;
    void playbackStateChanged(int o, int n) override { playback.emplace_back(o, n); }
    void optimizationStateChanged(int o, int n) override { optimization.emplace_back(o, n); }
};
} // namespace

TEST(EngineLifecycle, SettingsAreWrittenOnDestructionAndReadByTheNextEngine)
{
    // Declared outside the block because the file is examined after the engine is gone.
    juce::File settings;
    {
        Loudness engine;
        settings = engine.getGlobalSettingsFile();
        // Removes what an earlier engine may have left, so the file found after the block cannot
        // be an old one.
        settings.deleteFile();
        engine.setExportPattern("%filename%-engine-test");
    }
    ASSERT_TRUE(settings.existsAsFile());
    EXPECT_TRUE(settings.getFullPathName().startsWith(
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName()));
    Loudness next;
    EXPECT_EQ(next.getExportPattern(), juce::String("%filename%-engine-test"));
    // The file is shared by all engines of this user and is written again when this one is
    // destroyed. Putting the default back keeps the test pattern out of later tests.
    next.setExportPattern(LoudnessGlobals::defaultExportPattern);
}

TEST(EngineLifecycle, StateChangesNotifyOnlyOnChange)
{
    // Has to outlive the engine, which still notifies it from its destructor.
    StateRecorder recorder;
    {
        Loudness engine;
        engine.addListener(&recorder);
        engine.setPlaybackState(2);
        // The same state again must add no entry, so only 0 to 2 and 2 to 1 are recorded.
        engine.setPlaybackState(2);
        engine.setPlaybackState(1);
        engine.setOptimizationState(2);
        engine.setOptimizationState(2);
        EXPECT_TRUE(engine.isStopped());
        EXPECT_EQ(recorder.playback, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
        EXPECT_EQ(recorder.optimization, (std::vector<std::pair<int, int>>{{0, 2}}));
        // Emptied so that the check after the block sees only what destruction adds, the step from
        // 2 to 3.
        recorder.optimization.clear();
        // Destruction reports the end state 3 through the listeners still registered.
    }
    EXPECT_EQ(recorder.optimization, (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST(EngineLifecycle, NestedSuspendGuardsWaitOnce)
{
    Loudness engine;
    {
        Loudness::SuspendGuard outer(engine);
        EXPECT_EQ(engine.getSuspendCount(), 1);
        // Another thread now holds the DSP mutex: a nested guard must not wait for it.
        std::atomic<bool> held{false}, release{false};
        std::thread holder(
            [&]
            {
                const std::lock_guard<std::mutex> lock(engine.getDspMutex());
                // Set only once the mutex is locked. The main thread waits for it, as an inner
                // guard made earlier would meet a free mutex and prove nothing.
                held = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            // The holder lets go only after this guard is gone, so a guard that waited for the
            // mutex would hang the test.
            Loudness::SuspendGuard inner(engine);
            EXPECT_EQ(engine.getSuspendCount(), 2);
        }
        release = true;
        holder.join();
        // Ending the inner guard takes back only its own count, so the engine stays suspended
        // until the outer one ends.
        EXPECT_EQ(engine.getSuspendCount(), 1);
    }
    EXPECT_EQ(engine.getSuspendCount(), 0);
}

TEST(EngineLifecycle, CaptureClockAdvancesByProcessedAudio)
{
    // Declared before the engine so that the option is already in place when the engine is
    // constructed.
    const ScopedCommandLineForTesting commandLine({"--capture"});
    Loudness engine;
    engine.prepareToPlay(48000.0, 480, 2, 2);
    const double before = engine.getTimeMs();
    // Real time passes but no audio is processed, so the clock must stand still.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_DOUBLE_EQ(engine.getTimeMs(), before);

    juce::AudioBuffer<float> input(2, 480), output(2, 480);
    input.clear();
    // Each block is 480 samples at 48000 Hz, which is 10 ms, so three blocks move the clock by 30
    // ms.
    for (int block = 0; block < 3; ++block)
        engine.process(2, 2, input, input, output, block * 480, false);
    EXPECT_DOUBLE_EQ(engine.getTimeMs() - before, 30.0);
}

TEST(EngineLifecycle, BlockEntryDelaysInputToOutputByTheLatency)
{
    Loudness engine;
    engine.prepareToPlay(44100.0, 64, 2, 3);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 1);
    // Read after the output type is set, so that it describes the configuration that is actually
    // processed.
    const int latency = engine.getLatencySamples();
    // Enough blocks to see more than 192 delayed samples after the initial silence. A latency of
    // 100 gives 1 + 4 = 5 blocks, or 320 samples, of which 220 carry input.
    const int blocks = latency / 64 + 4;
    juce::AudioBuffer<double> input(2, 64), output(3, 64);
    for (int block = 0; block < blocks; ++block)
    {
        // A ramp gives each sample its own value, so a delay wrong by one sample shows. It starts
        // at 0.01 rather than 0 to stand out from silence, and the second channel is doubled to
        // reveal swapped channels.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                input.setSample(c, i, 0.01 * (block * 64 + i + 1) * (c + 1));
        // The third output has no input of its own. Filling it with 1 shows that processing really
        // writes zeros there.
        for (int i = 0; i < 64; ++i)
            output.setSample(2, i, 1.0);
        engine.process(2, 3, input, input, output, block * 64, false);
        for (int i = 0; i < 64; ++i)
        {
            // The stream position this output sample came from. It is negative during the first
            // latency samples, where silence is expected. The comparison can be exact because the
            // expected value repeats the arithmetic that made the input.
            const int source = block * 64 + i - latency;
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(output.getSample(c, i), source < 0 ? 0.0 : 0.01 * (source + 1) * (c + 1));
            EXPECT_EQ(output.getSample(2, i), 0.0);
        }
    }
}
