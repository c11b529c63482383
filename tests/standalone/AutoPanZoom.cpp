// The capture camera: focus reports, the padded and zoom-limited target, the aspect fit, the
// spring and the expiry of foci.

#include <ryx_loudness/editor/AutoPanZoom.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
const juce::Rectangle<float> kEditor(0.0f, 0.0f, 1024.0f, 576.0f);
constexpr double kFrame = 1.0 / 60.0;
constexpr float kAspect = 16.0f / 9.0f;

AutoPanZoom enabledCamera()
{
    AutoPanZoom camera;
    camera.enabled = true;
    return camera;
}
} // namespace

TEST(AutoPanZoom, OneFocusTargetsItsPaddedAreaAtHalfTheEditor)
{
    auto camera = enabledCamera();
    camera.setFocus("dryWet", {300.0f, 400.0f, 100.0f, 20.0f});
    EXPECT_EQ(camera.computeTarget(kEditor), juce::Rectangle<float>(94.0f, 266.0f, 512.0f, 288.0f));

    // The view starts at the editor and the spring pulls it towards the target.
    auto view = camera.advance(kFrame, kEditor, kAspect);
    EXPECT_LT(view.getWidth(), 1024.0f);
    EXPECT_GT(view.getX(), 0.0f);
    for (int i = 0; i < 110; ++i)
        view = camera.advance(kFrame, kEditor, kAspect);
    EXPECT_NEAR(view.getX(), 94.0f, 12.0f);
    EXPECT_NEAR(view.getY(), 266.0f, 12.0f);
    EXPECT_NEAR(view.getWidth(), 512.0f, 24.0f);
    EXPECT_NEAR(view.getWidth() / view.getHeight(), kAspect, 0.02f);
}

TEST(AutoPanZoom, WithoutAFocusTheViewStaysOnTheFallback)
{
    auto camera = enabledCamera();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(camera.advance(kFrame, kEditor, kAspect), kEditor);
    // Another aspect widens the target; the view then moves, never shrinks below 1 pixel.
    const auto wide = camera.advance(kFrame, kEditor, 4.0f);
    EXPECT_GT(wide.getWidth(), 1024.0f);
}

TEST(AutoPanZoom, IgnoredReports)
{
    AutoPanZoom off;
    off.setFocus("a", {10.0f, 10.0f, 10.0f, 10.0f});
    EXPECT_TRUE(off.focusList.empty());

    auto camera = enabledCamera();
    camera.setFocus("a", {-1.0f, 10.0f, 10.0f, 10.0f});
    camera.setFocus("a", {10.0f, -1.0f, 10.0f, 10.0f});
    camera.setFocus("a", {10.0f, 10.0f, 0.0f, 10.0f});
    camera.setFocus("a", {10.0f, 10.0f, 10.0f, -2.0f});
    camera.setFocus(nullptr, {10.0f, 10.0f, 10.0f, 10.0f});
    EXPECT_TRUE(camera.focusList.empty());

    // A known name (case-sensitive) is refreshed in place.
    camera.setFocus("a", {10.0f, 10.0f, 10.0f, 10.0f});
    camera.setFocus("b", {50.0f, 10.0f, 10.0f, 10.0f});
    camera.setFocus("a", {20.0f, 10.0f, 10.0f, 10.0f});
    camera.setFocus("A", {30.0f, 10.0f, 10.0f, 10.0f});
    ASSERT_EQ(camera.focusList.size(), 3u);
    EXPECT_EQ(camera.focusList[0].name, "a");
    EXPECT_EQ(camera.focusList[0].bounds.getX(), 20.0f);
}

TEST(AutoPanZoom, AFocusExpiresAtThe121stFrameAfterItsLastReport)
{
    auto camera = enabledCamera();
    camera.setFocus("dryWet", {300.0f, 400.0f, 100.0f, 20.0f});
    for (int i = 0; i < 120; ++i)
        camera.advance(kFrame, kEditor, kAspect);
    EXPECT_EQ(camera.focusList.size(), 1u);
    camera.advance(kFrame, kEditor, kAspect);
    EXPECT_TRUE(camera.focusList.empty());

    // Switched off, reports are ignored, but the view still eases back to the editor.
    camera.enabled = false;
    camera.setFocus("dryWet", {300.0f, 400.0f, 100.0f, 20.0f});
    EXPECT_TRUE(camera.focusList.empty());
    juce::Rectangle<float> view;
    for (int i = 0; i < 600; ++i)
        view = camera.advance(kFrame, kEditor, kAspect);
    EXPECT_NEAR(view.getX(), 0.0f, 1.0f);
    EXPECT_NEAR(view.getWidth(), 1024.0f, 2.0f);
}

TEST(AutoPanZoom, TwoFociTargetTheirUnion)
{
    auto camera = enabledCamera();
    camera.setFocus("a", {100.0f, 100.0f, 100.0f, 50.0f});
    camera.setFocus("b", {700.0f, 300.0f, 100.0f, 50.0f});
    const auto target = camera.computeTarget(kEditor);
    EXPECT_EQ(target, juce::Rectangle<float>(80.0f, 80.0f, 740.0f, 290.0f));
}

TEST(AutoPanZoom, NonFiniteStepsKeepTheView)
{
    auto camera = enabledCamera();
    const auto first = camera.advance(kFrame, kEditor, kAspect);
    const auto kept = camera.advance(std::numeric_limits<double>::infinity(), kEditor, kAspect);
    EXPECT_EQ(kept, first);
}
} // namespace ryx
