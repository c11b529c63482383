// The tab base: the shared controls that setup makes in each product and what their handlers
// write (loudness type and channel link, output-type toggles, link buttons, render bits,
// scale and velocity settings, theme button), the logos and badges by build, the window
// duration and integrated reset buttons, popup placement, channel index items, the look-ahead
// slider, the limiter's stage selection, the margins and the layout pool of the main view.

#include "pages/PagesLayoutSupport.h"
#include "pages/PagesTestSupport.h"

#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

namespace ryx
{
namespace
{

/** This product's first build: the standalone program where it has one. */
bool firstBuild()
{
    // The element is used as the standalone flag that TabRig's constructor takes first, so the
    // list of builds must not be empty.
    return test::buildsOfThisProduct().front();
}

class TabBase : public test::PagesTest
{
protected:
    // triggerClick() only posts a message, so the button's handler has not run when it returns.
    // Pumping the message loop delivers the click before the caller checks its effect; without it,
    // the checks would see the state from before the click.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        test::pumpMessages(20);
    }
};
} // namespace

TEST_F(TabBase, SetupMakesTheSharedControlsOfThisProduct)
{
    test::TabRig rig(firstBuild());
    auto& view = *rig.view;

    // In a function that is not a template, both branches of if constexpr are still compiled. The
    // getters named here must therefore exist in every product, and in the limiter product they
    // return null.
    if constexpr (test::kLimiterProduct)
    {
        EXPECT_EQ(view.getLoudnessTypeComboBox(), nullptr);
        EXPECT_EQ(view.getChannelIndexComboBox(), nullptr);
        EXPECT_EQ(view.getChannelLinkButton(), nullptr);
        EXPECT_EQ(view.findButton("<link_off>channelLink"), nullptr);
    }
    else
    {
        auto* type = view.getLoudnessTypeComboBox();
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getParentComponent(), &view);
        // The ids are not in display order. Each id is the algorithm number plus one: RMS is
        // algorithm 2 and has id 3, yet it is the fourth item. Code that selects or reads this box
        // has to go by id and not by index.
        const std::vector<std::pair<const char*, int>> items{
            {"LUFS Momentary", 1}, {"LUFS Short-Term", 2}, {"LUFS Integrated", 6}, {"RMS", 3},
            {"Peak", 5},           {"True Peak", 4}};
        ASSERT_EQ(type->getNumItems(), 6);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(type->getItemText(i), items[static_cast<size_t>(i)].first);
            EXPECT_EQ(type->getItemId(i), items[static_cast<size_t>(i)].second);
        }
        EXPECT_TRUE(type->getTooltip().startsWith("Loudness type used to calculate gain envelope."));
        auto* link = view.getChannelLinkButton();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link, view.findButton("<link_off>channelLink"));
        EXPECT_EQ(link->getTooltip(), "Enable/disable channel-link");
        EXPECT_TRUE(link->getProperties()["symbolic"]);
        ASSERT_NE(view.getChannelIndexComboBox(), nullptr);
        EXPECT_EQ(view.getChannelIndexComboBox()->getTooltip(),
                  "Channel index. Determines the index of the channel to visualize.");
    }

    // The position in this array is the output type itself, the value that getOutputTypeButton()
    // takes and that the output-type parameter stores.
    const char* texts[3] = {"Normal", "Bypass", "Delta"};
    for (int type = 0; type < 3; ++type)
    {
        auto* toggle = view.getOutputTypeButton(type);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->getButtonText(), texts[type]);
        // JUCE makes buttons exclusive when they share a non-zero group id and a parent, so this
        // check and the parent check below belong together.
        EXPECT_EQ(toggle->getRadioGroupId(), 2);
        EXPECT_EQ(toggle->getTooltip(), "Output type. Determines the type of output signal.");
        EXPECT_EQ(toggle->getParentComponent(), &view);
        EXPECT_GT(toggle->getWidth(), 0);
    }

    auto* threshold = view.findButton("Threshold link");
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->getTooltip(),
              "Threshold-link. If enabled, limiter threshold+ceiling will be linked.");
    // The expected icon is derived from the engine's current value, so the check holds whatever
    // the default of the link is. It has to come before the click on this button at the end of the
    // test.
    EXPECT_EQ(threshold->getButtonText(),
              getIconText(rig.engine().getThresholdLink() ? "<sync>" : "<sync_disabled>"));
    auto* theme = view.findButton("<edit>theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->getTooltip(), "Open Preset Manager");
    click(*theme);
    // Comparing the whole vector checks the mode and also that one click asked for the preset
    // manager just once.
    EXPECT_EQ(rig.view->presetManagerModes, std::vector<int>{1});

    // The per-type limiter rows: link buttons under the bools' short names, units on sliders.
    struct Stage
    {
        int algorithm;
        const char* name;
        const char* unit;
    };
    // The rows stand in tab order, which differs from the algorithm numbers: RMS is algorithm 2
    // but has position 3 counted from 0, and Integrated is algorithm 5 at position 0. The
    // parameter lookups below need the algorithm number.
    const Stage stages[] = {{5, "Integrated", " LUFS"}, {1, "Short-term", " LUFS"},
                            {0, "Momentary", " LUFS"},  {2, "RMS", " dBFS"},
                            {4, "Peak", " dBFS"},       {3, "True Peak", " dBTP"}};
    for (const auto& stage : stages)
    {
        // Both link buttons of a stage share this text and differ only in the suffix, so RMS gives
        // the keys "RMS linkchannel" and "RMS linkthreshold".
        const juce::String name = juce::String(stage.name) + " link";
        auto* channel = view.findButton((name + "channel").toStdString());
        auto* link = view.findButton((name + "threshold").toStdString());
        ASSERT_NE(channel, nullptr) << name;
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(channel->getTooltip(), PluginParams::getBoolParamDescription(
                                             LoudnessParams::getChannelLinkParam(stage.algorithm)));
        EXPECT_EQ(link->getTooltip(), PluginParams::getBoolParamDescription(
                                          LoudnessParams::getThresholdLinkParam(stage.algorithm)));
        EXPECT_TRUE(channel->getProperties()["symbolic"]);
        auto& controls = rig.controls();
        EXPECT_EQ(controls.getFloatControl(LoudnessParams::getLimiterThresholdParam(stage.algorithm))
                      ->getTextValueSuffix(),
                  stage.unit)
            << name;
        EXPECT_EQ(controls.getFloatControl(LoudnessParams::getLimiterCeilingParam(stage.algorithm))
                      ->getTextValueSuffix(),
                  stage.unit)
            << name;
        EXPECT_EQ(controls.getFloatControl(LoudnessParams::getLimiterAttackParam(stage.algorithm))
                      ->getTextValueSuffix(),
                  " ms")
            << name;

        // A click toggles the button's parameter.
        const int param = LoudnessParams::getThresholdLinkParam(stage.algorithm);
        // Reading the value first and expecting a different one afterwards keeps the check
        // independent of the parameter's default.
        const bool before = rig.engine().getBool(param);
        click(*link);
        EXPECT_NE(rig.engine().getBool(param), before) << name;
    }
    // This is the overall threshold link, read without an algorithm number. It is separate from
    // the six links per stage that the loop has just toggled.
    const bool linked = rig.engine().getThresholdLink();
    click(*threshold);
    EXPECT_NE(rig.engine().getThresholdLink(), linked);
}

