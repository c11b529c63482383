// The rows of the main, Loudness, Visualization and Theme pages, the items sized by their
// text and the Quelvano gain range.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTabItems.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutLayout.h>

#include <cmath>

namespace ryx
{
namespace gui_tab_rows
{
using namespace gui_tab_items;

/** Padding of text-sized items, px. */
constexpr float kLabelItemPadding = 10.0f;
// Added to the measured text width, for the parts of the box and the toggle that are drawn beside
// the text.
constexpr float kComboBoxItemPadding = 30.0f;
constexpr float kToggleItemPadding = 36.0f;
/** The Quelvano range: values this close count as equal, and the half width of the disabled
    range of equal limits, dB. */
constexpr double kQuelvanoTolerance = 0.01;
// Step of the slider in updateQuelvanoRange. The widening of equal limits uses kQuelvanoTolerance,
// so changing this value alters the step alone.
constexpr double kQuelvanoInterval = 0.01;
/** Widths of the rows' fixed items, px. */
constexpr float kRowGap = 5.0f;
constexpr float kPresetComboWidth = 250.0f;
constexpr float kWeightingWidth = 130.0f;
constexpr float kUnitComboWidth = 160.0f;
constexpr float kPickerWidth = 24.0f;
constexpr float kColourLabelWidth = 75.0f;
constexpr int kSplTextBoxWidth = 90;
constexpr int kSplTextBoxHeight = 22;

/** Linked loudness types (5 to 9 and 11) and those with a weighting (the LUFS types). */
bool isLinkedLoudnessType(int type) noexcept
{
    // The link button of getRowLoudnessWindow shows its state from this test.
    return (type >= 5 && type <= 9) || type == 11;
}
bool hasWeighting(int type) noexcept
{
    // getRowLoudnessWindow offers the weighting box for these types alone.
    return type == 0 || type == 1 || type == 5 || type == 6 || type == 10 || type == 11;
}

/** The short name of a theme colour channel, from its id ("sourceR" is "Source R"): the three
    channels of a role share one parameter label, which would make them one registry label. */
juce::String colourChannelLabel(int slot)
{
    // The id is used because parameter ids differ where labels may not, and getRowColor needs a
    // distinct text for each channel.
    const auto id = juce::String::fromUTF8(PluginParams::getFloatParamId(slot));
    // An id needs at least one character for the role and one for the channel. A shorter one falls
    // back to the parameter's label.
    if (id.length() < 2)
        return juce::String::fromUTF8(PluginParams::getFloatParamLabel(slot));
    const auto role = id.dropLastCharacters(1);
    // For "targetG" the role is "target", which becomes "T" + "arget" + " " + "G", so "Target G".
    return role.substring(0, 1).toUpperCase() + role.substring(1) + " " + id.getLastCharacters(1);
}

/** The SPL sliders of the contour group: linear, an editable 90 x 22 text box at the left,
    no velocity dragging, " dB". */
void styleSplSlider(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // The false means that the text box is not read-only.
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, kSplTextBoxWidth, kSplTextBoxHeight);
    slider.setVelocityBasedMode(false);
    slider.setTextValueSuffix(LoudnessFormatting::unitDB);
}
} // namespace gui_tab_rows

//==================================================================================================
// Item sizing

juce::Font LoudnessGuiTab::getUiFont() const
{
    // The item widths below are measured with this font. Without a look and feel manager the
    // default typeface at the same height stands in.
    return lookAndFeelManager != nullptr ? lookAndFeelManager->getFont(uiFontHeight)
                                         : juce::Font(uiFontHeight);
}

juce::FlexItem LoudnessGuiTab::getLabelItem(juce::Label& label)
{
    // Rounded up so that the text is not cut by a fraction of a pixel: 41.3 becomes 42 and the
    // item 52 wide.
    const float width = std::ceil(getUiFont().getStringWidthFloat(label.getText()));
    return juce::FlexItem(label).withWidth(width + gui_tab_rows::kLabelItemPadding);
}

// Sizes the box to the text it shows now, not to its longest choice, so the item has to be made
// again after the selection changes.
juce::FlexItem LoudnessGuiTab::getComboBoxItem(juce::ComboBox& box)
{
    // In a JUCE combo box the id 0 means that nothing is selected. The placeholder text is then on
    // show and is the one to measure.
    const auto text = box.getSelectedId() != 0 ? box.getText() : box.getTextWhenNothingSelected();
    const float width = std::ceil(getUiFont().getStringWidthFloat(text));
    return juce::FlexItem(box).withWidth(width + gui_tab_rows::kComboBoxItemPadding);
}

