// Loads the built Ryx Quelvano VST3 bundle through JUCE's own VST3 hosting code: its parameters
// by name and range, audio with the reported latency, and automation.

#include <ryx_loudness/framework/PluginParams.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace
{
// Returns null with the reason in error when nothing can be loaded, so callers assert on the
// pointer and print error. The format object may go at return because the instance it created
// lives on without it.
std::unique_ptr<juce::AudioPluginInstance> loadQuelvano(juce::String& error)
{
    juce::VST3PluginFormat format;
    // The array owns the descriptions and deletes them at return, so nothing may keep types[0]
    // beyond this function.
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
    // Fatal on failure, because the lines below dereference types[0] and an empty OwnedArray gives
    // null for it.
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->name, "Ryx Quelvano");
    EXPECT_EQ(types[0]->manufacturerName, "Ryx Software");
    EXPECT_EQ(types[0]->version, "5.5.6");
    // A VST3 category can join several words into one text, so this looks for the word inside it
    // instead of comparing the whole.
    EXPECT_TRUE(types[0]->category.contains("EQ"));
    EXPECT_FALSE(types[0]->isInstrument);
}

TEST(Vst3Host, PreparesAndProcessesABlock)
{
    juce::String error;
    auto plugin = loadQuelvano(error);
    ASSERT_NE(plugin, nullptr) << error;

    // Stereo in and out has to be set before prepareToPlay, and it matches the two channels of the
    // buffer below.
    plugin->setPlayConfigDetails(2, 2, 48000.0, 512);
    plugin->prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // processBlock works in place, so the buffer is refilled for each block. The index runs on
        // across blocks: block 1 starts at sample 512, which keeps the sine free of jumps at block
        // borders.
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

namespace
{
// Compares the whole name and returns the first match, or null. The plug-in keeps ownership of the
// parameter.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(128) == name)
            return parameter;
    return nullptr;
}

// Reads the number at the start of the displayed text, so a unit after it does no harm: "-24.0 dB"
// would give -24. The value stays normalised, 0 to 1, on the way in.
float textValue(juce::AudioProcessorParameter& parameter, float normalised)
{
    return parameter.getText(normalised, 64).getFloatValue();
}

/** Runs `blocks` blocks of `blockSize` with a unit impulse at the first sample of the first
    block and returns the left output channel. */
std::vector<float> impulseResponse(juce::AudioPluginInstance& plugin, int blockSize, int blocks)
{
    // Input and output share one buffer, so it needs the larger of the two channel counts: 4
    // inputs and 2 outputs need 4 channels.
    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block)
    {
        // The buffer still holds the last block's output, which would otherwise be fed back in as
        // input.
        buffer.clear();
        // Channels beyond the first two stay silent, so the response comes from the first pair
        // alone.
        if (block == 0)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, 0, 1.0f);
        plugin.processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back(buffer.getSample(0, i));
    }
    return out;
}
} // namespace

