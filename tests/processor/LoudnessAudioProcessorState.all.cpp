// Host-saved state: the block's bytes; a save restores into a new processor with its parameters
// and slots, exactly; data that is no state of this processor is refused, changes nothing and is
// logged; damaged blocks are refused whole or make sense; stored editor sizes outside the
// editor's limits are not applied; slot switching and copying, also beside a restore.

#include "processor/ProcessorTestSupport.h"

#include <ryx_loudness/framework/PluginStateFile.h>
#include <ryx_loudness/processor/LoudnessEditorLimits.h>

#include <support/StateDamage.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace ryx
{
namespace
{
// Uses the call a host makes to save, so the tests examine the same bytes a host would store.
juce::MemoryBlock saveState(LoudnessAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// The text has to be well-formed: parseXML returns null otherwise, and the result is dereferenced
// at once. copyXmlToBinary adds the header and the trailing NUL that a restore expects.
juce::MemoryBlock blockOfXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), block);
    return block;
}

// Compares the whole store, including values that are not published to the host or not saved. Two
// NaNs count as equal, because NaN == NaN is false and an unchanged NaN would otherwise look like
// a change. Zero and negative zero are equal here, unlike in sameFloatBits.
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

// Returns null if the header or the XML cannot be read, so callers check the result before relying
// on it where that matters.
std::unique_ptr<juce::XmlElement> stateXml(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// Goes through restoreState and not setStateInformation, because only the former returns a Result
// with the reason of a refusal.
juce::Result restoreBlock(LoudnessAudioProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.restoreState(block.getData(), static_cast<int>(block.getSize()));
}

/** The attributes whose texts differ between two saved blocks (for failure messages). */
juce::String differingAttributes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto x = stateXml(a), y = stateXml(b);
    if (x == nullptr || y == nullptr)
        return "unreadable block";
    // Only attributes of the root element that exist in the first block are compared. A difference
    // inside the slots, or an attribute found only in the second block, leaves the text empty
    // although the blocks differ. An attribute missing from the second block shows nothing after
    // the arrow.
    juce::StringArray differing;
    for (int i = 0; i < x->getNumAttributes(); ++i)
        if (x->getAttributeValue(i) != y->getStringAttribute(x->getAttributeName(i)))
            differing.add(x->getAttributeName(i) + ": " + x->getAttributeValue(i) + " -> " +
                          y->getStringAttribute(x->getAttributeName(i)));
    return differing.joinIntoString(", ");
}

// Stricter than ==: 0.0 and -0.0 differ, while a NaN equals a NaN with the same bits. It also has
// none of the tolerance of EXPECT_FLOAT_EQ.
bool sameFloatBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

/** Collects the lines written to JUCE's logger while it lives. */
class ScopedLogCapture final : public juce::Logger
{
public:
    // Remembers the logger that was current, so captures have to end in the reverse order of their
    // creation. JUCE does not take ownership of the logger it is given, which allows an object on
    // the stack.
    ScopedLogCapture()
        : saved(juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger(this);
    }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger(saved); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    // Hands over the lines and empties the list in one locked step. A second call therefore
    // returns only what was logged after the first.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto result = lines;
        lines.clear();
        return result;
    }

private:
    // The lock is needed because a logger can be called from a thread other than the one that
    // calls take.
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        lines.add(message);
    }

    // Not owned. It may be null if no logger was set, and null is then what the destructor puts
    // back.
    juce::Logger* saved;
    std::mutex mutex;
    juce::StringArray lines;
};

