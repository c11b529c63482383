// Texture rows (browse through the file chooser, close, the file name shown) and the tempo,
// dither, block-size, look-ahead budget and delay-compensation rows of the Settings page in
// the standalone program and in a plug-in.

#include "pages/PagesLayoutSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Checks rows whose contents depend on stored options, on the build and on what a combo box
// selects. The texture test replaces the file dialog with AnsweringChooser, clicks the row's
// buttons, and reads the global options back, partly through storedPanel. The other tests set
// parameters or box selections, show the Settings page and ask the rig which controls are placed.
// A page has to be shown again after a change before its placement can be checked, and clicks need
// the message queue pumped first.
class SettingsRows : public test::PagesTest
{
};

/** Answers file choosers with a set file (an invalid one cancels) and records the requests. */
class AnsweringChooser : public LoudnessDialogProvider
{
public:
    // Returns at once, without a window, so a click is fully handled within one pumpMessages call.
    // A default-constructed answer is an invalid file and so stands for a cancelled dialog.
    juce::File chooseFile(const FileRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    juce::File answer;
    std::vector<FileRequest> requests;
};

// Reads flag and name under one lock, so that the two belong together; the name is copied out
// before the lock is released. A caller must not hold the options mutex already, because a
// std::mutex cannot be locked twice by the same thread.
juce::String storedPanel(bool& external)
{
    const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    external = PluginGlobalOptions::get().panelExternal;
    return PluginGlobalOptions::get().panelFilename;
}
} // namespace

TEST_F(SettingsRows, TextureRowsBrowseAndClose)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    // After the engine has loaded the settings file.
    test::ScopedGlobalOptions options;
    options.set(
        [](PluginGlobalOptions& o)
        {
            o.panelExternal = false;
            o.panelFilename = {};
            o.backgroundExternal = true;
            // The full path is stored but only the part after the last separator is shown, here
            // "night sky.jpg". The meter's name has no folder and appears unchanged.
            o.backgroundFilename = "C:\\textures\\night sky.jpg";
            o.meterExternal = true;
            o.meterFilename = "plain.png";
        });
    AnsweringChooser chooser;
    // Declared after the chooser, so it is destroyed first and the override never outlasts the
    // object it refers to.
    const LoudnessDialogProvider::ScopedOverride useChooser(chooser);

    rig.showPage(LoudnessGuiTab::pageTheme);
    auto* browsePanel = view.findButton("browsePanelFilename");
    auto* closePanel = view.findButton("closePanelTexture");
    ASSERT_NE(browsePanel, nullptr);
    ASSERT_NE(closePanel, nullptr);
    EXPECT_TRUE(rig.isPlaced(*browsePanel));
    // With the external flag off the row offers Browse alone. The background row has its flag on
    // and offers Close, which is checked below.
    EXPECT_FALSE(rig.isPlaced(*closePanel));
    EXPECT_EQ(browsePanel->getButtonText(), "Browse ...");
    EXPECT_EQ(browsePanel->getTooltip(), "Browse for panel texture file, saved with user scope");
    EXPECT_EQ(browsePanel->getWidth(), 160);
    EXPECT_EQ(view.getLabel("backgroundTexture").getText(), "night sky.jpg");
    EXPECT_EQ(view.getLabel("meterTexture").getText(), "plain.png");
    EXPECT_TRUE(rig.isPlaced(*view.findButton("closeBackgroundTexture")));

    // A cancelled chooser changes nothing.
    browsePanel->triggerClick();
    test::pumpMessages();
    // Exactly one request shows that the click reached the replacement chooser, and the ASSERT
    // guards the indexing that follows.
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Select an image file...");
    EXPECT_EQ(chooser.requests[0].patterns, "*.jpg;*.jpeg;*.png;*.gif;*.bmp");
    EXPECT_FALSE(chooser.requests[0].save);
    // Starts as the opposite of the expected value, so the check below passes only if storedPanel
    // has written the flag.
    bool external = true;
    EXPECT_TRUE(storedPanel(external).isEmpty());
    EXPECT_FALSE(external);

    // A chosen file: flag on, the full path stored, its name shown with the Close button.
    const auto file =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("textures/brushed.png");
    // The test does not create this file; it compares only the path and the name. The chooser
    // keeps this answer for any later request.
    chooser.answer = file;
    browsePanel->triggerClick();
    test::pumpMessages();
    EXPECT_EQ(storedPanel(external), file.getFullPathName());
    EXPECT_TRUE(external);
    // The options have changed by now, but the label and buttons are checked only after a new
    // layout, in which Close takes the place of Browse.
    rig.showPage(LoudnessGuiTab::pageTheme);
    EXPECT_EQ(view.getLabel("panelTexture").getText(), "brushed.png");
    EXPECT_TRUE(rig.isPlaced(*closePanel));
    EXPECT_FALSE(rig.isPlaced(*browsePanel));

    // Close on the background row clears both and shows "Browse ..." with no name.
    view.findButton("closeBackgroundTexture")->triggerClick();
    test::pumpMessages();
    {
        // The inner block releases the lock before the page is shown again, so the layout cannot
        // block on a mutex this thread still holds.
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        EXPECT_FALSE(PluginGlobalOptions::get().backgroundExternal);
        EXPECT_TRUE(PluginGlobalOptions::get().backgroundFilename.isEmpty());
    }
    rig.showPage(LoudnessGuiTab::pageTheme);
    EXPECT_TRUE(view.getLabel("backgroundTexture").getText().isEmpty());
    EXPECT_TRUE(rig.isPlaced(*view.findButton("browseBackgroundFilename")));
    const auto picture = test::writePagePicture(rig, "theme-textures");
    EXPECT_TRUE(picture.isValid());
}

