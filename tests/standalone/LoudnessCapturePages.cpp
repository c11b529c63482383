// The capture run's editor: "inf" parameter entries bring the main view to the parameter's page,
// a section of the main page or a tab of its loudness-type selector; the "zoom" verb switches
// the visualization-only view; the controls and range sliders that a script changes report
// their areas to the capture cameras.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/standalone/LoudnessCapture.h>

#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
using Capture = LoudnessCapture;

/** A capture of the standalone program with its window open (off the desktop). */
struct CaptureEditor
{
    explicit CaptureEditor(juce::StringArray arguments, bool captureMode = false)
        : commandLine(captureMode ? juce::StringArray{"--capture", "--captureName=test"}
                                  : juce::StringArray{})
        , build(true)
    {
        arguments.add("--novideo");
        capture = std::make_unique<Capture>(PluginCommandLine(arguments));
        opened = capture->openWindow();
    }
    ~CaptureEditor()
    {
        if (opened)
            capture->closeWindow();
    }

    LoudnessGuiStandard& view() { return *capture->getCaptureEditor()->guiStandard; }
    Loudness& engine() { return capture->getEngine(); }

    const ScopedCommandLineForTesting commandLine;
    const test::ScopedProgramKind build;
    std::unique_ptr<Capture> capture;
    bool opened = false;
};

/** The first float parameter this build publishes whose "inf" entry shows `pageId`. */
int firstPublishedFloatOnPage(Capture& capture, int pageId)
{
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (capture.hasFloatParameter(i) &&
            Capture::getParameterPage(Capture::FloatParameter, i).pageId == pageId)
            return i;
    return -1;
}
} // namespace

TEST(LoudnessCapturePages, ParameterPagesByKindAndIndex)
{
    struct Case
    {
        int kind, index, pageId, section, selector;
    };
    constexpr int F = Capture::FloatParameter, I = Capture::IntParameter, B = Capture::BoolParameter;
    constexpr int S2 = Capture::kSecondarySection;
    const Case cases[] = {
        // Settings, Limiter, Visualization, Theme and Loudness pages; the main page otherwise.
        {F, 0, 15, -1, -1},
        {F, 88, 15, -1, -1},
        {F, 137, 15, -1, -1},
        {F, 9, 12, -1, -1},
        {F, 12, 13, -1, -1},
        {F, 95, 13, -1, -1},
        {F, 55, 14, -1, -1},
        {F, 96, 11, -1, -1},
        {F, 17, 1, -1, -1},
        {F, 161, 1, -1, -1},
        // Per-type limiter parameters: the main page's selector (Integrated, Short term,
        // Momentary, RMS, Peak, True Peak).
        {F, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY, 4, -1, 2},
        {F, PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_TRUE_PEAK, 4, -1, 5},
        {F, PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_PEAK, 4, -1, 4},
        {F, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_INTEGRATED, 4, -1, 0},
        // Sections of the main page.
        {F, PLUGIN_PARAM_FLOAT_TARGET_TOLERANCE, -1, 0, -1},
        {F, PLUGIN_PARAM_FLOAT_LOW_LEVEL_KNEE, -1, 4, -1},
        {F, PLUGIN_PARAM_FLOAT_SIDECHAIN_THRESHOLD, -1, 3, -1},
        {F, PLUGIN_PARAM_FLOAT_LOOKAHEAD_PERCENT, -1, 2, -1},
        {F, PLUGIN_PARAM_FLOAT_SECONDARY_LOUDNESS, -1, S2, -1},
        // Nowhere.
        {F, 100, -1, -1, -1},
        {F, 160, -1, -1, -1},
        {F, 197, -1, -1, -1},
        {F, 200, -1, -1, -1},
        {I, 1, 15, -1, -1},
        {I, 26, 12, -1, -1},
        {I, 13, 13, -1, -1},
        {I, 24, 11, -1, -1},
        {I, PLUGIN_PARAM_INT_TOLERANCE_MODE, -1, 0, -1},
        {I, PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2, -1, 3, -1},
        {I, PLUGIN_PARAM_INT_RESPONSE_MODE, -1, 1, -1},
        {I, 50, -1, -1, -1},
        {I, 70, -1, -1, -1},
        {I, 5, 1, -1, -1},
        {B, 33, 15, -1, -1},
        {B, 62, 12, -1, -1},
        {B, 83, 13, -1, -1},
        {B, 36, 11, -1, -1},
        {B, 41, 4, -1, -1},
        {B, 58, 4, -1, -1},
        {B, 59, -1, -1, -1},
        {B, 84, -1, -1, -1},
        {B, 0, 1, -1, -1},
    };
    for (const auto& c : cases)
    {
        const auto page = Capture::getParameterPage(c.kind, c.index);
        EXPECT_EQ(page.pageId, c.pageId) << c.kind << " " << c.index;
        EXPECT_EQ(page.section, c.section) << c.kind << " " << c.index;
        EXPECT_EQ(page.selectorPosition, c.selector) << c.kind << " " << c.index;
    }
}