float LoudnessGuiTab::getToggleWidth(juce::Button& toggle) const
{
    // The look and feel knows how wide it draws a toggle, so its answer goes first. The estimate
    // from text and padding serves when there is no manager.
    if (lookAndFeelManager != nullptr)
        return static_cast<float>(lookAndFeelManager->getTextButtonWidth(toggle));
    return std::ceil(getUiFont().getStringWidthFloat(toggle.getButtonText())) +
           gui_tab_rows::kToggleItemPadding;
}

// Works out limits, skew, value and enabled state of the gain control from its arguments alone,
// without touching the slider. The limits may be equal or in the wrong order; the returned minimum
// is still below the maximum.
LoudnessGuiTab::QuelvanoRange LoudnessGuiTab::getQuelvanoRange(double value, double lo, double hi) noexcept
{
    using namespace gui_tab_rows;
    QuelvanoRange range;
    // Clamped by hand because lo may lie above hi here, which juce::jlimit does not allow.
    double d = value < lo ? lo : std::min(value, hi);
    // Values close to zero snap to exactly 0, so a stored 0.004 shows as 0 dB.
    if (std::abs(d) < kQuelvanoTolerance)
        d = 0.0;
    // Equal limits (or limits the wrong way round) would give an empty range: the control then
    // shows the value in a range 0.02 wide and cannot be moved.
    range.enabled = hi - lo > kQuelvanoTolerance;
    if (!range.enabled)
    {
        // The new hi is computed before lo is lowered, because it needs the original lo. Limits of
        // 6 and 6 become 5.99 and 6.01, and so do the reversed limits 6 and 2.
        hi = std::max(hi, lo) + kQuelvanoTolerance;
        lo -= kQuelvanoTolerance;
    }
    range.minimum = lo;
    range.maximum = hi;
    // Puts 0 dB in the middle of the travel when it lies inside the limits. For -12 to 24 the zero
    // sits at 12 / 36 of the range, so the skew is log(0.5) / log(1/3), about 0.63; for -12 to 12
    // it is 1. Limits that don't enclose zero stay linear, as the logarithm would get zero, one or
    // a negative number.
    range.skew = lo < 0.0 && 0.0 < hi ? std::log(0.5) / std::log((0.0 - lo) / (hi - lo)) : 1.0;
    // Clamped once more, since the snap to zero can leave the range: with a lower limit of 0.005 a
    // value of 0.005 first becomes 0 and is brought back here.
    range.value = juce::jlimit(lo, hi, d);
    return range;
}

// Brings the gain slider in line with the limits set by the range row. It needs both slider and
// engine and otherwise leaves everything as it is. The mini mode layout calls it before placing
// the knob.
void LoudnessGuiTab::updateQuelvanoRange()
{
    using namespace gui_tab_rows;
    auto* slider = getFloatControlOf(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    if (slider == nullptr || loudness == nullptr)
        return;
    slider->setTextValueSuffix(unitDB);
    const auto range = getQuelvanoRange(loudness->getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3),
                                        loudness->getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MIN),
                                        loudness->getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MAX));
    slider->setEnabled(range.enabled);
    // The range has to be set before the value, because a JUCE slider clamps the value to the
    // range it has at that moment.
    slider->setRange(range.minimum, range.maximum, kQuelvanoInterval);
    slider->setSkewFactor(range.skew, false);
    // A parameter of 30 with limits -12 and 24 moves the slider to 24. The notification is
    // synchronous, so listeners have run before the next step; an unchanged value sends none.
    if (slider->getValue() != range.value)
        slider->setValue(range.value, juce::sendNotificationSync);
    // Comes last, so that the attachment updates the slider with its new range and skew in place.
    // Both the component bundle and the attachment may be missing.
    if (guiComponents != nullptr)
        if (auto* attachment = guiComponents->getFloatAttachment(PLUGIN_PARAM_FLOAT_QUELVANO_V3))
            attachment->sendInitialUpdate();
}

//==================================================================================================
// Main page rows (their items have no margins)

juce::FlexBox& LoudnessGuiTab::getRowPresets()
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    auto* mainView = getMainView();
    // Without a main view a default Controls object stands in, so the row is built the same way
    // and needs no second path.
    const auto controls = mainView != nullptr ? mainView->getOwnControls() : LoudnessMainView::Controls{};
    row.items.add(growingItemOf(controls.presetBrowser));
    row.items.add(gap(kRowGap));
    row.items.add(itemOf(controls.presetManager, kIconButtonWidth));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowChannelMode()
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(growingItemOf(getIntControlOf(PLUGIN_PARAM_INT_CHANNEL_MODE)));
    // The channel selector is added in mode 1 alone. Both boxes grow, so they share the width; in
    // the other modes the mode box has the row to itself.
    if (loudness != nullptr && loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_MODE) == 1)
    {
        row.items.add(gap(kRowGap));
        row.items.add(growingItemOf(getChannelIndexComboBox()));
    }
    return row;
}