// A null host parameter marks a value that is not published; such values are skipped, as are the
// transient floats, because a restored processor need not agree on them. Floats are compared with
// gtest's small tolerance; the exact comparison is made in RoundTripKeepsEveryValueExactly.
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
    // An output value: the target has to show 0 after the restore and not this -4.
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -4.0f);
    // Slot B records dryWet 35.5 here. The live value then moves to 80, so the two slots checked
    // at the end hold different values.
    source->storeSlot(LoudnessABSlots::SLOT_B);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 80.0f);
    // Makes C the active slot without storing to it explicitly. The target nevertheless finds 80
    // in C, so a save has to put the live values into the active slot.
    source->setActiveState(LoudnessABSlots::SLOT_C);
    // Only the width is changed, so the height checked below is the one the source started with,
    // 576.
    source->editorWidth = 1200;
    const auto block = saveState(*source);

    const auto target = test::makeProcessor(false);
    target->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(target->restoreState(block.getData(), static_cast<int>(block.getSize())).wasOk());
    expectSameParameters(engine, target->getEngine(), target->getHostParameters());
    EXPECT_FLOAT_EQ(target->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 80.0f);
    EXPECT_FLOAT_EQ(target->getEngine().getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), 0.0f);
    EXPECT_EQ(target->getActiveState(), LoudnessABSlots::SLOT_C);
    // The next lines dereference the record, and an empty slot gives null.
    ASSERT_NE(target->getSlots().get(LoudnessABSlots::SLOT_B), nullptr);
    EXPECT_FLOAT_EQ(target->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    35.5f);
    EXPECT_FLOAT_EQ(target->getSlots().get(LoudnessABSlots::SLOT_C)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    80.0f);
    EXPECT_EQ(target->editorWidth.load(), 1200);
    EXPECT_EQ(target->editorHeight.load(), 576);
    // A restore must not leave a step with which the user could undo back to the values from
    // before it.
    EXPECT_FALSE(target->getUndoManager().canUndo());

    // Host objects follow the restored store; a second save gives the same block.
    EXPECT_FLOAT_EQ(target->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET)->get(), 80.0f);
    // Both blocks come from the target, so this shows that saving alone changes nothing. The
    // comparison with the source's block is made in RoundTripKeepsEveryValueExactly.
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
    // Values the processor writes as output have no place in a saved state, whereas dryWet and the
    // editor width below have to be there.
    EXPECT_FALSE(xml->hasAttribute("gainReduction"));
    EXPECT_FALSE(xml->hasAttribute("gainChangeWrite"));
    EXPECT_TRUE(xml->hasAttribute("dryWet"));
    EXPECT_TRUE(xml->hasAttribute("editorWidth"));
    // The slots are stored in a child element of their own, which other tests here look up by this
    // name.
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
    // convertTo0to1 is needed because the host interface takes normalised values. The join makes
    // sure that the 61 has been written before the snapshot below is taken.
    std::thread([&] { dryWet.setValueNotifyingHost(dryWet.convertTo0to1(61.0f)); }).join();
    // Copies the values out of the engine, so later changes to the engine do not reach this
    // snapshot.
    const PluginState before = engine;
    const auto undoSteps = processor->getUndoManager().getUndoDescriptions().size();

    // Picks a product name that differs from the one this test was built for; with its own name
    // the block would be accepted.
    const juce::String otherProduct =
        RyxProduct::kind == ProductKind::contour ? "RyxQuelvano" : "RyxBrimwell";
    const auto wrongProduct = blockOfXml("<" + otherProduct + " dryWet=\"12\"/>");
    // The magic number is right, but the length field says 0x40 = 64, while only 16 bytes follow
    // the 8 header bytes, the final NUL included. The text is no XML either.
    const char garbage[] = "VC2!\x40\x00\x00\x00<not xml at all";
    juce::MemoryBlock truncated = saveState(*processor);
    // Halving the block keeps the header, whose length still describes the full text, but cuts the
    // XML off in the middle.
    truncated.setSize(truncated.getSize() / 2);
    juce::MemoryBlock badMagic = saveState(*processor);
    // Flips bits of the first magic byte only: 'V' is 0x56, and 0x56 ^ 0x55 gives 0x03. The rest
    // of the block stays as saved.
    static_cast<char*>(badMagic.getData())[0] ^= 0x55;

    struct Case
    {
        // The entries only point at bytes, so the blocks and the array above have to live until
        // the loop has ended. The size 6 used for "too short" ends inside the 8-byte header.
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
        // Both ways in are tried with the same bytes: restoreState reports the reason, and
        // setStateInformation, which returns nothing, is the one a host calls.
        const auto result = processor->restoreState(c.data, c.size);
        EXPECT_TRUE(result.failed());
        EXPECT_FALSE(result.getErrorMessage().isEmpty());
        processor->setStateInformation(c.data, c.size);
        // A result of 42 would mean that the tree's older value had been written back over the
        // automated 61.
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 61.0f);
        EXPECT_TRUE(sameValues(before, engine));
        EXPECT_EQ(processor->getUndoManager().getUndoDescriptions().size(), undoSteps);
        // The tree must not have been replaced by one built from the refused data, which for the
        // wrong product would carry another type name.
        EXPECT_EQ(processor->getStateTree().getType().toString(), RyxProduct::processorName);
    }
}

