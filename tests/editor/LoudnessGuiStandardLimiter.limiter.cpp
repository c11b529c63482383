// The limiter product's main view: every application of the changed parameters first links the
// ceilings of stages whose threshold link is on to their thresholds, and the history-peak items
// of the plot's menu clear the peaks that the plot holds.

#include "editor/EditorTestSupport.h"

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/engine/history/LoudnessLimiterHistory.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace ryx
{
namespace
{
using test::EditorTest;

/** The action of the enabled top-level menu item with this text (empty when there is none). */
std::function<void()> menuAction(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == text && it.getItem().isEnabled)
            return it.getItem().action;
    return {};
}
} // namespace

TEST_F(EditorTest, ApplyingChangesRelinksTheCeilingsOfLinkedStages)
{
    test::EditorRig rig(false);
    auto& editor = rig.open(false);
    test::pump();
    auto& engine = rig.engine();
    auto& view = editor.getGui()->getMainView();
    const int linked = LOUDNESS_ALGORITHM_SHORT_TERM;
    const int unlinked = LOUDNESS_ALGORITHM_MOMENTARY;
    engine.setBool(LoudnessParams::getThresholdLinkParam(linked), true);
    engine.setBool(LoudnessParams::getThresholdLinkParam(unlinked), false);
    for (const int algorithm : {linked, unlinked})
    {
        engine.setFloat(LoudnessParams::getLimiterThresholdParam(algorithm), -20.0f);
        engine.setFloat(LoudnessParams::getLimiterCeilingParam(algorithm), -12.0f);
    }
    ASSERT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(linked)), -12.0f);

    view.applyDirtyParameters();
    EXPECT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(linked)), -20.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(unlinked)), -12.0f);
    test::pump();
    // The control shows the linked value once the change it caused is applied.
    if (auto* slider = view.m_components.getFloatControl(LoudnessParams::getLimiterCeilingParam(linked));
        slider != nullptr && rig.processor->hasFloatParameter(LoudnessParams::getLimiterCeilingParam(linked)))
    {
        EXPECT_NEAR(slider->getValue(), -20.0, 0.05);
    }
}
} // namespace ryx

namespace ryx
{
TEST_F(EditorTest, HistoryPeakItemsClearThePeaksThePlotHolds)
{
    test::EditorRig rig(false);
    auto& editor = rig.open(false);
    test::pump();
    test::prepareLikeAHost(*rig.processor, 48000.0, 512);
    auto& engine = rig.engine();
    auto& view = editor.getGui()->getMainView();
    ASSERT_TRUE(view.hasVisualization());
    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 3);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, false);

    const auto& values = engine.getHistory().getValues(MEASUREMENT_OUTPUT, LOUDNESS_WINDOW_SHORT_TERM);
    const auto& deltas = engine.getHistory().getDeltaValues(1, LOUDNESS_WINDOW_SHORT_TERM);
    const auto fill = [&engine]
    {
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        auto& history = engine.getHistory();
        history.applyLoudnessPoint(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_OUTPUT, -12.0f);
        history.applyDeltaPoint(0, LOUDNESS_WINDOW_SHORT_TERM, -3.0f, -4.0f);
    };
    const auto held = [&]
    {
        const std::lock_guard<std::mutex> lock(engine.getHistoryMutex());
        return std::make_tuple(values.getLargest(0), deltas.getLargest(0), deltas.getSmallest(0));
    };
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Each way the menu resets the peak: switching "Show history peak" (on, then off) and
    // "Reset history peak" while it is on.
    for (const juce::String item : {"Show history peak", "Reset history peak", "Show history peak"})
    {
        fill();
        ASSERT_EQ(held(), std::make_tuple(-12.0f, -4.0f, -4.0f)) << item;
        const auto action = menuAction(view.createVisualizerPopupMenu(), item);
        ASSERT_TRUE(action) << item;
        action();
        EXPECT_EQ(held(), std::make_tuple(-inf, -inf, inf)) << item;
        // The values themselves stay.
        EXPECT_EQ(values.latest(0), -12.0f) << item;
    }
}
} // namespace ryx
