// The main view and the GUI root in every product: the attach cascade, the header and its slot
// buttons, the routing of parameter changes from other threads, the deferred settings, the
// enablement rules, the tab bars and page switching, theme-colour editing and screenshots.

#include "editor/EditorTestSupport.h"
#include "editor/PresetGuiTestSupport.h"
#include "editor/RendererTestSupport.h"
#include "support/PinkNoise.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;

// Gates the header's mini mode button. With its following gap the button makes the row 32 px wider
// (28 + 4), which is why the header widths further down come in two variants.
constexpr bool kGainProduct = RyxProduct::kind == ProductKind::gain;

/** An editor of 1024 x 576 on the desktop with its messages handled. */
struct ViewRig
{
    // The size and the theme colours are set before open(), so the editor is built at 1024 x 576
    // with its colours loaded and the exact pixel checks below hold. The pump afterwards handles
    // what opening has posted, so a caller starts from a settled view.
    explicit ViewRig(bool standalone = false)
        : rig(standalone)
    {
        rig.processor->editorWidth = 1024;
        rig.processor->editorHeight = 576;
        rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
        editor = &rig.open();
        test::pump(100);
    }
    LoudnessGui& gui() { return *editor->getGui(); }
    LoudnessGuiStandard& view() { return editor->getGui()->getMainView(); }
    Loudness& engine() { return rig.engine(); }

    EditorRig rig;
    // A plain pointer to the editor that open() returned; deleting this rig does not delete
    // through it. gui() and view() dereference it without a check, so they may be used only after
    // the constructor has run.
    LoudnessAudioProcessorEditor* editor = nullptr;
};

/** A provider that answers alerts with a fixed result and keeps what call-outs were given. */
struct AnsweringDialogs : LoudnessDialogProvider
{
    // Answers at once without opening a window, so the code that asked carries on in the same
    // call. Title and message are joined with a bar, which lets a single startsWith check cover
    // both.
    AlertAnswer runAlert(const AlertRequest& request) override
    {
        alerts.push_back(request.options.getTitle() + "|" + request.options.getMessage());
        lookAndFeel = request.lookAndFeel;
        return {answer, {}};
    }
    // Takes ownership of the content and keeps it alive in callOuts, because no call-out box
    // exists to hold it. The null result tells the caller that there is no box; the test then
    // works on the kept content directly.
    juce::CallOutBox* launchCallOut(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                    juce::Component*) override
    {
        callOutArea = area;
        callOuts.push_back(std::move(content));
        return nullptr;
    }
    // The content of the newest call-out. It is null both when none was launched and when the
    // newest content is not a colour selector, so callers check it before use.
    juce::ColourSelector* lastSelector() const
    {
        return callOuts.empty() ? nullptr : dynamic_cast<juce::ColourSelector*>(callOuts.back().get());
    }
    // The result the next runAlert returns; the theme colour test uses 0 for Cancel and 1 for Ok.
    int answer = 0;
    std::vector<juce::String> alerts;
    juce::LookAndFeel* lookAndFeel = nullptr;
    std::vector<std::unique_ptr<juce::Component>> callOuts;
    juce::Rectangle<int> callOutArea;
};

/** The standard alert window, pictured and answered with Escape (Cancel) as a user would. */
struct PicturingDialogs : LoudnessDialogProvider
{
    // The callback has to be scheduled before the base class is called, since it must fire while
    // that call has the alert window open. It captures this, so the provider must outlive the 150
    // ms delay.
    AlertAnswer runAlert(const AlertRequest& request) override
    {
        juce::Timer::callAfterDelay(
            150,
            [this]
            {
                // With no modal alert window after the delay, the callback leaves without setting
                // the title, and whoever waits for the title runs into its timeout.
                auto* window =
                    dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
                if (window == nullptr)
                    return;
                // Stored before Escape is sent, because closing the window may end its life. The
                // waiting test takes a title that is not empty as the sign that the window was
                // really shown.
                title = window->getName();
                test::writeComponentPng(*window, juce::String("editor/dark-mode-warning-") +
                                                     RyxProduct::processorName);
                // The call goes through the Component base but is virtual, so the alert window's
                // own key handling runs and closes it.
                static_cast<juce::Component*>(window)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            });
        return LoudnessDialogProvider::runAlert(request);
    }
    juce::String title;
};

/** The first published float parameter with the latency-deferred flag; -1 without one. */
int firstDeferredFloat(LoudnessAudioProcessor& processor)
{
    // Both conditions are needed: the flag says that edits wait for Apply, and the host parameter
    // says that this build publishes the value. The lowest matching index wins, and callers must
    // handle -1 before using the result as an index.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (processor.getEngine().isLatencyDeferredFloatParam(i) && processor.hasFloatParameter(i))
            return i;
    return -1;
}
} // namespace

TEST_F(EditorTest, CascadeBuildsTheWholeTreeAndFillsTheBundle)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        ViewRig r(standalone);
        auto& view = r.view();
        // Asserted, not merely expected: the checks after it dereference parts that the attach
        // sequence creates.
        ASSERT_TRUE(view.isSetUp());
        EXPECT_EQ(view.getBounds(), r.gui().getLocalBounds());
        EXPECT_EQ(r.gui().getBounds(), juce::Rectangle<int>(0, 0, 1024, 576));

        // Bundle of every observer of the editor.
        EXPECT_EQ(view.guiStandard, &view);
        EXPECT_EQ(view.guiComponents, &view.m_components);
        EXPECT_EQ(view.guiRanges, &view.m_ranges);
        EXPECT_EQ(view.m_ranges.editor, r.editor);

        // Every part exists and sits in the main view.
        ASSERT_NE(view.m_visualization, nullptr);
        EXPECT_EQ(view.m_visualization->getName(), "LoudnessVisualizationComponent");
        EXPECT_EQ(view.m_visualization->getBounds(), view.getLocalBounds());
        EXPECT_EQ(view.m_visualization->getParentComponent(), &view);
        EXPECT_EQ(view.getIndexOfChildComponent(view.m_visualization.get()), 0) << "behind every other child";
        // The plot hands out the meter, but the meter is a child of the main view. Its bounds are
        // therefore in the view's coordinates and not in the plot's.
        EXPECT_EQ(view.m_visualization->getPeakGRMeter().getParentComponent(), &view);
        ASSERT_NE(view.m_presetBrowser, nullptr);
        EXPECT_FALSE(view.m_presetBrowser->isVisible());
        EXPECT_NE(view.m_tooltipWindow, nullptr);
        for (auto* bar : std::initializer_list<juce::TabbedComponent*>{
                 view.m_mainTabs.get(), view.m_limiterTabs.get(), view.m_gateTabs.get(),
                 view.m_levelerTabs.get(), view.m_levelerBallisticsTabs.get()})
        {
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->getParentComponent(), &view);
            // Compared by address: the bars must share the one object that get() hands out for
            // role 1, and an equal copy would not do.
            EXPECT_EQ(&bar->getLookAndFeel(),
                      LoudnessGuiLookAndFeel::get(&r.engine().getLookAndFeelManager(), 1));
        }
        for (int range = 0; range < LoudnessGuiRanges::numRanges; ++range)
            EXPECT_EQ(view.m_ranges.getSlider(range).getParentComponent(), &view);

        // Toolbar buttons from the registry.
        ASSERT_NE(view.m_presetBrowserButton, nullptr);
        // The member is a shortcut to the button that findButton returns for this name, so both
        // must be the same object and not just two buttons with the same text.
        EXPECT_EQ(view.m_presetBrowserButton, view.findButton("Presets ...browser"));
        EXPECT_TRUE(view.m_presetBrowserButton->getTooltip().startsWith("Open preset browser"));
        // A property that was not set reads as an empty var, which converts to false, so this also
        // catches a button that was never marked.
        EXPECT_TRUE(static_cast<bool>(view.m_presetBrowserButton->getProperties()["comboBoxLike"]));
        ASSERT_NE(view.m_presetManagerButton, nullptr);
        EXPECT_EQ(view.m_presetManagerButton->getTooltip(), "Open Preset Manager");
        ASSERT_NE(view.m_analyzeAllButton, nullptr);
        EXPECT_TRUE(static_cast<bool>(view.m_analyzeAllButton->getProperties()["highlight"]));
        EXPECT_EQ(view.m_analyzeAllButton->findColour(juce::TextButton::buttonColourId),
                  r.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));

        // Roles: pickers by their own role, target ranges Target, the others Source.
        EXPECT_EQ(static_cast<int>(view.m_targetColorPicker->getProperties()["measurementType"]), 2);
        EXPECT_EQ(static_cast<int>(view.m_outputColorPicker->getProperties()["measurementType"]), 3);
        EXPECT_EQ(static_cast<int>(view.m_ranges.getSlider(LoudnessGuiRanges::targetLoudness)
                                       .getProperties()["measurementType"]),
                  2);
        EXPECT_EQ(
            static_cast<int>(
                view.m_ranges.getSlider(LoudnessGuiRanges::loudnessAxis).getProperties()["measurementType"]),
            0);
        // The attach sequence ends with both deferred-settings buttons disabled.
        EXPECT_FALSE(view.m_settingsApplyButton->isEnabled());
        EXPECT_FALSE(view.m_settingsDiscardButton->isEnabled());

        // The analyse-all button flips its parameter.
        const bool analyzeAll = r.engine().getAnalyzeAll();
        view.m_analyzeAllButton->triggerClick();
        test::pump();
        EXPECT_NE(r.engine().getAnalyzeAll(), analyzeAll);
    }
}