class LoudnessCapturePagesTest : public test::EditorTest
{
};

TEST_F(LoudnessCapturePagesTest, AnInfEntryShowsItsParametersPageInLiveStepsOnly)
{
    // Find a published parameter of the Visualization page for the script.
    int index = -1;
    {
        CaptureEditor probe(juce::StringArray{});
        index = firstPublishedFloatOnPage(*probe.capture, 13);
    }
    ASSERT_NE(index, -1);
    const std::string id = PluginParams::getFloatParamId(index);
    CaptureEditor capture(juce::StringArray{juce::String("--" + id + "=inf,1,3")});
    ASSERT_TRUE(capture.opened);
    auto& view = capture.view();
    ASSERT_TRUE(view.isSetUp());
    const float value = capture.engine().getFloat(index);
    const int visualizationTab = LoudnessGuiStandard::getTabIndex(13);
    ASSERT_NE(visualizationTab, -1);
    ASSERT_NE(view.m_mainTabIndex, visualizationTab);

    ASSERT_TRUE(capture.capture->applyScript(1.0f, false)); // not live: no page change
    EXPECT_NE(view.m_mainTabIndex, visualizationTab);
    ASSERT_TRUE(capture.capture->applyScript(0.5f, true)); // before its start
    EXPECT_NE(view.m_mainTabIndex, visualizationTab);
    ASSERT_TRUE(capture.capture->applyScript(1.0f, true));
    EXPECT_EQ(view.m_mainTabIndex, visualizationTab);
    EXPECT_EQ(view.m_mainTabs->getCurrentTabIndex(), visualizationTab);
    EXPECT_EQ(capture.engine().getFloat(index), value); // the value never changes

    // Every live step shows the page again; the first step after its end (3 s) removes it.
    view.m_mainTabs->setCurrentTabIndex(0);
    ASSERT_EQ(view.m_mainTabIndex, 0);
    ASSERT_TRUE(capture.capture->applyScript(3.1f, true));
    EXPECT_EQ(view.m_mainTabIndex, visualizationTab);
    view.m_mainTabs->setCurrentTabIndex(0);
    ASSERT_TRUE(capture.capture->applyScript(3.2f, true));
    EXPECT_EQ(view.m_mainTabIndex, 0);
    EXPECT_TRUE(capture.capture->getScript().empty());
}

