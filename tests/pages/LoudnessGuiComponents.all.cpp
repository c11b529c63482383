// One control per parameter in each product and build: counts, kinds with their styles and
// text boxes, tooltips and properties, the choice lists with their item ids and separators,
// the nothing-selected texts, which slots are bound to host parameters (latency-deferred and
// unpublished slots are not), what a bound and a deferred control do when the user moves
// them, and that loading the controls changes no parameter.

#include "pages/PagesTestSupport.h"

#include <ryx_loudness/pages/LoudnessGuiComponents.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ryx
{
namespace
{
using S = juce::Slider;

// The slider style and the text box's place and size, compared field by field with the real
// control.
struct Style
{
    S::SliderStyle style;
    S::TextEntryBoxPosition box;
    int width, height;
};
// A knob and a wide knob differ in nothing but the text box width, 90 against 110, which is what
// styleName() goes by.
const Style kKnob{S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 90, 20};
const Style kWideKnob{S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 110, 20};
const Style kFaderBelow{S::LinearVertical, S::TextBoxBelow, 90, 22};
const Style kFaderAbove{S::LinearVertical, S::TextBoxAbove, 90, 22};
const Style kSlider{S::LinearHorizontal, S::TextBoxLeft, 90, 22};
const Style kSliderBelow{S::LinearHorizontal, S::TextBoxBelow, 90, 22};

// Finds a slot by its id, so that the tests do not depend on slot numbers. An unknown id records a
// failure and returns 0, a valid slot, so the caller runs on without a bad index and the test
// still fails.
int floatSlot(const char* id)
{
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (juce::String(PluginParams::getFloatParamId(i)) == id)
            return i;
    ADD_FAILURE() << "no float " << id;
    return 0;
}

// Works like floatSlot(), for the int parameters.
int intSlot(const char* id)
{
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (juce::String(PluginParams::getIntParamId(i)) == id)
            return i;
    ADD_FAILURE() << "no int " << id;
    return 0;
}

/** The expected style of a float control in this product (samples of every kind and of
    every product difference). */
std::vector<std::pair<const char*, Style>> expectedStyles()
{
    // Two flags cover three products: where both are false, the values are those of the gain
    // product.
    const bool contour = RyxProduct::kind == ProductKind::contour;
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    return {
        {"attack", kKnob},
        {"releaseHoldLookaheadPercent", kKnob},
        {"eqBand8Q", kKnob},
        {"quelvanoV3", kKnob},
        {"attackMs", contour ? kSlider : kKnob},
        {"releaseMs", contour ? kSlider : kKnob},
        {"outputGainV2", contour ? kSlider : kKnob},
        {"dryWet", limiter ? kSlider : kKnob},
        {"maxRangePositive", contour || limiter ? kKnob : kSlider},
        {"maxRangeNegative", contour || limiter ? kKnob : kSlider},
        {"targetLoudnessV2", kWideKnob},
        {"secondaryTolerance", kWideKnob},
        {"inputGainV2", limiter ? kKnob : kFaderBelow},
        {"thresholdLUFS", limiter ? kKnob : kFaderBelow},
        {"sidechainThreshold", limiter ? kKnob : kFaderBelow},
        {"lookaheadPercent", limiter ? kKnob : kFaderBelow},
        {"sourceMinPercentile", kFaderAbove},
        {"distributionMax", kFaderAbove},
        {"lookaheadMs", limiter ? kSliderBelow : kSlider},
        {"lookaheadMsV2", limiter ? kSliderBelow : kSlider},
        {"blockSize", kSlider},
        {"sourceR", kSlider},
        {"gainReduction", kSlider},
        {"programChangeChannel", kSlider},
    };
}

/** How many controls of each style this product has. */
std::map<std::string, int> expectedStyleCounts()
{
    // Each product's numbers add up to the same 204 sliders; only the split differs. Against gain,
    // contour turns three knobs into sliders and two sliders into knobs: 65 - 3 + 2 = 64 knobs and
    // 124 + 3 - 2 = 125 sliders.
    switch (RyxProduct::kind)
    {
        // A style without controls is left out and not listed as 0, because the counting map gets
        // a key only when a control of that style is met, and the maps must be equal key by key.
        case ProductKind::contour:
            return {{"knob", 64}, {"wide", 5}, {"faderBelow", 6}, {"faderAbove", 4}, {"slider", 125}};
        case ProductKind::limiter:
            // Against gain, the six faders with the box below and two sliders become knobs and one
            // knob becomes a slider: 65 + 6 + 2 - 1 = 72. Two more sliders get their box below,
            // which leaves 124 - 2 + 1 - 2 = 121.
            return {{"knob", 72}, {"wide", 5}, {"faderAbove", 4}, {"sliderBelow", 2}, {"slider", 121}};
        case ProductKind::gain:
            break;
    }
    // Reached for the gain product through the break above; placed after the switch, it also gives
    // the function a return value on every path.
    return {{"knob", 65}, {"wide", 5}, {"faderBelow", 6}, {"faderAbove", 4}, {"slider", 124}};
}

// Sorts a slider into one of the groups counted by expectedStyleCounts(). It looks only at what
// separates the groups; exact box sizes are checked separately for the sample in expectedStyles().
std::string styleName(const S& slider)
{
    const auto style = slider.getSliderStyle();
    const auto box = slider.getTextBoxPosition();
    if (style == S::RotaryHorizontalVerticalDrag)
        return slider.getTextBoxWidth() == 110 ? "wide" : "knob";
    if (style == S::LinearVertical)
        return box == S::TextBoxAbove ? "faderAbove" : "faderBelow";
    // Whatever is neither rotary nor vertical counts as horizontal here.
    return box == S::TextBoxBelow ? "sliderBelow" : "slider";
}

// nothing is the text for an empty selection; texts are the items in menu order, so the item at
// index k has the id k + 1 and stands for the stored value k.
struct Choices
{
    const char* id;
    const char* nothing;
    std::vector<const char*> texts;
};

/** Expected choice lists of a sample of int parameters in this product. */
std::vector<Choices> expectedChoices()
{
    // One list in the sample depends on the product: rasterType has seven items in the limiter and
    // two elsewhere.
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    return {
        {"historyLengthUnitsV2", "time (secs)", {"Samples", "Time (secs)", "Time (mins)", "Beats"}},
        {"attackUnits", "samples", {"Attack: samples", "Attack: ms", "Attack: beats", "Attack: look-ahead"}},
        {"rateMode", "Disabled", {"Linear rate: OFF", "Linear rate: Peak", "Linear rate: Fixed"}},
        {"lookaheadModeV2",
         "Disabled",
         {"Look-ahead: OFF", "Look-ahead: Offset", "Look-ahead: Avg", "Look-ahead: Peak", "Look-ahead: Floor",
          "Look-ahead: Pctile", "Look-ahead: TrMean", "Look-ahead: WtdAvg", "Look-ahead: Trend"}},
        {"rasterType", "default",
         limiter ? std::vector<const char*>{"None", "Histogram: loudness", "Histogram: delta",
                                            "History: loudness", "History: delta", "Combined: loudness",
                                            "Combined: delta"}
                 : std::vector<const char*>{"None", "Histogram: Spectral"}},
        {"outputType", "default", {"Normal", "Bypass", "Delta"}},
        {"dynamicsType",
         "default",
         {"Source \xe2\x80\xba Target", "Compression: downward", "Compression: upward", "Expansion: downward",
          "Expansion: upward", "Soft Limiting"}},
        {"gateReleaseMode", "default", {"Gate release: sync", "Gate release: ms", "Gate release: ms-soft"}},
        {"fftWindowSize",
         "default",
         {"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"}},
        {"IIRContourTypeV2",
         "default",
         {"K-weighting", "ECMA-418", "ITU-R 468", "A-Weighting", "C-Weighting"}},
        {"loudnessContourType",
         "default",
         {"None (Flat)", "K-weighting (LUFS)", "ECMA-418 (Precise)", "ISO 226:2003 (Modern)",
          "ISO 226:2023 (Refined)", "Fletcher-Munson (Classic)", "ITU-R 468 (Broadcast)",
          "A-Weighting (Environmental)", "C-Weighting (High-SPL)"}},
        {"calibrationSignalTypeV2",
         "default",
         {"Speakers: Pink Noise (Band-Limited)", "Speakers: Sine Wave at 1 kHz",
          "Speakers: Pink Noise (Full Bandwidth)", "Headphones: Dialog (Male)",
          "Headphones: Dialog (Female)"}},
        {"sidechainModeV2",
         "default",
         {"Disabled", "Engage", "Disengage", "Direct", "Engage Trg", "Disengage Trg"}},
        {"detectorEQHighPassSlope",
         "default",
         {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"}},
        {"eqUtilHpSlope", "default", {"12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"}},
        {"eqBand5Type", "default", {"Bell", "Low shelf", "High shelf", "Notch", "Tilt"}},
        {"timingModeV3",
         "default",
         {"Tight (25ms)", "Focus (100ms)", "Present (400ms)", "Deep (3000ms)", "Traditional (300ms)"}},
        {"syncSlot", "Slot A", {"Slot A", "Slot B", "Slot C", "Slot D"}},
        {"loudnessTypeV2", "samples", {"Samples", "Time (ms)", "Beats"}},
        {"fftScaleType", "samples", {"Samples", "Time (ms)", "Beats"}},
        {"channelIndex", "samples", {"Samples", "Time (ms)", "Beats"}},
    };
}

/** Every stored value, to compare before and after. */
struct Values
{
    // Reads the store slot by slot, so an index in each vector is the slot number and two
    // snapshots can be compared by index.
    explicit Values(const PluginParams& store)
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            floats.push_back(store.getFloat(i));
        for (int i = 0; i < kPluginParamIntCount; ++i)
            ints.push_back(store.getInt(i));
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            bools.push_back(store.getBool(i));
    }
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<bool> bools;
};

// Adds nothing to PagesTest; it gives the tests below their own suite name.
class ParameterControls : public test::PagesTest
{
};
} // namespace

TEST_F(ParameterControls, OneControlPerSlotWithTheKindsOfThisProduct)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(test::buildName(standalone));
        // A new rig for each build, so that no control or value carries over from the build
        // before.
        test::TabRig rig(standalone);
        auto& controls = rig.controls();
        std::map<std::string, int> counts;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            auto* slider = controls.getFloatControl(i);
            // A fatal check, because the pointer is used right after it; the same goes for the
            // combo boxes and toggles below.
            ASSERT_NE(slider, nullptr) << i;
            EXPECT_EQ(slider->getParentComponent(), rig.view.get());
            EXPECT_TRUE(slider->isVisible());
            EXPECT_TRUE(slider->isTextBoxEditable()) << i;
            EXPECT_EQ(slider->getTooltip(),
                      juce::String::fromUTF8(PluginParams::getFloatParamDescription(i)));
            // operator[] starts a new style at 0, so counts holds exactly the styles that were
            // met.
            ++counts[styleName(*slider)];
        }
        EXPECT_EQ(counts, expectedStyleCounts());
        // The counts would miss two controls that had swapped styles, or a wrong box height, so
        // named samples are checked in full.
        for (const auto& [id, style] : expectedStyles())
        {
            const auto& slider = *controls.getFloatControl(floatSlot(id));
            EXPECT_EQ(slider.getSliderStyle(), style.style) << id;
            EXPECT_EQ(slider.getTextBoxPosition(), style.box) << id;
            EXPECT_EQ(slider.getTextBoxWidth(), style.width) << id;
            EXPECT_EQ(slider.getTextBoxHeight(), style.height) << id;
        }
        // One past the last slot must give null and not read beyond the array; the int and bool
        // getters are held to the same rule.
        EXPECT_EQ(controls.getFloatControl(kPluginParamFloatCount), nullptr);

        for (int i = 0; i < kPluginParamIntCount; ++i)
        {
            auto* box = controls.getIntControl(i);
            ASSERT_NE(box, nullptr) << i;
            EXPECT_EQ(box->getParentComponent(), rig.view.get());
            // Combo boxes and toggles must have an empty component name; what the user reads comes
            // from the items, the button text and the tooltip.
            EXPECT_EQ(box->getName(), "");
            EXPECT_FALSE(box->isTextEditable());
            EXPECT_EQ(box->getJustificationType().getFlags(), juce::Justification::centredLeft);
            EXPECT_EQ(box->getTextWhenNoChoicesAvailable(), "(no choices)");
            EXPECT_EQ(box->getTooltip(), juce::String::fromUTF8(PluginParams::getIntParamDescription(i)));
        }
        EXPECT_EQ(controls.getIntControl(kPluginParamIntCount), nullptr);

        for (int i = 0; i < kPluginParamBoolCount; ++i)
        {
            auto* toggle = controls.getBoolControl(i);
            ASSERT_NE(toggle, nullptr) << i;
            EXPECT_EQ(toggle->getParentComponent(), rig.view.get());
            EXPECT_EQ(toggle->getName(), "");
            EXPECT_EQ(toggle->getButtonText(), juce::String::fromUTF8(PluginParams::getBoolParamLabel(i)));
            EXPECT_EQ(toggle->getTooltip(), juce::String::fromUTF8(PluginParams::getBoolParamDescription(i)));
        }
        EXPECT_EQ(controls.getBoolControl(kPluginParamBoolCount), nullptr);

        // Properties the look and feel reads.
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            const juce::String id = PluginParams::getFloatParamId(i);
            // Exactly these five thresholds carry the property. Its presence is what counts, so
            // the other sliders must not have it even with the value false.
            const bool minRelative = id == "thresholdLUFS" || id == "thresholdDBFS" ||
                                     id == "adaptiveThreshold" || id == "lowLevelThreshold" ||
                                     id == "sidechainThreshold";
            const auto& properties = controls.getFloatControl(i)->getProperties();
            EXPECT_EQ(properties.contains("minRelative"), minRelative) << id;
            // The twelve slots 50 to 61 are tested by number, so inserting a float parameter
            // before them shifts the range and this line has to follow.
            EXPECT_EQ(properties.contains("condensed"), i >= 50 && i <= 61) << id;
            // A property that is missing reads as an empty var, which converts to 0, so sliders
            // without any role pass as well.
            EXPECT_EQ(static_cast<int>(properties["measurementType"]), 0) << id << ": sliders keep role 0";
        }
        for (int i = 0; i < kPluginParamIntCount; ++i)
        {
            const auto& properties = controls.getIntControl(i)->getProperties();
            EXPECT_EQ(properties.contains("highlight"),
                      juce::String(PluginParams::getIntParamId(i)) == "calibrationSignalTypeV2");
            // Combo boxes have role 3 and toggles, further down, role 1.
            EXPECT_EQ(static_cast<int>(properties["measurementType"]), 3);
            // Disabled controls (the equalizer's, while its switches are off) take no focus.
            EXPECT_TRUE(controls.getIntControl(i)->getWantsKeyboardFocus() ||
                        !controls.getIntControl(i)->isEnabled())
                << i;
        }
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            EXPECT_EQ(static_cast<int>(controls.getBoolControl(i)->getProperties()["measurementType"]), 1);
    }
}

