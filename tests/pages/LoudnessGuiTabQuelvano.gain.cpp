// The gain product's own layouts: the main page arranged by the Quelvano mode, the Quelvano
// gain range, and the mini mode with its expand button.

#include "pages/PagesLayoutSupport.h"

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
class GainLayouts : public test::PagesTest
{
};
} // namespace

TEST_F(GainLayouts, DynamicsGroupStandsBesideOrAboveTheContourByMode)
{
    test::LayoutRig rig(true);
    auto& engine = rig.engine();
    auto& view = *rig.view;
    auto* quelvano = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    auto* target = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_TARGET_SPL);

    // "Gain Control": the dynamics group at the right over the full height, Quelvano column first.
    for (const int mode : {3, 0})
    {
        engine.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, mode, false);
        rig.showPage(LoudnessGuiTab::pageMain);
        const auto dynamics = rig.groupBounds("Dynamics");
        const auto contour = rig.groupBounds("Contour");
        const auto visualization = rig.groupBounds("Visualization");
        EXPECT_EQ(dynamics.getWidth(), 108) << mode;
        EXPECT_EQ(dynamics.getY(), visualization.getY()) << mode;
        EXPECT_EQ(dynamics.getBottom(), contour.getBottom()) << mode;
        EXPECT_GT(dynamics.getX(), contour.getRight()) << mode;
        EXPECT_EQ(contour.getHeight(), 74) << mode;
        EXPECT_TRUE(rig.isPlaced(*quelvano)) << mode;
        EXPECT_FALSE(rig.isPlaced(*target)) << mode;
        EXPECT_FALSE(rig.isPlaced(view.getGroup("", "quelvanoRight2")));
        // The columns are 90 wide at the group's right, inside its style-4 content area.
        EXPECT_EQ(rig.boundsOf(*quelvano).getWidth(), 90);
        EXPECT_EQ(
            rig.boundsOf(*quelvano).getRight(),
            juce::roundToInt(LoudnessGuiTab::getGroupContentArea(view.getGroup("Dynamics"), 4).getRight()) -
                2);
    }

    // "Compensated AGC": the contour group spans the full width below and gains "Target SPL".
    engine.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 1, false);
    rig.showPage(LoudnessGuiTab::pageMain);
    const auto dynamics = rig.groupBounds("Dynamics");
    const auto contour = rig.groupBounds("Contour");
    EXPECT_EQ(dynamics.getWidth(), 108);
    EXPECT_EQ(contour.getHeight(), 100);
    EXPECT_LT(dynamics.getBottom(), contour.getY());
    EXPECT_EQ(contour.getX(), rig.groupBounds("Visualization").getX());
    EXPECT_EQ(contour.getRight(), dynamics.getRight());
    EXPECT_TRUE(rig.isPlaced(*target));
    EXPECT_TRUE(rig.isPlaced(view.getLabel("Target SPL")));
    EXPECT_FALSE(rig.isPlaced(*quelvano));
    EXPECT_TRUE(rig.isPlaced(view.getGroup("", "quelvanoRight2")));
    EXPECT_EQ(target->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ(target->getTextValueSuffix(), " dB");
}

TEST_F(GainLayouts, QuelvanoRangeCentresZeroAndNeverEmpties)
{
    test::LayoutRig rig(true);
    auto& engine = rig.engine();
    auto& view = *rig.view;
    auto& slider = *rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    auto setRange = [&](float lo, float hi, float value)
    {
        engine.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MIN, lo, false);
        engine.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MAX, hi, false);
        engine.setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, value, false);
        view.updateQuelvanoRange();
    };

    setRange(-24.0f, 24.0f, 0.0f);
    EXPECT_TRUE(slider.isEnabled());
    EXPECT_DOUBLE_EQ(slider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 24.0);
    EXPECT_NEAR(slider.valueToProportionOfLength(0.0), 0.5, 1e-9);
    EXPECT_EQ(slider.getTextValueSuffix(), " dB");

    setRange(0.0f, 12.0f, 6.0f);
    EXPECT_DOUBLE_EQ(slider.getSkewFactor(), 1.0);
    EXPECT_NEAR(slider.valueToProportionOfLength(6.0), 0.5, 1e-9);

    // Equal limits: a disabled control over 0.02 dB around them, never an empty range (the
    // store keeps quelvanoMin at or below 0 and quelvanoMax at or above, so only 0 .. 0 gets
    // there; the rule itself is checked at 6 dB).
    setRange(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(slider.isEnabled());
    EXPECT_NEAR(slider.getMinimum(), -0.01, 1e-6);
    EXPECT_NEAR(slider.getMaximum(), 0.01, 1e-6);
    struct RangeCase
    {
        double value, lo, hi;
        double minimum, maximum, result;
        bool enabled;
    };
    for (const auto& c :
         {RangeCase{0.0, 6.0, 6.0, 5.99, 6.01, 6.0, false},
          RangeCase{0.0, 6.0, 6.005, 5.99, 6.015, 6.0, false},
          RangeCase{0.0, 6.0, 3.0, 5.99, 6.01, 6.0, false}, RangeCase{0.005, -1.0, 1.0, -1.0, 1.0, 0.0, true},
          RangeCase{-30.0, -24.0, 24.0, -24.0, 24.0, -24.0, true}})
    {
        const auto range = LoudnessGuiTab::getQuelvanoRange(c.value, c.lo, c.hi);
        EXPECT_EQ(range.enabled, c.enabled) << c.lo << " .. " << c.hi;
        EXPECT_NEAR(range.minimum, c.minimum, 1e-9) << c.lo << " .. " << c.hi;
        EXPECT_NEAR(range.maximum, c.maximum, 1e-9) << c.lo << " .. " << c.hi;
        EXPECT_NEAR(range.value, c.result, 1e-9) << c.lo << " .. " << c.hi;
        EXPECT_LT(range.minimum, range.maximum);
    }

    // Back to a real range: enabled again, the value limited to it.
    setRange(-6.0f, 3.0f, 9.0f);
    EXPECT_TRUE(slider.isEnabled());
    EXPECT_NEAR(slider.getValue(), 3.0, 1e-6);
    EXPECT_NEAR(slider.valueToProportionOfLength(0.0), 0.5, 1e-9);
}

