// The editor of every product: opening and closing with the processor's size, limits and
// bundle, the self-test placeholder, the UI scale, stored sizes, the shortcut keys, the command
// messages and a screenshot.

#include "editor/EditorTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessEditorLimits.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>
#include <ryx_loudness/tests/PluginTestGui.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;

constexpr int kNoMaximum = 1 << 29;

LoudnessAudioProcessorEditor* bundleEditor(LoudnessAudioProcessor& processor)
{
    return processor.editor;
}

/** Presses a key on the editor's window, as the user's keyboard does. */
bool press(LoudnessAudioProcessorEditor& editor, int keyCode, juce::ModifierKeys modifiers)
{
    auto* peer = editor.getPeer();
    EXPECT_NE(peer, nullptr);
    editor.grabKeyboardFocus();
    return peer != nullptr && peer->handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
}
} // namespace

TEST_F(EditorTest, OpensWithTheStoredSizeLimitsAndBundleAndClosesCleanly)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        EditorRig rig(standalone);
        rig.processor->editorWidth = 1100;
        rig.processor->editorHeight = 700;
        auto& editor = rig.open();

        EXPECT_EQ(editor.getWidth(), 1100);
        EXPECT_EQ(editor.getHeight(), 700);
        auto* constrainer = editor.getConstrainer();
        ASSERT_NE(constrainer, nullptr);
        EXPECT_EQ(constrainer->getMinimumWidth(), LoudnessEditorLimits::minWidth);
        EXPECT_EQ(constrainer->getMinimumHeight(), LoudnessEditorLimits::minHeight);
        EXPECT_GE(constrainer->getMaximumWidth(), kNoMaximum);
        EXPECT_GE(constrainer->getMaximumHeight(), kNoMaximum);
        EXPECT_TRUE(editor.isResizable());
        // The standalone window resizes itself; only plug-ins get the corner resizer.
        EXPECT_EQ(editor.resizableCorner != nullptr, !standalone);
        EXPECT_FALSE(editor.isInterestedInFileDrag({"/tmp/a.wav"}));

        // The GUI root is the content, attached to the editor with the full bundle.
        ASSERT_NE(editor.getGui(), nullptr);
        EXPECT_EQ(editor.getContent(), editor.getGui());
        EXPECT_EQ(editor.getContent()->getBounds(), editor.getLocalBounds());
        // The GUI root, and in its cascade the main view, its layout pool, its controls and its
        // range sliders; then the main view's plot and the plot's peak meter, which attach
        // themselves when the main view makes the plot.
        EXPECT_EQ(editor.getNumObservers(), 7);
        auto& gui = *editor.getGui();
        EXPECT_EQ(gui.loudness, &rig.engine());
        EXPECT_EQ(gui.lookAndFeelManager, &rig.engine().getLookAndFeelManager());
        EXPECT_EQ(gui.processor, rig.processor.get());
        EXPECT_EQ(gui.audioFile, &rig.processor->getAudioFile());
        EXPECT_EQ(gui.editor, &editor);
        EXPECT_EQ(gui.guiStandard, &gui.getMainView());
        EXPECT_EQ(gui.guiComponents, &gui.getMainView().m_components);
        EXPECT_EQ(gui.guiRanges, &gui.getMainView().m_ranges);
        EXPECT_EQ(editor.getOpenGLContext().isAttached(), true);

        EXPECT_EQ(rig.processor->getOpenEditors().size(), 1);
        EXPECT_EQ(bundleEditor(*rig.processor), &editor);
        rig.close(editor);
        EXPECT_EQ(rig.processor->getOpenEditors().size(), 0);
        EXPECT_EQ(bundleEditor(*rig.processor), nullptr);
    }
}