// The parameters are set in the rig's callback and the test asks for no refresh afterwards, so the
// icons and the tab index have to be right as the view comes up.
TEST_F(TabBase, LinkIconsAndTheStageTabFollowTheParametersAtSetup)
{
    test::TabRig rig(firstBuild(), juce::AudioProcessor::wrapperType_Undefined,
                     [](test::TabRig& r)
                     {
                         auto& engine = r.engine();
                         // All six stages are cleared first, so that the expectations depend only
                         // on the few switches turned on below and not on the defaults.
                         for (int algorithm = 0; algorithm < 6; ++algorithm)
                         {
                             engine.setEnable(algorithm, false);
                             engine.setChannelLink(algorithm, false);
                             engine.setThresholdLink(algorithm, false);
                         }
                         engine.setEnable(2, true); // RMS, position 3
                         engine.setEnable(4, true); // Peak, position 4: the last enabled wins
                         engine.setChannelLink(1, true);
                         engine.setThresholdLink(3, true);
                         // The overload with one argument sets the overall link, while the one
                         // with two arguments sets the link of a single algorithm.
                         engine.setThresholdLink(true);
                     });
    auto& view = *rig.view;
    // The index is a tab position and not an algorithm number. The two coincide for Peak (4 and 4)
    // but not for RMS, which is algorithm 2 at position 3.
    EXPECT_EQ(view.m_limiterTabIndex, 4);
    // Each kind of link is checked once on and once off, so a button stuck on one icon would fail
    // one of the pair.
    EXPECT_EQ(view.findButton("Short-term linkchannel")->getButtonText(), getIconText("<link>"));
    EXPECT_EQ(view.findButton("RMS linkchannel")->getButtonText(), getIconText("<link_off>"));
    EXPECT_EQ(view.findButton("True Peak linkthreshold")->getButtonText(), getIconText("<sync>"));
    EXPECT_EQ(view.findButton("Peak linkthreshold")->getButtonText(), getIconText("<sync_disabled>"));
    EXPECT_EQ(view.findButton("Threshold link")->getButtonText(), getIconText("<sync>"));
}

