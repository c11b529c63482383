// The main view's settings controls and its preset, theme and range-preset selection: the
// controls' texts, filling by item id (entries without a name keep the ids of the others),
// stepping with the keys on "Presets ...", the button text, the learn switches of range
// presets and the placement of the preset browser.

#include "editor/PresetGuiTestSupport.h"

#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::PresetGuiRig;

/** Options that keep preset loading to the preset's own values (set once the engine is built:
    it reads the stored options). */
void plainPresetLoading(test::ScopedGlobalOptions& options)
{
    // Callers construct their PresetGuiRig first and call this afterwards. The theme test then
    // turns loadPresetVisuals on again with a set of its own.
    options.set(
        [](PluginGlobalOptions& o)
        {
            o.resetOnPresetLoad = false;
            o.loadPresetVisuals = false;
            o.loadPresetRanges = false;
        });
}

/** Five user presets "P1" .. "P5" with their own test float values. */
juce::String fivePresets(LoudnessAudioProcessor& processor)
{
    // Preset k carries presetValue(processor, k + 1), so "P1" holds the second test value and "P5"
    // the sixth. Tests that expect a value for an item id have to use the same shift.
    juce::StringArray entries;
    for (int k = 1; k <= 5; ++k)
        entries.add(test::userPreset("P" + juce::String(k), test::presetValue(processor, k + 1)));
    return "[" + entries.joinIntoString(", ") + "]";
}
} // namespace