TEST_F(EditorTest, HeaderRowEndsFourPixelsFromTheRightEdge)
{
    ViewRig r;
    auto& gui = r.gui();
    ASSERT_NE(gui.getHeaderRow(), nullptr);
    // The children in the order they stand from left to right. A null entry is a spacer: it has no
    // width of its own but still takes a gap, so its neighbours stand 8 px apart instead of 4.
    std::vector<juce::Component*> expected;
    if (kGainProduct)
        expected.push_back(gui.getMiniModeButton());
    expected.push_back(gui.getDarkModeToggle());
    expected.push_back(nullptr);
    for (int slot = 0; slot < 3; ++slot)
        expected.push_back(gui.getSlotButton(slot));
    expected.push_back(gui.getCopySlotButton());
    expected.push_back(nullptr);
    for (const int role : {0, 2, 3})
        expected.push_back(gui.getRoleLabel(role));
    EXPECT_EQ(gui.getHeaderRow()->components, expected);

    // The sum of the widths plus one gap of 4 px per entry. With the mini mode button that is 403
    // + 11 x 4 = 447, without it 375 + 10 x 4 = 415, so the row starts at 1024 - 447 = 577 or 1024
    // - 415 = 609.
    const int width = kGainProduct ? 447 : 415;
    const int first = 1024 - width;
    EXPECT_EQ(first, kGainProduct ? 577 : 609);
    // Runs parallel to the list of expected children, with 0 for a spacer. Adding a header part
    // means adding an entry at the same position in both, or the loop below reads the wrong width.
    const std::vector<int> widths = kGainProduct ? std::vector<int>{28, 100, 0, 25, 25, 25, 50, 0, 50, 50, 50}
                                                 : std::vector<int>{100, 0, 25, 25, 25, 50, 0, 50, 50, 50};
    int x = first;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i] != nullptr)
        {
            SCOPED_TRACE(expected[i]->getName());
            EXPECT_EQ(expected[i]->getBounds(), juce::Rectangle<int>(x, 5, widths[i], 18));
            EXPECT_EQ(expected[i]->getParentComponent(), &gui);
            EXPECT_TRUE(expected[i]->isVisible());
        }
        x += widths[i] + LoudnessGui::headerGap;
    }
    // The last entry adds its gap too, so x reaches the full width while the last label itself
    // ends at 1020.
    EXPECT_EQ(x, 1024);
    EXPECT_EQ(gui.getRoleLabel(0)->getText(), "Source");
    EXPECT_EQ(gui.getRoleLabel(0)->findColour(juce::Label::textColourId),
              r.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_SOURCE));
    EXPECT_EQ(gui.getDarkModeToggle()->getTooltip(), "switch between light/dark mode");
    if (kGainProduct)
    {
        EXPECT_EQ(gui.getMiniModeButton()->getTooltip(), "switch to mini mode");
    }

    // Widening keeps the row flush with the right edge.
    r.editor->setSize(1300, 600);
    // Read straight after setSize without a pump, so the row has to be laid out inside the resize
    // itself. Its last label then ends at 1300 - 4 = 1296.
    EXPECT_EQ(gui.getRoleLabel(3)->getRight(), 1300 - LoudnessGui::headerGap);
}

TEST_F(EditorTest, HeaderHidesInMiniModeAndInTheVisualizationOnlyView)
{
    ViewRig r;
    auto& gui = r.gui();
    auto& view = r.view();
    const auto headerShown = [&gui]
    {
        // One hidden part is enough for false. A true result therefore means the whole row is
        // visible, while a false one means that at least one part has gone; the role label is
        // checked separately for that reason.
        for (auto* component : gui.getHeaderRow()->components)
            if (component != nullptr && !component->isVisible())
                return false;
        return true;
    };
    ASSERT_TRUE(headerShown());

    view.setVisualizationOnly(true);
    test::pump();
    EXPECT_FALSE(headerShown());
    EXPECT_FALSE(gui.getRoleLabel(0)->isVisible());
    view.setVisualizationOnly(false);
    test::pump();
    EXPECT_TRUE(headerShown());
    // In front of the main view again.
    EXPECT_GT(gui.getIndexOfChildComponent(gui.getSlotButton(0)), gui.getIndexOfChildComponent(&view));

    if constexpr (kGainProduct)
    {
        gui.getMiniModeButton()->triggerClick();
        // The click and the resize that follows it are handled as messages. Waiting for the width
        // of 200 makes sure the mode flag and the header are looked at after the switch and not in
        // the middle of it.
        test::pumpUntil([&r] { return r.editor->getWidth() == 200; });
        EXPECT_TRUE(r.engine().getMiniMode());
        test::pump();
        EXPECT_FALSE(headerShown());
        r.engine().setMiniMode(false);
        test::pump(100);
        EXPECT_TRUE(headerShown());
    }
}

