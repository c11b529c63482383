// Loads the built Ryx Quelvano VST3 bundle through JUCE's own VST3 hosting code, prepares it
// and processes audio.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadQuelvano(juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, RYX_QUELVANO_VST3);
    if (types.isEmpty())
    {
        error = "no plug-in type found in " + juce::String(RYX_QUELVANO_VST3);
        return {};
    }
    return format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
}
} // namespace

TEST(Vst3Host, DescribesTheProduct)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, RYX_QUELVANO_VST3);
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->name, "Ryx Quelvano");
    EXPECT_EQ(types[0]->manufacturerName, "Ryx Software");
    EXPECT_EQ(types[0]->version, "5.5.6");
    EXPECT_TRUE(types[0]->category.contains("EQ"));
    EXPECT_FALSE(types[0]->isInstrument);
}

TEST(Vst3Host, PreparesAndProcessesABlock)
{
    juce::String error;
    auto plugin = loadQuelvano(error);
    ASSERT_NE(plugin, nullptr) << error;

    plugin->setPlayConfigDetails(2, 2, 48000.0, 512);
    plugin->prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i, 0.25f * std::sin(0.05f * float(i + block * 512)));
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    }
    plugin->releaseResources();
}