// Table-driven: one row per box or button, with SCOPED_TRACE naming the row in a failure. The bit
// depth box and the scale boxes are then checked for the values behind their texts.
TEST_F(EditorTest, SettingsControlsCarryTheirNamesTextsAndTooltips)
{
    // Stored before the rig is built, so that the 24 is already there when the view sets up its
    // boxes.
    test::storeSettingsKeys(test::buildsOfThisProduct().front(), {{"renderBPP", "24"}});
    // Declared before the rig, so it is destroyed after it: the view and engine are gone by the
    // time the scope of the options ends.
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    constexpr bool limiter = RyxProduct::limiterBuild;

    struct Box
    {
        juce::ComboBox* box;
        const char* name;
        const char* nothingSelected;
        const char* tooltip; // null: set from the list (range presets)
    };
    // The position in m_rangePresetComboBoxes is the kind: 0 source, 1 target, 2 visual, 3
    // reference SPL, 4 target SPL. The range preset test below relies on the same order.
    const Box boxes[] = {
        {view.m_presetComboBox.get(), "Preset combo box", "Presets ...", "Parameter presets"},
        {view.m_themeComboBox.get(), "Color scheme combo box", "Color schemes ...",
         "Theme presets (changes color scheme only)"},
        {view.m_bitsPerPixelComboBox.get(), "Bits per pixel combo box", "Default Quality",
         "Rendering bits per pixel, saved with user scope"},
        {view.m_rangePresetComboBoxes[0].get(), "Source range combo box", "Source ranges ..", nullptr},
        {view.m_rangePresetComboBoxes[1].get(), "Target range combo box",
         limiter ? "Targets ..." : "Target ranges ..", nullptr},
        {view.m_rangePresetComboBoxes[2].get(), "Visual range combo box", "Visual ranges ..", nullptr},
        {view.m_rangePresetComboBoxes[3].get(), "Reference SPL combo box", "Reference SPL presets ..",
         nullptr},
        {view.m_rangePresetComboBoxes[4].get(), "Target SPL combo box", "Target SPL presets ..", nullptr},
        {view.m_uiScaleComboBox.get(), "Scale factor combo box", "UI scale factor ...",
         "User interface scaling factor"},
        {view.m_axisScaleComboBox.get(), "Scale factor axis combo box", "Axis scale factor ...",
         "Axis scaling factor"},
    };
    for (const auto& expected : boxes)
    {
        SCOPED_TRACE(expected.name);
        // The ASSERT leaves the test on a null box, because the lines after it dereference the
        // pointer.
        ASSERT_NE(expected.box, nullptr);
        EXPECT_EQ(expected.box->getName(), expected.name);
        EXPECT_EQ(expected.box->getTextWhenNothingSelected(), expected.nothingSelected);
        EXPECT_EQ(expected.box->getTextWhenNoChoicesAvailable(), "(no choices)");
        // The five range boxes are skipped here; their tooltips are checked in the range preset
        // test, which stores lists for them first.
        if (expected.tooltip != nullptr)
        {
            EXPECT_EQ(expected.box->getTooltip(), expected.tooltip);
        }
        EXPECT_FALSE(expected.box->isTextEditable());
        EXPECT_EQ(expected.box->getJustificationType().getFlags(), juce::Justification::centredLeft);
        EXPECT_EQ(expected.box->getParentComponent(), &view);
        // JUCE's isVisible() gives the component's own flag and ignores its parents, so this holds
        // without the view being on screen.
        EXPECT_EQ(expected.box->isVisible(), expected.box != view.m_presetComboBox.get())
            << "only the preset box is hidden";
    }

    // The bit depth box shows a stored 24 as 8-bit and stores 8 for its first item.
    auto& bits = *view.m_bitsPerPixelComboBox;
    EXPECT_EQ(bits.getText(), "8-Bit Int");
    EXPECT_EQ(bits.getItemText(1), "16-Bit Float");
    EXPECT_EQ(bits.getItemText(2), "32-Bit Float");
    // Ids start at 1 while getItemText counts from 0, so id 3 is the "32-Bit Float" item at index
    // 2. The synchronous notification runs the box's change handler before the option is read on
    // the next line.
    bits.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(PluginGlobalOptions::get().renderBPP, 32);
    // Going to id 3 first matters: the box began on its first item, and JUCE sends no notification
    // when the selected id does not change. Now the 8 is really written, in place of the 32.
    bits.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(PluginGlobalOptions::get().renderBPP, 8);

    // Ids are the index plus one: 100% sits at index 3 with id 4. Nine items from 70% at index 0
    // to 150% at index 8 fit steps of ten percent.
    ASSERT_EQ(view.m_uiScaleComboBox->getNumItems(), 9);
    EXPECT_EQ(view.m_uiScaleComboBox->getItemText(0), "70% UI Scaling");
    EXPECT_EQ(view.m_uiScaleComboBox->getItemId(3), 4);
    EXPECT_EQ(view.m_uiScaleComboBox->getItemText(3), "100% UI Scaling");
    EXPECT_EQ(view.m_axisScaleComboBox->getItemText(8), "150% Axis Scaling");

    struct Button
    {
        juce::Button* button;
        const char* name;
        const char* text;
        const char* tooltip;
    };
    // The colour pickers have an empty button text and carry their member name as component name,
    // so only the tooltip tells a user what they are for.
    const Button buttons[] = {
        {view.m_settingsApplyButton.get(), "Settings apply", "Apply", "Apply settings changes"},
        {view.m_settingsDiscardButton.get(), "Settings discard", "Discard", "Discard settings changes"},
        {view.m_sourceColorPicker.get(), "m_sourceColorPicker", "", "Source color picker"},
        {view.m_normalColorPicker.get(), "m_normalColorPicker", "", "Normal color picker"},
        {view.m_targetColorPicker.get(), "m_targetColorPicker", "", "Target color picker"},
        {view.m_outputColorPicker.get(), "m_outputColorPicker", "", "Output color picker"},
        {view.m_velocitySensitiveToggle.get(), "Velocity sensitive knobs", "Velocity sensitive knobs",
         "Enable/disable velocity-sensitive knobs, saved with user scope"},
    };
    for (const auto& expected : buttons)
    {
        SCOPED_TRACE(expected.name);
        ASSERT_NE(expected.button, nullptr);
        EXPECT_EQ(expected.button->getName(), expected.name);
        EXPECT_EQ(expected.button->getButtonText(), expected.text);
        EXPECT_EQ(expected.button->getTooltip(), expected.tooltip);
        EXPECT_TRUE(expected.button->isVisible());
    }
    const int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                         juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;
    EXPECT_EQ(view.m_targetColorPicker->getConnectedEdgeFlags(), allEdges);
    // A property that was never set converts to 0, so expecting 1, 2 and 3 also proves that the
    // property is there.
    EXPECT_EQ(static_cast<int>(view.m_targetColorPicker->getProperties()["measurementType"]), 2);
    EXPECT_EQ(static_cast<int>(view.m_outputColorPicker->getProperties()["measurementType"]), 3);
    EXPECT_EQ(static_cast<int>(view.m_settingsApplyButton->getProperties()["measurementType"]), 1);

    ASSERT_NE(view.m_presetBrowserButton, nullptr);
    EXPECT_TRUE(static_cast<bool>(view.m_presetBrowserButton->getProperties()["comboBoxLike"]));
    // Without keyboard focus the button would not receive the Up and Down keys that step through
    // the presets.
    EXPECT_TRUE(view.m_presetBrowserButton->getWantsKeyboardFocus());
    ASSERT_NE(view.m_presetManagerButton, nullptr);
    EXPECT_EQ(view.m_presetManagerButton->getTooltip(), "Open Preset Manager");
}