TEST_F(EditorTest, SlotButtonsSwitchAndTheCopyButtonCopiesBetweenAAndB)
{
    ViewRig r;
    auto& gui = r.gui();
    auto& engine = r.engine();
    auto& processor = *r.rig.processor;
    // The arrow names the direction of the copy, from the active slot to the other. The bytes are
    // UTF-8 and need CharPointer_UTF8, because a plain juce::String constructor expects ASCII. The
    // space after the last escape matters: a B directly behind it would be read as another hex
    // digit.
    const auto arrow = [](bool fromA)
    { return juce::String(juce::CharPointer_UTF8(fromA ? "A \xe2\x80\xba B" : "A \xe2\x80\xb9 B")); };
    ASSERT_EQ(processor.getActiveState(), 0);
    EXPECT_TRUE(gui.getSlotButton(0)->getToggleState());
    EXPECT_EQ(gui.getCopySlotButton()->getButtonText(), arrow(true));

    // A to B: B becomes active and holds A's values.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 40.0f);
    gui.getCopySlotButton()->triggerClick();
    // The slot changes some time after the click, so the wait is on the processor's state. On a
    // timeout the check that follows reports the failure.
    test::pumpUntil([&] { return processor.getActiveState() == 1; });
    EXPECT_EQ(processor.getActiveState(), 1);
    EXPECT_TRUE(gui.getSlotButton(1)->getToggleState());
    EXPECT_FALSE(gui.getSlotButton(0)->getToggleState());
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
    EXPECT_EQ(gui.getCopySlotButton()->getButtonText(), arrow(false));

    // Switching from B to A and back restores what B held.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 70.0f);
    gui.getSlotButton(0)->triggerClick();
    test::pumpUntil([&] { return processor.getActiveState() == 0; });
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 40.0f);
    gui.getSlotButton(1)->triggerClick();
    test::pumpUntil([&] { return processor.getActiveState() == 1; });
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 70.0f);

    // B to A: A becomes active with B's values.
    gui.getCopySlotButton()->triggerClick();
    test::pumpUntil([&] { return processor.getActiveState() == 0; });
    EXPECT_EQ(processor.getActiveState(), 0);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 70.0f);

    // The active slot's button keeps its state when clicked again.
    gui.getSlotButton(0)->triggerClick();
    test::pump();
    EXPECT_EQ(processor.getActiveState(), 0);
    EXPECT_TRUE(gui.getSlotButton(0)->getToggleState());

    // In C the copy button is disabled and keeps its text.
    gui.getSlotButton(2)->triggerClick();
    test::pumpUntil([&] { return processor.getActiveState() == 2; });
    EXPECT_FALSE(gui.getCopySlotButton()->isEnabled());
    // A was the active slot before C, so the text still points from A to B.
    EXPECT_EQ(gui.getCopySlotButton()->getButtonText(), arrow(true));
}

TEST_F(EditorTest, ChangesFromAnotherThreadSetDirtyBitsThatOneApplyTakes)
{
    ViewRig r;
    auto& gui = r.gui();
    auto& view = r.view();
    auto& engine = r.engine();
    // The editor's first frames build their render targets and post commands 1 and 0 once:
    // let them pass before counting.
    if (auto* frames = r.editor->getOpenGLRenderer(); frames != nullptr && r.editor->isShowing())
        test::pumpUntil([frames] { return frames->getFramesRendered() >= 2; }, 5000);
    test::pump(100);
    // Taken as baselines, since opening the editor has already run both commands; the checks below
    // count from here.
    const int appliesBefore = gui.getCommandCount(LoudnessOpenEditors::valuesChanged);
    const int refreshesBefore = gui.getCommandCount(LoudnessOpenEditors::fullRefresh);

    // A burst of automation: one command 0 and the control shows the newest value.
    std::thread automation(
        [&engine]
        {
            for (int i = 0; i <= 100; ++i)
                engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, static_cast<float>(i));
        });
    // The join holds the message thread, so none of the 101 changes can be applied while the burst
    // runs. They share one pending flag, which is still set here, and collapse into the single
    // command that the pump delivers. Pumping during the burst would make the count depend on
    // timing.
    automation.join();
    EXPECT_TRUE(r.editor->valuesPending.load());
    test::pump();
    EXPECT_EQ(gui.getCommandCount(LoudnessOpenEditors::valuesChanged), appliesBefore + 1);
    EXPECT_EQ(gui.getCommandCount(LoudnessOpenEditors::fullRefresh), refreshesBefore);
    // The control shows the last value of the burst, 100, because the apply reads what is stored
    // at that moment and does not replay the changes in between.
    EXPECT_NEAR(view.m_components.getFloatControl(PLUGIN_PARAM_FLOAT_DRY_WET)->getValue(), 100.0, 1e-4);

    // The gain-reduction value posts nothing by itself; its control follows the next change.
    std::thread audio(
        [&engine]
        {
            for (int i = 0; i < 50; ++i)
                engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -0.1f * static_cast<float>(i), true);
        });
    audio.join();
    // The flag still being clear right after the join shows that the fifty changes queued no
    // command, which is why the counter stands still after the next pump.
    EXPECT_FALSE(r.editor->valuesPending.load());
    test::pump();
    EXPECT_EQ(gui.getCommandCount(LoudnessOpenEditors::valuesChanged), appliesBefore + 1);

    // A command arriving before the attach sequence has finished changes nothing, and an index
    // outside the slots is refused.
    EXPECT_THROW(view.floatParameterChanged(kPluginParamFloatCount, 0.0f, 0.0f, false), std::out_of_range);
    // The slots run from 0 to the count minus one, so -1 and the count itself are the nearest
    // invalid indices on either side. The refusal is an exception thrown to the direct caller, not
    // a message handled later.
    EXPECT_THROW(view.intParameterChanged(-1, 0, 0, false), std::out_of_range);
    EXPECT_THROW(view.boolParameterChanged(kPluginParamBoolCount, false, true, false), std::out_of_range);
}

TEST_F(EditorTest, ThemeColourChangesRefreshOnceWhateverHowManyChanged)
{
    ViewRig r;
    auto& gui = r.gui();
    auto& engine = r.engine();
    // The editor's first frames post commands 1 and 0 once: let them pass before counting.
    if (auto* frames = r.editor->getOpenGLRenderer(); frames != nullptr && r.editor->isShowing())
        test::pumpUntil([frames] { return frames->getFramesRendered() >= 2; }, 5000);
    test::pump(100);
    const int appliesBefore = gui.getCommandCount(LoudnessOpenEditors::valuesChanged);
    const int refreshesBefore = gui.getCommandCount(LoudnessOpenEditors::fullRefresh);
    // The three writes follow one another without a pump, so all are waiting when the single apply
    // runs. Pumping between them could give up to three applies and spoil the counts.
    engine.setFloat(50, 10.0f);
    engine.setFloat(51, 20.0f);
    engine.setFloat(52, 30.0f);
    test::pump(100);
    // One apply for the three changes; its colour refresh asks for one page refresh, which
    // absorbs the values update posted with it.
    EXPECT_EQ(gui.getCommandCount(LoudnessOpenEditors::valuesChanged), appliesBefore + 1);
    EXPECT_EQ(gui.getCommandCount(LoudnessOpenEditors::fullRefresh), refreshesBefore + 1);
    // Both flags must be clear again, because a flag left set would mean that a command is still
    // on its way and the counts above are not final.
    EXPECT_FALSE(r.editor->valuesPending.load());
    EXPECT_FALSE(r.editor->fullRefreshPending.load());
}

