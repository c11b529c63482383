// Host-saved state: a save restores into a new processor with its parameters and slots; data
// that is no state of this processor is refused and changes nothing.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/framework/PluginStateFile.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace ryx
{
namespace
{
juce::MemoryBlock saveState(LoudnessAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::MemoryBlock blockOfXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), block);
    return block;
}

bool sameValues(const PluginState& a, const PluginState& b)
{
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (!(a.getFloat(i) == b.getFloat(i)) && !(std::isnan(a.getFloat(i)) && std::isnan(b.getFloat(i))))
            return false;
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (a.getInt(i) != b.getInt(i))
            return false;
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (a.getBool(i) != b.getBool(i))
            return false;
    return true;
}

void expectSameParameters(const PluginParams& a, const PluginParams& b,
                          const LoudnessHostParameters& published)
{
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        if (published.getFloatParameter(i) != nullptr && !PluginParams::isTransientParamFloat(i))
        {
            EXPECT_FLOAT_EQ(a.getFloat(i), b.getFloat(i)) << PluginParams::getFloatParamId(i);
        }
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        if (published.getIntParameter(i) != nullptr)
        {
            EXPECT_EQ(a.getInt(i), b.getInt(i)) << PluginParams::getIntParamId(i);
        }
    }
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        if (published.getBoolParameter(i) != nullptr)
        {
            EXPECT_EQ(a.getBool(i), b.getBool(i)) << PluginParams::getBoolParamId(i);
        }
    }
}
} // namespace

TEST(LoudnessAudioProcessorState, RoundTripRestoresParametersSlotsAndEditorSize)
{
    const auto source = test::makeProcessor(false);
    source->prepareToPlay(48000.0, 512);
    auto& engine = source->getEngine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 35.5f);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, !engine.getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS));
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -4.0f);
    source->storeSlot(LoudnessABSlots::SLOT_B);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 80.0f);
    source->setActiveState(LoudnessABSlots::SLOT_C);
    source->editorWidth = 1200;
    const auto block = saveState(*source);

    const auto target = test::makeProcessor(false);
    target->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(target->restoreState(block.getData(), static_cast<int>(block.getSize())).wasOk());
    expectSameParameters(engine, target->getEngine(), target->getHostParameters());
    EXPECT_FLOAT_EQ(target->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 80.0f);
    EXPECT_FLOAT_EQ(target->getEngine().getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), 0.0f);
    EXPECT_EQ(target->getActiveState(), LoudnessABSlots::SLOT_C);
    ASSERT_NE(target->getSlots().get(LoudnessABSlots::SLOT_B), nullptr);
    EXPECT_FLOAT_EQ(target->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    35.5f);
    EXPECT_FLOAT_EQ(target->getSlots().get(LoudnessABSlots::SLOT_C)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    80.0f);
    EXPECT_EQ(target->editorWidth.load(), 1200);
    EXPECT_EQ(target->editorHeight.load(), 576);
    EXPECT_FALSE(target->getUndoManager().canUndo());

    // Host objects follow the restored store; a second save gives the same block.
    EXPECT_FLOAT_EQ(target->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET)->get(), 80.0f);
    EXPECT_EQ(saveState(*target), saveState(*target));
}

TEST(LoudnessAudioProcessorState, SavedBlockLeavesOutTheOutputValues)
{
    const auto processor = test::makeProcessor(false);
    const auto block = saveState(*processor);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName(RyxProduct::processorName));
    EXPECT_FALSE(xml->hasAttribute("gainReduction"));
    EXPECT_FALSE(xml->hasAttribute("gainChangeWrite"));
    EXPECT_TRUE(xml->hasAttribute("dryWet"));
    EXPECT_TRUE(xml->hasAttribute("editorWidth"));
    EXPECT_NE(xml->getChildByName("ABSlotsStringIDs"), nullptr);
    EXPECT_EQ(xml->getChildByName("Snapshots"), nullptr);
}

