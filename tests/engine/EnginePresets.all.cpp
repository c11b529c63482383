// The engine as the owner of its preset and theme stores: presets apply to the engine's own
// parameters with its block processing suspended, and are found again by the match.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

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