TEST(LoudnessAudioProcessorState, TagTestIgnoresCase)
{
    const auto processor = test::makeProcessor(false);
    // The block holds a single attribute, so this also shows that a state lacking the other values
    // and the slots is accepted.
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
    // The message has to name the file, so a user can tell which one was refused.
    EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));

    processor->getEngine().setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 64.0f);
    // Saves over the refused file and loads it into a second processor, so the 64 can only have
    // come from the file.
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
    // Given a value other than 0 so that the recall below can be seen to clear it.
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, 5.0f, true);
    processor->recallSlot(LoudnessABSlots::SLOT_A);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 10.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), 0.0f);
    // The object the host reads has to follow the recall as well, or host and engine would show
    // different values.
    EXPECT_FLOAT_EQ(processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET)->get(),
                    10.0f);

    // The destination is the first argument: B receives the 10 that was stored in A.
    processor->copySlot(LoudnessABSlots::SLOT_B, LoudnessABSlots::SLOT_A);
    EXPECT_FLOAT_EQ(processor->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_DRY_WET],
                    10.0f);
    EXPECT_FLOAT_EQ(
        processor->getSlots().get(LoudnessABSlots::SLOT_B)->floats[PLUGIN_PARAM_FLOAT_GAIN_REDUCTION], 0.0f);
}
} // namespace ryx

namespace ryx
{
TEST(LoudnessAudioProcessorState, SavedBlockIsOneLineOfXmlInJucesBinaryForm)
{
    const auto processor = test::makeProcessor(false);
    const auto block = saveState(*processor);
    // Eight header bytes and the trailing NUL make nine. The check also keeps the unsigned
    // subtractions below from wrapping around.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(block.getData());
    // Read as little endian, the bytes 'V' 'C' '2' '!' (0x56, 0x43, 0x32, 0x21) give this number.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u) << "magic number";
    // The length counts the text alone: a text of 100 bytes makes a block of 109 bytes with 100 in
    // this field.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9) << "length = size - 9";
    EXPECT_EQ(bytes[block.getSize() - 1], 0) << "trailing NUL";

    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(block.getSize()) - 9);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring(0, 60);
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    // The space after the tag name shows that the name ends there and that attributes follow; a
    // longer name with the same beginning would not pass.
    EXPECT_TRUE(text.fromFirstOccurrenceOf("?>", false, false)
                    .trimStart()
                    .startsWith("<" + juce::String(RyxProduct::processorName) + " "));
}

TEST(LoudnessAudioProcessorState, PropertiesTheProductDoesNotWriteSurviveRestoreAndTheNextSave)
{
    const auto processor = test::makeProcessor(false);
    int unpublished = 0;
    // Finds the first float index without a host parameter. The assertion after the loop fails if
    // every float is published, because the test then has no value to work with.
    while (processor->getHostParameters().getFloatParameter(unpublished) != nullptr)
        ++unpublished;
    ASSERT_LT(unpublished, kPluginParamFloatCount);
    const juce::String unpublishedId = PluginParams::getFloatParamId(unpublished);
    const float unpublishedValue = processor->getEngine().getFloat(unpublished);

    auto xml = stateXml(saveState(*processor));
    ASSERT_NE(xml, nullptr);
    // The ampersand has to be escaped in the XML, so this text also checks that escaping does not
    // alter a foreign property.
    xml->setAttribute("settingOfALaterVersion", "a b & c");
    // The id is known to the engine but not published. Its text has to survive in the saved state,
    // while the engine's own value stays as it was, which is checked after the restore.
    xml->setAttribute(unpublishedId, "0.123");
    xml->createNewChildElement("LaterChild")->setAttribute("x", 1);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    ASSERT_TRUE(restoreBlock(*processor, block).wasOk());
    EXPECT_TRUE(sameFloatBits(processor->getEngine().getFloat(unpublished), unpublishedValue))
        << unpublishedId;

    // The second save shows that the first one did not strip the foreign properties from the state
    // it was written from.
    for (int save = 0; save < 2; ++save)
    {
        const auto saved = stateXml(saveState(*processor));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->getStringAttribute("settingOfALaterVersion"), "a b & c");
        EXPECT_EQ(saved->getStringAttribute(unpublishedId), "0.123");
        ASSERT_NE(saved->getChildByName("LaterChild"), nullptr);
        EXPECT_EQ(saved->getChildByName("LaterChild")->getIntAttribute("x"), 1);
    }
}