TEST_F(EditorTest, AnEmptyPresetListShowsCustomSettingsAndStepsNowhere)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    // An empty array leaves the box without items, so neither direction has an entry to go to. Id
    // 0 is JUCE's value for "nothing selected".
    rig.setPresets("[]");
    auto& button = *rig.view->m_presetBrowserButton;
    EXPECT_EQ(button.getButtonText(), "Custom Settings");
    EXPECT_EQ(button.getTooltip(), "Open preset browser");
    rig.view->stepPreset(+1);
    rig.view->stepPreset(-1);
    EXPECT_EQ(rig.presetBox().getSelectedId(), 0);
    EXPECT_EQ(button.getButtonText(), "Custom Settings");
}

TEST_F(EditorTest, UpAndDownOnThePresetsButtonStepThroughThePresetsWrappingBothWays)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    // Has to follow the rig's construction and precede the first preset load, so that each load
    // below changes only what the preset itself holds.
    plainPresetLoading(options);
    auto& processor = *rig.rig.processor;
    rig.setPresets(fivePresets(processor));
    auto& button = *rig.view->m_presetBrowserButton;
    // The steps below start from "nothing selected". If the engine's initial value matched one of
    // the five presets, Up would move on from that preset instead of wrapping to the last.
    ASSERT_EQ(rig.presetBox().getSelectedId(), 0) << "no preset matches at the start";

    const auto loaded = [&] { return rig.presetBox().getSelectedId(); };
    // Same shift as in fivePresets: id 5 expects presetValue(processor, 6).
    const auto valueOf = [&](int id) { return test::presetValue(processor, id + 1); };

    // The host hears of every program change.
    struct ProgramChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // JUCE also calls this for changes such as latency or parameter info, so only those
            // flagged as program changes are counted.
            count += details.programChanged ? 1 : 0;
        }
        int count = 0;
    } host;
    processor.addListener(&host);

    // From no selection Up gives the last preset and its value reaches the engine.
    EXPECT_TRUE(rig.pressKey(button, juce::KeyPress::upKey));
    EXPECT_EQ(loaded(), 5);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), valueOf(5));
    EXPECT_EQ(button.getButtonText(), "P5");
    EXPECT_EQ(button.getTooltip(), "Open preset browser: P5");

    // Down from the last wraps to the first, Up from the first to the last.
    EXPECT_TRUE(rig.pressKey(button, juce::KeyPress::downKey));
    EXPECT_EQ(loaded(), 1);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), valueOf(1));
    EXPECT_TRUE(rig.pressKey(button, juce::KeyPress::upKey));
    EXPECT_EQ(loaded(), 5);
    // Three key presses loaded presets 5, 1 and 5, and each load told the host exactly once.
    EXPECT_EQ(host.count, 3);

    // Keys with a modifier, and keys from another component, step nothing.
    rig.pressKey(button, juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(loaded(), 5);
    // The second argument is the component the key came from. Here it is the view and not the
    // presets button, so the key is reported as unused and stays available to others.
    EXPECT_FALSE(rig.view->keyPressed(juce::KeyPress(juce::KeyPress::upKey), rig.view.get()));
    EXPECT_EQ(loaded(), 5);

    // From no selection a step forward gives the first.
    rig.presetBox().setSelectedId(0, juce::dontSendNotification);
    rig.view->stepPreset(+1);
    EXPECT_EQ(loaded(), 1);

    // Editing the parameter to another preset's value lets the box follow that preset.
    rig.engine().setFloat(test::kPresetTestFloat, valueOf(3), false);
    // Called directly, so the view compares the changed parameter with the presets at once and the
    // test needs no message loop.
    rig.view->applyDirtyParameters();
    EXPECT_EQ(loaded(), 3);
    EXPECT_EQ(button.getButtonText(), "P3");
    // The presets use test values 2 to 6, so value 15 matches none of them and the selection falls
    // back to id 0.
    rig.engine().setFloat(test::kPresetTestFloat, test::presetValue(processor, 15), false);
    rig.view->applyDirtyParameters();
    EXPECT_EQ(loaded(), 0);
    EXPECT_EQ(button.getButtonText(), "Custom Settings");
    // The listener is a local declared after the rig and is destroyed before it; left registered,
    // the processor would keep a dangling pointer.
    processor.removeListener(&host);
}