TEST_F(EditorTest, SliderValueBoxesTakeTheNewThemesTextColour)
{
    ViewRig r(test::buildsOfThisProduct().front());
    auto& view = r.view();
    auto& engine = r.engine();
    test::pump(100);
    // The text boxes of every slider the main view holds, made before the change.
    const auto valueBoxOf = [](juce::Slider& slider) -> juce::Label*
    {
        // A JUCE slider does not hand out its text box, but the box is a Label among its children,
        // so the first Label found is taken. Null means that the slider has none at the moment.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label;
        return nullptr;
    };
    // Parameters without a control and sliders without a text box are left out, so each slider
    // kept here must have a box after every change.
    std::vector<juce::Slider*> sliders;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (auto* slider = view.m_components.getFloatControl(i);
            slider != nullptr && slider->getTextBoxPosition() != juce::Slider::NoTextBox)
            sliders.push_back(slider);
    // With an empty list the loops below would check nothing and still pass.
    ASSERT_FALSE(sliders.empty());

    // Theme changes as the user makes them: the dark-mode switch both ways, and the output
    // colour (the text colour of both schemes) set on the theme page.
    auto& darkMode = *view.m_components.getBoolControl(PLUGIN_PARAM_BOOL_PREFER_DARK);
    // The changes run in this order in one editor, each starting from what the one before left.
    // The two toggles cover both schemes whichever was active first, and going to 0 and then to
    // 255 makes at least one of the last two a real change whatever the value was.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"dark mode switched",
         [&] { darkMode.setToggleState(!darkMode.getToggleState(), juce::sendNotificationSync); }},
        {"dark mode switched back",
         [&] { darkMode.setToggleState(!darkMode.getToggleState(), juce::sendNotificationSync); }},
        {"output colour dark", [&] { engine.setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_R, 0.0f); }},
        {"output colour light", [&] { engine.setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_R, 255.0f); }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        change();
        test::pump(200);
        for (auto* slider : sliders)
        {
            // Looked up again after every change, since a JUCE slider may replace its text box
            // when its look and feel changes. A pointer kept from before could refer to a deleted
            // label.
            auto* box = valueBoxOf(*slider);
            ASSERT_NE(box, nullptr);
            // The colour is asked from the look and feel, while the label carries a copy of its
            // own. The comparison therefore finds boxes that kept the colour of the old theme.
            const auto wanted = slider->getLookAndFeel().findColour(juce::Slider::textBoxTextColourId);
            EXPECT_EQ(box->findColour(juce::Label::textColourId), wanted) << slider->getName();
        }
    }
}

TEST_F(EditorTest, CommandsBeforeTheAttachSequenceChangeNothing)
{
    EditorRig rig(false);
    // Built directly on the processor and not through an editor, so nothing has attached it and
    // its parts are still null.
    LoudnessGuiStandard view(*rig.processor);
    EXPECT_FALSE(view.isSetUp());
    // 0 applies changed values and 1 is the full refresh. Both commands and the direct refresh
    // must return before they touch a part, and they must not create one either.
    view.handleCommandMessage(0);
    view.handleCommandMessage(1);
    view.refreshPage();
    EXPECT_EQ(view.m_mainTabs, nullptr);
    EXPECT_EQ(view.m_visualization, nullptr);
}

TEST_F(EditorTest, DeferredSettingsWaitForApplyOrDiscard)
{
    const ScopedCommandLineForTesting testMode({"--test"}); // audio files load without a window
    ViewRig r;
    auto& view = r.view();
    auto& engine = r.engine();
    const int index = firstDeferredFloat(*r.rig.processor);
    // Everything below uses the index to fetch a control, so a missing parameter has to stop the
    // test here.
    ASSERT_GE(index, 0) << "this build publishes a latency-deferred float";
    auto& slider = *view.m_components.getFloatControl(index);
    const double stored = engine.getFloat(index);
    // The edit moves by at least 2, far more than the tolerance of 0.001 used below. It goes up
    // when there is room and down otherwise: with a maximum of 10, an interval of 0.1 and a stored
    // 9, only 1 is left, so the control goes to 7.
    const double step = 2.0 * std::max(slider.getInterval(), 1.0);
    const double other = slider.getMaximum() - stored >= step ? stored + step : stored - step;
    SCOPED_TRACE(PluginParams::getFloatParamId(index));

    // Editing the control enables Apply and Discard; editing it back disables them.
    slider.setValue(other, juce::sendNotificationSync);
    // Checked without a pump: the notification is synchronous, so the buttons must have followed
    // by the time setValue returns.
    EXPECT_TRUE(view.m_settingsApplyButton->isEnabled());
    EXPECT_TRUE(view.m_settingsDiscardButton->isEnabled());
    EXPECT_DOUBLE_EQ(engine.getFloat(index), stored) << "an unbound control writes nothing";
    // The buttons depend on the difference between the control and the stored value, not on
    // whether the control was touched. Returning to the stored value therefore leaves nothing to
    // apply.
    slider.setValue(stored, juce::sendNotificationSync);
    EXPECT_FALSE(view.m_settingsApplyButton->isEnabled());
    EXPECT_FALSE(view.m_settingsDiscardButton->isEnabled());

    // Automating a latency float while edits are pending discards them.
    int latencyFloat = -1;
    // The edited parameter is skipped, so that the discard is caused by a different latency value
    // being automated. The loop ends at the first match because its condition also tests the
    // result.
    for (int i = 0; i < kPluginParamFloatCount && latencyFloat < 0; ++i)
        if (engine.isLatencyFloatParam(i) && r.rig.processor->hasFloatParameter(i) && i != index)
            latencyFloat = i;
    ASSERT_GE(latencyFloat, 0);
    slider.setValue(other, juce::sendNotificationSync);
    ASSERT_TRUE(view.m_settingsDiscardButton->isEnabled());
    std::thread automation([&engine, latencyFloat]
                           { engine.setFloat(latencyFloat, engine.getFloat(latencyFloat) + 1.0f); });
    automation.join();
    // The new value is stored by the time the thread has ended, but the edits are discarded on the
    // message thread, so the wait is on the button.
    test::pumpUntil([&] { return !view.m_settingsDiscardButton->isEnabled(); });
    EXPECT_FALSE(view.m_settingsDiscardButton->isEnabled());
    EXPECT_NEAR(slider.getValue(), stored, 1e-3);

    // Apply with a file open closes the file, then writes the setting.
    const test::ScopedTempFolder folder;
    const auto wav = folder.get().getChildFile("tone.wav");
    {
        // The inner block ends the writer's life. Destroying the writer completes the WAV header
        // and closes the stream it has taken over, and both must happen before the file is loaded.
        juce::AudioBuffer<float> tone(2, 4800);
        tone.clear();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(wav), 44100.0, 2, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    }
    ASSERT_TRUE(r.rig.processor->loadAudioFiles({wav.getFullPathName()}).wasOk());
    // Confirms that a file is really open; otherwise the empty state checked after Apply would
    // prove nothing.
    ASSERT_EQ(r.rig.processor->getAudioFile().getFileState(), AudioFileState::loaded);
    slider.setValue(other, juce::sendNotificationSync);
    view.m_settingsApplyButton->triggerClick();
    // Apply is disabled again once the setting is stored and the control agrees with it, so this
    // one wait covers both the closing of the file and the write.
    test::pumpUntil([&] { return !view.m_settingsApplyButton->isEnabled(); });
    EXPECT_EQ(r.rig.processor->getAudioFile().getFileState(), AudioFileState::empty);
    EXPECT_NEAR(engine.getFloat(index), other, 1e-3);
    EXPECT_FALSE(view.m_settingsDiscardButton->isEnabled());
}