TEST_F(SettingsRows, PluginOnlyTogglesAndTheTempoRow)
{
    // Each build gets its own rig, and the control pointers below belong to that rig, so they are
    // fetched anew in each pass.
    for (const bool standalone : test::buildsOfThisProduct())
    {
        test::LayoutRig rig(standalone);
        auto& engine = rig.engine();
        auto* bpm = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_BPM);
        auto* hostBpm = rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_HOST_BPM);
        auto* writeMode = rig.controls().getIntControl(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE);
        auto* delayCompensation = rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION);
        const auto build = test::buildName(standalone);

        engine.setBool(PLUGIN_PARAM_BOOL_HOST_BPM, false, false);
        rig.showPage(LoudnessGuiTab::pageSettings);
        EXPECT_TRUE(rig.isPlaced(*bpm)) << build;
        EXPECT_EQ(bpm->getTextValueSuffix(), " bpm");
        // The control exists in both builds, as the dereference requires; the standalone program
        // just does not place it. The same goes for the write mode and delay compensation.
        EXPECT_EQ(rig.isPlaced(*hostBpm), !standalone) << build;
        EXPECT_EQ(rig.isPlaced(*writeMode), !standalone) << build;
        EXPECT_EQ(rig.isPlaced(*delayCompensation), !standalone) << build;
        if (!standalone)
        {
            EXPECT_EQ(hostBpm->getWidth(), 250);
            EXPECT_EQ(writeMode->getWidth(), 250);
        }

        // With the host tempo the row shows the label and, in a plug-in, the toggle.
        engine.setBool(PLUGIN_PARAM_BOOL_HOST_BPM, true, false);
        rig.showPage(LoudnessGuiTab::pageSettings);
        // The tempo slider gives way to the host's tempo, but the "BPM" label stays. In the
        // standalone program that leaves the label with no toggle beside it.
        EXPECT_FALSE(bpm->isVisible()) << build;
        EXPECT_TRUE(rig.isPlaced(rig.view->getLabel("BPM"))) << build;
        EXPECT_EQ(rig.isPlaced(*hostBpm), !standalone) << build;

        auto* apply = rig.view->m_settingsApplyButton.get();
        auto* discard = rig.view->m_settingsDiscardButton.get();
        EXPECT_EQ(rig.boundsOf(*apply).getWidth(), 160);
        // Discard stands to the left of Apply with a gap of 4 between them.
        EXPECT_EQ(rig.boundsOf(*discard).getRight() + 4, rig.boundsOf(*apply).getX());
    }
}

TEST_F(SettingsRows, UnitRowsShowTheUnitTheBoxSelects)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& controls = rig.controls();
    auto* units = controls.getIntControl(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS);
    auto* samples = controls.getFloatControl(PLUGIN_PARAM_FLOAT_BLOCK_SIZE);
    auto* ms = controls.getFloatControl(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_MS);
    auto* numerator = controls.getFloatControl(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_BEATS_NUM);
    auto* denominator = controls.getFloatControl(PLUGIN_PARAM_FLOAT_BLOCK_SIZE_BEATS_DEN);
    // The second argument tells apart labels with the same text: the look-ahead budget row has its
    // own "/ " label under another key.
    auto& slash = view.getLabel("/ ", "blockSize");
    // Remembered so that the test can show later that choosing a unit in the box leaves the
    // parameter alone.
    const int appliedUnit = rig.engine().getInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS);

    // Samples: whole numbers without a unit.
    units->setSelectedItemIndex(0, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageSettings);
    EXPECT_TRUE(rig.isPlaced(*samples));
    EXPECT_FALSE(rig.isPlaced(*ms));
    // The fraction is cut off, not rounded: 512.9 gives "512" where rounding would give "513".
    EXPECT_EQ(samples->getTextFromValue(512.9), "512");
    EXPECT_EQ(samples->getTextFromValue(32.0), "32");

    // Beats chosen in the box but not applied: numerator "/ " denominator, the parameter unchanged.
    units->setSelectedItemIndex(2, juce::dontSendNotification);
    // The layout goes by the box's selected index and not by the parameter, so the fields for
    // beats appear before the choice is applied.
    rig.showPage(LoudnessGuiTab::pageSettings);
    for (juce::Component* c : std::initializer_list<juce::Component*>{numerator, &slash, denominator, units})
        EXPECT_TRUE(rig.isPlaced(*c)) << c->getName();
    EXPECT_FALSE(rig.isPlaced(*samples));
    EXPECT_LT(rig.boundsOf(*numerator).getRight(), rig.boundsOf(slash).getX());
    EXPECT_EQ(units->getWidth(), 250);
    EXPECT_EQ(rig.engine().getInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS), appliedUnit);

    units->setSelectedItemIndex(1, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageSettings);
    EXPECT_TRUE(rig.isPlaced(*ms));
    EXPECT_EQ(ms->getTextValueSuffix(), " ms");

    // The look-ahead budget row works the same way with its own "/ " label.
    auto* budgetUnits = controls.getIntControl(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS);
    budgetUnits->setSelectedItemIndex(2, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageSettings);
    EXPECT_TRUE(rig.isPlaced(view.getLabel("/ ", "lookahead-budget")));
    EXPECT_TRUE(rig.isPlaced(*controls.getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_DEN)));
    // Index -1 clears the selection. No unit means no row label, but the box itself must stay
    // placed, or there would be no way to pick a unit again.
    budgetUnits->setSelectedItemIndex(-1, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageSettings);
    EXPECT_FALSE(rig.isPlaced(view.getLabel("Look-ahead budget")));
    EXPECT_TRUE(rig.isPlaced(*budgetUnits));
}
} // namespace ryx
