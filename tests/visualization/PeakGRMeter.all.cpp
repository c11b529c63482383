// The peak and gain-reduction meter as the user sees it: painted into an image (LEDs, hold lamp,
// ceiling, gain strip, tooltip), and a click that clears the engine's running peaks.

#include "visualization/VisualizationTestSupport.h"

#include "support/PinkNoise.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/PeakGRMeterLayout.h>

namespace ryx::test
{
namespace
{
using Roles = LoudnessLookAndFeelManager;

/** Equal up to the rounding of a blend (one step per channel). */
bool nearColour(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 1 && std::abs(a.getGreen() - b.getGreen()) <= 1 &&
           std::abs(a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
}

class PeakGRMeterTest : public VisualizationTest
{
protected:
    void SetUp() override
    {
        VisualizationTest::SetUp();
        engine().getLookAndFeelManager().loadThemeColours(engine());
    }

    PeakGRMeter& meter() { return component->getPeakMeter(); }

    juce::Image paintWith(const PeakGRMeter::Numbers& shown, int width = 22, int height = 172)
    {
        meter().setBounds(0, 0, width, height);
        meter().getRecord().shown = shown;
        return paintComponent(meter());
    }

    PeakGRMeterColours colours()
    {
        auto& manager = engine().getLookAndFeelManager();
        return PeakGRMeterColours::fromRoles(manager.getColour(Roles::ROLE_SOURCE),
                                             manager.getColour(Roles::ROLE_NORMAL),
                                             manager.getColour(Roles::ROLE_OUTPUT));
    }
};

TEST_F(PeakGRMeterTest, PaintsLedsHoldLampCeilingAndStrip)
{
    EXPECT_EQ(meter().getComponentID(), "PeakGRMeter");
    EXPECT_TRUE(meter().isOpaque());
    EXPECT_EQ(PeakGRMeter::tooltipText(), meter().getTooltip());
    const auto c = colours();
    ASSERT_EQ(c.background.getAlpha(), 255);

    // 172 px: 40 LEDs of 1 dB; peak -6 dB, hold +1 dB, ceiling -20 dB, gain change +10 dB.
    const auto image = paintWith({{-6.0f, 1.0f, -20.0f, 10.0f, 0.0f}});
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-peak-meter");
    writeComponentPng(meter(), juce::String("visualization/") + productArtefactName() + "-peak-meter-x4",
                      4.0f);
    const auto ledAt = [&](int i) { return image.getPixelAt(11, 12 + 4 * i); };
    EXPECT_EQ(image.getPixelAt(11, 4), c.hold);        // the hold lamp
    EXPECT_EQ(image.getPixelAt(11, 9), c.background);  // between lamp and LEDs
    EXPECT_EQ(image.getPixelAt(11, 98), c.background); // between two LED rows below the ceiling
    // Below the ceiling line (y = 12 + 20 x 4 = 92): unlit above -6, upper at -6, lower below.
    EXPECT_EQ(ledAt(30), c.lower);
    EXPECT_EQ(ledAt(25), c.lower);
    EXPECT_EQ(image.getPixelAt(11, 1), c.frame);
    // Above the ceiling the LEDs lie under the shade (black, alpha 0x66).
    EXPECT_TRUE(nearColour(ledAt(6), c.upper.overlaidWith(c.ceilingShade)));
    EXPECT_TRUE(nearColour(ledAt(5), c.unlit.overlaidWith(c.ceilingShade)));
    EXPECT_EQ(image.getPixelAt(11, 92), c.ceilingLine);
    // The gain strip: +10 dB = 40 px above y = 168.
    EXPECT_EQ(image.getPixelAt(21, 150), c.gainStrip);
    EXPECT_EQ(image.getPixelAt(21, 120), c.frame);

    // No ceiling, hold not above 0 (the timer makes it -inf): lamp dark, LEDs unshaded.
    const auto plain = paintWith({{-6.0f, -std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), -50.0f, 0.0f}});
    writeArtefactPng(plain, juce::String("visualization/") + productArtefactName() + "-peak-meter-plain");
    EXPECT_EQ(plain.getPixelAt(11, 4), c.background);
    EXPECT_EQ(plain.getPixelAt(11, 12 + 4 * 6), c.upper);
    EXPECT_EQ(plain.getPixelAt(11, 12 + 4 * 5), c.unlit);
    EXPECT_EQ(plain.getPixelAt(11, 12 + 4 * 7), c.lower);
    // -50 dB clamps to the strip's full 160 px, from y = 2 downward.
    EXPECT_EQ(plain.getPixelAt(21, 3), c.gainStrip);
    EXPECT_EQ(plain.getPixelAt(21, 160), c.gainStrip);
    EXPECT_EQ(plain.getPixelAt(21, 163), c.frame);

    // A meter under 16 px paints background and frame only.
    const auto tiny = paintWith({{0.0f, 3.0f, -10.0f, 10.0f, 0.0f}}, 22, 15);
    EXPECT_EQ(tiny.getPixelAt(11, 12), c.background);
    EXPECT_EQ(tiny.getPixelAt(11, 4), c.hold);
}

TEST_F(PeakGRMeterTest, ClickClearsTheRunningPeak)
{
    prepareLikeAHost(*processor, rate, 512);
    auto noise = makePinkNoise(2, 512, 3, -3.0f);
    noise.applyGain(4.0f); // peaks above 0 dBFS (the limiter product's output stays below them)
    juce::MidiBuffer midi;
    const float wanted = RyxProduct::limiterBuild ? -60.0f : 0.0f;
    for (int i = 0; i < 400 && !(engine().windowedOutputPeak.load() > wanted); ++i)
    {
        auto block = noise;
        processor->processBlock(block, midi);
    }
    ASSERT_GT(engine().windowedOutputPeak.load(), wanted);
    {
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        ASSERT_GT(engine().getHistory().getOutputPeak().getPeak(0), wanted);
    }
    component->timerCallback();
    if constexpr (!RyxProduct::limiterBuild)
    {
        ASSERT_TRUE(std::isfinite(meter().getRecord().shown[1]));
    }

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at{5.0f, 5.0f};
    meter().mouseDown(juce::MouseEvent(mouse, at, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &meter(), &meter(), juce::Time::getCurrentTime(), at,
                                       juce::Time::getCurrentTime(), 1, false));
    {
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        const auto& peaks = engine().getHistory().getOutputPeak();
        for (int c = 0; c < peaks.getNumChannels(); ++c)
            EXPECT_EQ(peaks.getPeak(c), -std::numeric_limits<float>::infinity()) << c;
    }
    EXPECT_EQ(engine().windowedOutputPeak.load(), -std::numeric_limits<float>::infinity());
    // The next tick darkens the lamp.
    component->timerCallback();
    EXPECT_EQ(meter().getRecord().shown[1], -std::numeric_limits<float>::infinity());
}

TEST(PeakGRMeterTooltip, SixLines)
{
    const auto lines = juce::StringArray::fromLines(PeakGRMeter::tooltipText());
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Peak / gain reduction meter");
    EXPECT_EQ(lines[1], "Main LEDs: output peak");
    EXPECT_EQ(lines[2], "Red hold: peak hold (click to reset)");
    EXPECT_EQ(lines[3], "Yellow strip: non-limiter gain delta");
    EXPECT_EQ(lines[4], "Orange segment: gain reduction caused by the built-in limiter");
    EXPECT_EQ(lines[5], "Bright output line when shown: limiter ceiling");
}
} // namespace
} // namespace ryx::test