TEST_F(TabBase, LoudnessTypeAndChannelLinkKeepOrInvertTheLinkedForm)
{
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no loudness type combo box";
    test::TabRig rig(true);
    auto& engine = rig.engine();
    auto& type = *rig.view->getLoudnessTypeComboBox();
    auto& link = *rig.view->getChannelLinkButton();

    // One integer holds both the measurement and its link state. Momentary is 0 unlinked and 5
    // linked, and RMS is 2 and 7. The offset of 5 does not carry over to Integrated, whose linked
    // value is 11, so the conversion cannot be a plain addition for all types.
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 5); // Momentary, linked
    // With sendNotificationSync the box's onChange has run by the time this call returns, so no
    // messages need pumping. The handler takes the type from the box and the link state from the
    // old value: 5 is linked, so RMS becomes 7 and not 2.
    type.setSelectedId(3, juce::sendNotificationSync);   // "RMS"
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 7) << "RMS, still linked";
    click(link);
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 2) << "RMS, unlinked";
    click(link);
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 7);

    type.setSelectedId(6, juce::sendNotificationSync); // "LUFS Integrated"
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 11);

    // Auto (13) with no matching selection: Momentary, and Auto counts as unlinked. The host
    // parameters end at 11, so an engine without a processor holds the Auto type here.
    Loudness unpublished;
    // The handlers reach the engine through this pointer, so swapping it redirects the combo box
    // and the link button to the engine without a processor.
    rig.view->loudness = &unpublished;
    unpublished.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 13);
    ASSERT_EQ(unpublished.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 13);
    // Clearing the selection without a notification leaves the engine's value at 13. The handler
    // is then called directly, to see what it does when no item is selected.
    type.setSelectedId(0, juce::dontSendNotification);
    ASSERT_TRUE(type.onChange != nullptr);
    type.onChange();
    EXPECT_EQ(unpublished.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 0);
    // The handler above has replaced 13 by 0, so Auto is stored again for the click. Auto counts
    // as unlinked Momentary, which the click inverts to the linked form: 13 becomes 5.
    unpublished.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 13);
    click(link);
    EXPECT_EQ(unpublished.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 5) << "Momentary, linked";
    // The local engine is declared after the rig and is destroyed before it, so the view must
    // point at the rig's own engine again before the test ends.
    rig.view->loudness = &engine;
}

TEST_F(TabBase, OutputTypeTogglesSwitchBackToNormal)
{
    struct Case
    {
        int start;
        std::vector<int> clicks; // 0 Normal, 1 Bypass, 2 Delta
        int expected;
    };
    // A click on an inactive toggle selects its type, so {2} from 1 gives 2. A click on the active
    // Bypass or Delta toggle falls back to Normal, so {1, 1} from 0 ends at 0. Normal has nothing
    // to fall back to and stays on when clicked twice.
    const Case cases[] = {
        {0, {1}, 1}, {0, {1, 1}, 0}, {0, {2, 2}, 0}, {1, {2}, 2}, {2, {0}, 0}, {0, {0, 0}, 0}, {1, {0}, 0},
    };
    test::TabRig rig(firstBuild());
    auto& engine = rig.engine();
    for (const auto& c : cases)
    {
        // All cases share one rig, so the start value goes into both the parameter and the
        // toggles. What a click does depends on which toggle is already on, and a leftover state
        // from the previous case would change the result.
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, c.start);
        rig.view->updateOutputTypeButtons(c.start);
        for (const int type : c.clicks)
            click(*rig.view->getOutputTypeButton(type));
        EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE), c.expected) << "from " << c.start;
        for (int type = 0; type < 3; ++type)
            EXPECT_EQ(rig.view->getOutputTypeButton(type)->getToggleState(), type == c.expected)
                << "from " << c.start << ", toggle " << type;
    }
}

TEST_F(TabBase, RenderBitsFollowAndStoreTheOption)
{
    // The global options are shared by the whole process. This object is declared before the rigs,
    // so it outlives each of them.
    test::ScopedGlobalOptions options;
    struct Case
    {
        int stored;
        int selectedIndex;
    };
    // Only 16 and 32 have an item of their own besides the first one. Other stored values, such as
    // 12 and 24, show the first item, the same as 8.
    for (const auto& c : {Case{12, 0}, Case{8, 0}, Case{16, 1}, Case{32, 2}, Case{24, 0}})
    {
        test::TabRig rig(firstBuild(), juce::AudioProcessor::wrapperType_Undefined,
                         [&options, &c](test::TabRig&)
                         { options.set([&c](auto& o) { o.renderBPP = c.stored; }); });
        auto& box = *rig.view->m_bitsPerPixelComboBox;
        EXPECT_EQ(box.getSelectedItemIndex(), c.selectedIndex) << c.stored;
        EXPECT_EQ(box.getParentComponent(), rig.view.get());
        EXPECT_EQ(static_cast<int>(box.getProperties()["measurementType"]), 1);
    }

    test::TabRig rig(firstBuild());
    auto& box = *rig.view->m_bitsPerPixelComboBox;
    // A refresh lays the page out from the pool's first box: it uses as many boxes each time.
    rig.view->refreshPage();
    const auto pageBoxes = rig.view->getFlexBoxCache().getNumUsed();
    // Each id differs from the one before it. That matters because a ComboBox sends no
    // notification when the id it is given is already selected.
    for (const auto& [id, bits] : {std::pair(2, 16), std::pair(3, 32), std::pair(1, 8)})
    {
        // This takes one stray box from the pool, which raises the count to pageBoxes + 1. Only a
        // refresh, which starts again from the first box, can bring it back to pageBoxes, so the
        // count reveals whether the handler refreshed the page.
        rig.view->getFlexBoxCache().getFlexBox(juce::FlexBox::Direction::row);
        box.setSelectedId(id, juce::sendNotificationSync);
        // The lock is taken after the synchronous handler has finished. A std::mutex is not
        // recursive, so a handler that locks it on this thread must not run while the test holds
        // it.
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        EXPECT_EQ(PluginGlobalOptions::get().renderBPP, bits) << id;
        EXPECT_EQ(rig.view->getFlexBoxCache().getNumUsed(), pageBoxes) << "the page was refreshed";
    }
}