TEST_F(EditorTest, AnUnnamedEntryKeepsTheIdsOfTheFollowingPresetsAndThemes)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    plainPresetLoading(options);
    auto& processor = *rig.rig.processor;
    const auto value = [&](int k) { return test::presetValue(processor, k); };

    // Five entries: A, one without a name, C, D and a second C, with test values 2 to 6. An id is
    // the entry's position plus one, so the four items have the ids 1, 3, 4 and 5.
    rig.setPresets("[" + test::userPreset("A", value(2)) +
                   ", {\"options\": {\"version\": 2}, \"parametersFloat\": {\"" +
                   PluginParams::getFloatParamId(test::kPresetTestFloat) + "\": " + juce::String(value(3)) +
                   "}}, " + test::userPreset("C", value(4)) + ", " + test::userPreset("D", value(5)) + ", " +
                   test::userPreset("C", value(6)) + "]");
    auto& box = rig.presetBox();
    ASSERT_EQ(box.getNumItems(), 4);
    EXPECT_EQ(box.getItemId(1), 3);
    EXPECT_EQ(box.getItemText(1), "C");

    // Despite its name, the method takes the item id: 3 is the first C, although it is the second
    // item in the box.
    rig.view->loadPresetByIndex(3);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), value(4))
        << "C, not the entry at position 2";
    EXPECT_EQ(rig.view->m_presetBrowserButton->getButtonText(), "C");
    // Both entries are called C, so a lookup by name would find the first one and give value(4).
    rig.view->loadPresetByIndex(5);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), value(6)) << "the second C, not the first";
    rig.view->loadPresetByIndex(4);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), value(5));
    // From D with id 4 the first step reaches C with id 3, and the second passes over the missing
    // id 2 to A with id 1.
    rig.view->stepPreset(-1);
    rig.view->stepPreset(-1);
    EXPECT_EQ(box.getSelectedId(), 1) << "stepping skips the unnamed entry";
    rig.view->loadPresetByIndex(2);
    EXPECT_EQ(box.getSelectedId(), 1) << "an id without an item is ignored";

    // Themes: choosing the third entry applies the third entry's colours.
    const auto theme = [](const char* name, int red)
    {
        // A null name leaves the "name" key out altogether, which makes the unnamed theme entry.
        return juce::String("{") + (name != nullptr ? "\"name\": \"" + juce::String(name) + "\", " : "") +
               "\"options\": {\"version\": 2}, \"parametersFloat\": {\"sourceR\": " + juce::String(red) +
               "}}";
    };
    rig.setThemes("[" + theme("Red", 200) + ", " + theme(nullptr, 10) + ", " + theme("Dim", 40) + "]");
    auto& themes = *rig.view->m_themeComboBox;
    ASSERT_EQ(themes.getNumItems(), 2);
    // Id 3 is "Dim", the second item. Taking the item's index as the entry's position would apply
    // the unnamed theme and give 10 instead of 40.
    themes.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R), 40.0f);
    EXPECT_EQ(rig.engine()
                  .getLookAndFeelManager()
                  .getStoredColour(LoudnessLookAndFeelManager::ROLE_SOURCE)
                  .getRed(),
              40)
        << "the look and feel took the theme's colours";
}

TEST_F(EditorTest, APresetAppliesTheThemeItNamesOnlyWhileLoadPresetVisualsIsOn)
{
    // Each pass builds a new rig, so the colour applied in the first pass cannot carry over into
    // the second.
    for (const bool visuals : {true, false})
    {
        SCOPED_TRACE(visuals ? "visuals on" : "visuals off");
        test::ScopedGlobalOptions options;
        PresetGuiRig rig(test::buildsOfThisProduct().front());
        plainPresetLoading(options);
        // Comes after plainPresetLoading, which has just switched this option off.
        options.set([visuals](PluginGlobalOptions& o) { o.loadPresetVisuals = visuals; });
        rig.setThemes(
            R"([{"name": "Hinted", "options": {"version": 2}, "parametersFloat": {"sourceR": 77}}])");
        const float before = rig.engine().getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R);
        // If the engine already held 77, both passes would succeed whether or not the theme was
        // applied.
        ASSERT_NE(before, 77.0f);
        rig.setPresets(
            "[" +
            test::userPreset("P", test::presetValue(*rig.rig.processor, 3), "\"themeNameHint\": \"Hinted\"") +
            "]");
        rig.view->loadPresetByIndex(1);
        EXPECT_FLOAT_EQ(rig.engine().getFloat(PLUGIN_PARAM_FLOAT_SOURCE_R), visuals ? 77.0f : before);
    }
}

