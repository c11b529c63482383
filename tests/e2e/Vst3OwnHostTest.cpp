// The built Ryx Quelvano VST3 under a host of our own (Vst3TestHost.h): the native gain-change
// write-back reaches the host's output parameter changes, and damaged states neither crash the
// plug-in nor stop its audio.

#include "e2e/Vst3TestHost.h"

#include <ryx_loudness/framework/LoudnessParamTables.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <support/StateDamage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using ryx::test::vst3::Plugin;

juce::File quelvanoBundle()
{
    return juce::File(RYX_QUELVANO_VST3);
}

/** A tone whose level swells and falls over a few seconds, so the applied gain keeps moving. */
float swellingTone(std::int64_t sample)
{
    const double t = static_cast<double>(sample) / 48000.0;
    const double level = 0.02 + 0.4 * (0.5 + 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 0.7 * t));
    return static_cast<float>(level * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * t));
}

/** The host range of a float parameter of the gain product's plug-in. */
juce::NormalisableRange<float> hostRangeOf(int floatSlot)
{
    for (const auto& p : ryx::LoudnessParamTables::getHostParams(ryx::ProductKind::gain, false))
        if (p.kind == ryx::PLUGIN_PARAM_KIND_FLOAT && p.index == floatSlot)
            return ryx::LoudnessHostParameters::makeFloatRange(p.min, p.max, p.step, p.skewCentre,
                                                               p.symmetric);
    return {};
}

/** A dB value as the write-back snaps it: limited to -35 to 35, rounded to 0.01 dB. */
float snappedDb(float db)
{
    return juce::NormalisableRange<float>(-35.0f, 35.0f, 0.01f).snapToLegalValue(db);
}

std::optional<Steinberg::Vst::ParamID> floatParameter(Plugin& plugin, int slot)
{
    return plugin.findParameter(ryx::PluginParams::getFloatParamName(slot));
}

void setParameter(Plugin& plugin, Steinberg::Vst::ParamID id, double normalised)
{
    Steinberg::int32 index = 0, point = 0;
    plugin.inputChanges.addParameterData(id, index)->addPoint(0, normalised, point);
}
} // namespace

TEST(Vst3OwnHost, NativeWriteBackIsOnePointAtTheLastSampleOfEachChangedBlock)
{
    Plugin plugin(quelvanoBundle());
    ASSERT_TRUE(plugin.ok()) << plugin.error;
    const auto write = floatParameter(plugin, ryx::PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    const auto reduction = floatParameter(plugin, ryx::PLUGIN_PARAM_FLOAT_GAIN_REDUCTION);
    const auto gain = floatParameter(plugin, ryx::PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    const auto mode = plugin.findParameter(
        ryx::PluginParams::getIntParamName(ryx::PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE));
    ASSERT_TRUE(write && reduction && gain && mode);
    const auto writeRange = hostRangeOf(ryx::PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    const auto reductionRange = hostRangeOf(ryx::PLUGIN_PARAM_FLOAT_GAIN_REDUCTION);
    ASSERT_TRUE(plugin.start(48000.0, 512));
    setParameter(plugin, *mode, 0.5); // 1 of 0..2: native

    // Blocks of several lengths while the gain moves; the engine reports the gain it applied
    // through "gainReduction" (JUCE's own reporting, at offset 0).
    const int sizes[] = {512, 100, 1, 333, 512, 64};
    std::optional<float> written, applied;
    int changedBlocks = 0;
    for (int block = 0; block < 400; ++block)
    {
        const int n = sizes[block % 6];
        if (block % 25 == 10)
            setParameter(plugin, *gain, 0.5 + 0.08 * std::sin(0.3 * block));
        plugin.process(n, true, swellingTone);
        if (const auto* reported = plugin.outputChanges.find(*reduction);
            reported != nullptr && !reported->points.empty())
            applied =
                snappedDb(reductionRange.convertFrom0to1(static_cast<float>(reported->points.back().second)));
        const auto* queue = plugin.outputChanges.find(*write);
        const bool moved =
            applied.has_value() && (!written.has_value() || std::abs(*applied - *written) > 0.015f);
        SCOPED_TRACE("block " + juce::String(block) + " of " + juce::String(n));
        if (queue == nullptr || queue->points.empty())
        {
            EXPECT_FALSE(moved) << "the gain moved to " << *applied << " dB without a point";
            continue;
        }
        ASSERT_EQ(queue->points.size(), 1u);
        EXPECT_EQ(queue->points[0].first, n - 1);
        const float db = writeRange.convertFrom0to1(static_cast<float>(queue->points[0].second));
        if (written.has_value())
        {
            EXPECT_GE(std::abs(db - *written), 0.001f) << "a point without a change";
        }
        if (applied.has_value())
        {
            EXPECT_NEAR(db, *applied, 0.011f);
        }
        written = db;
        ++changedBlocks;
    }
    EXPECT_GT(changedBlocks, 30);

    // Stopped: no points; playing again: the first block writes again.
    for (int block = 0; block < 10; ++block)
    {
        plugin.process(512, false, swellingTone);
        EXPECT_EQ(plugin.outputChanges.find(*write), nullptr) << "stopped, block " << block;
    }
    plugin.process(512, true, swellingTone);
    const auto* again = plugin.outputChanges.find(*write);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->points.size(), 1u);

    // Compatibility and disabled mode write nothing into the block.
    for (const double other : {1.0, 0.0})
    {
        setParameter(plugin, *mode, other);
        for (int block = 0; block < 30; ++block)
        {
            if (block % 5 == 0)
                setParameter(plugin, *gain, 0.5 + 0.1 * std::sin(block));
            plugin.process(512, true, swellingTone);
            EXPECT_EQ(plugin.outputChanges.find(*write), nullptr) << "mode " << other << ", block " << block;
        }
    }
}

TEST(Vst3OwnHost, DamagedStatesNeitherCrashNorStopTheAudio)
{
    Plugin plugin(quelvanoBundle());
    ASSERT_TRUE(plugin.ok()) << plugin.error;
    ASSERT_TRUE(plugin.start(48000.0, 256));
    plugin.process(256, true, swellingTone);
    const auto good = plugin.getState();
    ASSERT_GT(good.getSize(), 9u);
    const auto goodXml =
        juce::AudioProcessor::getXmlFromBinary(good.getData(), static_cast<int>(good.getSize()));
    ASSERT_NE(goodXml, nullptr);

    for (const auto& damaged : ryx::test::makeDamagedStates(good, 3000, 3000))
    {
        SCOPED_TRACE(damaged.description);
        plugin.setState(damaged.block);
        ASSERT_EQ(plugin.process(256, true, swellingTone), Steinberg::kResultOk);
        for (std::size_t i = 0; i < plugin.outputLeft.size(); ++i)
            ASSERT_TRUE(std::isfinite(plugin.outputLeft[i]) && std::isfinite(plugin.outputRight[i]))
                << "sample " << i;
    }

    // The good state still restores as it was saved.
    ASSERT_EQ(plugin.setState(good), Steinberg::kResultOk);
    const auto after = plugin.getState();
    const auto afterXml =
        juce::AudioProcessor::getXmlFromBinary(after.getData(), static_cast<int>(after.getSize()));
    ASSERT_NE(afterXml, nullptr);
    EXPECT_TRUE(afterXml->isEquivalentTo(goodXml.get(), false));
}
