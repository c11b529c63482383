#pragma once

// Shared fixture of the limiter main page's tests: a plug-in main view of the limiter product on
// a window of its own, showing the main page over a stand-in plot (the real plot renders only
// through an editor's OpenGL frame), with clicks sent through the window as the mouse sends them.

#include "pages/PagesLayoutSupport.h"
#include "pages/PagesTestSupport.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/limiter/LoudnessLimiterChipComponent.h>

#include <gtest/gtest.h>

namespace ryx::test
{
/** The limiter main view on the desktop, on its main page (page id 4). */
class LimiterPageRig
{
public:
    explicit LimiterPageRig(int width = 1024, int height = 576)
        : rig(false, width, height)
    {
        view().addToDesktop(0);
        view().setVisible(true);
        pumpMessagesUntil([this] { return view().isShowing(); });
        rig.showPage(LoudnessGuiTab::pageMainLimiter);
    }
    ~LimiterPageRig()
    {
        if (rig.view != nullptr)
            rig.view->removeFromDesktop();
    }
    LimiterPageRig(const LimiterPageRig&) = delete;
    LimiterPageRig& operator=(const LimiterPageRig&) = delete;

    WatchedMainView& view() { return *rig.view; }
    Loudness& engine() { return rig.engine(); }
    LoudnessLimiterChipComponent& chips()
    {
        EXPECT_NE(view().chipOverlay, nullptr);
        return *view().chipOverlay;
    }
    juce::TextButton& actionButton() { return view().getTextButton("Learn", "limiterCompensationAction"); }
    LoudnessDragSnapSlider& gainSlider()
    {
        return *view().m_components.getFloatControl(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
    }

    /** A left click at a position of the view, through its window. */
    void click(juce::Point<float> at)
    {
        auto* peer = view().getPeer();
        ASSERT_NE(peer, nullptr);
        const auto time = juce::Time::getCurrentTime().toMilliseconds();
        using Source = juce::MouseInputSource::InputSourceType;
        peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent(Source::mouse, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                               time + 1);
        peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time + 2);
        // Move away so that the next click at the same place is a new one.
        peer->handleMouseEvent(Source::mouse, {1.0f, 1.0f}, {}, 0.0f, 0.0f, time + 3);
    }
    /** Clicks the centre of a component of the view. */
    void click(juce::Component& component)
    {
        click(
            view().getLocalArea(component.getParentComponent(), component.getBounds()).toFloat().getCentre());
    }
    /** A point of the chip overlay in the view's coordinates. */
    juce::Point<float> onView(juce::Point<float> inOverlay)
    {
        return view().getLocalPoint(&chips(), inOverlay);
    }
    /** The centre of the label part of chip `index` of a row (right of a switch zone). */
    juce::Point<float> chipCentre(bool stageRow, int index)
    {
        const auto row = stageRow ? chips().getStageRowBounds() : chips().getExtraRowBounds();
        const auto box = LoudnessLimiterChipComponent::getChipBox(row, stageRow ? 6 : 2, index);
        const float zone = stageRow && box.getWidth() >= LoudnessLimiterChipComponent::switchZoneMinWidth
                               ? LoudnessLimiterChipComponent::getSwitchZoneWidth(box)
                               : 0.0f;
        return onView({box.getX() + zone + (box.getWidth() - zone) * 0.5f, box.getCentreY()});
    }
    /** Clicks a chip by its id (0 to 7) in its row. */
    void clickChip(int id)
    {
        if (id >= 6)
        {
            click(chipCentre(false, id - 6));
            return;
        }
        const auto* order = LoudnessLimiterChipComponent::stageRowOrder;
        click(chipCentre(true, static_cast<int>(std::find(order, order + 6, id) - order)));
    }

    LayoutRig rig;
};

/** Base of the limiter page tests: they need a display. */
class LimiterPageTest : public PagesTest
{
};
} // namespace ryx::test
