// The built-in preset list of each product: "Full Reset" first, every entry applies and is
// found again by the match.

#include <ryx_loudness/framework/LoudnessPresets.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Applies each built-in preset after the first on top of entry 0 and asks the match for its
// position. The host opens the settings before the test reads the list and closes them on
// destruction.
class BuiltInHost : public LoudnessPresetsHost
{
public:
    BuiltInHost() { globals.openSettings(); }
    ~BuiltInHost() override { globals.closeSettings(); }
    LoudnessParams& getPresetParams() override { return params; }
    PluginGlobals& getPresetGlobals() override { return globals; }
    void runWithProcessingSuspended(const std::function<void()>& task) override { task(); }

    LoudnessParams params;
    PluginGlobals globals{"Ryx Built-in Presets Test", PluginGlobals::BuiltInTexts::fromEmbeddedResources()};
    // Declared last, so it is destroyed before the parameters and settings it reaches through the
    // host.
    LoudnessPresets<0> presets{this};
};

TEST(LoudnessPresetsBuiltIn, EveryEntryAppliesAndMatches)
{
    BuiltInHost host;
    const auto* list = host.globals.getPresets()["presets"].getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->size(), 1);
    EXPECT_EQ((*list)[0]["name"].toString(), LoudnessPresets<0>::fullResetName);
    for (int i = 1; i < list->size(); ++i)
    {
        // Entry 0 first, so nothing set by the previous entry can help this one match.
        host.presets.applyPreset((*list)[0], false);
        host.presets.applyPreset((*list)[i], false);
        // Any position above 0 passes; it need not be entry i itself.
        EXPECT_GT(host.presets.findMatchingPreset(), 0) << (*list)[i]["name"].toString();
    }
}
} // namespace
} // namespace ryx