TEST(Vst3Host, ShowsTheParametersByNameAndRange)
{
    juce::String error;
    auto plugin = loadQuelvano(error);
    ASSERT_NE(plugin, nullptr) << error;
    // A lower bound of 127, so further parameters do not fail the test.
    EXPECT_GE(plugin->getParameters().size(), 67 + 29 + 31);

    struct Expected
    {
        const char* id;
        float min, max;
    };
    for (const auto& e : {Expected{"dryWet", 0.0f, 100.0f}, Expected{"inputGainV2", -24.0f, 24.0f},
                          Expected{"bpm", 60.0f, 200.0f}, Expected{"referenceSPL", 20.0f, 120.0f}})
    {
        // The host shows names, not IDs, so the slot is looked up by ID and its name then leads to
        // the hosted parameter.
        int slot = 0;
        while (slot < ryx::kPluginParamFloatCount &&
               juce::String(ryx::PluginParams::getFloatParamId(slot)) != e.id)
            ++slot;
        const juce::String name = ryx::PluginParams::getFloatParamName(slot);
        SCOPED_TRACE(name);
        auto* parameter = findParameter(*plugin, name);
        ASSERT_NE(parameter, nullptr);
        // Normalised 0 and 1 must display the ends of the range, for inputGainV2 -24 and 24.
        EXPECT_NEAR(textValue(*parameter, 0.0f), e.min, 0.01f);
        EXPECT_NEAR(textValue(*parameter, 1.0f), e.max, 0.01f);
    }
    auto* units =
        findParameter(*plugin, ryx::PluginParams::getIntParamName(ryx::PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getText(0.0f, 16), "0");
    EXPECT_EQ(units->getText(1.0f, 16), "2");
}

TEST(Vst3Host, ImpulseComesOutAtTheReportedLatency)
{
    juce::String error;
    auto plugin = loadQuelvano(error);
    ASSERT_NE(plugin, nullptr) << error;
    constexpr int blockSize = 512;
    plugin->prepareToPlay(48000.0, blockSize);
    // The plug-in reports a new latency through an asynchronous component restart.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    // Read only after the dispatch loop has run; before that it could still be the old value.
    const int latency = plugin->getLatencySamples();
    ASSERT_GE(latency, 0);

    // Division rounds down, so three extra blocks leave more than two whole blocks after the
    // impulse. A latency of 1000 gives 1 + 3 = 4 blocks, or 2048 samples.
    const auto out = impulseResponse(*plugin, blockSize, latency / blockSize + 3);
    // The small threshold skips rounding residue, and the index of the first louder sample must
    // equal the latency exactly.
    const auto first = std::find_if(out.begin(), out.end(), [](float v) { return std::abs(v) > 1.0e-6f; });
    ASSERT_NE(first, out.end()) << "no output at all";
    EXPECT_EQ(static_cast<int>(first - out.begin()), latency);
    plugin->releaseResources();
}

namespace
{
/** The plug-in's own block inside the state JUCE's host keeps (the component's state). */
juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
{
    // Stays empty when the host's block holds no readable XML or no IComponent child; xmlOfBlock
    // then gives null and the caller's assertion fails.
    juce::MemoryBlock state;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                                static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            state.fromBase64Encoding(component->getAllSubText());
    return state;
}

std::unique_ptr<juce::XmlElement> xmlOfBlock(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

/** The host's block after it set "dryWet" to `normalised` and ran two blocks of the prepared
    plug-in; empty when the plug-in has no such parameter. */
juce::MemoryBlock saveAfterSettingDryWet(juce::AudioPluginInstance& plugin, float normalised)
{
    auto* dryWet =
        findParameter(plugin, ryx::PluginParams::getFloatParamName(ryx::PLUGIN_PARAM_FLOAT_DRY_WET));
    if (dryWet == nullptr)
        return {};
    dryWet->setValueNotifyingHost(normalised);
    // A hosted VST3 receives parameter changes with its process calls, so blocks must run before
    // the state is read. The audio returned is not needed.
    impulseResponse(plugin, 512, 2);
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    return hostState;
}
} // namespace

TEST(Vst3Host, AutomationReachesThePlugin)
{
    juce::String error;
    auto plugin = loadQuelvano(error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->prepareToPlay(48000.0, 512);

    // The host's state wraps the plug-in's own block as the VST3 component state.
    const auto xml = xmlOfBlock(componentState(saveAfterSettingDryWet(*plugin, 0.25f)));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("RyxQuelvano"));
    // A quarter of the 0 to 100 range is 25. The default of -1 makes a missing attribute fail.
    EXPECT_NEAR(xml->getDoubleAttribute("dryWet", -1.0), 25.0, 0.01);
    plugin->releaseResources();
}

TEST(Vst3Host, SaveAndRestoreKeepEveryValueExactly)
{
    // One round trip through JUCE's VST3 hosting once turned 0.4 into 0.39999998 and 1.0 into
    // 0.99999994: a float normalised and back. The saved state after a round trip must equal the
    // first, byte for byte.
    juce::String error;
    auto first = loadQuelvano(error);
    ASSERT_NE(first, nullptr) << error;
    first->prepareToPlay(48000.0, 512);
    const auto saved = saveAfterSettingDryWet(*first, 0.3141592f);
    const auto firstState = componentState(saved);
    const auto firstXml = xmlOfBlock(firstState);
    ASSERT_NE(firstXml, nullptr);
    // The stored number is the float 0.4 widened to double, about 0.400000006, so comparing with
    // the double 0.4 would fail.
    EXPECT_EQ(firstXml->getDoubleAttribute("historyLengthSecs"), static_cast<double>(0.4f));
    EXPECT_EQ(firstXml->getDoubleAttribute("historyLengthMins"), 1.0);

    // A fresh instance, so the value set on the first one can reach it only through the saved
    // block.
    auto second = loadQuelvano(error);
    ASSERT_NE(second, nullptr) << error;
    second->prepareToPlay(48000.0, 512);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // Lets pending messages from the restore arrive before audio runs and the state is saved
    // again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    impulseResponse(*second, 512, 2);
    juce::MemoryBlock again;
    second->getStateInformation(again);
    const auto secondState = componentState(again);
    EXPECT_EQ(firstState, secondState);
    EXPECT_EQ(saved, again) << "the host's whole block";
    const auto secondXml = xmlOfBlock(secondState);
    ASSERT_NE(secondXml, nullptr);
    // Repeats the comparison attribute by attribute so that a failure names the value that
    // changed.
    for (int i = 0; i < firstXml->getNumAttributes(); ++i)
        EXPECT_EQ(secondXml->getStringAttribute(firstXml->getAttributeName(i)),
                  firstXml->getAttributeValue(i))
            << firstXml->getAttributeName(i);
    first->releaseResources();
    second->releaseResources();
}