TEST_F(TabBase, ScaleBoxesSelectTheStoredTextAndSaveTheChoice)
{
    test::ScopedGlobalOptions options;
    struct Case
    {
        const char* stored;
        int id;
    };
    // A stored text may be just the beginning of an item's text: "70% UI" finds id 1 and "110% UI
    // Scaling" finds id 5. A text that matches no item, such as "125%" or "abc", selects id 4, the
    // 100% item.
    const Case cases[] = {{"", 1},     {"100%", 4}, {"70% UI", 1},         {"150%", 9},
                          {"125%", 4}, {"abc", 4},  {"110% UI Scaling", 5}};
    for (const auto& c : cases)
    {
        test::TabRig rig(firstBuild(), juce::AudioProcessor::wrapperType_Undefined,
                         [&options, &c](test::TabRig&)
                         {
                             options.set(
                                 [&c](auto& o)
                                 {
                                     o.scaleFactor = c.stored;
                                     // The two boxes differ only in this word, so one table serves
                                     // both: "70% UI" becomes "70% Axis", and a text without "UI"
                                     // stays as it is.
                                     o.scaleFactorAxis = juce::String(c.stored).replace("UI", "Axis");
                                 });
                         });
        EXPECT_EQ(rig.view->m_uiScaleComboBox->getSelectedId(), c.id) << "'" << c.stored << "'";
        EXPECT_EQ(rig.view->m_axisScaleComboBox->getSelectedId(), c.id) << "'" << c.stored << "'";
    }

    test::TabRig rig(firstBuild());
    // The ids seen in this test rise in steps of ten percent from 70% at id 1, so id 9 is 150% and
    // id 2 is 80%. Different choices in the two boxes show that each one writes its own option.
    rig.view->m_uiScaleComboBox->setSelectedId(9, juce::sendNotificationSync);
    rig.view->m_axisScaleComboBox->setSelectedId(2, juce::sendNotificationSync);
    {
        // The inner block limits the lock to these two reads and releases it before the settings
        // file is loaded.
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        EXPECT_EQ(PluginGlobalOptions::get().scaleFactor, "150% UI Scaling");
        EXPECT_EQ(PluginGlobalOptions::get().scaleFactorAxis, "80% Axis Scaling");
    }
    // This reads the file and not the options in memory, so it fails if the choice would only be
    // written later, for example on shutdown.
    const auto settings = rig.engine().getGlobalSettingsFile().loadFileAsString();
    EXPECT_TRUE(settings.contains("150% UI Scaling")) << "saved at once";
    EXPECT_TRUE(settings.contains("80% Axis Scaling"));
}

TEST_F(TabBase, VelocityToggleSetsTheOptionAndEveryKnob)
{
    test::ScopedGlobalOptions options;
    test::TabRig rig(firstBuild());
    auto& toggle = *rig.view->m_velocitySensitiveToggle;
    EXPECT_EQ(toggle.getTooltip(), "Enable/disable velocity-sensitive knobs, saved with user scope");
    for (const bool on : {true, false})
    {
        toggle.setToggleState(on, juce::sendNotificationSync);
        {
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            EXPECT_EQ(PluginGlobalOptions::get().velocitySensitiveKnobs, on);
        }
        int knobs = 0;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            const auto& slider = *rig.controls().getFloatControl(i);
            // The slider style is what tells a knob from other sliders. The bool is also added to
            // the counter as 0 or 1.
            const bool knob = slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag;
            knobs += knob;
            // Sliders that are not knobs must stay out of velocity mode even while the option is
            // on, so the expected value needs both conditions.
            EXPECT_EQ(slider.getVelocityBasedMode(), knob && on) << PluginParams::getFloatParamId(i);
        }
        // Without this lower bound, the loop would also pass if no slider had the rotary style and
        // nothing had been switched on.
        EXPECT_GT(knobs, 60);
    }
}