TEST_F(EditorTest, EnablementFollowsRateModeRangeAutoLearnAndTheEqualizerSwitches)
{
    ViewRig r;
    auto& view = r.view();
    auto& engine = r.engine();
    auto& controls = view.m_components;
    const auto floatOn = [&controls](int i) { return controls.getFloatControl(i)->isEnabled(); };
    // The pump handles what the engine has posted, and the direct call applies whatever is still
    // marked as changed. After both, the enabled states belong to the values just set.
    const auto apply = [&view]
    {
        test::pump();
        view.applyDirtyParameters();
    };

    engine.setInt(PLUGIN_PARAM_INT_RATE_MODE, 2); // Fixed
    apply();
    // Fixed mode locks these floats and integers 4 and 5 and leaves 40 and 41 open. OFF is then
    // checked for the reverse on 40, 41 and integer 5, so the test sees controls change in both
    // directions.
    for (const int i : {17, 18, 22, 23, 28, 42, 43, 45, 46, 47, 49})
        EXPECT_FALSE(floatOn(i)) << i;
    EXPECT_FALSE(controls.getIntControl(4)->isEnabled());
    EXPECT_FALSE(controls.getIntControl(5)->isEnabled());
    EXPECT_TRUE(floatOn(40));
    EXPECT_TRUE(floatOn(41));
    engine.setInt(PLUGIN_PARAM_INT_RATE_MODE, 0); // OFF
    apply();
    EXPECT_TRUE(floatOn(24));
    EXPECT_TRUE(controls.getIntControl(5)->isEnabled());
    EXPECT_FALSE(floatOn(40));
    EXPECT_FALSE(floatOn(41));

    // Automatic comes first and manual second, which also shows that the locked controls come back
    // and leaves manual ranges for the rest of the test.
    for (const bool automatic : {true, false})
    {
        engine.setRangeAuto(automatic);
        apply();
        // The loop relies on the axis limits having consecutive indices from the loudness minimum
        // to the sample maximum. A parameter inserted between them would be checked as an axis
        // limit too.
        for (int i = PLUGIN_PARAM_FLOAT_LOUDNESS_MIN; i <= PLUGIN_PARAM_FLOAT_SAMPLE_MAX; ++i)
            EXPECT_EQ(floatOn(i), !automatic) << i;
        for (const int range :
             {LoudnessGuiRanges::loudnessAxis, LoudnessGuiRanges::deltaAxis, LoudnessGuiRanges::sampleAxis})
            EXPECT_EQ(view.m_ranges.getSlider(range).isEnabled(), !automatic);
        // Source ranges are not axis ranges, so this slider stays enabled in both passes.
        EXPECT_TRUE(view.m_ranges.getSlider(LoudnessGuiRanges::sourceLoudness).isEnabled());
        EXPECT_EQ(controls.getBoolControl(PLUGIN_PARAM_BOOL_RANGE_AUTO)->getToggleState(), automatic);
    }

    engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, true);
    apply();
    EXPECT_FALSE(floatOn(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB));
    engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
    apply();
    EXPECT_TRUE(floatOn(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB));

    // Equalizer: each switch enables its own controls only.
    for (int b = 70; b <= 80; ++b)
        if (b != 72)
            engine.setBool(b, false);
    engine.setBool(71, true);
    engine.setBool(75, true); // band 3
    apply();
    EXPECT_FALSE(floatOn(162));
    EXPECT_FALSE(controls.getIntControl(54)->isEnabled());
    EXPECT_TRUE(floatOn(163));
    EXPECT_TRUE(floatOn(165));
    EXPECT_TRUE(controls.getIntControl(55)->isEnabled());
    // A band's controls are found by adding its number to the first index of each group. Band 3
    // has floats 165 + 3 = 168, 173 + 3 = 176 and 181 + 3 = 184 and integer 55 + 3 = 58. Band 2,
    // at 167 and 57, has to stay off, which shows that the switch does not reach its neighbour.
    EXPECT_TRUE(floatOn(165 + 3));
    EXPECT_TRUE(floatOn(173 + 3));
    EXPECT_TRUE(floatOn(181 + 3));
    EXPECT_TRUE(controls.getIntControl(55 + 3)->isEnabled());
    EXPECT_FALSE(floatOn(165 + 2));
    EXPECT_FALSE(controls.getIntControl(55 + 2)->isEnabled());
}

// No build publishes a float with an empty host range today; should one appear, its slider must
// be disabled and one interval wide.
TEST_F(EditorTest, PublishedFloatSlidersTakeTheHostRange)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        ViewRig r(standalone);
        int empty = 0;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            // Null for a float that this build does not publish; such a float has no host range to
            // compare with and is skipped.
            auto* parameter = r.rig.processor->getHostParameters().getFloatParameter(i);
            if (parameter == nullptr || i == 76 || i == 77 || i == 78)
                continue;
            const auto& range = parameter->getNormalisableRange();
            auto& slider = *r.view().m_components.getFloatControl(i);
            SCOPED_TRACE(PluginParams::getFloatParamId(i));
            // The ends are floats, so a span below 0.01 counts as empty instead of being compared
            // for equality.
            if (std::abs(range.end - range.start) < 0.01f)
            {
                ++empty;
                EXPECT_FALSE(slider.isEnabled());
                EXPECT_DOUBLE_EQ(slider.getMinimum(), range.start);
                EXPECT_GT(slider.getMaximum(), slider.getMinimum());
            }
            else
            {
                EXPECT_DOUBLE_EQ(slider.getMinimum(), range.start);
                EXPECT_DOUBLE_EQ(slider.getMaximum(), range.end);
            }
        }
        juce::ignoreUnused(empty);
    }
}

TEST_F(EditorTest, TabBarsAndPageSwitching)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        ViewRig r(standalone);
        auto& view = r.view();
        ASSERT_EQ(view.m_mainTabs->getNumTabs(), 7);
        const auto names = view.m_mainTabs->getTabNames();
        EXPECT_EQ(names[0], RyxProduct::kind == ProductKind::gain      ? "Quelvano"
                            : RyxProduct::kind == ProductKind::contour ? "Contour"
                                                                       : "Limiting");
        EXPECT_EQ(names[6], "About");
        EXPECT_EQ(view.m_mainTabs->getTabbedButtonBar().getOrientation(), juce::TabbedButtonBar::TabsAtTop);
        EXPECT_EQ(view.m_mainTabs->getTabBarDepth(), 27);
        EXPECT_EQ(view.m_limiterTabs->getNumTabs(), 6);
        EXPECT_EQ(view.m_limiterTabs->getCurrentTabIndex(), 5);
        EXPECT_EQ(view.m_limiterTabIndex, 5);
        // Not placed by any page: moved out of sight from where it was made.
        EXPECT_EQ(view.m_limiterTabs->getBounds(), juce::Rectangle<int>(-10000, -10000, 800, 30));
        EXPECT_EQ(view.m_gateTabs->getNumTabs(), 2);
        EXPECT_EQ(view.m_levelerTabs->getNumTabs(), standalone ? 4 : 5);
        // Stored indices follow the plug-in's five tabs. The standalone bar lacks the one at index
        // 3, so its fourth tab, position 3, stands for index 4. Positions outside the bar, such as
        // 4 of 4 tabs or 5 of 5, give -1.
        EXPECT_EQ(LoudnessGuiStandard::mapTabIndex(3), standalone ? 4 : 3);
        EXPECT_EQ(LoudnessGuiStandard::mapTabIndex(-1), -1);
        EXPECT_EQ(LoudnessGuiStandard::mapTabIndex(standalone ? 4 : 5), -1);
        EXPECT_EQ(view.m_levelerBallisticsTabs->getTabNames(), juce::StringArray({"COMP", "GATE"}));

        // Refreshing many times keeps the children that are out of sight where they are.
        for (int i = 0; i < 5; ++i)
            view.refreshPage();
        EXPECT_EQ(view.m_limiterTabs->getPosition(), juce::Point<int>(-10000, -10000));
        EXPECT_EQ(view.m_mainTabs->getPosition(), juce::Point<int>(0, 0));

        // A tab click stores its index and lays out that page; -1 changes nothing.
        view.m_mainTabs->setCurrentTabIndex(4);
        EXPECT_EQ(view.m_mainTabIndex, 4);
        EXPECT_EQ(view.getCurrentPageId(), 15);
        // JUCE reports -1 when no tab is selected, and storing that would lose the page to return
        // to.
        view.m_mainTabs->currentTabChanged(-1, {});
        EXPECT_EQ(view.m_mainTabIndex, 4);

        // The visualization-only view, twice, returns to the stored page.
        view.setVisualizationOnly(true);
        EXPECT_TRUE(view.isVisualizationOnly());
        EXPECT_EQ(view.m_visualization->getVisualizationArea().toNearestInt(), view.getLocalBounds());
        // Children after the plot's index lie in front of it, so the loop looks at exactly those
        // that could cover the plot.
        for (int i = view.getIndexOfChildComponent(view.m_visualization.get()) + 1;
             i < view.getNumChildComponents(); ++i)
            EXPECT_TRUE(view.getChildComponent(i)->isAlwaysOnTop()) << "only the tooltip window stays above";
        // Children that are not on the page are parked near -10000, so any position left of -1000
        // tells them from a child that is merely close to the edge.
        EXPECT_LT(view.m_mainTabs->getX(), -1000) << "the page is gone";
        view.setVisualizationOnly(false);
        test::pump();
        EXPECT_EQ(view.m_mainTabIndex, 4);
        EXPECT_EQ(view.getCurrentPageId(), 15);
        EXPECT_EQ(view.m_mainTabs->getPosition(), juce::Point<int>(0, 0));
        // The view-only mode brings the plot to the front, so leaving it must put the plot back
        // behind the controls or they would stay covered.
        EXPECT_EQ(view.getIndexOfChildComponent(view.m_visualization.get()), 0);

        // A stored index changed elsewhere takes effect at the next application.
        view.m_gateTabIndex = 1;
        view.applyDirtyParameters();
        EXPECT_EQ(view.m_gateTabs->getCurrentTabIndex(), 1);
    }
}

