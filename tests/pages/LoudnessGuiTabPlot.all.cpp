// The plot area: the control row above the plot, the peak meter strip, the limiter main page's
// chip and inspector rows, the calibration row, and the items sized by their text.

#include "pages/PagesLayoutSupport.h"

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Checks plot layout by exact pixel numbers: each test builds a rig, puts the engine's parameters
// in a known state, calls a layout method of the view and compares rectangles. layoutPlotControls
// shrinks the rectangle passed to it, while setupVizRect returns the plot rectangle and places the
// meter as it goes. The calibration test works on a whole shown page instead, because its row
// depends on parameters and on a button click. Parameters are set before each layout call, since
// the results are read from that call.
class PlotArea : public test::PagesTest
{
};
} // namespace

TEST_F(PlotArea, ControlRowTakesUpTo26FromTheTop)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    // Window type 1 and automatic range keep the Kaiser and delta rows out, so that the manual
    // range alone decides whether a row appears in the first part.
    engine.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE, 1, false);
    engine.setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true, false);
    engine.setManualRange(false);
    juce::Rectangle<float> area(20, 40, 300, 100);
    view.layoutPlotControls(area);
    EXPECT_EQ(area, juce::Rectangle<float>(20, 40, 300, 100)) << "no row without a manual range";

    engine.setManualRange(true);
    view.layoutPlotControls(area);
    // The row takes 26 from the top and leaves the bottom edge alone: y goes from 40 to 66 and the
    // height from 100 to 74, so both end at 140.
    EXPECT_EQ(area, juce::Rectangle<float>(20, 66, 300, 74));
    auto* minimum = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN);
    auto* maximum = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX);
    // The row sits 6 above the old top: 100 wide sliders at both ends, 22 high below a 2 px margin.
    EXPECT_EQ(minimum->getBounds(), juce::Rectangle<int>(22, 36, 100, 22));
    EXPECT_EQ(maximum->getBounds().getRight(), 320);
    EXPECT_EQ(maximum->getWidth(), 100);
    // The limiter product shows the absolute unit of the loudness type.
    const juce::String unit =
        test::kLimiterProduct
            ? LoudnessParams::getWindowTypeUnit(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2))
            : " dB";
    EXPECT_EQ(minimum->getTextValueSuffix(), unit);
    EXPECT_EQ(maximum->getTextValueSuffix(), unit);

    // With only 10 of height left the row takes those 10 and not 26, so the height stops at zero
    // and never turns negative, and y ends at the old bottom edge.
    juce::Rectangle<float> low(0, 0, 200, 10);
    view.layoutPlotControls(low);
    EXPECT_EQ(low.getHeight(), 0.0f);
    EXPECT_EQ(low.getY(), 10.0f);

    if constexpr (!test::kLimiterProduct)
    {
        // The Kaiser window adds its beta row, also without a manual range.
        engine.setManualRange(false);
        engine.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE, 4, false);
        juce::Rectangle<float> kaiser(0, 100, 400, 100);
        view.layoutPlotControls(kaiser);
        EXPECT_EQ(kaiser.getY(), 126.0f);
        auto& label = view.getLabel(juce::String::fromUTF8("Kaiser \xce\xb2"));
        // The label starts 2 in and ends at 82. Two margins of 2 put the slider at 86, and its
        // width of 312 ends at 398, again 2 short of the 400 wide area. Both have y = 100 - 6 + 2
        // = 96.
        EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(2, 96, 80, 22));
        EXPECT_EQ(rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_KAISER_BETA)->getBounds(),
                  juce::Rectangle<int>(86, 96, 312, 22));
    }
    else
    {
        // A delta display with automatic range off shows the delta range instead.
        engine.setManualRange(false);
        // The manual range is switched off just before, so the row that appears here can only come
        // from the delta display.
        engine.setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false, false);
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 4, false);
        juce::Rectangle<float> delta(0, 100, 400, 100);
        view.layoutPlotControls(delta);
        EXPECT_EQ(delta.getY(), 126.0f);
        auto* deltaMin = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_DELTA_MIN);
        EXPECT_EQ(deltaMin->getY(), 96);
        EXPECT_TRUE(deltaMin->getTextValueSuffix() == " LU" || deltaMin->getTextValueSuffix() == " dB");
    }
}