TEST_F(TabBase, LogosAndTheBadgeOfTheBuild)
{
    struct Case
    {
        bool standalone;
        juce::AudioProcessor::WrapperType wrapper;
        bool vst, asio;
    };
    // Both VST wrappers get the VST badge, AAX gets none, and the standalone program gets the ASIO
    // badge. The getters return null for a badge that the build does not show.
    std::vector<Case> cases{{false, juce::AudioProcessor::wrapperType_AAX, false, false},
                            {false, juce::AudioProcessor::wrapperType_VST3, true, false},
                            {false, juce::AudioProcessor::wrapperType_VST, true, false}};
    // The limiter product has no standalone case here, so the ASIO badge is expected only in the
    // other products.
    if (!test::kLimiterProduct)
        cases.push_back({true, juce::AudioProcessor::wrapperType_Standalone, false, true});
    for (const auto& c : cases)
    {
        test::TabRig rig(c.standalone, c.wrapper);
        auto& view = *rig.view;
        auto* logo = view.getProductLogo();
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->getParentComponent(), &view);
        EXPECT_EQ(logo->getImage().getWidth(), 474);
        EXPECT_EQ(logo->getImage().getHeight(), 443);
        EXPECT_FLOAT_EQ(logo->getAlpha(), 0.6f);
        EXPECT_EQ(logo->getImagePlacement().getFlags(), juce::RectanglePlacement::centred);
        EXPECT_EQ(view.getVstBadge() != nullptr, c.vst) << c.wrapper;
        EXPECT_EQ(view.getAsioBadge() != nullptr, c.asio) << c.wrapper;
        for (auto* badge : {view.getVstBadge(), view.getAsioBadge()})
            if (badge != nullptr)
            {
                EXPECT_EQ(badge->getImage().getWidth(), 474);
                EXPECT_EQ(badge->getImage().getHeight(), 443);
                EXPECT_FLOAT_EQ(badge->getAlpha(), 0.6f);
                EXPECT_EQ(badge->getParentComponent(), &view);
            }

        // Emptying the image first makes the next check meaningful, since a valid image can then
        // only come from the reload. The component itself has to stay the same object, so that
        // pointers to it remain valid.
        logo->setImage({});
        view.reloadProductLogo();
        EXPECT_TRUE(logo->getImage().isValid());
        EXPECT_EQ(view.getProductLogo(), logo) << "the same component";
    }
}

TEST_F(TabBase, WindowDurationButtonsForTheWindowedTypes)
{
    test::TabRig rig(firstBuild());
    auto& view = *rig.view;
    struct Case
    {
        int algorithm;
        const char* key;
        const char* tooltip;
        int parameter;
    };
    // Short-term and RMS name the same key on purpose. The button's tooltip and click follow
    // whichever row was set up last, so each case sets up its row and clicks before the next one
    // begins.
    const Case cases[] = {
        {0, "<timer>momentaryTimer", "Set momentary window duration", PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS},
        {1, "<timer>rmsTimer", "Set short-term window duration", PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS},
        {2, "<timer>rmsTimer", "Set RMS window duration", PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS},
    };
    for (const auto& c : cases)
    {
        juce::FlexBox row;
        view.setupWindowDuration(row, c.algorithm);
        auto* button = view.findButton(c.key);
        ASSERT_NE(button, nullptr) << c.algorithm;
        EXPECT_EQ(button->getTooltip(), c.tooltip);
        EXPECT_EQ(button->getButtonText(), getIconText("<timer>"));
        // The call appends a pair of items to the box it is given: an empty spacer 5 wide, then
        // the button 60 wide. The count is asserted because the lines below index both items.
        ASSERT_EQ(row.items.size(), 2);
        EXPECT_EQ(row.items[0].associatedComponent, nullptr);
        EXPECT_EQ(row.items[0].width, 5.0f);
        EXPECT_EQ(row.items[0].height, 22.0f);
        EXPECT_EQ(row.items[1].associatedComponent, button);
        EXPECT_EQ(row.items[1].width, 60.0f);
        EXPECT_EQ(row.items[1].height, 22.0f);
        EXPECT_TRUE(button->isEnabled());

        // A click shows the parameter's label and slider (with " ms") in a popup; when the popup
        // goes, both are back where they were.
        auto& slider = *rig.controls().getFloatControl(c.parameter);
        // The popup borrows the slider and label that belong to the view and makes no copies.
        // Their parent therefore tells where they are at the moment.
        auto& label = view.getLabel(PluginParams::getFloatParamLabel(c.parameter));
        click(*button);
        // The popup opens asynchronously, so the test waits for the slider to leave the view. The
        // parent checks below repeat the condition, so the test also fails if the wait ends
        // without it.
        test::pumpMessagesUntil([&] { return slider.getParentComponent() != &view; });
        EXPECT_EQ(slider.getTextValueSuffix(), " ms");
        EXPECT_NE(slider.getParentComponent(), &view) << "shown in the popup";
        EXPECT_NE(label.getParentComponent(), &view);
        // A true result confirms that a menu was really open. The controls come back only once
        // messages are processed, hence the second wait.
        EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
        test::pumpMessagesUntil([&] { return slider.getParentComponent() == &view; });
        EXPECT_EQ(slider.getParentComponent(), &view);
        EXPECT_EQ(label.getParentComponent(), &view);
    }
    // Short term and RMS share one button; its handler follows the row set last (RMS).
    EXPECT_EQ(view.findButton("<timer>rmsTimer")->getTooltip(), "Set RMS window duration");
    // Peak, True Peak and Integrated (4, 3 and 5) have no adjustable window, and -1 is no
    // algorithm at all. For these the box stays empty, without even the spacer.
    for (const int other : {3, 4, 5, -1})
    {
        juce::FlexBox row;
        view.setupWindowDuration(row, other);
        EXPECT_EQ(row.items.size(), 0) << other;
    }

    // Disabled while an analysis runs.
    rig.engine().setOptimizationState(2);
    juce::FlexBox row;
    // The row is set up again after the state change, because the button's enabled state is
    // checked as a result of setup. In the loop above the same button came out enabled.
    view.setupWindowDuration(row, 0);
    EXPECT_FALSE(view.findButton("<timer>momentaryTimer")->isEnabled());
    view.setupIntegratedResetButton(row);
    EXPECT_FALSE(view.findButton("<reset>integratedReset")->isEnabled());
    rig.engine().setOptimizationState(0);
}

