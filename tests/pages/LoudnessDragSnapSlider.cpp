// The drag-and-snap slider: dB and LU values snap to multiples of the single-precision 0.1
// while dragged, by snapValue and through real mouse drags; typed and code-set values keep
// their precision.

#include "pages/PagesTestSupport.h"

#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
constexpr double kStep = 0.10000000149011612; // (double) 0.1f
} // namespace

TEST(LoudnessDragSnapSlider, SnapsDraggedDecibelAndLoudnessUnitValues)
{
    using Mode = juce::Slider::DragMode;
    struct Case
    {
        const char* suffix;
        double attempted;
        Mode mode;
        double expected;
    };
    const Case cases[] = {
        {" dB", 1.26, Mode::absoluteDrag, 1.3000000193715096},
        {" dB", -0.25, Mode::absoluteDrag, -0.20000000298023224}, // -2.4999999627 steps: just above halfway
        {" dB", 2.5 * kStep, Mode::absoluteDrag, 3.0 * kStep},    // exactly halfway: away from zero
        {" dB", -2.5 * kStep, Mode::absoluteDrag, -3.0 * kStep},
        {" dB", 1.26, Mode::velocityDrag, 13.0 * kStep},
        {" LU", 0.04, Mode::absoluteDrag, 0.0},
        {" LUFS", -23.04, Mode::absoluteDrag, -230.0 * kStep},
        {" dBTP", -1.06, Mode::velocityDrag, -11.0 * kStep},
        {" dBFS", 0.55, Mode::absoluteDrag, 5.0 * kStep}, // 5.4999999 steps of the float 0.1
        {" db", 1.26, Mode::absoluteDrag, 1.26},          // the match is case-sensitive
        {" ms", 1.26, Mode::absoluteDrag, 1.26},
        {" Hz", 1.26, Mode::velocityDrag, 1.26},
        {"", 1.26, Mode::absoluteDrag, 1.26},
        {" dB", 1.26, Mode::notDragging, 1.26}, // typed, set by code or from the host
        {" LUFS", -23.04, Mode::notDragging, -23.04},
    };
    LoudnessDragSnapSlider slider;
    for (const auto& c : cases)
    {
        slider.setTextValueSuffix(c.suffix);
        EXPECT_DOUBLE_EQ(slider.snapValue(c.attempted, c.mode), c.expected)
            << "suffix '" << c.suffix << "', " << c.attempted << ", mode " << static_cast<int>(c.mode);
    }
    slider.setTextValueSuffix(" dB");
    EXPECT_EQ(slider.snapValue(1.26, Mode::absoluteDrag), 1.3000000193715096) << "bit-exact";
}

class LoudnessDragSnapSliderDrive : public test::PagesTest
{
protected:
    /** A horizontal slider of -10 .. 10 over its whole width (no text box). */
    void SetUp() override
    {
        PagesTest::SetUp();
        if (IsSkipped())
            return;
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 90, 22);
        slider.setRange(-10.0, 10.0);
        slider.setBounds(0, 0, 400, 22);
        slider.setValue(0.0, juce::dontSendNotification);
    }

    /** Presses the left button at x = from and drags to x = to. */
    void drag(float from, float to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&](float x, bool dragged)
        {
            return juce::MouseEvent(source, {x, 11.0f}, juce::ModifierKeys::leftButtonModifier,
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider,
                                    &slider, now, {from, 11.0f}, now, 1, dragged);
        };
        slider.mouseDown(event(from, false));
        slider.mouseDrag(event(to, true));
        slider.mouseUp(event(to, true));
    }

    LoudnessDragSnapSlider slider;
};

TEST_F(LoudnessDragSnapSliderDrive, DraggingSnapsWhileTypingKeepsThePrecision)
{
    const auto area = slider.getLookAndFeel().getSliderLayout(slider).sliderBounds;
    ASSERT_GT(area.getWidth(), 100);
    // Pixels of the track that land between two steps.
    const auto xOf = [&area](double value)
    { return static_cast<float>(area.getX()) + static_cast<float>((value + 10.0) / 20.0 * area.getWidth()); };

    slider.setTextValueSuffix(" dB");
    drag(xOf(0.0), xOf(3.33));
    const double dragged = slider.getValue();
    EXPECT_NEAR(dragged, 3.33, 0.15);
    EXPECT_DOUBLE_EQ(dragged / kStep, std::round(dragged / kStep)) << dragged << " is a multiple of the step";
    EXPECT_NE(dragged, std::round(dragged * 10.0) / 10.0) << "the float step, not the double 0.1";

    slider.setTextValueSuffix(" ms");
    drag(xOf(0.0), xOf(3.33));
    EXPECT_NE(slider.getValue() / kStep, std::round(slider.getValue() / kStep)) << "no snapping for ms";

    // Typed into the text box: the value stays as typed.
    slider.setTextValueSuffix(" dB");
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);
    box->setText("1.26", juce::sendNotificationSync);
    EXPECT_EQ(slider.getValue(), 1.26);
    slider.setValue(-0.25, juce::sendNotificationSync);
    EXPECT_EQ(slider.getValue(), -0.25);
}
} // namespace ryx