TEST_F(LoudnessCapturePagesTest, PagesSectionsAndTheLoudnessTypeSelector)
{
    CaptureEditor capture(juce::StringArray{});
    ASSERT_TRUE(capture.opened);
    auto& view = capture.view();
    auto& c = *capture.capture;

    c.showFloatParameter(PLUGIN_PARAM_FLOAT_NORMAL_G);
    EXPECT_EQ(view.m_mainTabIndex, LoudnessGuiStandard::getTabIndex(14));
    c.showIntParameter(0);
    EXPECT_EQ(view.m_mainTabIndex, LoudnessGuiStandard::getTabIndex(15));
    // The Limiter page: its tab where the product has one, else nothing happens.
    c.showIntParameter(26);
    const int limiterTab = LoudnessGuiStandard::getTabIndex(12);
    EXPECT_EQ(view.m_mainTabIndex, limiterTab != -1 ? limiterTab : LoudnessGuiStandard::getTabIndex(15));
    c.showIntParameter(0);
    c.showBoolParameter(59); // a parameter of no page
    EXPECT_EQ(view.m_mainTabIndex, LoudnessGuiStandard::getTabIndex(15));
    c.showBoolParameter(41);
    EXPECT_EQ(view.m_mainTabIndex, 0);

    // The per-type limiter parameters select their type on the main page's selector.
    c.showFloatParameter(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_RMS);
    EXPECT_EQ(view.m_mainTabIndex, 0);
    EXPECT_EQ(view.m_limiterTabIndex, 3);
    EXPECT_EQ(view.m_limiterTabs->getCurrentTabIndex(), 3);

    // Sections: the standalone programs list target, response, look-ahead and low level.
    c.showIntParameter(0);
    c.showFloatParameter(PLUGIN_PARAM_FLOAT_LOW_LEVEL_THRESHOLD);
    EXPECT_EQ(view.m_mainTabIndex, 0);
    EXPECT_EQ(view.m_levelerTabIndex, 3);
    EXPECT_EQ(view.m_levelerTabs->getCurrentTabIndex(), 3);
    c.showIntParameter(PLUGIN_PARAM_INT_RESPONSE_MODE);
    EXPECT_EQ(view.m_levelerTabIndex, 1);
    c.showIntParameter(0);
    c.selectSection(3); // no sidechain section here: the main page only
    EXPECT_EQ(view.m_mainTabIndex, 0);
    EXPECT_EQ(view.m_levelerTabIndex, 1);
    c.selectSection(2);
    EXPECT_EQ(view.m_levelerTabIndex, 2);

    // The secondary loudness: the low-level section while the low-level type uses it.
    capture.engine().setInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 4);
    c.showFloatParameter(PLUGIN_PARAM_FLOAT_SECONDARY_TOLERANCE);
    EXPECT_EQ(LoudnessGuiStandard::mapTabIndex(view.m_levelerTabIndex), 4);
    // Otherwise the sidechain section, which this program does not list: the section stays.
    capture.engine().setInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, 0);
    c.showFloatParameter(PLUGIN_PARAM_FLOAT_SECONDARY_LOUDNESS);
    EXPECT_EQ(LoudnessGuiStandard::mapTabIndex(view.m_levelerTabIndex), 4);
}

TEST_F(LoudnessCapturePagesTest, TheZoomVerbSwitchesTheVisualizationOnlyView)
{
    CaptureEditor capture(juce::StringArray{"--zoom=1,1", "--zoom=0,2"});
    ASSERT_TRUE(capture.opened);
    auto& view = capture.view();
    ASSERT_TRUE(capture.capture->applyScript(1.0f, false));
    EXPECT_FALSE(view.isVisualizationOnly());
    ASSERT_TRUE(capture.capture->applyScript(1.0f, true));
    EXPECT_TRUE(view.isVisualizationOnly());
    ASSERT_TRUE(capture.capture->applyScript(2.0f, true));
    EXPECT_FALSE(view.isVisualizationOnly());
}

