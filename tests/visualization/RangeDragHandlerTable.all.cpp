// The plot's handler table in every product: hover and tooltip resets everywhere, hit tests,
// drags and double-click defaults only in the limiter product.

#include <ryx_loudness/engine/Loudness.h>

#include "visualization/VisualizationTestSupport.h"

namespace ryx::test
{
namespace
{
// Drives the plot component with synthetic mouse events against a hand-made threshold item, so no
// painting is needed to fill the hover list. publishItem replaces the handler's list under its
// mutex, and event builds the mouse input. The first test sends the same gestures in each product
// and branches only on what they should change; the second adds an overlapping item and asks the
// handler directly which one is hit.
class RangeDragHandlerTableTest : public VisualizationTest
{
protected:
    static constexpr int param = PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_MOMENTARY;

    /** One threshold item over the whole plot for the axis -100 .. 0 (5 px per dB). */
    void publishItem()
    {
        LoudnessVisualizationComponent::TextItem item;
        item.type = 12;
        item.label = "threshold: ";
        item.axisLow = -100.0f;
        item.axisHigh = 0.0f;
        item.area = {0.0f, 0.0f, 1000.0f, 500.0f};
        // The hit area spans y = 150 to 250, which is -30 to -50 dB on this axis; its lower edge
        // lies on the item's value.
        item.hitArea = {0.0f, 250.0f - 100.0f, 1000.0f, 100.0f};
        item.mode = 2;
        item.valueLow = item.valueHigh = -50.0f;
        item.firstParam = param;
        auto& handler = component->getDragHandler();
        const std::lock_guard<std::mutex> lock(handler.m_hoverItemsMutex);
        handler.m_hoverItems = {item};
    }

    // The mouse-down position equals the current one, so an event reports no drag distance. A drag
    // therefore depends on what the preceding mouseDown stored.
    juce::MouseEvent event(juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, component.get(), component.get(), juce::Time::getCurrentTime(), p,
                                juce::Time::getCurrentTime(), 1, false);
    }
};

TEST_F(RangeDragHandlerTableTest, OnlyTheLimiterHitTestsDragsAndResets)
{
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, true);
    engine().setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
    engine().setFloat(param, -50.0f);
    publishItem();
    const float before = engine().getFloat(param);
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // Hover in every product: the position is recorded and a stale tooltip cleared.
    component->setTooltip("stale", {1.0f, 1.0f}, {});
    component->mouseMove(event({500.0f, 240.0f}));
    EXPECT_EQ(component->getMousePosition(), (juce::Point<float>{500.0f, 240.0f}));

    // The press lands on the value line at y = 250 and the drag ends 50 px higher: 50 / 5 = 10 dB,
    // from -50 to -40.
    component->mouseDown(event({500.0f, 250.0f}, left));
    component->mouseDrag(event({500.0f, 200.0f}, left));
    component->mouseUp(event({500.0f, 200.0f}));
    if constexpr (RyxProduct::limiterBuild)
    {
        EXPECT_TRUE(component->getOverlay().hitTest(500, 240));
        EXPECT_FALSE(component->getOverlay().hitTest(500, 100));
        EXPECT_NEAR(engine().getFloat(param), -40.0f, 1e-4f) << "50 px up at 5 px per dB";
        // The parameter is now -40, but the published item was not rebuilt, so the tooltip still
        // shows the item's own -50.
        EXPECT_EQ(component->getTooltip().text, "threshold: -50.00 LUFS")
            << "the released mouse hovers the item";
        component->mouseDoubleClick(event({500.0f, 240.0f}, left));
        // Only a move away from the dragged value is checked, so the test does not depend on the
        // default itself.
        EXPECT_FALSE(LoudnessParams::equal(engine().getFloat(param), -40.0f));
    }
    else
    {
        EXPECT_TRUE(component->getTooltip().text.isEmpty());
        EXPECT_FALSE(component->getOverlay().hitTest(500, 240));
        EXPECT_FALSE(component->isThresholdEditingAllowed());
        EXPECT_FLOAT_EQ(engine().getFloat(param), before);
        component->mouseDoubleClick(event({500.0f, 240.0f}, left));
        EXPECT_FLOAT_EQ(engine().getFloat(param), before);
    }
    component->mouseExit(event({-1.0f, 240.0f}));
    EXPECT_TRUE(component->getTooltip().text.isEmpty());
    EXPECT_FALSE(component->isRangeDragging());
}
TEST_F(RangeDragHandlerTableTest, TheItemDrawnLastWins)
{
    if constexpr (!RyxProduct::limiterBuild)
        GTEST_SKIP() << "only the limiter product hit-tests items";
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
    publishItem();
    auto& handler = component->getDragHandler();
    {
        // The lock ends with this block, leaving the mutex free for the handler during the hit
        // test below.
        const std::lock_guard<std::mutex> lock(handler.m_hoverItemsMutex);
        auto second = handler.m_hoverItems.front();
        // The copy keeps the same areas and values, so only its later place in the list can decide
        // the hit.
        second.type = 13;
        second.firstParam = PLUGIN_PARAM_FLOAT_LIMITER_CEILING_MOMENTARY;
        handler.m_hoverItems.push_back(second);
    }
    const auto hit = handler.hitTestItems({500.0f, 240.0f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first.type, 13);
    EXPECT_EQ(hit->second, 2) << "10 px from the value: the whole item";
    EXPECT_EQ(handler.hitTestItems({500.0f, 252.0f})->second, 1) << "on the value: its end";
    EXPECT_FALSE(handler.hitTestItems({500.0f, 260.0f})) << "beyond the hit area grown by 2 px";
}
} // namespace
} // namespace ryx::test