TEST_F(ParameterControls, KnobsTakeTheVelocitySettingAtCreation)
{
    // Both settings are tried, so a control that ignored the option would fail in one of the two
    // passes.
    for (const bool velocity : {false, true})
    {
        // Declared before the rig, so it is still in place when the rig is torn down.
        test::ScopedGlobalOptions options;
        // Set once the engine has loaded the settings file, before the controls are made.
        test::TabRig rig(
            RyxProduct::kind != ProductKind::limiter, juce::AudioProcessor::wrapperType_Undefined, {},
            [&options, velocity](LoudnessAudioProcessor&)
            { options.set([velocity](PluginGlobalOptions& o) { o.velocitySensitiveKnobs = velocity; }); });
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            const auto& slider = *rig.controls().getFloatControl(i);
            // Wide knobs have the same rotary style and are included. Faders and horizontal
            // sliders must stay out of velocity mode in both passes.
            const bool knob = slider.getSliderStyle() == S::RotaryHorizontalVerticalDrag;
            EXPECT_EQ(slider.getVelocityBasedMode(), knob && velocity) << PluginParams::getFloatParamId(i);
        }
    }
}

TEST_F(ParameterControls, ChoiceListsWithIdsFromOneAndATrailingSeparator)
{
    test::TabRig rig(RyxProduct::kind != ProductKind::limiter);
    auto& controls = rig.controls();
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        // This loop covers every list in general; the second one compares the texts of a sample.
        const auto& box = *controls.getIntControl(i);
        const auto* id = PluginParams::getIntParamId(i);
        ASSERT_GE(box.getNumItems(), 2) << id;
        for (int k = 0; k < box.getNumItems(); ++k)
        {
            // JUCE keeps the id 0 for "nothing selected", so ids start at 1 and a stored value v
            // is shown by the item with the id v + 1.
            EXPECT_EQ(box.getItemId(k), k + 1) << id;
            EXPECT_TRUE(box.getItemText(k).isNotEmpty()) << id;
        }
        // The menu: every item, then one separator.
        std::vector<bool> separators;
        // Walks the menu itself, since getNumItems() leaves separators out. For outputType with
        // its three items the result is false, false, false, true.
        for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
            separators.push_back(it.getItem().isSeparator);
        ASSERT_EQ(static_cast<int>(separators.size()), box.getNumItems() + 1) << id;
        EXPECT_TRUE(separators.back()) << id;
        // Together with the line above: the last entry is a separator and there is just one, so
        // none stands between the items.
        EXPECT_EQ(std::count(separators.begin(), separators.end(), true), 1) << id;
    }
    for (const auto& expected : expectedChoices())
    {
        const auto& box = *controls.getIntControl(intSlot(expected.id));
        EXPECT_EQ(box.getTextWhenNothingSelected(), juce::String::fromUTF8(expected.nothing)) << expected.id;
        // Fatal, because the loop below indexes the expected texts with the item numbers of the
        // box.
        ASSERT_EQ(box.getNumItems(), static_cast<int>(expected.texts.size())) << expected.id;
        for (int k = 0; k < box.getNumItems(); ++k)
            EXPECT_EQ(box.getItemText(k), juce::String::fromUTF8(expected.texts[static_cast<size_t>(k)]))
                << expected.id;
    }
}