TEST_F(GainLayouts, MiniModeAt200By180)
{
    test::LayoutRig rig(true, 200, 180);
    auto& engine = rig.engine();
    auto& view = *rig.view;
    engine.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 3, false);
    const auto entries = rig.dumpPage(LoudnessGuiTab::pageMiniMode);
    test::writeLayoutJson(entries, "pages/layout-gain-mini-quelvano");
    EXPECT_EQ(view.getCurrentPageId(), 0);
    EXPECT_EQ(rig.plot().meter.getBounds(), juce::Rectangle<int>(168, 38, 22, 134));
    EXPECT_TRUE(rig.plot().area.isEmpty());
    EXPECT_FALSE(rig.plot().plot.isVisible());

    auto* expand = view.getExpandButton();
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->getBounds(), juce::Rectangle<int>(166, 6, 28, 22));
    EXPECT_EQ(expand->getTooltip(), "switch to full editor");
    EXPECT_EQ(expand->getButtonText(), getIconText("<fullscreen>"));

    // The controls' area (10, 8, 148, 164): caption 22 high over the knob, both 148 wide.
    auto& caption = view.getLabel("Quelvano");
    auto* knob = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(10, 8, 148, 22));
    EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(10, 30, 148, 142));
    EXPECT_EQ(caption.getJustificationType(), juce::Justification::centred);

    // "Translation Check": the target knob under its caption, the other rows collapsed.
    engine.setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 2, false);
    rig.showPage(LoudnessGuiTab::pageMiniMode);
    auto* target = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_TARGET_SPL);
    EXPECT_EQ(view.getLabel("Target SPL").getBounds(), juce::Rectangle<int>(10, 10, 148, 20));
    EXPECT_EQ(target->getBounds(), juce::Rectangle<int>(10, 30, 148, 140));
    EXPECT_EQ(target->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(target->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ(target->getTextBoxWidth(), 82);
    EXPECT_EQ(target->getTextBoxHeight(), 20);
    EXPECT_EQ(target->getTextValueSuffix(), " dB");
    for (const int slot :
         {PLUGIN_PARAM_FLOAT_REFERENCE_SPL, PLUGIN_PARAM_FLOAT_ATTACK_MS, PLUGIN_PARAM_FLOAT_RELEASE_MS})
        EXPECT_TRUE(rig.controls().getFloatControl(slot)->getBounds().isEmpty()) << slot;
    for (const char* text : {"Reference SPL", "Attack time", "Release time"})
        EXPECT_TRUE(view.getLabel(text).getBounds().isEmpty()) << text;
    const auto picture = test::writePagePicture(rig, "mini-translation-check");
    EXPECT_TRUE(picture.isValid());

    // A click on the expand button turns mini mode off.
    engine.setMiniMode(true);
    expand->triggerClick();
    test::pumpMessages();
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_MINI_MODE));
}

TEST_F(GainLayouts, MiniModeColumnsInOtherAreas)
{
    test::LayoutRig rig(true, 200, 180);
    auto& view = *rig.view;
    auto& caption = view.getLabel("Quelvano");
    auto* knob = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    rig.engine().setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, 0, false);
    view.setupPageMiniMode();

    // 300 wide: a 156 px column 72 px in.
    view.layoutMiniModeControls({0, 0, 300, 100});
    EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(72, 0, 156, 22));
    EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(72, 22, 156, 78));
    // Less than 22 high: the caption takes it all.
    view.layoutMiniModeControls({5, 5, 100, 15});
    EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(5, 5, 100, 15));
    EXPECT_EQ(knob->getHeight(), 0);

    // A main view 30 wide: the meter is 10 wide at x = 10 and the controls get no width.
    rig.view->setBounds(0, 0, 30, 180);
    rig.showPage(LoudnessGuiTab::pageMiniMode);
    EXPECT_EQ(rig.plot().meter.getX(), 10);
    EXPECT_EQ(rig.plot().meter.getWidth(), 10);
    EXPECT_EQ(caption.getWidth(), 0);
}
} // namespace ryx