TEST_F(LoudnessCapturePagesTest, ScriptedControlsAndRangeSlidersReportTheirAreasToTheCameras)
{
    // The square format's camera, on: the controls the script changes become its foci.
    juce::StringArray arguments{"--rda-square", "--autoPanZoom=1"};
    int control = -1;
    float value = 0.0f;
    {
        CaptureEditor probe(juce::StringArray{}, true);
        ASSERT_TRUE(probe.opened);
        auto& view = probe.view();
        // A published control that the main page shows.
        for (int i = 0; i < kPluginParamFloatCount && control == -1; ++i)
            if (auto* slider = view.m_components.getFloatControl(i);
                slider != nullptr && probe.capture->hasFloatParameter(i) && slider->isVisible() &&
                slider->getX() >= 0 && slider->getY() >= 0 && !slider->getBounds().isEmpty() &&
                Capture::getParameterPage(Capture::FloatParameter, i).pageId == 1)
            {
                control = i;
                // The far end of its range from where it stands: the script changes it.
                const double current = probe.engine().getFloat(i);
                value = static_cast<float>(std::abs(slider->getMaximum() - current) >
                                                   std::abs(slider->getMinimum() - current)
                                               ? slider->getMaximum()
                                               : slider->getMinimum());
            }
    }
    ASSERT_NE(control, -1);
    const std::string id = PluginParams::getFloatParamId(control);
    arguments.add(juce::String("--" + id + "=") + juce::String(value) + ",0.5");
    CaptureEditor capture(arguments, true);
    ASSERT_TRUE(capture.opened);
    auto* editor = capture.capture->getCaptureEditor();
    auto* frames = dynamic_cast<LoudnessEditorCaptureFrames*>(editor->getCaptureFrameSource());
    ASSERT_NE(frames, nullptr);
    auto& camera = frames->getCamera(3);

    ASSERT_TRUE(capture.capture->applyScript(0.0f, true)); // the camera goes on
    ASSERT_TRUE(camera.enabled);
    ASSERT_TRUE(capture.capture->applyScript(0.5f, true)); // the control's parameter changes
    const auto found = std::find_if(camera.focusList.begin(), camera.focusList.end(),
                                    [&id](const AutoPanZoom::Focus& focus) { return focus.name == id; });
    ASSERT_NE(found, camera.focusList.end()) << id;
    // The area is the control's, in editor coordinates, inside the editor.
    auto* slider = capture.view().m_components.getFloatControl(control);
    const auto sliderInEditor =
        editor->getLocalArea(slider->getParentComponent(), slider->getBounds()).toFloat();
    EXPECT_TRUE(sliderInEditor.contains(found->bounds)) << found->bounds.toString();
    EXPECT_TRUE(editor->getLocalBounds().toFloat().contains(found->bounds));
    // Format 0 is off: its camera got nothing.
    EXPECT_TRUE(frames->getCamera(0).focusList.empty());

    // A range slider's parameter: the report reaches the camera from the message loop.
    // A range slider's parameter: the report reaches the camera from the message loop. Placed
    // as a page places it (the axis sliders sit beside the plot); one that is out of sight
    // reports nothing the camera takes.
    auto& range = capture.view().m_ranges.getSlider(LoudnessGuiRanges::loudnessAxis);
    const std::string rangeId = PluginParams::getFloatParamId(range.getMinimumParam());
    const auto hasRangeFocus = [&]
    {
        return std::any_of(camera.focusList.begin(), camera.focusList.end(),
                           [&rangeId](const AutoPanZoom::Focus& focus) { return focus.name == rangeId; });
    };
    const auto nudgeRange = [&]
    {
        const int param = range.getMinimumParam();
        capture.engine().setFloat(param, capture.engine().getFloat(param) - 1.0f, false);
    };
    range.setTopLeftPosition(-10000, -10000);
    nudgeRange();
    test::pump(200);
    EXPECT_FALSE(hasRangeFocus());

    range.setBounds(120, 200, 240, 24);
    nudgeRange();
    ASSERT_TRUE(test::pumpUntil(hasRangeFocus, 2000)) << rangeId;
    const auto rangeFocus =
        std::find_if(camera.focusList.begin(), camera.focusList.end(),
                     [&rangeId](const AutoPanZoom::Focus& focus) { return focus.name == rangeId; });
    const auto rangeInEditor = editor->getLocalArea(range.getParentComponent(), range.getBounds()).toFloat();
    EXPECT_TRUE(rangeInEditor.contains(rangeFocus->bounds)) << rangeFocus->bounds.toString();
    EXPECT_GT(rangeFocus->bounds.getWidth(), 100.0f);
}
} // namespace ryx
