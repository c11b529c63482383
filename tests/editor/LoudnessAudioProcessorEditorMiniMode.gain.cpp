// The gain product's mini mode: a fixed 200 x 180 editor that keeps the stored size for its
// return, a scale change inside it, the standalone window's title bar, and the plot's mouse
// gestures after a round trip through mini mode.

#include "editor/EditorTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessEditorLimits.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;

/** Switches "miniMode" as the header's button or the host does and waits for the editor. */
void setMiniMode(EditorRig& rig, LoudnessAudioProcessorEditor& editor, bool on)
{
    rig.engine().setMiniMode(on);
    const int width = on ? LoudnessEditorLimits::miniWidth : LoudnessEditorLimits::minWidth;
    test::pumpUntil([&] { return on ? editor.getWidth() == width : editor.getWidth() >= width; });
}

using Source = juce::MouseInputSource::InputSourceType;

/** A click of `button` at a point of the editor, through its window as the mouse sends it;
    `time` is the event time in ms (two clicks close in time make a double click). */
void clickAt(LoudnessAudioProcessorEditor& editor, juce::Point<float> at, juce::ModifierKeys button,
             juce::int64 time)
{
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent(Source::mouse, at, button, 0.0f, 0.0f, time + 1);
    peer->handleMouseEvent(Source::mouse, at, {}, 0.0f, 0.0f, time + 2);
}

/** The centre of a component in the editor's coordinates. */
juce::Point<float> centreOf(LoudnessAudioProcessorEditor& editor, juce::Component& component)
{
    return editor.getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
}
} // namespace

TEST_F(EditorTest, MiniModeIsFixedAndLeavingItRestoresTheStoredSize)
{
    struct Case
    {
        int storedWidth, storedHeight;
        int restoredWidth, restoredHeight;
    };
    const Case cases[] = {{1200, 700, 1200, 700}, {800, 500, 1024, 576}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.storedWidth << " x " << c.storedHeight);
        EditorRig rig(false);
        auto& editor = rig.open();
        editor.setSize(1200, 700);

        setMiniMode(rig, editor, true);
        EXPECT_EQ(editor.getWidth(), LoudnessEditorLimits::miniWidth);
        EXPECT_EQ(editor.getHeight(), LoudnessEditorLimits::miniHeight);
        EXPECT_FALSE(editor.isResizable());
        EXPECT_EQ(editor.resizableCorner, nullptr);
        auto* constrainer = editor.getConstrainer();
        EXPECT_EQ(constrainer->getMinimumWidth(), 200);
        EXPECT_EQ(constrainer->getMaximumWidth(), 200);
        EXPECT_EQ(constrainer->getMinimumHeight(), 180);
        EXPECT_EQ(constrainer->getMaximumHeight(), 180);
        EXPECT_EQ(rig.processor->editorWidth.load(), 1200);
        EXPECT_EQ(rig.processor->editorHeight.load(), 700);

        // Sizes seen in mini mode are not stored; a stored size from elsewhere (the host's
        // state) is what leaving mini mode returns to, at least 1024 x 576.
        editor.setSize(300, 300);
        EXPECT_EQ(rig.processor->editorWidth.load(), 1200);
        rig.processor->editorWidth = c.storedWidth;
        rig.processor->editorHeight = c.storedHeight;

        setMiniMode(rig, editor, false);
        EXPECT_EQ(editor.getWidth(), c.restoredWidth);
        EXPECT_EQ(editor.getHeight(), c.restoredHeight);
        EXPECT_TRUE(editor.isResizable());
        EXPECT_NE(editor.resizableCorner, nullptr);
        EXPECT_EQ(editor.getConstrainer()->getMinimumWidth(), LoudnessEditorLimits::minWidth);
        EXPECT_EQ(rig.processor->editorWidth.load(), c.restoredWidth);
    }
}

TEST_F(EditorTest, MiniModeOpensSmallAndStaysSmallThroughAScaleChange)
{
    EditorRig rig(false);
    test::ScopedScaleOption option("100% UI Scaling");
    rig.engine().setMiniMode(true);
    rig.processor->editorWidth = 1300;
    rig.processor->editorHeight = 760;
    auto& editor = rig.open();
    EXPECT_EQ(editor.getWidth(), LoudnessEditorLimits::miniWidth);
    EXPECT_EQ(editor.getHeight(), LoudnessEditorLimits::miniHeight);

    option.set("150% UI Scaling");
    editor.applyScale(-1, -1);
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_EQ(editor.getWidth(), LoudnessEditorLimits::miniWidth);
    EXPECT_EQ(editor.getHeight(), LoudnessEditorLimits::miniHeight);
    EXPECT_EQ(rig.processor->editorWidth.load(), 1300);

    // The picture in logical pixels (the window itself is 1.5 times as large now).
    const auto background =
        rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    juce::Image frame(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g(frame);
        g.fillAll(background);
        g.drawImageAt(test::paintComponent(editor), 0, 0);
    }
    const auto file = test::writeArtefactPng(frame, "editor/RyxQuelvano-mini");
    const auto written = juce::ImageFileFormat::loadFrom(file);
    EXPECT_EQ(written.getWidth(), 200);
    EXPECT_EQ(written.getHeight(), 180);
    // No corner resizer in mini mode.
    EXPECT_EQ(written.getPixelAt(196, 176), background);
}