TEST_F(ParameterControls, StoredValuesSelectTheirItemOrNothing)
{
    // Unpublished int slots take any value their store range allows: one past the list shows
    // nothing selected, one in the list selects its item.
    std::map<int, int> beyond, inside;
    // The callback runs while the rig is being built, at a point where the controls exist, since
    // it asks them for their item counts. The two maps are filled there and read after the rig is
    // complete.
    test::TabRig rig(RyxProduct::kind != ProductKind::limiter, juce::AudioProcessor::wrapperType_Undefined,
                     [&beyond, &inside](test::TabRig& r)
                     {
                         auto& store = r.engine();
                         const auto& host = r.processor->getHostParameters();
                         for (int i = 0; i < kPluginParamIntCount; ++i)
                         {
                             // Slots with a host parameter are left alone here; one of them is
                             // checked at the end of the test.
                             if (host.getIntParameter(i) != nullptr)
                                 continue;
                             // Stored values count from 0, so with three items the valid values
                             // are 0 to 2 and the count, 3, is the first one past the list.
                             const int count = r.controls().getIntControl(i)->getNumItems();
                             // Even slots try the value past the list, odd slots the second item,
                             // so one pass gives candidates for both cases.
                             store.setInt(i, i % 2 == 0 ? count : 1);
                             // The store may not keep a value outside its range. The slot is
                             // therefore sorted by what is read back, and one that ended up with
                             // neither value is left out.
                             if (store.getInt(i) == count)
                                 beyond[i] = count;
                             else if (store.getInt(i) == 1)
                                 inside[i] = 1;
                         }
                     });
    // Without these two checks the loops below could run over empty maps and pass without testing
    // anything.
    ASSERT_FALSE(beyond.empty());
    ASSERT_FALSE(inside.empty());
    test::pumpMessages();
    for (const auto& [slot, value] : beyond)
    {
        const auto& box = *rig.controls().getIntControl(slot);
        // Id 0 means no item is selected. The text is empty as well, because the nothing-selected
        // text is only painted and is not the box's own text.
        EXPECT_EQ(box.getSelectedId(), 0) << PluginParams::getIntParamId(slot) << " = " << value;
        EXPECT_EQ(box.getText(), "") << PluginParams::getIntParamId(slot);
    }
    for (const auto& [slot, value] : inside)
        EXPECT_EQ(rig.controls().getIntControl(slot)->getSelectedId(), value + 1)
            << PluginParams::getIntParamId(slot);

    // Published slots show their value too.
    const int output = intSlot("outputType");
    // The value 2 is the third item, so the id 3 and the text "Delta" are expected.
    rig.engine().setInt(output, 2);
    // The controls are attached again after the direct write, and the message queue is run before
    // they are read.
    rig.controls().attachControls();
    test::pumpMessages();
    EXPECT_EQ(rig.controls().getIntControl(output)->getSelectedId(), 3);
    EXPECT_EQ(rig.controls().getIntControl(output)->getText(), "Delta");
}