// Label item shared by the rows below. It makes its label visible, so a row that uses it needs no
// call of its own for that.
juce::FlexItem LoudnessGuiTab::getRowLabelItem(const juce::String& text, float width, const char* suffix)
{
    auto item = getLabelFlexItem(text, width, suffix);
    if (item.associatedComponent != nullptr)
        item.associatedComponent->setVisible(true);
    return item.withHeight(rowItemHeight).withMargin(marginStandard);
}

juce::FlexItem LoudnessGuiTab::getRowSliderItem(int slot, const char* suffix)
{
    auto* slider = getFloatControlOf(slot);
    // A null suffix leaves the slider's present one in place. The SPL rows rely on this, as
    // styleSplSlider has already set theirs.
    if (slider != nullptr && suffix != nullptr)
        slider->setTextValueSuffix(suffix);
    return gui_tab_items::growingItemOf(slider).withMargin(marginSlider);
}

// Builds the reference level row from label, slider and preset box. Visibility is set on the
// controls and not by leaving out items, so the row keeps its geometry while the two are hidden.
juce::FlexBox& LoudnessGuiTab::getRowReferenceSpl()
{
    using namespace gui_tab_rows;
    auto* slider = getFloatControlOf(PLUGIN_PARAM_FLOAT_REFERENCE_SPL);
    auto* presets = getRangePresetComboBox(3);
    const int signal =
        loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2) : 0;
    const bool playing = loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL);
    // While a headphone signal plays, its own offset row takes the place of the level.
    const bool shown = !(playing && (signal == 3 || signal == 4));
    if (slider != nullptr)
    {
        styleSplSlider(*slider);
        slider->setVisible(shown);
    }
    if (presets != nullptr)
        presets->setVisible(shown);
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("Reference SPL", kLabelWidth));
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_REFERENCE_SPL, nullptr));
    row.items.add(itemOf(presets, kPresetComboWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowTargetSpl()
{
    using namespace gui_tab_rows;
    if (auto* slider = getFloatControlOf(PLUGIN_PARAM_FLOAT_TARGET_SPL))
        styleSplSlider(*slider);
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    auto label = getRowLabelItem("Target SPL", kLabelWidth);
    // A flex item holds a plain Component pointer, so the label has to be recovered by a cast. A
    // null result just skips the alignment. It is set each time because the mini page centres its
    // own "Target SPL" caption.
    if (auto* caption = dynamic_cast<juce::Label*>(label.associatedComponent))
        caption->setJustificationType(juce::Justification::centredLeft);
    row.items.add(label);
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_TARGET_SPL, nullptr));
    row.items.add(itemOf(getRangePresetComboBox(4), kPresetComboWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowQuelvanoRange()
{
    return getLabelledSliderRow("Quelvano range",
                                {PLUGIN_PARAM_FLOAT_QUELVANO_MIN, PLUGIN_PARAM_FLOAT_QUELVANO_MAX}, unitDB);
}

// Builds one label followed by a slider for each slot, in the order given. The sliders grow and
// share the width beside the label. A null suffix keeps the sliders' own suffixes.
juce::FlexBox& LoudnessGuiTab::getLabelledSliderRow(const char* label, std::initializer_list<int> slots,
                                                    const char* suffix)
{
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem(label, gui_tab_items::kLabelWidth));
    for (const int slot : slots)
        row.items.add(getRowSliderItem(slot, suffix));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowContourWeight()
{
    return getLabelledSliderRow("Contour weight", {PLUGIN_PARAM_FLOAT_CONTOUR_WEIGHT}, "%");
}

juce::FlexBox& LoudnessGuiTab::getRowOutputGain()
{
    return getLabelledSliderRow("Output gain", {PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2}, unitDB);
}

// Two label and slider pairs in one row, which is why it does not go through getLabelledSliderRow
// with its single label.
juce::FlexBox& LoudnessGuiTab::getRowAttackRelease()
{
    using namespace gui_tab_items;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("Attack", kLabelWidth));
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_ATTACK_MS, unitMs));
    row.items.add(getRowLabelItem("Release", kLabelWidth));
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_RELEASE_MS, unitMs));
    return row;
}