TEST(LoudnessAudioProcessorState, RoundTripKeepsEveryValueExactly)
{
    // Values a float normalised and back does not return exactly (the defaults 0.4 s and 1 min
    // of the history came back as 0.39999998 and 0.99999994), set through the store, through
    // the host object and left at their defaults.
    const auto source = test::makeProcessor(false);
    auto& engine = source->getEngine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 35.55f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DELTA_X, 4.3f);
    auto& inputGain = *source->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2);
    // Takes a normalised value, which is converted to the parameter's own range. The result is
    // unlikely to be a round number, which makes it a hard case for an exact round trip.
    inputGain.setValueNotifyingHost(0.3141592f);
    const auto first = saveState(*source);

    const auto target = test::makeProcessor(false);
    ASSERT_TRUE(restoreBlock(*target, first).wasOk());
    const auto second = saveState(*target);
    // Compares the bytes of two blocks from different processors. A value that was rounded on the
    // way would show in its text, and the message lists the root attributes concerned.
    EXPECT_EQ(first, second) << differingAttributes(first, second);

    const auto& published = target->getHostParameters();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        if (published.getFloatParameter(i) != nullptr && !PluginParams::isTransientParamFloat(i))
        {
            EXPECT_TRUE(sameFloatBits(target->getEngine().getFloat(i), engine.getFloat(i)))
                << PluginParams::getFloatParamId(i) << ": " << engine.getFloat(i) << " came back as "
                << target->getEngine().getFloat(i);
        }
    }
    // Every saved text reads back as the very float of the source's store.
    const auto saved = stateXml(second);
    // Each text is read as a double and narrowed to float. Getting the same bits back requires
    // that it was written with enough digits; nine significant ones suffice for a float.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        if (published.getFloatParameter(i) != nullptr && !PluginParams::isTransientParamFloat(i))
        {
            const auto text = static_cast<float>(saved->getDoubleAttribute(PluginParams::getFloatParamId(i)));
            EXPECT_TRUE(sameFloatBits(text, engine.getFloat(i))) << PluginParams::getFloatParamId(i);
        }
    }

    // A second round trip through the same processor changes nothing either.
    ASSERT_TRUE(restoreBlock(*target, second).wasOk());
    // Compared with the first block, not the second, so a small drift per round trip could not go
    // unnoticed.
    EXPECT_EQ(saveState(*target), first);
}

TEST(LoudnessAudioProcessorState, StoredEditorSizeOutsideTheEditorsLimitsKeepsTheCurrentSize)
{
    namespace Limits = LoudnessEditorLimits;
    struct Case
    {
        // The sizes are given as text, so values that are no number or do not fit into an int can
        // be stored as well.
        const char* width;  // null: absent
        const char* height; // null: absent
        int expectedWidth, expectedHeight;
    };
    // Both lie within the limits and differ from the sizes in the cases, so a kept size can be
    // told from an applied one.
    constexpr int w = 1100, h = 650; // the size before each restore
    // Width and height are judged separately. For 1023 x 576 the width is one below the minimum
    // and stays 1100, while the height equals its minimum and is applied. At the upper end 16385
    // is refused as a width and 16384 is accepted as a height.
    const Case cases[] = {
        {"1200", "700", 1200, 700},
        {nullptr, nullptr, w, h},
        {"0", "0", w, h},
        {"-1200", "-700", w, h},
        {"1023", "576", w, Limits::minHeight},
        {"1024", "575", Limits::minWidth, h},
        {"16385", "16384", w, Limits::maxStoredHeight},
        {"99999999999", "abc", w, h},
        {"2147483647", "-2147483648", w, h},
    };
    const auto processor = test::makeProcessor(false);
    const auto good = stateXml(saveState(*processor));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width != nullptr ? c.width : "absent") + " x " +
                     (c.height != nullptr ? c.height : "absent"));
        // Set again before each case; otherwise a size applied by an earlier case would be the one
        // that is kept.
        processor->editorWidth = w;
        processor->editorHeight = h;
        // Works on a copy, so the attributes removed here are still present for the next case.
        juce::XmlElement xml(*good);
        xml.removeAttribute("editorWidth");
        xml.removeAttribute("editorHeight");
        if (c.width != nullptr)
            xml.setAttribute("editorWidth", c.width);
        if (c.height != nullptr)
            xml.setAttribute("editorHeight", c.height);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(xml, block);
        // An unusable size does not make the restore fail: the rest of the state is still taken.
        ASSERT_TRUE(restoreBlock(*processor, block).wasOk());
        EXPECT_EQ(processor->editorWidth.load(), c.expectedWidth);
        EXPECT_EQ(processor->editorHeight.load(), c.expectedHeight);
    }
}