TEST_F(TabBase, IntegratedResetRestartsTheMeasurements)
{
    test::TabRig rig(firstBuild());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    juce::FlexBox row;
    view.setupIntegratedResetButton(row);
    auto* button = view.findButton("<reset>integratedReset");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTooltip(), "Reset integrated loudness");
    EXPECT_EQ(button->getButtonText(), getIconText("<reset>"));
    ASSERT_EQ(row.items.size(), 2);
    EXPECT_EQ(row.items[1].associatedComponent, button);
    EXPECT_EQ(row.items[1].width, 60.0f);

    // A finite peak is planted first, so the reset has something to clear. Negative infinity is
    // the decibel value of no signal, so any later peak is higher.
    engine.latestOutputPeak.store(-3.0f);
    click(*button);
    EXPECT_EQ(engine.latestOutputPeak.load(), -std::numeric_limits<float>::infinity());
}

TEST_F(TabBase, PopupOptionsAimAtTheTargetInsideItsPage)
{
    test::TabRig rig(firstBuild());
    auto& view = *rig.view;
    auto& registered = view.getTextButton("<edit>", "theme");

    juce::Component holder, inner;
    holder.addChildComponent(inner);
    juce::Component loose;

    struct Case
    {
        juce::Component* target;
        juce::Component* parent;
    };
    // A target that has a parent uses it as the menu's parent: the registered button gives the
    // view, and inner gives holder. A component without a parent, or no target at all, falls back
    // to the view.
    const Case cases[] = {{&registered, &view}, {&inner, &holder}, {&loose, &view}, {nullptr, &view}};
    for (const auto& c : cases)
    {
        const auto options = view.getPopupMenuOptions(c.target);
        EXPECT_EQ(options.getTargetComponent(), c.target);
        EXPECT_EQ(options.getParentComponent(), c.parent);
        // Without a target the menu goes to the mouse. The target area is then empty and only its
        // position counts.
        if (c.target == nullptr)
        {
            EXPECT_TRUE(options.getTargetScreenArea().isEmpty());
            EXPECT_EQ(options.getTargetScreenArea().getPosition(), juce::Desktop::getMousePosition());
        }
    }
    // A control nested in a registry page of its own finds that page.
    auto& page = view.getGroup("Settings");
    juce::Component nested;
    page.addChildComponent(nested);
    EXPECT_EQ(view.getPopupMenuOptions(&nested).getParentComponent(), &view);
}