TEST_F(PlotArea, PeakMeterStripAndLimiterRows)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    engine.setManualRange(false);
    engine.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE, 1, false);
    engine.setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true, false);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_PEAK_METER, true, false);
    auto& group = view.getGroup("Visualization");

    // A plot narrower than 20 goes wholly to the meter strip.
    view.setCurrentPageId(LoudnessGuiTab::pageVisualization);
    group.setBounds(0, 0, 40, 100);
    // The call has three results to check: the returned rectangle, the meter's bounds and the copy
    // of the rectangle in plot().area. A group 40 wide leaves 40 - 2 * 12 = 16 inside, which is
    // under 20, so the meter gets all 16 and the plot none.
    auto area = view.setupVizRect();
    EXPECT_EQ(area.getWidth(), 0.0f);
    EXPECT_EQ(rig.plot().meter.getBounds(), juce::Rectangle<int>(12, 23, 16, 73));
    EXPECT_EQ(rig.plot().area, area);

    group.setBounds(0, 0, 400, 200);
    area = view.setupVizRect();
    // The inside is 400 - 2 * 12 = 376 wide. The meter takes the right 20 of it, from 368 to 388,
    // which leaves 356 for the plot. With the meter off, as checked further down, the plot gets
    // the whole 376.
    EXPECT_EQ(area, juce::Rectangle<float>(12, 25, 356, 170));
    EXPECT_EQ(rig.plot().meter.getBounds(), juce::Rectangle<int>(368, 23, 20, 173));

    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_PEAK_METER, false, false);
    EXPECT_EQ(view.setupVizRect(), juce::Rectangle<float>(12, 25, 376, 170));

    if constexpr (test::kLimiterProduct)
    {
        // On the main page 27 go to the chips above and the rest (up to 27) to the inspector.
        view.setCurrentPageId(LoudnessGuiTab::pageMainLimiter);
        group.setBounds(0, 0, 400, 70);
        // The plot is 30 lower than its group, so a group of 70 offers 40. The chips take 27 and
        // the inspector gets the remaining 13, which leaves a height of 0 at y = 52.
        area = view.setupVizRect();
        EXPECT_EQ(area.getHeight(), 0.0f);
        EXPECT_EQ(area.getY(), 25.0f + 27.0f);
        group.setBounds(0, 0, 400, 130);
        // A group of 130 offers 100, enough for both rows in full: 100 - 27 - 27 = 46. The top
        // stays at 52, because the inspector takes its share from below the plot.
        EXPECT_EQ(view.setupVizRect(), juce::Rectangle<float>(12, 52, 376, 46));
    }
}