TEST(LoudnessAudioProcessorState, DataThatIsNoStateIsRefusedAndChangesNothing)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 42.0f);
    // Host automation off the message thread leaves the tree behind; a refused block must not
    // put the tree's older value back.
    auto& dryWet = *processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET);
    std::thread([&] { dryWet.setValueNotifyingHost(dryWet.convertTo0to1(61.0f)); }).join();
    const PluginState before = engine;
    const auto undoSteps = processor->getUndoManager().getUndoDescriptions().size();

    const juce::String otherProduct =
        RyxProduct::kind == ProductKind::contour ? "RyxQuelvano" : "RyxBrimwell";
    const auto wrongProduct = blockOfXml("<" + otherProduct + " dryWet=\"12\"/>");
    const char garbage[] = "VC2!\x40\x00\x00\x00<not xml at all";
    juce::MemoryBlock truncated = saveState(*processor);
    truncated.setSize(truncated.getSize() / 2);
    juce::MemoryBlock badMagic = saveState(*processor);
    static_cast<char*>(badMagic.getData())[0] ^= 0x55;

    struct Case
    {
        const char* name;
        const void* data;
        int size;
    };
    const Case cases[] = {
        {"empty", nullptr, 0},
        {"too short", garbage, 6},
        {"garbage", garbage, static_cast<int>(sizeof(garbage))},
        {"truncated", truncated.getData(), static_cast<int>(truncated.getSize())},
        {"bad magic", badMagic.getData(), static_cast<int>(badMagic.getSize())},
        {"another product", wrongProduct.getData(), static_cast<int>(wrongProduct.getSize())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = processor->restoreState(c.data, c.size);
        EXPECT_TRUE(result.failed());
        EXPECT_FALSE(result.getErrorMessage().isEmpty());
        processor->setStateInformation(c.data, c.size);
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 61.0f);
        EXPECT_TRUE(sameValues(before, engine));
        EXPECT_EQ(processor->getUndoManager().getUndoDescriptions().size(), undoSteps);
        EXPECT_EQ(processor->getStateTree().getType().toString(), RyxProduct::processorName);
    }
}

TEST(LoudnessAudioProcessorState, TagTestIgnoresCase)
{
    const auto processor = test::makeProcessor(false);
    const auto block =
        blockOfXml("<" + juce::String(RyxProduct::processorName).toLowerCase() + " dryWet=\"12.5\"/>");
    ASSERT_TRUE(processor->restoreState(block.getData(), static_cast<int>(block.getSize())).wasOk());
    EXPECT_FLOAT_EQ(processor->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 12.5f);
}

TEST(LoudnessAudioProcessorState, StateFileOfAnotherProductFailsToLoad)
{
    const test::ScopedTempFolder folder;
    const auto file = folder.get().getChildFile("state.bin");
    const auto processor = test::makeProcessor(false);
    const auto wrong = blockOfXml("<SomethingElse dryWet=\"3\"/>");
    ASSERT_TRUE(file.replaceWithData(wrong.getData(), wrong.getSize()));
    const auto result = PluginStateFile::loadProcessorState(*processor, file);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));

    processor->getEngine().setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 64.0f);
    ASSERT_TRUE(PluginStateFile::saveProcessorState(*processor, file).wasOk());
    const auto other = test::makeProcessor(false);
    ASSERT_TRUE(PluginStateFile::loadProcessorState(*other, file).wasOk());
    EXPECT_FLOAT_EQ(other->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 64.0f);
}

TEST(LoudnessAudioProcessorState, SlotsSwitchAndRecall)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 10.0f);
    processor->storeSlot(LoudnessABSlots::SLOT_A);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 90.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, 5.0f, true);
    processor->recallSlot(LoudnessABSlots::SLOT_A);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 10.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), 0.0f);
    EXPECT_FLOAT_EQ(processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET)->get(),
                    10.0f);

    processor->copySlot(LoudnessABSlots::SLOT_B, LoudnessABSlots::SLOT_A);
    EXPECT_FLOAT_EQ(processor->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    10.0f);
    EXPECT_FLOAT_EQ(
        processor->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_GAIN_REDUCTION], 0.0f);
}
} // namespace ryx