TEST(MainViewPages, PageIdsMapToDenseMainTabIndices)
{
    // Ids 1 to 10 all share tab 0, as does 18, so a tab index does not lead back to a single page
    // id.
    for (int id = 1; id <= 10; ++id)
        EXPECT_EQ(LoudnessGuiStandard::getTabIndex(id), 0) << id;
    // Unused ids leave no hole in the tab indices: 11 is tab 1 and 13 is tab 2, while 12 between
    // them has no tab and gives -1, as do 0 and 19 outside the range.
    const std::pair<int, int> rows[] = {{18, 0}, {11, 1}, {13, 2}, {14, 3},  {15, 4},
                                        {16, 5}, {17, 6}, {0, -1}, {12, -1}, {19, -1}};
    for (const auto& [id, index] : rows)
        EXPECT_EQ(LoudnessGuiStandard::getTabIndex(id), index) << id;
}

TEST_F(EditorTest, MouseGesturesOnThePlot)
{
    ViewRig r;
    auto& view = r.view();
    auto& plot = *view.m_visualization;
    // A known area gives the points below a clear meaning. It covers x from 100 to 500 and y from
    // 100 to 300, so (200, 200) lies inside and (50, 50) outside.
    plot.setVisualizationArea({100, 100, 400, 200});

    // A double click on the plot enters the visualization-only view, another one leaves it.
    juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {200.0f, 200.0f},
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                           &plot, &plot, juce::Time::getCurrentTime(), {200.0f, 200.0f},
                           juce::Time::getCurrentTime(), 2, false);
    view.mouseDoubleClick(click);
    EXPECT_TRUE(view.isVisualizationOnly());
    // The same event can be used again: in the view-only mode the plot area fills the view, so the
    // point still lies inside it.
    view.mouseDoubleClick(click);
    EXPECT_FALSE(view.isVisualizationOnly());
    // Not on another control.
    auto& other = *view.m_components.getFloatControl(0);
    // The event now names the slider as its component. The handler must go by that component,
    // since the position alone could be taken for a point on the plot.
    view.mouseDoubleClick(click.getEventRelativeTo(&other).withNewPosition(juce::Point<float>(1.0f, 1.0f)));
    EXPECT_FALSE(view.isVisualizationOnly());
    plot.setVisualizationArea({100, 100, 400, 200}); // the view-only switch took the whole plot
    juce::PopupMenu::dismissAllActiveMenus();

    // A right click inside the plot area opens the visualizer menu; outside it none opens.
    const auto rightAt = [&plot](float x, float y)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                                juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 1.0f, 0, 0, 0, 0,
                                &plot, &plot, juce::Time::getCurrentTime(), {x, y},
                                juce::Time::getCurrentTime(), 1, false);
    };
    // Menus open asynchronously and count as modal components. Any other modal component would
    // count as well, which is why open menus are dismissed before this is used.
    const auto menuOpen = []
    { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    view.mouseDown(rightAt(50.0f, 50.0f));
    // Proving that no menu opens means waiting the full 300 ms, after which pumpUntil returns
    // false. The positive case may take up to 2000 ms but ends as soon as the menu is there.
    EXPECT_FALSE(test::pumpUntil(menuOpen, 300));
    view.mouseDown(rightAt(200.0f, 200.0f));
    EXPECT_TRUE(test::pumpUntil(menuOpen, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu closes through messages as well, so this waits until it is gone before the view it
    // was opened from is destroyed.
    test::pumpUntil([&menuOpen] { return !menuOpen(); });
}

TEST_F(EditorTest, WheelOverThePresetsButtonStepsThePresets)
{
    test::ScopedGlobalOptions options;
    test::PresetGuiRig rig(test::buildsOfThisProduct().front());
    // With these options off, loading a preset does not also reset parameters or change visuals
    // and ranges, so the steps are about the selection alone.
    options.set(
        [](PluginGlobalOptions& o)
        {
            o.resetOnPresetLoad = false;
            o.loadPresetVisuals = false;
            o.loadPresetRanges = false;
        });
    auto& processor = *rig.rig.processor;
    juce::StringArray entries;
    // Three presets get the ids 1 to 3 in the box, because JUCE keeps 0 for no selection. Each
    // receives a different value, from 2 to 4, as its argument.
    for (int k = 1; k <= 3; ++k)
        entries.add(test::userPreset("P" + juce::String(k), test::presetValue(processor, k + 1)));
    rig.setPresets("[" + entries.joinIntoString(", ") + "]");
    auto& view = *rig.view;
    auto& box = rig.presetBox();
    auto& button = *view.m_presetBrowserButton;
    // Sends one wheel event to the view as if it came from the presets button, lets the preset
    // load and returns the id selected afterwards. The calls below build on one another, so their
    // order matters.
    const auto wheel = [&](float dx, float dy)
    {
        juce::MouseWheelDetails details{};
        details.deltaX = dx;
        details.deltaY = dy;
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                     juce::ModifierKeys(), 1.0f, 0, 0, 0, 0, &button, &button, now,
                                     {5.0f, 5.0f}, now, 0, false);
        view.mouseWheelMove(event, details);
        rig.pump();
        return box.getSelectedId();
    };
    ASSERT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(wheel(0.0f, 0.5f), 3) << "up from no selection: the last";
    EXPECT_EQ(wheel(0.0f, -0.5f), 1) << "down from the last wraps to the first";
    EXPECT_EQ(wheel(0.0f, -0.5f), 2);
    // 0.8 is larger in size than 0.2, so its sign decides: positive steps up from 2 to 1. The
    // vertical delta alone would have stepped down to 3.
    EXPECT_EQ(wheel(0.8f, -0.2f), 1) << "the larger horizontal delta counts";
    EXPECT_EQ(wheel(0.0f, 0.0f), 1) << "no delta, no step";
    // Over another component the wheel steps nothing.
    auto& other = *view.m_components.getFloatControl(0);
    const auto now = juce::Time::getCurrentTime();
    // The delta of 0.5 is one that stepped the presets over the button, so the unchanged id can
    // only be due to the component under the mouse.
    view.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f},
                                         juce::ModifierKeys(), 1.0f, 0, 0, 0, 0, &other, &other, now,
                                         {1.0f, 1.0f}, now, 0, false),
                        juce::MouseWheelDetails{0.0f, 0.5f, false, false, false});
    EXPECT_EQ(box.getSelectedId(), 1);
}

