// The editor's frames: while it shows, the plot gets a frame at the display's rate in every view
// whether or not anything else repaints; a hidden editor renders none.

#include "editor/EditorTestSupport.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;

/** Frames to wait for in each view; the span is generous, a loaded machine renders slowly. */
constexpr std::uint64_t kFramesWanted = 30;
constexpr int kGenerousSpanMs = 30000;
/** The span over which frames are counted for the upper bound and the hidden editor. */
constexpr double kCountSpanMs = 1000.0;

/** The refresh rate the editor's window follows (JUCE's vblank clock falls back to 100 Hz when
    the display gives none). */
double displayRateHz(const juce::Component& component)
{
    if (const auto* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(component.getScreenBounds()))
        if (display->verticalFrequencyHz.has_value() && *display->verticalFrequencyHz >= 1.0)
            return *display->verticalFrequencyHz;
    return 100.0;
}

struct FrameCount
{
    std::uint64_t frames = 0;
    double elapsedMs = 0.0;
};

/** Runs the message loop for about `spanMs` and counts the frames rendered meanwhile. */
FrameCount countFrames(const LoudnessOpenGLRenderer& renderer, double spanMs)
{
    const auto before = renderer.getFramesRendered();
    const double start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(spanMs));
    return {renderer.getFramesRendered() - before, juce::Time::getMillisecondCounterHiRes() - start};
}
} // namespace

TEST_F(EditorTest, AShowingEditorRendersAtTheDisplaysRateInEveryViewAndAHiddenOneNothing)
{
    EditorRig rig(false);
    rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
    auto& editor = rig.open();
    auto* renderer = editor.getOpenGLRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(test::pumpUntil([renderer] { return renderer->getFramesRendered() > 0; }, kGenerousSpanMs));
    auto& view = editor.getGui()->getMainView();
    const double rateHz = displayRateHz(editor);

    // No audio runs and nothing is touched: whatever repaints, the frames come from the display.
    struct View
    {
        const char* name;
        std::function<void()> show;
    };
    const View views[] = {
        {"peak meter shown", [&] { rig.engine().setShowPeakMeter(true); }},
        {"peak meter off", [&] { rig.engine().setShowPeakMeter(false); }},
        {"visualization only", [&] { view.setVisualizationOnly(true); }},
    };
    for (const auto& v : views)
    {
        SCOPED_TRACE(v.name);
        v.show();
        test::pump(300);
        const auto start = renderer->getFramesRendered();
        EXPECT_TRUE(test::pumpUntil([&] { return renderer->getFramesRendered() - start >= kFramesWanted; },
                                    kGenerousSpanMs))
            << renderer->getFramesRendered() - start << " frames";
        // Paced by the display, not rendered back to back.
        const auto counted = countFrames(*renderer, kCountSpanMs);
        EXPECT_GT(counted.frames, 0u);
        EXPECT_LE(static_cast<double>(counted.frames), 1.5 * rateHz * counted.elapsedMs / 1000.0 + 5.0)
            << counted.frames << " frames in " << counted.elapsedMs << " ms at " << rateHz << " Hz";
    }

    // Hidden (as a host hides its plug-in window): no frames, whatever repaints meanwhile.
    editor.setVisible(false);
    test::pump(300);
    rig.engine().setShowPeakMeter(true);
    view.repaint();
    EXPECT_EQ(countFrames(*renderer, kCountSpanMs).frames, 0u);

    // Shown again, the frames come back.
    editor.setVisible(true);
    const auto again = renderer->getFramesRendered();
    EXPECT_TRUE(test::pumpUntil([&] { return renderer->getFramesRendered() - again >= kFramesWanted; },
                                kGenerousSpanMs));
}
} // namespace ryx
