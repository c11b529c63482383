// The processor as a host builds it: buses, published parameters, identity, construction state
// and the plug-in factory.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

// Builds processors through test::makeProcessor, and once through the plug-in factory declared
// here, then checks buses, published parameters, names and the state that construction leaves
// behind. The expected figures depend on the product kind and the build, so one helper lists them
// and another counts what a processor really publishes. Other tests tie the host's view of the
// parameters to the engine's own ids and values. Nothing here prepares the processor or runs audio
// through it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace ryx
{
namespace
{
struct Counts
{
    int floats = 0, ints = 0, bools = 0;
};

// The totals are literals, so publishing or dropping a parameter fails the test until they are
// updated. For gain and contour the plug-in has one more of each type than the standalone, for
// example 67/29/31 against 66/28/30; the limiter's figures ignore the argument.
Counts expectedCounts(bool standalone)
{
    switch (RyxProduct::kind)
    {
        case ProductKind::gain:
            return standalone ? Counts{66, 28, 30} : Counts{67, 29, 31};
        case ProductKind::contour:
            return standalone ? Counts{59, 26, 29} : Counts{60, 27, 30};
        case ProductKind::limiter:
            return {97, 21, 48};
    }
    return {};
}

// Sorts by concrete JUCE class. The three classes are siblings, so a parameter counts at most
// once, and one of another class, such as a choice, is not counted at all.
Counts publishedCounts(const juce::AudioProcessor& processor)
{
    Counts counts;
    for (auto* parameter : processor.getParameters())
    {
        counts.floats += dynamic_cast<juce::AudioParameterFloat*>(parameter) != nullptr ? 1 : 0;
        counts.ints += dynamic_cast<juce::AudioParameterInt*>(parameter) != nullptr ? 1 : 0;
        counts.bools += dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr ? 1 : 0;
    }
    return counts;
}
} // namespace

TEST(LoudnessAudioProcessor, BuildsBusesParametersAndTimerPerBuild)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const auto processor = test::makeProcessor(standalone);

        // Fatal checks, because the getBus calls below are dereferenced and an index past the bus
        // count gives a null pointer.
        ASSERT_EQ(processor->getBusCount(true), standalone ? 1 : 2);
        ASSERT_EQ(processor->getBusCount(false), 1);
        EXPECT_EQ(processor->getBus(true, 0)->getName(), "Input");
        EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
        if (!standalone)
        {
            EXPECT_EQ(processor->getBus(true, 1)->getName(), "Sidechain");
        }
        for (int bus = 0; bus < processor->getBusCount(true); ++bus)
            EXPECT_EQ(processor->getChannelLayoutOfBus(true, bus), juce::AudioChannelSet::stereo());

        const auto want = expectedCounts(standalone);
        const auto got = publishedCounts(*processor);
        EXPECT_EQ(got.floats, want.floats);
        EXPECT_EQ(got.ints, want.ints);
        EXPECT_EQ(got.bools, want.bools);

        // A null result means this build has no host object for the parameter. It and the running
        // timer are both expected in the plug-in only.
        const bool hasWriteBack =
            processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE) != nullptr;
        EXPECT_EQ(hasWriteBack, !standalone);
        EXPECT_EQ(processor->isTimerRunning(), !standalone);
    }
}

TEST(LoudnessAudioProcessor, HostIndicesFollowThePublicationOrder)
{
    const auto processor = test::makeProcessor(false);
    const auto& parameters = processor->getParameters();
    auto* first = dynamic_cast<juce::RangedAudioParameter*>(parameters[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParameterID(), "blockSizeUnits");
    // Being zero-based, the index equals the number of parameters published ahead of
    // historyLength. Each value is one below that product's plug-in int count in expectedCounts:
    // 20 for 21, 28 for 29, 26 for 27.
    const int firstFloat =
        RyxProduct::kind == ProductKind::limiter ? 20 : (RyxProduct::kind == ProductKind::gain ? 28 : 26);
    auto* historyLength = dynamic_cast<juce::AudioParameterFloat*>(parameters[firstFloat]);
    ASSERT_NE(historyLength, nullptr);
    EXPECT_EQ(historyLength->getParameterID(), "historyLength");
    // Checks the opposite direction to getFloatParameter: a host index goes in and the engine's
    // parameter id comes out.
    EXPECT_EQ(processor->getHostParameters().getFloatSlot(firstFloat), PLUGIN_PARAM_FLOAT_HISTORY_LENGTH);
}

TEST(LoudnessAudioProcessor, HostObjectsHoldTheStoreValuesAfterConstruction)
{
    const auto processor = test::makeProcessor(false);
    const auto& engine = processor->getEngine();
    const auto& host = processor->getHostParameters();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        // Engine ids without a host object are skipped, since not every parameter is published.
        if (auto* p = host.getFloatParameter(i))
        {
            // The engine value passes through the parameter's own range first, because the range
            // may round to a step or clamp to its ends. Ints and bools below are compared
            // directly.
            EXPECT_FLOAT_EQ(p->get(), p->getNormalisableRange().snapToLegalValue(engine.getFloat(i)))
                << p->getParameterID();
        }
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        if (auto* p = host.getIntParameter(i))
        {
            EXPECT_EQ(p->get(), engine.getInt(i)) << p->getParameterID();
        }
    }
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        if (auto* p = host.getBoolParameter(i))
        {
            EXPECT_EQ(p->get(), engine.getBool(i)) << p->getParameterID();
        }
    }
}

TEST(LoudnessAudioProcessor, ConstructionLeavesThreeSlotsAndAStateTree)
{
    const auto processor = test::makeProcessor(false);
    EXPECT_EQ(processor->getActiveState(), LoudnessABSlots::SLOT_A);
    for (int slot = 0; slot < LoudnessABSlots::kNumSlots; ++slot)
        EXPECT_NE(processor->getSlots().get(slot), nullptr) << slot;

    auto& tree = processor->getStateTree();
    EXPECT_EQ(tree.getType().toString(), RyxProduct::processorName);
    EXPECT_TRUE(tree.hasProperty("dryWet"));
    EXPECT_FALSE(tree.hasProperty("gainReduction"));
    EXPECT_FALSE(tree.hasProperty("gainChangeWrite"));
    // Construction must not leave an undoable step, or undo in a new instance could revert part of
    // its setup.
    EXPECT_FALSE(processor->getUndoManager().canUndo());
}

TEST(LoudnessAudioProcessor, AnotherNameTypesTheTreeButNotTheProcessor)
{
    // The second argument reaches the state tree's type only; the processor still reports the
    // product's name.
    const auto processor = test::makeProcessor(false, "Vandrel");
    EXPECT_EQ(processor->getStateTree().getType().toString(), "Vandrel");
    EXPECT_EQ(processor->getName(), RyxProduct::processorName);
}

TEST(LoudnessAudioProcessor, FactoryBuildsTheProductProcessor)
{
    // The factory takes no build argument, so the kind is set beforehand. Declared first, this
    // object also outlives the processor.
    const test::ScopedProgramKind build(false);
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    ASSERT_NE(dynamic_cast<LoudnessAudioProcessor*>(processor.get()), nullptr);
    EXPECT_EQ(processor->getName(), RyxProduct::processorName);
    EXPECT_TRUE(processor->supportsDoublePrecisionProcessing());
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_TRUE(processor->hasEditor());
}
} // namespace ryx