TEST_F(ParameterControls, LoadingAndBindingTheControlsChangesNoParameter)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(test::buildName(standalone));
        // Values can only be built from a store, and the store exists once the rig is under
        // construction, so the snapshot is held by pointer and made in the callback.
        std::unique_ptr<Values> before;
        test::TabRig rig(standalone, juce::AudioProcessor::wrapperType_Undefined,
                         [&before](test::TabRig& r)
                         {
                             // Values off their defaults, published and not.
                             auto& store = r.engine();
                             store.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 1);
                             store.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
                             store.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 37.5f);
                             store.setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
                             // Taken after the writes, so it holds what the store made of them and
                             // not the numbers passed in.
                             before = std::make_unique<Values>(store);
                         });
        test::pumpMessages(100); // the asynchronous notifications of the loaded values
        // Binding a second time must be as free of side effects as the first, so any writes it
        // causes are waited for too.
        rig.controls().attachControls();
        test::pumpMessages(100);
        const Values after(rig.engine());
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            // These two slots are left out of the comparison, so this test says nothing about
            // them.
            if (i == PLUGIN_PARAM_FLOAT_GAIN_REDUCTION || i == PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE)
                continue;
            // Compared exactly, so even the small rounding of a trip through a slider or a
            // normalised host value would show up as a change.
            EXPECT_EQ(after.floats[static_cast<size_t>(i)], before->floats[static_cast<size_t>(i)])
                << PluginParams::getFloatParamId(i);
        }
        for (int i = 0; i < kPluginParamIntCount; ++i)
            EXPECT_EQ(after.ints[static_cast<size_t>(i)], before->ints[static_cast<size_t>(i)])
                << PluginParams::getIntParamId(i);
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            EXPECT_EQ(after.bools[static_cast<size_t>(i)], before->bools[static_cast<size_t>(i)])
                << PluginParams::getBoolParamId(i);
    }
}

