// The two-value range sliders as a user drags them: thumb zones, steps of 0.1, widening with
// Shift or Ctrl, what reaches the engine, double-click resets, routing by the loudness type and
// parameter changes from other threads.

#include "editor/EditorTestSupport.h"

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/framework/PluginRunMode.h>

#include <gtest/gtest.h>

#include <thread>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;
using Slider = LoudnessGuiRanges::RangeSlider;

constexpr int kSliderWidth = 400;

/** An editor whose main view's range sliders the tests drive. */
struct RangeRig
{
    RangeRig()
        : rig(false)
    {
        editor = &rig.open(false);
        // Manual ranges: automatic ranges disable the axis sliders.
        rig.engine().setRangeAuto(false);
        test::pump();
        view().applyDirtyParameters();
    }
    LoudnessGuiStandard& view() { return editor->getGui()->getMainView(); }
    LoudnessGuiRanges& ranges() { return view().m_ranges; }
    Loudness& engine() { return rig.engine(); }

    /** The slider placed 400 px wide, showing the pair. */
    Slider& place(int range, double minimum, double maximum)
    {
        auto& slider = ranges().getSlider(range);
        slider.setBounds(10, 300, kSliderWidth, 20);
        slider.setMinAndMaxValues(minimum, maximum, juce::dontSendNotification);
        return slider;
    }

    EditorRig rig;
    LoudnessAudioProcessorEditor* editor = nullptr;
};

juce::MouseEvent mouseAt(Slider& slider, juce::Point<float> position, juce::Point<float> down,
                         juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                         int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &slider, &slider, now, down, now, clicks, position != down);
}

/** Presses at `from` and drags to `to` (with the modifiers held during the drag). */
void drag(Slider& slider, juce::Point<float> from, juce::Point<float> to,
          juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    slider.mouseDown(mouseAt(slider, from, from));
    slider.mouseDrag(mouseAt(slider, to, from, mods));
    test::pump();
}

float thumbX(Slider& slider, double value)
{
    return static_cast<float>(static_cast<int>(slider.getPositionOfValue(value)));
}
} // namespace

TEST_F(EditorTest, RangeSliderThumbZonesLetTheMinimumThumbWin)
{
    RangeRig r;
    auto& slider = r.place(LoudnessGuiRanges::loudnessAxis, -100.0, 0.0);
    EXPECT_DOUBLE_EQ(slider.getMinimum(), -160.0);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 40.0);
    const int a = static_cast<int>(slider.getPositionOfValue(-100.0));
    const int b = static_cast<int>(slider.getPositionOfValue(0.0));
    const std::pair<int, int> cases[] = {{a - 7, Slider::dragNone},    {a - 6, Slider::dragMinimum},
                                         {a + 5, Slider::dragMinimum}, {a + 6, Slider::dragRange},
                                         {b - 6, Slider::dragRange},   {b - 5, Slider::dragMaximum},
                                         {b + 6, Slider::dragMaximum}, {b + 7, Slider::dragNone}};
    for (const auto& [x, mode] : cases)
        EXPECT_EQ(slider.getDragModeAt(x), mode) << "x = " << x - a << " from the minimum thumb";

    // Thumbs 4 px apart: the minimum thumb's zone covers the maximum's.
    slider.setMinAndMaxValues(-100.0, -98.0, juce::dontSendNotification);
    const int near = static_cast<int>(slider.getPositionOfValue(-98.0));
    EXPECT_EQ(slider.getDragModeAt(near), Slider::dragMinimum);
    EXPECT_EQ(slider.getDragModeAt(near + 6), Slider::dragMaximum);
}