TEST_F(EditorTest, MiniModeHidesTheStandaloneWindowsTitleAndButtons)
{
    EditorRig rig(true);
    auto& editor = rig.open(false);
    juce::DocumentWindow window("Ryx Quelvano", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar(false);
    window.setContentNonOwned(&editor, true);
    window.setVisible(true);
    test::pumpUntil([&] { return editor.isShowing(); });
    auto* minimise = window.getMinimiseButton();
    auto* maximise = window.getMaximiseButton();
    ASSERT_NE(minimise, nullptr);
    ASSERT_NE(maximise, nullptr);

    setMiniMode(rig, editor, true);
    EXPECT_TRUE(static_cast<bool>(window.getProperties()["hideDocumentWindowTitle"]));
    // The page refresh re-themes the window, which then makes its title-bar buttons anew.
    for (auto* button : {window.getMinimiseButton(), window.getMaximiseButton()})
    {
        EXPECT_FALSE(button->isVisible());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->getBounds().isEmpty());
    }
    EXPECT_TRUE(window.getCloseButton()->isVisible());
    test::writeComponentPng(window, "editor/RyxQuelvano-standalone-mini-window");

    setMiniMode(rig, editor, false);
    EXPECT_FALSE(static_cast<bool>(window.getProperties()["hideDocumentWindowTitle"]));
    // The page refresh re-themes the window, which then makes its title-bar buttons anew.
    for (auto* button : {window.getMinimiseButton(), window.getMaximiseButton()})
    {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->getBounds().isEmpty());
    }
    window.clearContentComponent();
}
TEST_F(EditorTest, ThePlotTakesItsMouseGesturesAgainAfterARoundTripThroughMiniMode)
{
    EditorRig rig(false);
    rig.processor->editorWidth = 1024;
    rig.processor->editorHeight = 576;
    auto& editor = rig.open();
    test::pump(200);
    auto& view = editor.getGui()->getMainView();
    ASSERT_NE(view.m_visualization, nullptr);
    auto& plot = *view.m_visualization;
    auto time = juce::Time::getCurrentTime().toMilliseconds();

    // Into mini mode with the header's button and back with the expand button, as a user does.
    auto* miniButton = editor.getGui()->getMiniModeButton();
    ASSERT_NE(miniButton, nullptr);
    clickAt(editor, centreOf(editor, *miniButton), juce::ModifierKeys::leftButtonModifier, time);
    ASSERT_TRUE(test::pumpUntil([&] { return editor.getWidth() == LoudnessEditorLimits::miniWidth; }));
    test::pump(100);
    auto* expand = view.getExpandButton();
    ASSERT_NE(expand, nullptr);
    time += 1000;
    clickAt(editor, centreOf(editor, *expand), juce::ModifierKeys::leftButtonModifier, time);
    ASSERT_TRUE(test::pumpUntil([&] { return editor.getWidth() >= LoudnessEditorLimits::minWidth; }));
    test::pump(200);
    EXPECT_FALSE(rig.engine().getMiniMode());
    EXPECT_TRUE(plot.isVisible());

    const auto area = plot.getVisualizationArea();
    ASSERT_FALSE(area.isEmpty());
    const auto inside = editor.getLocalPoint(&plot, area.getCentre());

    // A right click inside the plot area opens the visualizer menu.
    const auto menuOpen = []
    { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    time += 1000;
    clickAt(editor, inside, juce::ModifierKeys::rightButtonModifier, time);
    EXPECT_TRUE(test::pumpUntil(menuOpen, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpUntil([&menuOpen] { return !menuOpen(); });

    // A double click enters the visualization-only view.
    time += 1000;
    clickAt(editor, inside, juce::ModifierKeys::leftButtonModifier, time);
    clickAt(editor, inside, juce::ModifierKeys::leftButtonModifier, time + 50);
    test::pump(100);
    EXPECT_TRUE(view.isVisualizationOnly());
}
} // namespace ryx