TEST_F(ParameterControls, PublishedSlotsAreBoundExceptTheLatencyDeferredOnes)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(test::buildName(standalone));
        test::TabRig rig(standalone);
        auto& controls = rig.controls();
        const auto& host = rig.processor->getHostParameters();
        auto& store = rig.engine();
        // Counted to make sure that the comparisons below do not hold merely because nothing is
        // bound at all.
        int boundFloats = 0, boundInts = 0, boundBools = 0;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            const bool deferred = store.isLatencyDeferredFloatParam(i);
            if (i <= PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_DEN) // floats 0 to 7 in every product
            {
                EXPECT_TRUE(deferred) << PluginParams::getFloatParamId(i);
            }
            // The rule for all three kinds: a control has an attachment exactly when its slot has
            // a host parameter and is not latency-deferred. Either reason alone leaves it unbound.
            EXPECT_EQ(controls.getFloatAttachment(i) != nullptr,
                      host.getFloatParameter(i) != nullptr && !deferred)
                << PluginParams::getFloatParamId(i);
            // The comparison yields a bool, which adds 1 for a bound control and 0 otherwise.
            boundFloats += controls.getFloatAttachment(i) != nullptr;
        }
        for (int i = 0; i < kPluginParamIntCount; ++i)
        {
            const bool deferred = store.isLatencyDeferredIntParam(i);
            if (i <= PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS) // ints 0 and 1 in every product
            {
                EXPECT_TRUE(deferred) << PluginParams::getIntParamId(i);
            }
            EXPECT_EQ(controls.getIntAttachment(i) != nullptr,
                      host.getIntParameter(i) != nullptr && !deferred)
                << PluginParams::getIntParamId(i);
            boundInts += controls.getIntAttachment(i) != nullptr;
        }
        for (int i = 0; i < kPluginParamBoolCount; ++i)
        {
            const bool deferred = store.isLatencyDeferredBoolParam(i);
            // Among the bools one slot is deferred, the same in every product, so this can be an
            // equality for each slot. For floats and ints just the leading slots are fixed.
            EXPECT_EQ(deferred, i == PLUGIN_PARAM_BOOL_DELAY_COMPENSATION) << PluginParams::getBoolParamId(i);
            EXPECT_EQ(controls.getBoolAttachment(i) != nullptr,
                      host.getBoolParameter(i) != nullptr && !deferred)
                << PluginParams::getBoolParamId(i);
            boundBools += controls.getBoolAttachment(i) != nullptr;
        }
        // Lower limits and not exact counts, so they hold across products and builds.
        EXPECT_GT(boundFloats, 50);
        EXPECT_GT(boundInts, 15);
        EXPECT_GT(boundBools, 20);
        // The limiter product also defers its attack budget.
        EXPECT_EQ(store.isLatencyDeferredFloatParam(floatSlot("attackBudgetMs")),
                  RyxProduct::kind == ProductKind::limiter);

        // The gain-change write-back is published by the plug-ins only.
        EXPECT_EQ(controls.getFloatAttachment(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE) != nullptr, !standalone);
        EXPECT_EQ(controls.getIntAttachment(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE) != nullptr, !standalone);
        // Unbound controls still show the stored values: one with a host range in the table, one
        // without any range, one int.
        const int legacyTarget = floatSlot("targetLoudness");
        // Checked only where this product and build give the slot no host parameter; otherwise the
        // slider would be bound and prove nothing about unbound ones.
        if (host.getFloatParameter(legacyTarget) == nullptr)
        {
            store.setFloat(legacyTarget, -16.5f);
            // With no attachment to carry the change, attachControls() is called again after the
            // write so that the slider can take up the stored value.
            controls.attachControls();
            EXPECT_FLOAT_EQ(static_cast<float>(controls.getFloatControl(legacyTarget)->getValue()), -16.5f);
        }
        if (standalone)
        {
            // In the standalone both slots are unbound, as checked above. The stored int 2 has to
            // appear as the item with the id 3.
            store.setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, -2.5f);
            store.setInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE, 2);
            controls.attachControls();
            test::pumpMessages();
            EXPECT_FLOAT_EQ(static_cast<float>(
                                controls.getFloatControl(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE)->getValue()),
                            -2.5f);
            EXPECT_EQ(controls.getIntControl(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE)->getSelectedId(), 3);
        }

        // A bound slider, combo box and toggle move their host parameters and the store.
        auto& dryWet = *controls.getFloatControl(PLUGIN_PARAM_FLOAT_DRY_WET);
        // The following lines rely on the binding, so the test stops here if it is missing.
        ASSERT_NE(controls.getFloatAttachment(PLUGIN_PARAM_FLOAT_DRY_WET), nullptr);
        // A quarter of the slider's own range, which fits whatever range the product gives it. The
        // synchronous notification lets the attachment act before the next line reads the store.
        dryWet.setValue(dryWet.getMinimum() + 0.25 * (dryWet.getMaximum() - dryWet.getMinimum()),
                        juce::sendNotificationSync);
        // The value passes through the host parameter's normalised float, so a small tolerance is
        // allowed.
        EXPECT_NEAR(store.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), dryWet.getValue(), 1e-3);
        EXPECT_NEAR(host.getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET)->get(), dryWet.getValue(), 1e-3);

        auto& output = *controls.getIntControl(PLUGIN_PARAM_INT_OUTPUT_TYPE);
        // Id 2 is the second item and is stored as 1.
        output.setSelectedId(2, juce::sendNotificationSync);
        EXPECT_EQ(store.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE), 1);
        auto& bypass = *controls.getBoolControl(PLUGIN_PARAM_BOOL_BYPASS);
        // The state is read first and the click is expected to flip it, so the test does not
        // depend on the default.
        const bool wasBypassed = store.getBool(PLUGIN_PARAM_BOOL_BYPASS);
        bypass.triggerClick();
        // triggerClick() only posts a message; without running the queue the toggle would not have
        // changed yet.
        test::pumpMessages();
        EXPECT_NE(store.getBool(PLUGIN_PARAM_BOOL_BYPASS), wasBypassed);
        EXPECT_EQ(bypass.getToggleState(), !wasBypassed);

        // And a host change reaches the control.
        host.getIntParameter(PLUGIN_PARAM_INT_OUTPUT_TYPE)->setValueNotifyingHost(1.0f);
        test::pumpMessages();
        // The host value 1.0 is the normalised maximum, which for the three items of this list is
        // the value 2 and hence the id 3.
        EXPECT_EQ(output.getSelectedId(), 3);
    }
}