TEST_F(EditorTest, RangeSliderDragsMoveInTenthsAndWriteThePair)
{
    RangeRig r;
    auto& engine = r.engine();
    auto& slider = r.place(LoudnessGuiRanges::loudnessAxis, -100.0, -20.0);

    // The middle dragged by a tenth of the width moves both ends by a tenth of the range (20).
    const float middle = thumbX(slider, -60.0);
    drag(slider, {middle, 10.0f}, {middle + kSliderWidth / 10.0f, 10.0f});
    EXPECT_NEAR(slider.getMinValue(), -80.0, 0.051);
    EXPECT_NEAR(slider.getMaxValue() - slider.getMinValue(), 80.0, 1e-4) << "the width stays";
    EXPECT_NEAR(slider.getMinValue() * 10.0, std::round(slider.getMinValue() * 10.0), 1e-4) << "a tenth";
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN),
                    static_cast<float>(slider.getMinValue()));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX),
                    static_cast<float>(slider.getMaxValue()));

    // The minimum dragged past the maximum stops there; the equal pair is not written and the
    // thumbs return to the stored values.
    const float storedMin = engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN);
    const float storedMax = engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX);
    const float minThumb = thumbX(slider, slider.getMinValue());
    drag(slider, {minThumb, 10.0f}, {static_cast<float>(kSliderWidth - 2), 10.0f});
    test::pump();
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN), storedMin);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX), storedMax);
    EXPECT_FLOAT_EQ(static_cast<float>(slider.getMinValue()), storedMin);
    EXPECT_FLOAT_EQ(static_cast<float>(slider.getMaxValue()), storedMax);
}

