// Buses of each build and the accepted layouts.

#include <ryx_loudness/processor/LoudnessProcessorBuses.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
/** Names the bus description type, which JUCE shows to processors only. */
struct BusTypes : juce::AudioProcessor
{
    using Properties = juce::AudioProcessor::BusesProperties;
};

// Builds a layout with the main input as input bus 0 and the sidechain, if given, as input bus 1,
// the same order BusesPerBuild checks.
juce::AudioProcessor::BusesLayout makeLayout(const juce::AudioChannelSet& in,
                                             const juce::AudioChannelSet& out,
                                             const juce::AudioChannelSet* sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    // Null leaves the layout with one input bus, while a pointer to a disabled set adds a second
    // bus without channels; the table covers both forms.
    if (sidechain != nullptr)
        layout.inputBuses.add(*sidechain);
    layout.outputBuses.add(out);
    return layout;
}
} // namespace

TEST(LoudnessProcessorBuses, BusesPerBuild)
{
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const auto properties =
            LoudnessProcessorBuses::createBusesProperties<BusTypes::Properties>(standalone);
        // The counts are asserted because the checks below index these arrays. A failure ends the
        // whole test, so a wrong standalone count also skips the plug-in pass.
        ASSERT_EQ(properties.inputLayouts.size(), standalone ? 1 : 2);
        ASSERT_EQ(properties.outputLayouts.size(), 1);
        EXPECT_EQ(properties.inputLayouts[0].busName, "Input");
        EXPECT_EQ(properties.outputLayouts[0].busName, "Output");
        EXPECT_EQ(properties.inputLayouts[0].defaultLayout, juce::AudioChannelSet::stereo());
        EXPECT_EQ(properties.outputLayouts[0].defaultLayout, juce::AudioChannelSet::stereo());
        EXPECT_TRUE(properties.inputLayouts[0].isActivatedByDefault);
        EXPECT_TRUE(properties.outputLayouts[0].isActivatedByDefault);
        if (!standalone)
        {
            EXPECT_EQ(properties.inputLayouts[1].busName, "Sidechain");
            EXPECT_EQ(properties.inputLayouts[1].defaultLayout, juce::AudioChannelSet::stereo());
            EXPECT_TRUE(properties.inputLayouts[1].isActivatedByDefault);
        }
    }
}

TEST(LoudnessProcessorBuses, LayoutsTable)
{
    using S = juce::AudioChannelSet;
    const S mono = S::mono(), stereo = S::stereo(), surround = S::create5point1(), disabled = S::disabled();
    struct Case
    {
        S in, out;
        // Points at one of the sets above, which must outlive the table; null means no sidechain
        // bus.
        const S* sidechain;
        bool accepted;
    };
    // Accepted rows have equal, enabled main input and output, whatever the sidechain: 5.1 main
    // with mono, stereo main with 5.1. In the last row the stereo sidechain equals the output, yet
    // the 5.1 to stereo main pair is still refused.
    const Case cases[] = {
        {stereo, stereo, nullptr, true},       {mono, mono, nullptr, true},
        {surround, surround, nullptr, true},   {surround, surround, &mono, true},
        {surround, surround, &disabled, true}, {stereo, stereo, &surround, true},
        {stereo, mono, nullptr, false},        {mono, stereo, nullptr, false},
        {disabled, disabled, nullptr, false},  {disabled, stereo, nullptr, false},
        {surround, stereo, &stereo, false},
    };
    // The message names the main buses only, so the three 5.1 to 5.1 rows print the same text when
    // they fail.
    for (const auto& c : cases)
        EXPECT_EQ(LoudnessProcessorBuses::isLayoutSupported(makeLayout(c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}
} // namespace ryx