TEST_F(EditorTest, TheBundleNamesAnOpenEditorOrNone)
{
    for (const bool closeNewestFirst : {true, false})
    {
        SCOPED_TRACE(closeNewestFirst ? "newest closed first" : "oldest closed first");
        EditorRig rig(false);
        auto& first = rig.open(false);
        auto& second = rig.open(false);
        EXPECT_EQ(rig.processor->getOpenEditors().size(), 2);
        EXPECT_EQ(bundleEditor(*rig.processor), &second);

        auto& closed = closeNewestFirst ? second : first;
        auto& remaining = closeNewestFirst ? first : second;
        rig.close(closed);
        EXPECT_EQ(bundleEditor(*rig.processor), &remaining);
        test::pump(); // what opening posted
        const int appliesBefore = remaining.getGui()->getCommandCount(LoudnessOpenEditors::valuesChanged);
        // The remaining editor still receives the commands.
        rig.engine().notifyParametersChanged();
        EXPECT_TRUE(remaining.valuesPending.load());
        test::pump();
        EXPECT_EQ(remaining.getGui()->getCommandCount(LoudnessOpenEditors::valuesChanged), appliesBefore + 1);
        rig.close(remaining);
        EXPECT_EQ(bundleEditor(*rig.processor), nullptr);
    }
}

TEST_F(EditorTest, UnitTestModeHoldsTheTestWindowWithoutOpenGL)
{
    // The window, not the suites: only the null test runs.
    const ScopedCommandLineForTesting commandLine({"--unit-tests", "--null-unit-tests"});
    EditorRig rig(false);
    auto& editor = rig.open();
    EXPECT_EQ(editor.getGui(), nullptr);
    ASSERT_NE(editor.getContent(), nullptr);
    EXPECT_EQ(editor.getContent()->getName(), "PluginTestGui");
    EXPECT_NE(dynamic_cast<PluginTestGui*>(editor.getContent()), nullptr);
    EXPECT_EQ(editor.getContent()->getBounds(), editor.getLocalBounds());
    EXPECT_FALSE(editor.getOpenGLContext().isAttached());
    EXPECT_EQ(editor.getNumObservers(), 0);
    EXPECT_EQ(editor.guiStandard, nullptr);
    EXPECT_EQ(editor.getConstrainer()->getMinimumWidth(), LoudnessEditorLimits::unitTestMinWidth);
    EXPECT_EQ(editor.getConstrainer()->getMinimumHeight(), LoudnessEditorLimits::unitTestMinHeight);
    editor.setSize(300, 200);
    EXPECT_EQ(editor.getContent()->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));

    // Commands reach no GUI root and change nothing.
    rig.engine().resetParams(true, true, true);
    rig.engine().notifyStateChanged();
    test::pump();
    EXPECT_FALSE(editor.valuesPending.load());
    EXPECT_FALSE(editor.fullRefreshPending.load());
    test::writeComponentPng(editor, juce::String("editor/") + RyxProduct::processorName + "-unit-tests");
}

TEST_F(EditorTest, ScaleComesFromTheOptionAndAChangeResetsTheSize)
{
    EditorRig rig(false);
    // After the engine has read its settings file, which holds the option too.
    test::ScopedScaleOption option("125% UI Scaling");
    auto& editor = rig.open();
    EXPECT_FLOAT_EQ(editor.getUiScale(), 1.25f);
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.25f);

    struct Step
    {
        const char* option;
        float scale;
        bool resized; // back to the minimum size
    };
    const Step steps[] = {
        {"150% UI Scaling", 1.5f, true},
        {"150% UI Scaling", 1.5f, false}, // e.g. only the axis scale changed
        {"100", 1.0f, true},
        {"", 1.0f, false},
        {"0% UI Scaling", 1.0f, false},
        {"-200% UI Scaling", 1.0f, false},
        {"abc% UI Scaling", 1.0f, false},
        {"5000% UI Scaling", 1.0f, false},
        {"300% UI Scaling", 3.0f, true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.option);
        editor.setSize(1300, 800);
        option.set(step.option);
        editor.applyScale(-1, -1);
        EXPECT_FLOAT_EQ(editor.getUiScale(), step.scale);
        EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), step.scale);
        EXPECT_EQ(editor.getWidth(), step.resized ? LoudnessEditorLimits::minWidth : 1300);
        EXPECT_EQ(editor.getHeight(), step.resized ? LoudnessEditorLimits::minHeight : 800);
    }
}