TEST_F(EditorTest, RangePresetsApplyByItemIdAndSwitchTheirLearningOff)
{
    const bool standalone = test::buildsOfThisProduct().front();
    // The lists must be stored before the rig is built. They cover both kinds of nameless entry:
    // an empty name in "source" and no name key in "spl". Both take up an id without giving an
    // item.
    test::storeSettingsKeys(
        standalone,
        {{"source", R"({"source": [{"name": "Wide", "targetLUFS": -20.0, "rangeLUFS": 10.0}, {"name": ""},
                                   {"name": "Tight", "targetLUFS": -18.0, "rangeLUFS": 2.0}]})"},
         {"target", R"({"target": [{"name": "Loud", "targetLUFS": -9.0, "maxDBTP": -1.0}]})"},
         {"visual", R"({"visual": [{"name": "Auto", "autoGlobal": true}]})"},
         {"spl",
          R"({"spl": [{"name": "Quiet", "spl": 68.0}, {"spl": 75.0}, {"name": "Loud", "spl": 90.0}]})"}});
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(standalone);
    auto& view = *rig.view;
    auto& engine = rig.engine();

    const char* titles[] = {"Source range presets",
                            RyxProduct::limiterBuild ? "Target presets" : "Target range presets",
                            "Visual range presets", "Reference SPL presets", "Target SPL presets"};
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(view.m_rangePresetComboBoxes[static_cast<size_t>(kind)]->getTooltip(), titles[kind])
            << kind;

    auto& source = *view.m_rangePresetComboBoxes[0];
    ASSERT_EQ(source.getNumItems(), 2);
    EXPECT_EQ(source.getItemId(1), 3);

    // Both switches are on before the selection, so the checks show that a source preset turns off
    // its own learning and leaves the target's alone.
    engine.setLearnSource(true);
    engine.setLearnTarget(true);
    source.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FALSE(engine.getLearnSource());
    EXPECT_TRUE(engine.getLearnTarget());
    EXPECT_EQ(source.getSelectedId(), 3) << "the box follows the applied entry";

    view.m_rangePresetComboBoxes[1]->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(engine.getLearnTarget());

    // Switched on again, because the reference SPL and visual selections that follow must leave
    // both untouched.
    engine.setLearnSource(true);
    engine.setLearnTarget(true);
    // "Loud" is the second item but has id 3; counting by items would pick the entry with 75.
    view.m_rangePresetComboBoxes[3]->setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL), 90.0f)
        << "Loud, not the unnamed entry";
    view.m_rangePresetComboBoxes[2]->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(engine.getRangeAuto());
    EXPECT_TRUE(engine.getLearnSource() && engine.getLearnTarget())
        << "only kinds 0 and 1 switch learning off";
}

TEST_F(EditorTest, ThePresetBrowserPanelLiesBelowOrAboveThePresetsButtonInsideTheView)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    struct Case
    {
        int width, height;
        juce::Rectangle<int> button, panel;
    };
    // The panel is 620 x 390, 4 pixels from the button and at least 8 from the view's edges.
    // Below: 40 + 22 + 4 = 66. Above: 500 - 4 - 390 = 106, with x limited to 1024 - 8 - 620 = 396.
    // The small view shrinks it to 400 - 16 by 300 - 16. In the last case below would end at 36 +
    // 390 = 426, past 412, and above would start under 0, so y becomes 8.
    const Case cases[] = {
        {1024, 576, {20, 40, 160, 22}, {20, 66, 620, 390}},     // below, at the button's x
        {1024, 576, {700, 500, 160, 22}, {396, 106, 620, 390}}, // above, pushed left
        {400, 300, {2, 2, 100, 22}, {8, 8, 384, 284}},          // small view: at least 8 from the edges
        {800, 420, {300, 10, 160, 22}, {172, 8, 620, 390}},     // fits neither below nor above
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button.toString());
        // The size is set first, since resizing can lay out the view's children again; the button
        // is then put at the case's bounds, which placePresetBrowser reads.
        rig.view->setSize(c.width, c.height);
        PresetGuiRig::place(*rig.view->m_presetBrowserButton, c.button);
        rig.view->placePresetBrowser();
        // The browser component covers the whole view, and only the panel inside it is placed by
        // the button.
        EXPECT_EQ(rig.browser().getBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));
        EXPECT_EQ(rig.browser().getPanelBounds(), c.panel);
    }
}
} // namespace ryx