TEST(LoudnessAudioProcessorState, RefusedBlockIsLoggedInOneLineWithItsReason)
{
    const auto processor = test::makeProcessor(false);
    const auto good = saveState(*processor);
    const char garbage[] = "VC2!\x40\x00\x00\x00<not xml at all";
    const auto otherProduct = blockOfXml("<SomethingElse dryWet=\"12\"/>");
    // Created after the processor and the good block, so lines logged while those were made are
    // not captured.
    ScopedLogCapture log;

    struct Case
    {
        const void* data;
        int size;
    };
    for (const auto& c : {Case{nullptr, 0}, Case{garbage, static_cast<int>(sizeof(garbage))},
                          Case{otherProduct.getData(), static_cast<int>(otherProduct.getSize())}})
    {
        // Gets the expected reason through restoreState first. The take after it drops what that
        // call may have logged, so the count below concerns setStateInformation alone.
        const auto reason = processor->restoreState(c.data, c.size).getErrorMessage();
        ASSERT_TRUE(reason.isNotEmpty());
        log.take();
        processor->setStateInformation(c.data, c.size);
        const auto lines = log.take();
        ASSERT_EQ(lines.size(), 1) << reason;
        EXPECT_TRUE(lines[0].contains(reason)) << lines[0];
        EXPECT_TRUE(lines[0].startsWith(RyxProduct::processorName)) << lines[0];
        // A reason with a line break in it would spread one refusal over several lines of the log.
        EXPECT_FALSE(lines[0].containsAnyOf("\r\n"));
    }
    processor->setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    EXPECT_TRUE(log.take().isEmpty()) << "a restored block logs nothing";
}

namespace
{
/** Every published value finite and within its host range; the editor size applicable. */
void expectSaneState(const LoudnessAudioProcessor& processor, const juce::String& what)
{
    // Unpublished values have no host parameter and thus no range, so they are skipped. Both ends
    // of a range are allowed values.
    const auto& engine = processor.getEngine();
    const auto& published = processor.getHostParameters();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        if (const auto* parameter = published.getFloatParameter(i))
        {
            const float value = engine.getFloat(i);
            const auto& range = parameter->getNormalisableRange();
            EXPECT_TRUE(std::isfinite(value) && value >= range.start && value <= range.end)
                << what << ": " << PluginParams::getFloatParamId(i) << " = " << value;
        }
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        if (const auto* parameter = published.getIntParameter(i))
        {
            const int value = engine.getInt(i);
            EXPECT_TRUE(value >= parameter->getRange().getStart() && value <= parameter->getRange().getEnd())
                << what << ": " << PluginParams::getIntParamId(i) << " = " << value;
        }
    }
    // The limits are the same ones that decide whether a stored size is applied, so a damaged size
    // must have been left out.
    EXPECT_TRUE(LoudnessEditorLimits::isApplicableStoredWidth(processor.editorWidth.load())) << what;
    EXPECT_TRUE(LoudnessEditorLimits::isApplicableStoredHeight(processor.editorHeight.load())) << what;
}

// Sends one block of 256 samples through the processor, which has to be prepared for at least that
// size. The output replaces the input in the same buffer, and one NaN or infinite sample is enough
// for false.
bool outputIsFinite(LoudnessAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(test::blockChannels(processor), 256);
    // A quiet sine that is shifted by seven samples per channel, so the channels differ: sample 0
    // of channel 1 is 0.3 * sin(0.07), about 0.021.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 0.3f * std::sin(0.01f * static_cast<float>(i + 7 * ch)));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}
} // namespace