TEST_F(TabBase, ChannelIndexItemsNameTheChannelsOfTheLayout)
{
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no channel index combo box";
    test::TabRig rig(true);
    auto& engine = rig.engine();
    auto& box = *rig.view->getChannelIndexComboBox();
    engine.setContourStandInLatency(0);
    // The layout is set before prepareToPlay(), whose two channel counts match it: 5.1 has six
    // channels. The later layouts in this test follow the same order and then update the items.
    engine.setChannelSet(juce::AudioChannelSet::create5point1());
    engine.prepareToPlay(48000.0, 512, 6, 6);

    struct Case
    {
        int channelIndex;
        int selectedId;
    };
    // The item id is the channel index plus one. An index beyond the layout selects the last
    // channel: 9 with six channels gives id 6.
    for (const auto& c : {Case{0, 1}, Case{3, 4}, Case{5, 6}, Case{9, 6}})
    {
        engine.setInt(PLUGIN_PARAM_INT_CHANNEL_INDEX, c.channelIndex);
        rig.view->updateChannelIndexItems();
        // The items are rebuilt in each pass, so a count that stays at six shows that old items
        // are replaced and not added to.
        ASSERT_EQ(box.getNumItems(), 6);
        for (int i = 0; i < 6; ++i)
        {
            const auto type = juce::AudioChannelSet::create5point1().getTypeOfChannel(i);
            EXPECT_EQ(box.getItemText(i), juce::AudioChannelSet::getChannelTypeName(type));
            EXPECT_EQ(box.getItemId(i), i + 1);
        }
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.channelIndex;
    }
    // The loop compares the names with what JUCE returns for the same layout. These two literals
    // also pin the actual words and the order of the channels.
    EXPECT_EQ(box.getItemText(0), "Left");
    EXPECT_EQ(box.getItemText(2), "Centre");

    // Choosing an item writes the index.
    box.setSelectedId(2, juce::sendNotificationSync);
    // Choosing id 2 stores index 1, the reverse of the id rule above.
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_CHANNEL_INDEX), 1);

    // Discrete channels have JUCE's names; without a layout the channels have no type and are
    // numbered.
    engine.setChannelSet(juce::AudioChannelSet::discreteChannels(3));
    engine.prepareToPlay(48000.0, 512, 3, 3);
    rig.view->updateChannelIndexItems();
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(2), juce::AudioChannelSet::getChannelTypeName(
                                      juce::AudioChannelSet::discreteChannels(3).getTypeOfChannel(2)));
    // With no layout there is no channel type to take a name from, so the items show the position
    // counted from 1.
    engine.setChannelSet(std::nullopt);
    engine.prepareToPlay(48000.0, 512, 3, 3);
    rig.view->updateChannelIndexItems();
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(0), "1");
    EXPECT_EQ(box.getItemText(2), "3");
}

TEST_F(TabBase, LookaheadSliderTakesTheHostRangeAndNeedsAModeAndABudget)
{
    test::TabRig rig(firstBuild());
    auto& engine = rig.engine();
    auto& slider = *rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    auto* parameter =
        rig.processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    ASSERT_NE(parameter, nullptr);

    engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 1);
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_MS, 200.0f);
    struct Case
    {
        int mode;
        bool enabled;
    };
    // The budget stays above zero in both cases, so only the mode decides whether the slider is
    // enabled. The suffix, range and value have to be right even while it is disabled.
    for (const auto& c : {Case{0, false}, Case{3, true}})
    {
        engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, c.mode);
        rig.view->updateLookaheadSlider();
        // If the budget were 0, the slider would be disabled for that reason, and the case with
        // mode 0 would prove nothing about the mode.
        ASSERT_NE(engine.getLookaheadBudget(), 0);
        EXPECT_EQ(slider.isEnabled(), c.enabled) << c.mode;
        EXPECT_EQ(slider.getTextValueSuffix(), " ms");
        const auto& range = parameter->getNormalisableRange();
        EXPECT_DOUBLE_EQ(slider.getMinimum(), range.start);
        // The maximum is held at or above the minimum, so a host range whose end lies below its
        // start still gives the slider a valid range.
        EXPECT_DOUBLE_EQ(slider.getMaximum(), std::max(range.end, range.start));
        // The parameter is a float and the slider works in double, so the two values are compared
        // with a small tolerance.
        EXPECT_NEAR(slider.getValue(), parameter->get(), 1e-4);
    }
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_MS, 0.0f);
    // The engine derives its budget from the setting, so the last check applies only where 0 ms
    // really results in a budget of 0.
    if (engine.getLookaheadBudget() == 0)
    {
        rig.view->updateLookaheadSlider();
        EXPECT_FALSE(slider.isEnabled()) << "no budget";
    }
}