//==================================================================================================
// Loudness page rows

juce::FlexBox& LoudnessGuiTab::getRowLoudnessWindow(bool withWeighting)
{
    using namespace gui_tab_rows;
    // Without an engine the row is built as for type 0, so it still has its controls.
    const int type = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2) : 0;
    const int algorithm = LoudnessParams::getAlgorithmType(type);
    const bool linked = isLinkedLoudnessType(type);
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    if (auto* box = getLoudnessTypeComboBox())
    {
        // Combo box ids start at 1 because JUCE reserves 0 for no selection, so algorithm 0
        // selects id 1. No notification is sent: this shows the parameter and must not write it
        // back.
        box->setSelectedId(algorithm + 1, juce::dontSendNotification);
        box->setVisible(true);
    }
    row.items.add(growingItemOf(getLoudnessTypeComboBox()));
    // From optimization state 3 on the weighting box is left out, whatever the type or the caller
    // asks for.
    const bool analysed = loudness != nullptr && loudness->getOptimizationState() >= 3;
    if (withWeighting && !analysed && hasWeighting(type))
    {
        row.items.add(gap(kRowGap));
        row.items.add(itemOf(getIntControlOf(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2), kWeightingWidth));
    }
    if (auto* link = getChannelLinkButton())
    {
        // The button mirrors the type and is set silently for the same reason as the box: type 7
        // shows "<link>", type 0 shows "<link_off>".
        link->setToggleState(linked, juce::dontSendNotification);
        setIconText(*link, linked ? "<link>" : "<link_off>");
        link->setVisible(true);
    }
    row.items.add(gap(kRowGap));
    row.items.add(itemOf(getChannelLinkButton(), kIconButtonWidth));
    // Appends its items to the row passed in, so this call decides that they stand to the right of
    // the link button.
    setupWindowDuration(row, algorithm);
    // The reset button follows for algorithm 5 alone, at the end of the row.
    if (algorithm == 5)
        setupIntegratedResetButton(row);
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowAdaptiveGeneral()
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("General", kLabelWidth, "adaptive"));
    // A toggle without a control is skipped, since its width could not be measured. The growing
    // gap after the loop pushes the type box to the right edge.
    for (const int slot : {PLUGIN_PARAM_BOOL_ADAPTIVE_STARTUP, PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES})
        if (auto* toggle = getBoolControlOf(slot))
            row.items.add(itemOf(toggle, getToggleWidth(*toggle)).withMargin(marginStandard));
    row.items.add(growingGap().withMargin(marginStandard));
    row.items.add(
        itemOf(getIntControlOf(PLUGIN_PARAM_INT_ADAPTIVE_TYPE), kUnitComboWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowAdaptiveThreshold()
{
    using namespace gui_tab_rows;
    auto* slider = getFloatControlOf(PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD);
    if (slider != nullptr)
    {
        // Adaptive type 0 hides the slider but keeps its item, so the row and its label stay where
        // they are.
        const bool shown = loudness != nullptr && loudness->getInt(PLUGIN_PARAM_INT_ADAPTIVE_TYPE) != 0;
        slider->setVisible(shown);
        // The limiter shows the threshold in the unit of the current loudness type, so the suffix
        // is set again on each layout. The other products use dB throughout.
        if constexpr (RyxProduct::limiterBuild)
            slider->setTextValueSuffix(LoudnessParams::getWindowTypeUnit(
                loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2) : 0));
        else
            slider->setTextValueSuffix(unitDB);
    }
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("Threshold", kLabelWidth, "adaptive"));
    row.items.add(growingItemOf(slider).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowLookahead()
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("Look-ahead", kLabelWidth));
    // The second margin replaces the slider margin that getRowSliderItem has set.
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, unitMs).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowSplOffsetRange()
{
    return getLabelledSliderRow(
        "SPL offset range",
        {PLUGIN_PARAM_FLOAT_REFERENCE_OFFSET_MIN, PLUGIN_PARAM_FLOAT_REFERENCE_OFFSET_MAX}, unitDB);
}

//==================================================================================================
// Visualization page rows