TEST(LoudnessAudioProcessorState, DamagedBlocksAreRefusedWholeOrMakeSense)
{
    // A refused block leaves the state as it was, byte for byte; a block that still parses
    // restores a state in range. Before any prepare, and prepared with audio after each block.
    for (const bool prepared : {false, true})
    {
        SCOPED_TRACE(prepared ? "prepared" : "never prepared");
        const auto processor = test::makeProcessor(false);
        auto& engine = processor->getEngine();
        engine.setContourStandInLatency(0); // the FIR design would take most of the time
        if (prepared)
            test::prepareLikeAHost(*processor, 16000.0, 256); // small tables: a restore re-prepares
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 61.0f);
        // Fills slot B with a known record, so that damage to the slots has something to act on
        // beside the live values.
        processor->storeSlot(LoudnessABSlots::SLOT_B);
        const auto good = saveState(*processor);
        // The log is how the loop tells the two outcomes apart: a refused block writes a line and
        // a restored one writes none, as RefusedBlockIsLoggedInOneLineWithItsReason checks.
        ScopedLogCapture log;

        int refused = 0, taken = 0;
        for (const auto& damaged : test::makeDamagedStates(good, 1000, prepared ? 23 : 32))
        {
            SCOPED_TRACE(damaged.description);
            // Taken anew for each block, because it has to describe the state just before the
            // call.
            const PluginState values = engine;
            processor->setStateInformation(damaged.block.getData(),
                                           static_cast<int>(damaged.block.getSize()));
            if (!log.take().isEmpty())
            {
                ++refused;
                EXPECT_TRUE(sameValues(values, engine));
                const auto now = saveState(*processor);
                // An assertion and not an expectation: once the state differs from the good block,
                // the remaining comparisons would have no meaning.
                ASSERT_EQ(now, good) << differingAttributes(good, now);
            }
            else
            {
                ++taken;
                // Bytes without any structure must not pass as a state; only damage that leaves a
                // readable block may be taken.
                EXPECT_TRUE(damaged.kind != test::StateDamage::randomBytes) << "random bytes were taken";
                expectSaneState(*processor, damaged.description);
                if (prepared)
                {
                    // Audio runs with the damaged but accepted values before they are replaced,
                    // which is when an unsuitable value would reach the processing.
                    ASSERT_TRUE(outputIsFinite(*processor));
                }
                // Returns to the good state, so the next block starts from there and a refusal can
                // again be compared with the good bytes.
                ASSERT_TRUE(restoreBlock(*processor, good).wasOk());
                ASSERT_EQ(saveState(*processor), good);
            }
            if (prepared)
            {
                // Runs after both outcomes: the processor has to keep working after a refusal and
                // after the good state has been restored.
                ASSERT_TRUE(outputIsFinite(*processor));
            }
        }
        // The lower bounds make sure that both branches were exercised; otherwise a change that
        // refused or accepted everything could still pass.
        EXPECT_GT(refused, 600);
        EXPECT_GT(taken, 100) << "the well-formed damage must be taken";
    }
}
} // namespace ryx