TEST_F(EditorTest, ThemeColourEditingAsksBeforeLeavingDarkMode)
{
    ViewRig r;
    auto& view = r.view();
    auto& engine = r.engine();
    auto& manager = engine.getLookAndFeelManager();
    AnsweringDialogs dialogs;
    // Declared after the provider it installs, so the override ends first and no alert can reach a
    // provider that has been destroyed.
    const LoudnessDialogProvider::ScopedOverride useDialogs(dialogs);

    // Cancel in dark mode: nothing changes and no selector opens.
    engine.setPreferDark(true);
    test::pump();
    std::vector<float> colours;
    // A copy of the twelve stored colour values, against which Cancel is checked to have written
    // none of them.
    for (int i = 50; i <= 61; ++i)
        colours.push_back(engine.getFloat(i));
    {
        // The real window first, answered with Escape.
        PicturingDialogs real;
        // Replaces the answering provider for this block only. The alert count of 1 further down
        // shows that the real window was not recorded there.
        const LoudnessDialogProvider::ScopedOverride useReal(real);
        view.m_targetColorPicker->triggerClick();
        // The title is filled in by the delayed callback, so this waits for the window to appear;
        // the pump after it lets the cancelled alert finish.
        test::pumpUntil([&real] { return real.title.isNotEmpty(); });
        test::pump();
        EXPECT_EQ(real.title, "Dark mode warning");
        EXPECT_TRUE(engine.getPreferDark());
    }
    dialogs.answer = 0;
    view.m_targetColorPicker->triggerClick();
    test::pump();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_TRUE(dialogs.alerts[0].startsWith("Dark mode warning|Dark mode must be disabled"));
    EXPECT_EQ(dialogs.lookAndFeel,
              LoudnessGuiLookAndFeel::get(&manager, LoudnessLookAndFeelManager::ROLE_TARGET));
    EXPECT_TRUE(engine.getPreferDark());
    EXPECT_TRUE(dialogs.callOuts.empty());
    for (int i = 50; i <= 61; ++i)
        EXPECT_EQ(engine.getFloat(i), colours[static_cast<size_t>(i - 50)]) << i;

    // Ok: the dark colours become the theme, dark mode goes off, the selector opens.
    const auto darkTarget = manager.getColour(LoudnessLookAndFeelManager::ROLE_TARGET);
    dialogs.answer = 1;
    view.m_targetColorPicker->triggerClick();
    test::pump();
    EXPECT_FALSE(engine.getPreferDark());
    EXPECT_EQ(manager.getColour(LoudnessLookAndFeelManager::ROLE_TARGET), darkTarget)
        << "colours stay on screen";
    auto* selector = dialogs.lastSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getName(), "target");
    EXPECT_EQ(selector->getWidth(), 300);
    EXPECT_EQ(selector->getHeight(), 400);
    EXPECT_EQ(selector->getCurrentColour(), manager.getStoredColour(LoudnessLookAndFeelManager::ROLE_TARGET));
    // The area is in screen coordinates, so the call-out can point at the button from outside the
    // editor's own window.
    EXPECT_EQ(dialogs.callOutArea, view.m_targetColorPicker->getScreenBounds());

    // The chosen colour arrives in floats 56 to 58 as 0..255.
    selector->setCurrentColour(juce::Colour(0x80, 0x10, 0xf0).withAlpha(0.5f));
    test::pump();
    EXPECT_FLOAT_EQ(engine.getFloat(56), 128.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(57), 16.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(58), 240.0f);
    EXPECT_EQ(manager.getStoredColour(LoudnessLookAndFeelManager::ROLE_TARGET),
              juce::Colour(0x80, 0x10, 0xf0));
    // Still two alerts: dark mode is off by now, so choosing a colour does not ask again.
    EXPECT_EQ(dialogs.alerts.size(), 2u);

    // Out of dark mode no warning is shown.
    view.m_sourceColorPicker->triggerClick();
    test::pump();
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    ASSERT_NE(dialogs.lastSelector(), nullptr);
    EXPECT_EQ(dialogs.lastSelector()->getName(), "source");
    // Destroys the kept selectors while the view they were opened for still exists.
    dialogs.callOuts.clear();
}

TEST_F(EditorTest, PresetManagerButtonReplacesTheOpenWindow)
{
    ViewRig r;
    auto& view = r.view();
    view.m_presetManagerButton->triggerClick();
    test::pump();
    ASSERT_NE(view.m_presetManagerWindows[0], nullptr);
    // A SafePointer turns null when its component is deleted, which proves that the old window is
    // gone. Comparing addresses would not, since the new window could be given the same memory.
    juce::Component::SafePointer<juce::Component> first(view.m_presetManagerWindows[0].get());
    view.m_presetManagerButton->triggerClick();
    test::pump();
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(view.m_presetManagerWindows[0], nullptr);
    EXPECT_EQ(view.m_presetManagerWindows[0]->getMode(), 0);
    // Each mode has its own place in the window array, so opening mode 1 leaves the window of mode
    // 0 open, and closing it later must not touch that one either.
    view.openPresetManager(1);
    ASSERT_NE(view.m_presetManagerWindows[1], nullptr);
    view.m_presetManagerWindows[1]->closeButtonPressed();
    // The window is removed after its close handler has returned, so the entry is checked only
    // once the messages have been handled.
    test::pump();
    EXPECT_EQ(view.m_presetManagerWindows[1], nullptr);
    EXPECT_NE(view.m_presetManagerWindows[0], nullptr);
}

TEST_F(EditorTest, ScreenshotOfTheMainViewInEachBuild)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        ViewRig r(standalone);
        for (const bool dark : {true, false})
        {
            r.engine().setPreferDark(dark);
            test::pump(100);
            // Read again after each theme switch, because the same role has another colour in the
            // dark and in the light theme.
            const auto background =
                r.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
            juce::Image frame(juce::Image::ARGB, 1024, 576, true);
            {
                // The inner block ends the Graphics object, so all drawing is complete before the
                // picture is written and its pixels are read.
                juce::Graphics g(frame);
                g.fillAll(background);
                g.drawImageAt(test::paintComponent(*r.editor), 0, 0);
            }
            const auto file = test::writeArtefactPng(
                frame, juce::String("editor/main-view-") + RyxProduct::processorName +
                           (standalone ? "-standalone" : "-plugin") + (dark ? "-dark" : "-light"));
            ASSERT_TRUE(file.existsAsFile());
            // The header's slot button A shows over the plot, and the page area is the plot's.
            const auto a = r.gui().getSlotButton(0)->getBounds().getCentre();
            EXPECT_NE(frame.getPixelAt(a.x, a.y), background);
            // The centre still has the fill colour, so no component has painted over the place
            // where the plot belongs.
            EXPECT_EQ(frame.getPixelAt(512, 300), background);
        }
    }
}