TEST_F(EditorTest, ResizingStoresTheSizeExceptUnderTestOrWithoutAWindow)
{
    EditorRig rig(false);
    auto& editor = rig.open();
    editor.setSize(1300, 740);
    EXPECT_EQ(rig.processor->editorWidth.load(), 1300);
    EXPECT_EQ(rig.processor->editorHeight.load(), 740);
    {
        const ScopedCommandLineForTesting commandLine({"--test"});
        editor.setSize(1200, 650);
        EXPECT_EQ(editor.getContent()->getWidth(), 1200);
        EXPECT_EQ(rig.processor->editorWidth.load(), 1300);
        EXPECT_EQ(rig.processor->editorHeight.load(), 740);
    }
    auto& offScreen = rig.open(false);
    offScreen.setSize(1500, 900);
    EXPECT_EQ(rig.processor->editorWidth.load(), 1300);
}

TEST_F(EditorTest, SnapshotKeysToggleTheirSwitchAndOthersAreNotConsumed)
{
    enum Family
    {
        none,
        enable,
        fill,
        show
    };
    struct KeyCase
    {
        const char* name;
        int key;
        int modifiers;
        Family family;
        int role;
    };
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    const KeyCase cases[] = {
        {"Ctrl+1", '1', ctrl, enable, 0},
        {"Ctrl+pad 2", juce::KeyPress::numberPad2, ctrl, enable, 2},
        {"Ctrl+3", '3', ctrl, enable, 3},
        {"Ctrl+Alt+1", '1', ctrl | alt, fill, 0},
        {"Ctrl+Alt+pad 3", juce::KeyPress::numberPad3, ctrl | alt, fill, 3},
        {"Ctrl+Shift+2", '2', ctrl | shift, show, 2},
        {"Ctrl+Shift+3 as X11 reports it", '#', ctrl | shift, show, 3},
        {"Ctrl+Shift+Alt+1", '1', ctrl | shift | alt, none, 0},
        {"Shift+1", '1', shift, none, 0},
        {"1", '1', 0, none, 0},
        {"Alt+2", '2', alt, none, 0},
        {"Ctrl+4", '4', ctrl, none, 0},
        {"Ctrl+# without Shift", '#', ctrl, none, 0},
    };
    for (const bool standalone : test::buildsOfThisProduct())
    {
        EditorRig rig(standalone);
        auto& editor = rig.open();
        auto& params = rig.engine();
        const auto snapshotSwitches = [&params]
        {
            std::vector<bool> values;
            for (const int role : {0, 2, 3})
                values.insert(values.end(), {params.getSnapshotEnable(role), params.getSnapshotFill(role),
                                             params.getSnapshotShow(role)});
            return values;
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (standalone ? ", standalone" : ", plug-in"));
            auto expected = snapshotSwitches();
            if (c.family != none)
            {
                const size_t row = c.role == 0 ? 0 : c.role == 2 ? 1 : 2;
                const size_t slot = row * 3 + static_cast<size_t>(c.family - 1);
                expected[slot] = !expected[slot];
            }
            EXPECT_EQ(press(editor, c.key, juce::ModifierKeys(c.modifiers)), c.family != none);
            EXPECT_EQ(snapshotSwitches(), expected);
        }
    }
}