namespace ryx
{
TEST(LoudnessAudioProcessorState, SwitchingSlotsStoresTheActiveOneAndRecallsTheChosenOne)
{
    const auto processor = test::makeProcessor(false);
    auto& engine = processor->getEngine();
    // Dereferences the record, so it may only be used for a slot that holds a state; B is empty
    // until the first switch away from it.
    const auto dryWetOf = [&](int slot)
    { return processor->getSlots().get(slot)->floats[PLUGIN_PARAM_FLOAT_DRY_WET]; };

    // B emptied, as by a restored block whose slot B has no state.
    auto xml = stateXml(saveState(*processor));
    // The slot elements stand in slot order, so index 1 is B. Without a state the restore has to
    // leave its record null.
    xml->getChildByName("ABSlotsStringIDs")->getChildElement(1)->setAttribute("hasState", false);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    ASSERT_TRUE(restoreBlock(*processor, block).wasOk());
    ASSERT_EQ(processor->getSlots().get(LoudnessABSlots::SLOT_B), nullptr);

    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 20.0f);
    // Slot A is active here, so there is nothing to switch. Index 3 is refused as well, being one
    // past the last slot.
    EXPECT_FALSE(processor->switchToSlot(LoudnessABSlots::SLOT_A)) << "the active slot";
    EXPECT_FALSE(processor->switchToSlot(3));
    // The switch stores the live 20 in A before it looks at B. As B holds nothing to recall, the
    // 20 stays live.
    EXPECT_TRUE(processor->switchToSlot(LoudnessABSlots::SLOT_B));
    EXPECT_EQ(processor->getActiveState(), LoudnessABSlots::SLOT_B);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 20.0f) << "an empty slot keeps the values";
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_A), 20.0f);

    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 70.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, 4.0f, true);
    // Leaving B stores its 70, and A's 20 comes back. The gain change is an output value and goes
    // to 0, not to anything stored.
    EXPECT_TRUE(processor->switchToSlot(LoudnessABSlots::SLOT_A));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 20.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE), 0.0f);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_B), 70.0f);

    // Copy: A over B, then B over A; nothing with C active.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 33.0f);
    // Returns the slot that was written. A held 20 before the call but 33 after it, so the live
    // values are stored in the active slot first and then copied to the other.
    EXPECT_EQ(processor->copyActiveSlot(), LoudnessABSlots::SLOT_B);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_A), 33.0f);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_B), 33.0f);
    EXPECT_EQ(processor->getActiveState(), LoudnessABSlots::SLOT_A);

    ASSERT_TRUE(processor->switchToSlot(LoudnessABSlots::SLOT_B));
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 44.0f);
    EXPECT_EQ(processor->copyActiveSlot(), LoudnessABSlots::SLOT_A);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_A), 44.0f);

    // Leaving B stores it once more, still with 44, so A and B both hold 44 when they are read on
    // the next line.
    ASSERT_TRUE(processor->switchToSlot(LoudnessABSlots::SLOT_C));
    const float inA = dryWetOf(LoudnessABSlots::SLOT_A), inB = dryWetOf(LoudnessABSlots::SLOT_B);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 55.0f);
    // Slot C has no partner to copy to, which -1 reports. The live 55 must not turn up in A or B.
    EXPECT_EQ(processor->copyActiveSlot(), -1);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_A), inA);
    EXPECT_FLOAT_EQ(dryWetOf(LoudnessABSlots::SLOT_B), inB);
    EXPECT_EQ(processor->getActiveState(), LoudnessABSlots::SLOT_C);
}

TEST(LoudnessAudioProcessorState, SlotOperationsBesideSavesAndRestoresKeepTheSlotsWhole)
{
    // The editor's slot buttons on one thread, the host saving and restoring on another: each
    // operation runs whole under the state mutex, so no record is freed while one is read.
    const auto processor = test::makeProcessor(false);
    processor->getEngine().setContourStandInLatency(0);
    test::prepareLikeAHost(*processor, 48000.0, 256);
    const auto good = saveState(*processor);

    // Tells the loop below when the host thread is finished; atomic because one thread writes it
    // while the other reads it.
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int round = 0; round < 60; ++round)
            {
                juce::MemoryBlock block;
                processor->getStateInformation(block);
                // Even rounds restore the fixed good block and odd rounds the one just saved. Data
                // and size have to be chosen by the same condition, or the size would belong to
                // the other block.
                processor->setStateInformation(
                    round % 2 == 0 ? good.getData() : block.getData(),
                    static_cast<int>(round % 2 == 0 ? good.getSize() : block.getSize()));
            }
            done = true;
        });
    int operations = 0;
    while (!done.load())
    {
        // The slots rotate so that the calls meet in different combinations: with operations at 4,
        // slot is 1, the store goes to 2, the recall reads 0 and 1 becomes active.
        const int slot = operations % 3;
        processor->switchToSlot(slot);
        processor->copyActiveSlot();
        processor->storeSlot((slot + 1) % 3);
        processor->recallSlot((slot + 2) % 3);
        processor->setActiveState(slot);
        ++operations;
    }
    // The slots are read directly from here on, so the host thread has to be finished first. A
    // std::thread destroyed while still joinable would also end the program.
    host.join();
    // Shows that the loop ran at least once before the host thread was done.
    EXPECT_GT(operations, 0);
    // None of the operations empties a slot, so a null here would mean that a record was lost
    // between the threads.
    for (int slot = 0; slot < LoudnessABSlots::kNumSlots; ++slot)
        EXPECT_NE(processor->getSlots().get(slot), nullptr) << slot;
    const auto after = stateXml(saveState(*processor));
    ASSERT_NE(after, nullptr);
    // Saving repeatedly must neither add slot elements nor drop them: one for each of the three
    // slots remains.
    EXPECT_EQ(after->getChildByName("ABSlotsStringIDs")->getNumChildElements(), 3);
}
} // namespace ryx