TEST_F(EditorTest, MainViewShowsTheRealPlotInTheEditorsFrame)
{
    ViewRig r;
    test::prepareLikeAHost(*r.rig.processor, 48000.0, 512);
    auto& view = r.view();
    ASSERT_NE(view.m_visualization, nullptr);
    auto& plot = *view.m_visualization;
    auto* renderer = r.editor->getOpenGLRenderer();
    ASSERT_NE(renderer, nullptr);

    // The plot draws through this editor: it is the editor's renderer, covers the main view and
    // gives the frame its hud (the plot area in render pixels).
    EXPECT_EQ(plot.getSurface().getEditor(), r.editor);
    EXPECT_EQ(r.editor->getNumRenderers(), 1);
    EXPECT_EQ(plot.getBounds(), view.getLocalBounds());
    const auto area = plot.getVisualizationArea();
    ASSERT_FALSE(area.isEmpty());
    // The factor from component to render pixels. At a render width of 2048 for a plot of 1024 it
    // is 2, and an area starting at 100 gives a hud starting at 200. The tolerance of 0.5 allows
    // for rounding to whole pixels.
    const float sx = static_cast<float>(renderer->getRenderWidth()) / static_cast<float>(plot.getWidth());
    const auto hud = renderer->getHud();
    EXPECT_NEAR(hud.getX(), area.getX() * sx, 0.5f);
    EXPECT_NEAR(hud.getWidth(), area.getWidth() * sx, 0.5f);

    // Audio through the engine, then frames of the editor as the user sees them.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Different seeds keep the two channels from being identical.
    test::PinkNoiseGenerator left(5), right(6);
    // 200 blocks of 512 samples are 102400 samples, a little over two seconds at 48 kHz, so the
    // plot has some history to draw.
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample(0, i, left.next());
            buffer.setSample(1, i, right.next());
        }
        r.rig.processor->processBlock(buffer, midi);
    }
    test::pump(200);
    juce::Image frame;
    const int w = r.editor->getWidth(), h = r.editor->getHeight();
    // Drawing and reading back both happen on the render thread, where the OpenGL context can be
    // used, and the pixels are read in the same call so that no other frame comes between.
    ASSERT_TRUE(test::onRenderThread(*r.editor,
                                     [&]
                                     {
                                         for (int i = 0; i < 5; ++i)
                                             r.editor->renderOpenGL();
                                         frame = test::readPixels(w, h);
                                     }));
    test::writeArtefactPng(frame, juce::String("editor/main-view-plot-") + RyxProduct::processorName);
    // Made opaque so that a difference in alpha alone cannot make a pixel count as different from
    // the background.
    const auto background =
        r.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL).withAlpha(1.0f);
    const auto centre = hud.getCentre().roundToInt();
    // The hud shows in the frame; beside it the panel layer shows the theme's panel picture.
    EXPECT_NE(frame.getPixelAt(centre.x, centre.y), background);
    // A point at the left edge below the header row, which ends at y = 23, so it shows the panel
    // and neither a button nor the plot.
    EXPECT_NE(frame.getPixelAt(2, 40), background);
    EXPECT_NE(frame.getPixelAt(2, 40), frame.getPixelAt(centre.x, centre.y));
}

TEST_F(EditorTest, MainViewPaintsOnlyInMiniMode)
{
    ViewRig r;
    auto& view = r.view();
    auto& manager = r.engine().getLookAndFeelManager();
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g(image);
        view.paint(g);
    }
    EXPECT_EQ(image.getPixelAt(20, 15).getAlpha(), 0) << "nothing of its own with mini mode off";

    // The page refresh of mini mode is the mini-mode page's; only the painting is tested here.
    view.loudness->setBool(PLUGIN_PARAM_BOOL_MINI_MODE, true, true);
    {
        juce::Graphics g(image);
        view.paint(g);
    }
    // Switched off again before any message is handled, so the pump finds mini mode off and does
    // not lay out the mini page.
    view.loudness->setBool(PLUGIN_PARAM_BOOL_MINI_MODE, false, true);
    test::pump(100);
    EXPECT_EQ(image.getPixelAt(20, 15), manager.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
}

TEST_F(EditorTest, UpdateAndAboutPagesShowTheirPartsInTheMainView)
{
    const bool standalone = test::buildsOfThisProduct().front();
    ViewRig r(standalone);
    auto& view = r.view();
    EXPECT_EQ(view.m_updateAboutParts, nullptr) << "made when one of the pages is first shown";

    const auto background =
        r.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    for (const auto& [pageId, name] : {std::pair(16, "update"), std::pair(17, "about")})
    {
        SCOPED_TRACE(name);
        // Goes through getTabIndex, which gives 5 for page 16 and 6 for page 17, instead of
        // relying on fixed tab positions.
        view.m_mainTabs->setCurrentTabIndex(view.getTabIndex(pageId));
        test::pump();
        EXPECT_EQ(view.getCurrentPageId(), pageId);
        ASSERT_NE(view.m_updateAboutParts, nullptr);
        if (pageId == 16)
        {
            auto* table = view.m_updateAboutParts->getTable();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->getParentComponent(), &view);
            EXPECT_TRUE(table->isVisible());
            auto& header = table->getHeader();
            // The argument true counts visible columns only, and the loop uses the same rule when
            // it turns a position into a column id. Ids need not follow the order on screen. The
            // widths add up to 960 px.
            ASSERT_EQ(header.getNumColumns(true), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(header.getColumnWidth(header.getColumnIdOfIndex(i, true)),
                          (std::array{240, 215, 215, 290})[i]);
        }
        juce::Image frame(juce::Image::ARGB, 1024, 576, true);
        {
            juce::Graphics g(frame);
            g.fillAll(background);
            g.drawImageAt(test::paintComponent(*r.editor), 0, 0);
        }
        ASSERT_TRUE(test::writeArtefactPng(frame, juce::String("editor/main-view-") +
                                                      RyxProduct::processorName + "-" + name)
                        .existsAsFile());
    }
}
TEST_F(EditorTest, TheAboutPageShowsTheFormatImageOfItsBuildBesideTheLogo)
{
    struct Case
    {
        const char* name;
        bool standalone;
        juce::AudioProcessor::WrapperType wrapper;
        bool formatImage;
    };
    std::vector<Case> cases{{"AAX", false, juce::AudioProcessor::wrapperType_AAX, false},
                            {"VST3", false, juce::AudioProcessor::wrapperType_VST3, true}};
    // The limiter product has no standalone case here; the other products add one that expects a
    // format image as well.
    if constexpr (RyxProduct::kind != ProductKind::limiter)
        cases.push_back({"standalone", true, juce::AudioProcessor::wrapperType_Standalone, true});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig(c.standalone);
        // The processor is replaced before the editor opens, so the parts of the about page are
        // made for the wrapper type under test.
        if (!c.standalone)
            rig.processor = test::makePluginOfWrapper(c.wrapper);
        rig.processor->editorWidth = 1024;
        rig.processor->editorHeight = 576;
        auto& editor = rig.open();
        auto& view = editor.getGui()->getMainView();
        view.m_mainTabs->setCurrentTabIndex(view.getTabIndex(LoudnessGuiTab::pageAbout));
        test::pump();
        ASSERT_NE(view.m_updateAboutParts, nullptr);
        auto* format = view.m_updateAboutParts->getFormatImage();
        // Checks both directions: the image has to exist for VST3 and standalone and has to be
        // missing for AAX. After this the null case can only be the AAX one, which has nothing
        // further to check.
        ASSERT_EQ(format != nullptr, c.formatImage);
        if (format == nullptr)
            continue;
        // The badge of the build, laid out on the page right of the logo.
        const auto* badge = view.getVstBadge() != nullptr ? view.getVstBadge() : view.getAsioBadge();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(format->getImage().getWidth(), badge->getImage().getWidth());
        EXPECT_TRUE(format->isVisible());
        EXPECT_TRUE(view.getLocalBounds().contains(format->getBounds()));
        EXPECT_GT(format->getX(), view.m_updateAboutParts->getLogo().getRight());
    }
}
} // namespace ryx