TEST_F(TabBase, LimiterStageSelectionClearsAndRefreshes)
{
    if constexpr (!test::kLimiterProduct)
        GTEST_SKIP() << "the stage selection is the limiter product's";
    // A main view with a plot (a stand-in), over which the main page makes the chip overlay.
    test::LayoutRig rig(false);
    rig.showPage(LoudnessGuiTab::pageMain);
    // The stage selection exists in the limiter product's tab only.
    [](auto& view)
    {
        // The lambda's auto parameter makes this a template, so the discarded branch is not
        // instantiated. Products whose view lacks selectedStage or chipOverlay can therefore still
        // compile the test, which a plain if constexpr in the test body would not allow.
        if constexpr (pluginHasFeature<std::decay_t<decltype(view)>,
                                       LoudnessGuiTabLimiterFeature<LoudnessGuiTab>>)
        {
            EXPECT_EQ(view.getTimerInterval(), 100);
            EXPECT_EQ(view.selectedStage, -1);

            // A refresh with no stage inspected lays the page out with this many boxes from
            // the pool's first one.
            view.refreshPage();
            const auto pageBoxes = view.getFlexBoxCache().getNumUsed();
            // ASSERT_NE returns only from the lambda, but nothing follows the call in the test
            // body, so a missing overlay still ends the test before the pointer is used.
            ASSERT_NE(view.chipOverlay, nullptr) << "the main page made the overlay";
            // The chip, the stage and the stage state all get values other than their cleared
            // ones, so each can be seen to reset. The stray box then shows whether a refresh took
            // place.
            view.chipOverlay->setSelectedChip(2);
            view.selectedStage = 3;
            view.limiterStageState = {1, 2, 3, 4};
            view.getFlexBoxCache().getFlexBox(juce::FlexBox::Direction::row);
            view.clearStageSelection(false);
            EXPECT_EQ(view.selectedStage, -1);
            EXPECT_EQ(view.limiterStageState, (std::array<int, 4>{0, 0, 0, 0}));
            EXPECT_EQ(view.chipOverlay->getSelectedChip(), -1);
            EXPECT_EQ(view.getFlexBoxCache().getNumUsed(), pageBoxes + 1) << "no refresh asked";

            // The stray box from above is still counted, so the pool stands at pageBoxes + 1 until
            // the refresh asked for by true resets it.
            view.selectedStage = 1;
            view.clearStageSelection(true);
            EXPECT_EQ(view.getFlexBoxCache().getNumUsed(), pageBoxes) << "the page was refreshed";

            // With nothing selected nothing changes.
            view.chipOverlay->setSelectedChip(4);
            view.limiterStageState = {5, 0, 0, 0};
            view.getFlexBoxCache().getFlexBox(juce::FlexBox::Direction::row);
            view.clearStageSelection(true);
            EXPECT_EQ(view.chipOverlay->getSelectedChip(), 4);
            EXPECT_EQ(view.limiterStageState[0], 5);
            EXPECT_EQ(view.getFlexBoxCache().getNumUsed(), pageBoxes + 1);
        }
    }(*rig.view);
}

TEST_F(TabBase, MarginsPoolAndTimerOfTheTab)
{
    test::TabRig rig(firstBuild());
    auto& view = *rig.view;
    struct Case
    {
        // The cases refer to the view's own margins and do not copy them, so they must not outlive
        // the rig.
        const juce::FlexItem::Margin& margin;
        float left, right, top, bottom;
    };
    const Case cases[] = {{view.marginStandard, 2, 2, 2, 2},
                          {view.marginSlider, 2, 2, 2, 0},
                          {view.marginRangeMinimum, 2, 0, 2, 0},
                          {view.marginRange, 0, 3, 2, 0},
                          {view.marginRangeMaximum, 0, 0, 2, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.margin.left, c.left);
        EXPECT_EQ(c.margin.right, c.right);
        EXPECT_EQ(c.margin.top, c.top);
        EXPECT_EQ(c.margin.bottom, c.bottom);
    }
    // Only the limiter product's tab runs a timer, the one whose interval the stage selection test
    // checks.
    EXPECT_EQ(view.isTimerRunning(), test::kLimiterProduct);

    // Another tab of the same editor builds its group rows from the main view's registry.
    LoudnessGuiTab other;
    // The second tab has to be attached to the same manager before its pool is used, since that is
    // its connection to the main view whose group it is expected to find.
    rig.manager.attachObserver(&other);
    auto& row = other.getFlexBoxCache().getGroupFlexBox("Loudness");
    ASSERT_EQ(row.items.size(), 1);
    EXPECT_EQ(row.items[0].associatedComponent, &view.getGroup("Loudness"));
    EXPECT_EQ(row.items[0].flexGrow, 1.0f);
    // The row refers to the main view's group component, and the second tab must not have
    // registered a group of its own along the way.
    EXPECT_EQ(other.getNumGroups(), 0u);
    // The tab is a local declared after the rig, so it is destroyed first. Detaching it here keeps
    // the manager from holding a pointer to a dead observer.
    rig.manager.detachObserver(&other);

    // The main view's refresh starts its pool from the first box again: the page's layout
    // takes as many boxes after a stray one as before it.
    view.refreshPage();
    const auto pageBoxes = view.getFlexBoxCache().getNumUsed();
    EXPECT_GT(pageBoxes, 0u);
    view.getFlexBoxCache().getFlexBox(juce::FlexBox::Direction::column);
    view.refreshPage();
    EXPECT_EQ(view.getFlexBoxCache().getNumUsed(), pageBoxes);
}
} // namespace ryx
