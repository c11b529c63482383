// The engine as the owner of its preset and theme stores: presets apply to the engine's own
// parameters with its block processing suspended (no block reaches the engine meanwhile, the
// audio passes through unchanged), and are found again by the match.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace ryx;

TEST(EnginePresets, BuiltInPresetsApplyToTheEngineAndMatch)
{
    Loudness engine;
    auto& presets = static_cast<LoudnessPresets<0>&>(engine);
    const auto* list = engine.getPresets()["presets"].getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->size(), 1);
    for (int i = 1; i < list->size(); ++i)
    {
        presets.applyPreset((*list)[0], false);
        presets.applyPreset((*list)[i], false);
        EXPECT_EQ(presets.findMatchingPreset(), i + 1) << (*list)[i]["name"].toString();
    }
}

TEST(EnginePresets, PresetTasksRunWithTheBlockProcessingSuspended)
{
    Loudness engine;
    int countInside = -1;
    engine.runWithProcessingSuspended([&] { countInside = engine.getSuspendCount(); });
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(engine.getSuspendCount(), 0);
}

namespace
{
/** An audio thread that streams a ramp through the engine and checks every block that ran while
    the test's guarded section (`section` odd) lasted from its start to its end. */
class SuspensionProbe
{
public:
    static constexpr int channels = 2;
    static constexpr int block = 256;

    explicit SuspensionProbe(Loudness& engineToProbe)
        : engine(engineToProbe)
        , thread([this] { run(); })
    {
    }

    ~SuspensionProbe()
    {
        stop.store(true);
        thread.join();
    }

    /** Runs `task` inside a suspension and lets the audio thread finish `blocks` whole blocks
        inside it, before and after the task. */
    void whileSuspended(int blocks, const std::function<void()>& task)
    {
        engine.runWithProcessingSuspended(
            [&]
            {
                section.fetch_add(1);
                waitForBlocksInside(blocks);
                task();
                waitForBlocksInside(blocks);
                section.fetch_add(1);
            });
    }

    std::atomic<int> blocksInside{0};
    std::atomic<int> blocksThatAdvanced{0};     // the engine's processed-samples count moved
    std::atomic<int> blocksNotPassedThrough{0}; // output differs from the input

private:
    void waitForBlocksInside(int blocks)
    {
        const int target = blocksInside.load() + blocks;
        while (blocksInside.load() < target)
            std::this_thread::yield();
    }

    void run()
    {
        juce::AudioBuffer<float> in(channels, block), out(channels, block);
        float phase = 0.0f;
        while (!stop.load())
        {
            for (int k = 0; k < block; ++k, phase += 0.001f)
                for (int c = 0; c < channels; ++c)
                    in.setSample(c, k, 0.5f * std::sin(phase * static_cast<float>(c + 1)) + 0.01f);
            out.clear();
            const int before = section.load();
            const auto samplesBefore = engine.processedSamples.load();
            engine.process(channels, channels, in, in, out, -1, false);
            const auto samplesAfter = engine.processedSamples.load();
            if (before % 2 == 0 || section.load() != before)
                continue;
            ++blocksInside;
            if (samplesAfter != samplesBefore)
                ++blocksThatAdvanced;
            for (int c = 0; c < channels; ++c)
                if (std::memcmp(in.getReadPointer(c), out.getReadPointer(c), sizeof(float) * block) != 0)
                {
                    ++blocksNotPassedThrough;
                    break;
                }
        }
    }

    Loudness& engine;
    std::atomic<int> section{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};
} // namespace

TEST(EnginePresets, NoBlockReachesTheEngineWhilePresetsApplyOrParametersReset)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, SuspensionProbe::block, SuspensionProbe::channels,
                         SuspensionProbe::channels);
    auto& presets = static_cast<LoudnessPresets<0>&>(engine);
    const auto* list = engine.getPresets()["presets"].getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->size(), 1);

    SuspensionProbe probe(engine);
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round)
    {
        const auto& preset = (*list)[round % list->size()];
        // Racing without the test's section too: the apply's own suspension alone.
        presets.applyPreset(preset, false);
        probe.whileSuspended(3, [&] { presets.applyPreset(preset, false); });
        probe.whileSuspended(3, [&] { engine.resetParams(true, false, false); });
    }
    EXPECT_GE(probe.blocksInside.load(), rounds * 2 * 6);
    EXPECT_EQ(probe.blocksThatAdvanced.load(), 0);
    EXPECT_EQ(probe.blocksNotPassedThrough.load(), 0);
    EXPECT_EQ(engine.getSuspendCount(), 0);
}