TEST_F(PlotArea, CalibrationRowOnlyWhereTheContourHasLevels)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    engine.setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, false, false);
    // Shows the page again on each call, so that a parameter changed in between reaches the layout
    // before the button is looked up. The null test comes first because isPlaced needs a component
    // to look at.
    auto calibrationShown = [&]
    {
        rig.showPage(LoudnessGuiTab::pageVisualization);
        auto* button = view.findButton("Calibrate SPL ...");
        return button != nullptr && rig.isPlaced(*button);
    };
    if constexpr (test::kLimiterProduct)
    {
        EXPECT_FALSE(calibrationShown());
        return;
    }
    // With mini mode compiled in, the contour type is left as the rig starts it, and the row is
    // expected to show without any further setting.
    if constexpr (!RyxProduct::miniMode)
    {
        for (const int type : {0, 1, 2, 6, 7, 8})
        {
            engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, type, false);
            EXPECT_FALSE(calibrationShown()) << type;
        }
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 4, false);
    }
    ASSERT_TRUE(calibrationShown());
    // This reference is used again after the page has been shown several more times, so the view
    // must keep the same button object and change only its text and place.
    auto& button = *view.findButton("Calibrate SPL ...");
    EXPECT_EQ(button.getButtonText(), "Calibrate SPL ...");
    EXPECT_EQ(button.getTooltip(), "Calibrate SPL");
    EXPECT_EQ(button.getWidth(), 150);
    EXPECT_TRUE(static_cast<bool>(button.getProperties()["highlight"]));
    // The row ends 8 above the plot's lower edge (the button, 2 below its top margin, overhangs
    // it by 2), 8 in from its left.
    const auto plot = rig.plot().area;
    EXPECT_EQ(rig.boundsOf(button).getBottom(), juce::roundToInt(plot.getBottom()) - 8 + 2);
    EXPECT_EQ(rig.boundsOf(button).getX(), juce::roundToInt(plot.getX()) + 8 + 2);

    auto* signal = rig.controls().getIntControl(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
    auto* offset = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET);
    auto& offsetLabel = view.getLabel("Calibration offset");
    button.triggerClick();
    // triggerClick only posts a message; the click is handled when the queue is pumped, so the
    // parameter must not be read before this.
    test::pumpMessages();
    EXPECT_TRUE(engine.getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL));
    for (const auto& [type, withOffset] : {std::pair{1, false}, std::pair{3, true}})
    {
        engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, type, false);
        // The box is set by hand along with the parameter and without a notification, so both
        // agree on the signal type before the page is laid out again.
        signal->setSelectedItemIndex(type, juce::dontSendNotification);
        ASSERT_TRUE(calibrationShown());
        EXPECT_EQ(button.getButtonText(), "Stop calibration");
        EXPECT_TRUE(rig.isPlaced(*signal)) << type;
        EXPECT_EQ(rig.boundsOf(*signal).getX(), rig.boundsOf(button).getRight() + 2 + 4 + 2) << type;
        // Signal type 1 shows the signal box alone; type 3 adds the offset label and its slider.
        // Each pair in the loop carries the expected answer.
        EXPECT_EQ(rig.isPlaced(offsetLabel), withOffset) << type;
        EXPECT_EQ(rig.isPlaced(*offset), withOffset) << type;
    }
    EXPECT_EQ(offset->getTextValueSuffix(), " dB");
    const auto picture = test::writePagePicture(rig, "calibration-playing");
    EXPECT_TRUE(picture.isValid());
}

TEST_F(PlotArea, ItemsSizedByTheirText)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    const auto font = rig.engine().getLookAndFeelManager().getFont(13.0f);
    auto& empty = view.getLabel("", "sizing");
    empty.setText("", juce::dontSendNotification);
    // With no text only the fixed padding of 10 remains, so an empty label still takes up some
    // width.
    EXPECT_EQ(view.getLabelItem(empty).width, 10.0f);
    auto& label = view.getLabel("Calibration offset", "sizing");
    EXPECT_EQ(view.getLabelItem(label).width,
              std::ceil(font.getStringWidthFloat("Calibration offset")) + 10.0f);

    juce::ComboBox box;
    box.setTextWhenNothingSelected("Visual ranges ..");
    box.addItem("A much longer item text", 1);
    // The width follows the text on display and not the longest item: the longer entry is already
    // in the list, but nothing is selected, so the placeholder is measured. Once the entry is
    // selected, its own text sets the width. The padding is 30 here, against 10 for a label.
    EXPECT_EQ(view.getComboBoxItem(box).width,
              std::ceil(font.getStringWidthFloat("Visual ranges ..")) + 30.0f);
    box.setSelectedId(1, juce::dontSendNotification);
    const auto item = view.getComboBoxItem(box);
    EXPECT_EQ(item.width, std::ceil(font.getStringWidthFloat("A much longer item text")) + 30.0f);
    // A growth factor of 0 stops a flex row from stretching the box beyond its measured width, and
    // the unassigned height is left for the row to decide.
    EXPECT_EQ(item.flexGrow, 0.0f);
    EXPECT_EQ(item.height, static_cast<float>(juce::FlexItem::notAssigned));
}
} // namespace ryx