TEST_F(ParameterControls, ADeferredSliderShowsItsHostParameterButStaysUnbound)
{
    for (const bool standalone : test::buildsOfThisProduct())
    {
        SCOPED_TRACE(test::buildName(standalone));
        test::TabRig rig(standalone);
        const auto& host = rig.processor->getHostParameters();
        auto& store = rig.engine();
        int checked = 0;
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            juce::RangedAudioParameter* parameter = host.getFloatParameter(i);
            // Only slots that are both published and deferred are of interest: they have a host
            // range to show and still must not write to it.
            if (parameter == nullptr || !store.isLatencyDeferredFloatParam(i))
                continue;
            ++checked;
            const auto* id = PluginParams::getFloatParamId(i);
            auto& slider = *rig.controls().getFloatControl(i);
            const auto& range = parameter->getNormalisableRange();
            // With no attachment to set them up, range, interval, value, double-click value and
            // text must have been copied from the host parameter by other means.
            EXPECT_DOUBLE_EQ(slider.getMinimum(), range.start) << id;
            EXPECT_DOUBLE_EQ(slider.getMaximum(), range.end) << id;
            EXPECT_DOUBLE_EQ(slider.getInterval(), range.interval) << id;
            // The host parameter works in 0 to 1, so its value and its default are converted to
            // real units before they are compared with the slider.
            EXPECT_NEAR(slider.getValue(), parameter->convertFrom0to1(parameter->getValue()), 1e-6) << id;
            EXPECT_NEAR(slider.getDoubleClickReturnValue(),
                        parameter->convertFrom0to1(parameter->getDefaultValue()), 1e-6)
                << id;
            EXPECT_EQ(slider.getTextFromValue(slider.getValue()),
                      parameter->getText(parameter->getValue(), 0) + slider.getTextValueSuffix())
                << id;

            // Read before the move, since the defaults differ from slot to slot.
            const float hostBefore = parameter->getValue(), storeBefore = store.getFloat(i);
            // Goes to the far end, or to the minimum if the slider is already at its maximum.
            // Setting the value it already has would notify no listener and the test would prove
            // nothing.
            const double moved =
                slider.getValue() < slider.getMaximum() ? slider.getMaximum() : slider.getMinimum();
            slider.setValue(moved, juce::sendNotificationSync);
            // Time for a delayed write: if the move reached the host or the store through a
            // message, it would have arrived before the checks below.
            test::pumpMessages(10);
            EXPECT_NEAR(slider.getValue(), moved, 1e-4) << id;
            // Exact comparison, since nothing may have been written at all.
            EXPECT_EQ(parameter->getValue(), hostBefore) << id << ": the host parameter waits for Apply";
            EXPECT_EQ(store.getFloat(i), storeBefore) << id << ": the store waits for Apply";
        }
        // Fails if the filter above let no slot through, as the loop would then have checked
        // nothing.
        EXPECT_GT(checked, 0);
    }
}