juce::FlexBox& LoudnessGuiTab::getRowHistoryTime()
{
    using namespace gui_tab_rows;
    auto* units = getIntControlOf(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2);
    // The selected item of the box decides, not the parameter. The result is -1 when the box is
    // missing or nothing is selected, and the row then holds the unit item alone.
    const int k = units != nullptr ? units->getSelectedItemIndex() : -1;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    if (k >= 0 && k <= 3)
        row.items.add(getRowLabelItem("History time", kLabelWidth));
    // Each unit has a parameter of its own, so switching the unit changes which slider is shown
    // and does not convert a value.
    if (k == 0)
        row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH, " smp"));
    else if (k == 1)
        row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_SECS, " secs"));
    else if (k == 2)
        row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_MINS, " mins"));
    else if (k == 3)
    {
        // The beats length is a fraction made of two sliders, with the slash between them as a
        // label.
        row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_NUM, nullptr));
        row.items.add(getRowLabelItem("/ ", 0.0f, "history"));
        row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_DEN, nullptr));
    }
    row.items.add(itemOf(units, kUnitComboWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowVisualizerGeneral()
{
    using namespace gui_tab_rows;
    auto* mainView = getMainView();
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("General", kLabelWidth, ""));
    row.items.add(
        growingItemOf(getIntControlOf(PLUGIN_PARAM_INT_DELTA_FIELD_TYPE)).withMargin(marginStandard));
    // The bits per pixel control belongs to the main view, so a null pointer is passed on when
    // there is none.
    row.items.add(growingItemOf(mainView != nullptr ? mainView->getOwnControls().bitsPerPixel : nullptr)
                      .withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowBucketSize()
{
    return getLabelledSliderRow("Bucket size", {PLUGIN_PARAM_FLOAT_BUCKET_SIZE}, nullptr);
}

// Takes the first slot and uses the two after it, so the three parameters must be consecutive in
// the enum. Inserting one between them would put the wrong slider into the row.
juce::FlexBox& LoudnessGuiTab::getThreeSliderRow(const char* label, int firstSlot)
{
    return getLabelledSliderRow(label, {firstSlot, firstSlot + 1, firstSlot + 2}, nullptr);
}

juce::FlexBox& LoudnessGuiTab::getRowDeltaField()
{
    return getThreeSliderRow("Delta X,Y,T", PLUGIN_PARAM_FLOAT_DELTA_X);
}

juce::FlexBox& LoudnessGuiTab::getRowShaderParams()
{
    return getThreeSliderRow("Shader params", PLUGIN_PARAM_FLOAT_SHADER_PARAM1);
}

juce::FlexBox& LoudnessGuiTab::getRowPanelParams()
{
    return getThreeSliderRow("Panel params", PLUGIN_PARAM_FLOAT_PANEL_PARAM1);
}

juce::FlexBox& LoudnessGuiTab::getRowVisualizerToggles()
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    // The growing gap comes first and pushes the toggles to the right edge.
    row.items.add(growingGap().withMargin(marginStandard));
    // Sizes each toggle by its text and skips those that have no control, so a missing one leaves
    // no hole in the row.
    auto addToggle = [this, &row](int slot)
    {
        if (auto* toggle = getBoolControlOf(slot))
        {
            toggle->setVisible(true);
            row.items.add(itemOf(toggle, getToggleWidth(*toggle)).withMargin(marginStandard));
        }
    };
    if constexpr (RyxProduct::limiterBuild)
        addToggle(PLUGIN_PARAM_BOOL_BREATH);
    addToggle(PLUGIN_PARAM_BOOL_BAR_MODE);
    addToggle(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD);
    addToggle(PLUGIN_PARAM_BOOL_DELTA_FIELD);
    if constexpr (RyxProduct::limiterBuild)
        if (loudness == nullptr || !loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE))
            addToggle(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS);
    return row;
}

//==================================================================================================
// Theme and Update page rows

juce::FlexBox& LoudnessGuiTab::getRowColor(juce::Component* picker, int p1, int p2, int p3)
{
    using namespace gui_tab_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(itemOf(picker, kPickerWidth).withMargin(marginStandard));
    for (const int slot : {p1, p2, p3})
    {
        // The short channel name keeps the three labels apart; with a shared text they would be
        // one label that can stand in one place only.
        row.items.add(getRowLabelItem(colourChannelLabel(slot), kColourLabelWidth));
        row.items.add(getRowSliderItem(slot, nullptr));
    }
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowUpdateLogo()
{
    // The layout helper takes the logo by reference, so without a logo an empty row is returned
    // before the pointer is followed.
    if (getProductLogo() == nullptr)
        return flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    // The lambda lets the helper draw its boxes from this tab's cache. Its return type is written
    // out because a deduced one would drop the reference and hand over a copy of the cached box.
    return LoudnessUpdateAboutLayout::getRowUpdateLogo(
        [this]() -> juce::FlexBox& { return flexBoxCache.getFlexBox(juce::FlexBox::Direction::row); },
        *getProductLogo());
}
} // namespace ryx