TEST_F(EditorTest, UndoKeysWorkInTheStandaloneProgramOnly)
{
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        EditorRig rig(standalone);
        auto& editor = rig.open();
        auto& engine = rig.engine();
        std::uint32_t now = 1000;
        rig.processor->setUndoClock([&now] { return now; });
        auto& undo = rig.processor->getUndoManager();
        const float original = engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET);
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 40.0f);
        ASSERT_EQ(undo.getUndoDescriptions().size(), 1);

        if (!standalone)
        {
            for (const int key : {'Z', 'z', 'Y'})
                EXPECT_FALSE(press(editor, key, juce::ModifierKeys(ctrl)));
            EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
            continue;
        }
        EXPECT_TRUE(press(editor, 'z', juce::ModifierKeys(ctrl | alt)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), original);
        EXPECT_TRUE(press(editor, 'Z', juce::ModifierKeys(ctrl | shift)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
        EXPECT_TRUE(press(editor, 'Z', juce::ModifierKeys(ctrl)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), original);
        EXPECT_TRUE(press(editor, 'y', juce::ModifierKeys(ctrl)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
        // With nothing to redo the key is still the editor's.
        EXPECT_TRUE(press(editor, 'Y', juce::ModifierKeys(ctrl)));
        EXPECT_FALSE(press(editor, 'Z', juce::ModifierKeys()));

        // After the undo key the next change is a step of its own, even 10 ms after the undone
        // one (it would join the step before otherwise).
        now += 2000;
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 45.0f);
        ASSERT_EQ(undo.getUndoDescriptions().size(), 2);
        EXPECT_TRUE(press(editor, 'Z', juce::ModifierKeys(ctrl)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
        now += 10;
        engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 30.0f);
        EXPECT_EQ(undo.getUndoDescriptions().size(), 2);
        EXPECT_TRUE(press(editor, 'Z', juce::ModifierKeys(ctrl)));
        EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
    }
}

TEST_F(EditorTest, CommandMessagesReachTheGuiOncePerPendingFlag)
{
    EditorRig rig(false);
    auto& editor = rig.open(false);
    auto& gui = *editor.getGui();
    auto& engine = rig.engine();
    // What the attach sequence posted is handled first; counts are taken from there on.
    test::pump();
    const int refreshesBefore = gui.getCommandCount(LoudnessOpenEditors::fullRefresh);
    const int appliesBefore = gui.getCommandCount(LoudnessOpenEditors::valuesChanged);
    const auto counts = [&gui, refreshesBefore, appliesBefore]
    {
        return std::make_pair(gui.getCommandCount(LoudnessOpenEditors::fullRefresh) - refreshesBefore,
                              gui.getCommandCount(LoudnessOpenEditors::valuesChanged) - appliesBefore);
    };

    // Two commands 0 while the flag is set: one apply.
    editor.valuesPending = true;
    editor.postCommandMessage(LoudnessOpenEditors::valuesChanged);
    editor.postCommandMessage(LoudnessOpenEditors::valuesChanged);
    test::pump();
    EXPECT_EQ(counts(), std::make_pair(0, 1));
    EXPECT_FALSE(editor.valuesPending.load());

    // The processor posts once while a command is pending.
    engine.notifyParametersChanged();
    engine.notifyParametersChanged();
    test::pump();
    EXPECT_EQ(counts(), std::make_pair(0, 2));

    // A state change posts 1 and 0: the refresh absorbs the values update.
    engine.notifyStateChanged();
    test::pump();
    EXPECT_EQ(counts(), std::make_pair(1, 2));
    EXPECT_FALSE(editor.valuesPending.load());
    EXPECT_FALSE(editor.fullRefreshPending.load());

    // Without a pending flag a command does nothing, whatever its id.
    editor.postCommandMessage(LoudnessOpenEditors::fullRefresh);
    editor.postCommandMessage(7);
    test::pump();
    EXPECT_EQ(counts(), std::make_pair(1, 2));

    // A reset restores the tab selections through command 3.
    auto& view = gui.getMainView();
    view.m_mainTabIndex = 2;
    view.m_limiterTabIndex = 3;
    view.m_gateTabIndex = 0;
    view.m_levelerTabIndex = 4;
    view.m_levelerBallisticsTabIndex = 1;
    engine.resetParams(true, true, true);
    test::pump();
    EXPECT_EQ(view.m_mainTabIndex, 2);
    EXPECT_EQ(view.m_limiterTabIndex, 5);
    EXPECT_EQ(view.m_gateTabIndex, 1);
    EXPECT_EQ(view.m_levelerTabIndex, 0);
    EXPECT_EQ(view.m_levelerBallisticsTabIndex, 0);
    EXPECT_EQ(view.m_limiterTabs->getCurrentTabIndex(), 5);
    EXPECT_EQ(view.m_gateTabs->getCurrentTabIndex(), 1);
}

TEST_F(EditorTest, ScreenshotOfTheEditorAtItsStartingSize)
{
    EditorRig rig(false);
    rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
    auto& editor = rig.open();
    ASSERT_EQ(editor.getWidth(), LoudnessEditorLimits::minWidth);
    ASSERT_EQ(editor.getHeight(), LoudnessEditorLimits::minHeight);
    test::pump(200);

    // What the window shows: the frame's background colour with the component layer on top.
    const auto background =
        rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    juce::Image frame(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g(frame);
        g.fillAll(background);
        g.drawImageAt(test::paintComponent(editor), 0, 0);
    }
    const auto file = test::writeArtefactPng(frame, juce::String("editor/") + RyxProduct::processorName);
    ASSERT_TRUE(file.existsAsFile());
    const auto written = juce::ImageFileFormat::loadFrom(file);
    EXPECT_EQ(written.getWidth(), 1024);
    EXPECT_EQ(written.getHeight(), 576);
    EXPECT_EQ(written.getPixelAt(512, 288), background);
    EXPECT_EQ(written.getPixelAt(2, 40), background); // below the main tab bar
    // The plug-in's corner resizer sits in the bottom right corner.
    EXPECT_NE(written.getPixelAt(1020, 572), background);
}
} // namespace ryx

namespace ryx
{
TEST_F(EditorTest, OpenGLFramesClearToTheBackgroundColour)
{
    EditorRig rig(false);
    // The theme colours as the engine's prepare loads them (a prepare itself is slow here).
    rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
    // Without the panel layer the frame's own layers are the background outside the plot's hud.
    rig.engine().setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    auto& editor = rig.open();
    const int width = editor.getWidth();
    const int height = editor.getHeight();
    // The plot hands the renderer its hud from the message thread once it is laid out; a loaded
    // machine can get there after the first frames.
    ASSERT_TRUE(test::pumpUntil(
        [&editor, width, height]
        {
            return editor.getOpenGLRenderer() != nullptr &&
                   editor.getOpenGLRenderer()->getHud().contains(static_cast<float>(width / 2),
                                                                 static_cast<float>(height / 2));
        },
        10000));
    struct ReadBack
    {
        std::vector<juce::uint8> rgba;
        std::atomic<bool> done{false};
    };
    const auto readBack = std::make_shared<ReadBack>();
    readBack->rgba.resize(static_cast<size_t>(width * height * 4));

    // One frame of the editor's renderer on its own context, read back before the swap.
    editor.getOpenGLContext().executeOnGLThread(
        [readBack, width, height, &editor](juce::OpenGLContext&)
        {
            using namespace juce::gl;
            editor.renderOpenGL();
            glFinish();
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBack->rgba.data());
            readBack->done = true;
        },
        false);
    ASSERT_TRUE(test::pumpUntil([&readBack] { return readBack->done.load(); }, 10000));

    juce::Image frame(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = readBack->rgba.data() + (static_cast<size_t>((height - 1 - y) * width + x) * 4);
            frame.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<juce::uint8>(255)));
        }
    test::writeArtefactPng(frame, juce::String("editor/") + RyxProduct::processorName + "-opengl");
    const auto background =
        rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    // Probes where the component layer leaves the frame's own colour: below the main tab bar and
    // the last pixel, outside the plot's hud.
    for (const auto& probe : {juce::Point<int>(2, 40), juce::Point<int>(width - 1, height - 1)})
        EXPECT_EQ(frame.getPixelAt(probe.x, probe.y), background.withAlpha(1.0f)) << probe.toString();
    // The middle is the plot's: its hud (render pixels, y down) holds it, and the frame's feedback
    // pass shows the panel picture faintly there.
    const auto hud = editor.getOpenGLRenderer()->getHud();
    EXPECT_TRUE(hud.contains(static_cast<float>(width / 2), static_cast<float>(height / 2)))
        << hud.toString();
    EXPECT_NE(frame.getPixelAt(width / 2, height / 2), background.withAlpha(1.0f));
}
} // namespace ryx