TEST_F(ParameterControls, PresetLoadsSetTheLookaheadReturnValue)
{
    test::TabRig rig(RyxProduct::kind != ProductKind::limiter);
    auto& slider = *rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    float low = 0.0f, high = 0.0f;
    // The middle of the store's range is used, so the value is valid whichever range the product
    // has.
    rig.engine().getFloatRange(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, low, high);
    const float value = low + 0.5f * (high - low);
    rig.engine().setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, value);
    // setFloat() alone is a change of one value; this call announces that everything changed, as
    // after a preset load. No messages are run afterwards, so the slider must be updated within
    // the call.
    rig.engine().notifyAllChanged();
    EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
    // Compared with what the store returns, in case it adjusted the value on the way in.
    EXPECT_FLOAT_EQ(static_cast<float>(slider.getDoubleClickReturnValue()),
                    rig.engine().getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2));
}

TEST_F(ParameterControls, CaptureFocusAreasLieOnTheControls)
{
    test::TabRig rig(RyxProduct::kind != ProductKind::limiter);
    auto& controls = rig.controls();
    auto& knob = *controls.getFloatControl(floatSlot("attack"));
    // The knob is placed away from the origin, so an area given in the knob's own coordinates
    // would lie outside its bounds and fail.
    knob.setBounds(100, 50, 90, 110);
    const auto knobArea = controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_FLOAT, floatSlot("attack"));
    EXPECT_TRUE(knob.getBounds().toFloat().contains(knobArea)) << knobArea.toString();
    // The text box takes 20 of the 110 pixels of height, so the area has to be lower than the
    // whole control.
    EXPECT_LT(knobArea.getHeight(), 110.0f) << "the knob without its text box";
    EXPECT_GT(knobArea.getWidth(), 1.0f);

    // A knob without any width: the text box's area.
    auto& flat = *controls.getFloatControl(floatSlot("knee"));
    // No width leaves no room for the rotary part, which forces the fallback to the text box.
    flat.setBounds(10, 20, 0, 40);
    const auto layout = flat.getLookAndFeel().getSliderLayout(flat);
    // Makes sure that the case being tested has really come about with the current look and feel.
    ASSERT_LT(layout.sliderBounds.getWidth(), 1);
    // The layout is relative to the slider, so it is moved by the slider's position, 10 and 20, to
    // compare it with an area in page coordinates.
    EXPECT_EQ(controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_FLOAT, floatSlot("knee")),
              layout.textBoxBounds.translated(10, 20).toFloat());

    // A horizontal slider: its track, right of the text box.
    auto& slider = *controls.getFloatControl(floatSlot("blockSize"));
    slider.setBounds(10, 20, 300, 22);
    const auto sliderArea = controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_FLOAT, floatSlot("blockSize"));
    // The text box is 90 wide and starts at x = 10. The track may begin from 90 on, ten pixels
    // before the nominal end of the box, to allow for the look and feel's layout; its right end is
    // limited by 10 + 300 = 310.
    EXPECT_GE(sliderArea.getX(), 10.0f + 80.0f);
    EXPECT_LE(sliderArea.getRight(), 310.0f);
    EXPECT_GE(sliderArea.getY(), 20.0f);

    // Combo boxes and toggles have no separate part to point at, so their whole bounds are the
    // area.
    controls.getIntControl(3)->setBounds(5, 6, 70, 22);
    EXPECT_EQ(controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_INT, 3), juce::Rectangle<float>(5, 6, 70, 22));
    controls.getBoolControl(4)->setBounds(7, 8, 60, 22);
    EXPECT_EQ(controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_BOOL, 4), juce::Rectangle<float>(7, 8, 60, 22));
    // A slot out of range gives an empty rectangle and no access to a missing control.
    EXPECT_TRUE(controls.getCaptureFocusArea(PLUGIN_PARAM_KIND_INT, kPluginParamIntCount).isEmpty());
}

TEST_F(ParameterControls, ControlsNeverAttachedStopListeningWhenDestroyed)
{
    // The processor lives outside the block, so its engine can still notify after the controls are
    // gone.
    auto processor = test::makeProcessor(false);
    {
        // Declared before the controls and therefore destroyed after them, so the page is still
        // there while its children are removed.
        juce::Component page;
        LoudnessGuiComponents controls(*processor, page);
        // The constructor alone adds one child per slot and nothing else. attachControls() is left
        // out on purpose, so cleaning up must not depend on it.
        EXPECT_EQ(page.getNumChildComponents(),
                  kPluginParamFloatCount + kPluginParamIntCount + kPluginParamBoolCount);
    }
    // A listener left behind would be called here after its destruction.
    processor->getEngine().setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 12.0f);
    // Covers the second route: the line above changes one value, this one notifies about all of
    // them.
    processor->getEngine().notifyAllChanged();
    // There is no value to compare; the test passes if both calls return without touching a
    // destroyed object.
    SUCCEED();
}
} // namespace ryx