TEST_F(EditorTest, RangeSliderWidensWithShiftAndFreezesTravelWithCtrl)
{
    RangeRig r;
    auto& slider = r.place(LoudnessGuiRanges::loudnessAxis, -100.0, -20.0);
    const float middle = thumbX(slider, -60.0);

    // Shift, 10 px below and 40 px right: about 1 wider per side, and it still travels.
    drag(slider, {middle, 10.0f}, {middle + 40.0f, 20.0f},
         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(slider.getMinValue(), -80.0 - 1.0, 0.06);
    EXPECT_NEAR(slider.getMaxValue(), 0.0 + 1.0, 0.06);

    // Ctrl: only the vertical movement since Ctrl was pressed counts.
    slider.setMinAndMaxValues(-100.0, -20.0, juce::dontSendNotification);
    slider.mouseDown(mouseAt(slider, {middle, 10.0f}, {middle, 10.0f}));
    const auto ctrl =
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    slider.mouseDrag(mouseAt(slider, {middle + 5.0f, 10.0f}, {middle, 10.0f}, ctrl)); // anchor here
    slider.mouseDrag(mouseAt(slider, {middle + 80.0f, 20.0f}, {middle, 10.0f}, ctrl));
    test::pump();
    EXPECT_NEAR(slider.getMinValue(), -100.0 + 2.5 - 1.0, 0.06) << "frozen at the anchor";
    EXPECT_NEAR(slider.getMaxValue(), -20.0 + 2.5 + 1.0, 0.06);

    // A disabled slider ignores the mouse.
    slider.setEnabled(false);
    const auto before = std::make_pair(slider.getMinValue(), slider.getMaxValue());
    drag(slider, {middle, 10.0f}, {middle + 80.0f, 10.0f});
    EXPECT_EQ(std::make_pair(slider.getMinValue(), slider.getMaxValue()), before);
}

TEST_F(EditorTest, RangeSliderDoubleClickResetsThumbOrRange)
{
    RangeRig r;
    auto& engine = r.engine();
    const struct
    {
        int range;
        double resetMin;
        double resetMax;
    } cases[] = {{LoudnessGuiRanges::loudnessAxis, -160.0, 40.0},
                 {LoudnessGuiRanges::deltaAxis, -70.0, 70.0}};
    for (const auto& c : cases)
    {
        auto& slider = r.place(c.range, -20.0, 10.0);
        slider.setRange(c.resetMin, c.resetMax, 0.1); // the delta range is not published in every build
        slider.setMinAndMaxValues(-20.0, 10.0, juce::dontSendNotification);
        const float middle = thumbX(slider, -5.0);
        slider.mouseDoubleClick(mouseAt(slider, {middle, 10.0f}, {middle, 10.0f},
                                        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
        test::pump();
        EXPECT_NEAR(slider.getMinValue(), c.resetMin, 1e-4);
        EXPECT_NEAR(slider.getMaxValue(), c.resetMax, 1e-4);
        EXPECT_NEAR(engine.getFloat(slider.getMinimumParam()), c.resetMin, 1e-4);
        EXPECT_NEAR(engine.getFloat(slider.getMaximumParam()), c.resetMax, 1e-4);
    }
    // On the maximum thumb only the maximum changes.
    auto& slider = r.place(LoudnessGuiRanges::loudnessAxis, -50.0, -10.0);
    const float maxThumb = thumbX(slider, -10.0);
    slider.mouseDoubleClick(mouseAt(slider, {maxThumb, 10.0f}, {maxThumb, 10.0f},
                                    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
    test::pump();
    EXPECT_NEAR(slider.getMinValue(), -50.0, 1e-4);
    EXPECT_NEAR(slider.getMaxValue(), 40.0, 1e-4);
}

TEST_F(EditorTest, RangeSlidersFollowTheLoudnessType)
{
    RangeRig r;
    auto& engine = r.engine();
    auto& ranges = r.ranges();
    auto& lufs = ranges.getSlider(LoudnessGuiRanges::sourceLoudness);
    auto& peak = ranges.getSlider(LoudnessGuiRanges::sourcePeak);
    for (int range = LoudnessGuiRanges::sourceLoudness; range <= LoudnessGuiRanges::targetPeak; ++range)
        ranges.getSlider(range).setRange(-100.0, 0.0, 0.1); // not every pair is published in every build

    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 4); // Peak
    r.view().applyDirtyParameters();
    const double lufsBefore = lufs.getMinValue();
    ranges.updateFloatParameter(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -25.0f);
    EXPECT_NEAR(lufs.getMinValue(), lufsBefore, 1e-4) << "LUFS ranges are ignored for a peak type";
    ranges.updateFloatParameter(PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS, -30.0f);
    EXPECT_NEAR(peak.getMinValue(), -30.0, 1e-4);

    // Switching to Momentary loads the LUFS sliders from the four stored LUFS values.
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -28.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, -12.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, -26.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, -14.0f);
    lufs.setMinAndMaxValues(-50.0, -40.0, juce::dontSendNotification);
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
    ranges.updateIntParameter(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
    EXPECT_NEAR(lufs.getMinValue(), -28.0, 1e-4);
    EXPECT_NEAR(lufs.getMaxValue(), -12.0, 1e-4);
    auto& targetLufs = ranges.getSlider(LoudnessGuiRanges::targetLoudness);
    EXPECT_NEAR(targetLufs.getMinValue(), -26.0, 1e-4);
    EXPECT_NEAR(targetLufs.getMaxValue(), -14.0, 1e-4);
}

TEST_F(EditorTest, RangeParameterChangesFromAnotherThreadReachTheSliderOnTheMessageThread)
{
    const ScopedCommandLineForTesting capture({"--capture"});
    RangeRig r;
    auto& engine = r.engine();
    auto& ranges = r.ranges();
    auto& slider = ranges.getSlider(LoudnessGuiRanges::loudnessAxis);
    test::pump();
    const int focusBefore = ranges.getCaptureFocusUpdates();
    const double minimumBefore = slider.getMinValue();

    std::thread automation([&engine] { engine.setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -95.0f); });
    automation.join();
    // Nothing touched the slider on the other thread.
    EXPECT_EQ(ranges.getCaptureFocusUpdates(), focusBefore);
    EXPECT_NEAR(slider.getMinValue(), minimumBefore, 1e-4);

    test::pump();
    EXPECT_EQ(ranges.getCaptureFocusUpdates(), focusBefore + 1);
    EXPECT_EQ(ranges.getLastCaptureFocusId(), "loudnessMin");
    EXPECT_NEAR(slider.getMinValue(), -95.0, 1e-4) << "applied with the dirty parameters";
}
} // namespace ryx
