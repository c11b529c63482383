// Contour product: an entry holding both targetSPL and quelvanoV3 applies both in map order.

#include "LoudnessPresetsTestHost.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
TEST(LoudnessPresetsGainMode, BothSPLKeysApplyInMapOrder)
{
    test::PresetsTestHost host(R"([{"name": "P", "options": {"version": 2},
                                   "parametersFloat": {"targetSPL": 79, "quelvanoV3": 0}}])");
    host.params.setInt(45, 2);
    host.params.setFloat(143, 83.0f);
    host.presets.applyPreset(host.presetAt(0), true);
    EXPECT_FLOAT_EQ(host.params.getFloat(144), 83.0f);
    EXPECT_FALSE(LoudnessPresets<0>::getSkippedGainParam(
        juce::JSON::parse(R"({"targetSPL": 1, "quelvanoV3": 2})"), 2));
}
} // namespace
} // namespace ryx
