// The header button rows over the "Visualization" and "Contour" group title lines (beside the
// titles) and the contents of the tab pages' group boxes.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/contour/LoudnessContour.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTabItems.h>

namespace ryx
{
namespace gui_tab_groups
{
using namespace gui_tab_items;

/** Raised position of a header row over its group's title line, px. */
constexpr float kHeaderRowShift = -6.0f;
/** Width of the gain product's dynamics group and of its columns, px. */
constexpr float kDynamicsWidth = 108.0f;
// A group at its full 108 px keeps 92 px after getGroupContentArea takes 8 px from each side, so a
// 90 px column leaves 2 px for its margins. Change the two widths together.
constexpr float kDynamicsColumnWidth = 90.0f;
constexpr float kDividerHeight = 8.0f;
// The two minimum heights differ by 26 px, the share of one row. Beside the dynamics group the
// contour group holds two rows; below it, in modes 1 and 2, getGroupContour adds the target SPL
// row as a third.
constexpr float kContourMinHeightBeside = 74.0f;
constexpr float kContourMinHeightBelow = 100.0f;
constexpr float kGroupSpacer = 8.0f;
/** Gaps of the output-type row and the colour group, px. */
constexpr float kOutputTypeGap = 4.0f;
constexpr float kColorsSpacerHeight = 4.0f;

/** Histogram and combined raster displays of the limiter product. */
bool isLimiterHistogramRaster(int rasterType) noexcept
{
    // Types 1, 2, 5 and 6 give true; 0, 3, 4 and any other value give false.
    // setupVisualizerButtons takes both the hold toggle and the snapshot button from this one
    // test, so a new type added here gains both.
    return rasterType == 1 || rasterType == 2 || rasterType == 5 || rasterType == 6;
}
} // namespace gui_tab_groups

//==================================================================================================
// Header rows

juce::TextButton& LoudnessGuiTab::getHeaderButton(const char* iconTag, const char* suffix,
                                                  const char* tooltip,
                                                  void (LoudnessGuiTab::*trigger)(juce::Component*))
{
    // The suffix separates buttons that share an icon: the two "<settings>" buttons are requested
    // as "viz" and "dyn", so each gets its own tooltip and handler.
    auto& button = getTextButton(iconTag, suffix);
    button.setTooltip(tooltip);
    // The handler is assigned afresh at each layout and replaces the earlier one, so repeated
    // layouts do not stack calls. It captures the button by reference, so the button must outlive
    // this call. The trigger receives the button itself as its component argument.
    button.onClick = [this, &button, trigger] { (this->*trigger)(&button); };
    return button;
}

// Call this after the page column has been laid out, because both the title box and the final row
// position are read from the group's current bounds. The row must come from beginHeaderRow, since
// its first item is treated as the leading gap.
void LoudnessGuiTab::placeHeaderRow(juce::FlexBox& row, const char* groupName)
{
    auto& group = getGroup(groupName);
    // The group box and the row's controls overlap, so the box goes behind them to keep them
    // visible and clickable.
    group.toBack();
    // The row never covers the group's title: a centred title would lie under a row that
    // reaches the middle, so the title of a group with a header row stands at the left and
    // the row's leading gap keeps clear of it (the other items shrink when the row is wider).
    group.setTextLabelPosition(juce::Justification::left);
    // The row starts at the group's left edge, so the right edge of the title box can serve as a
    // width: a title ending at 90 px gives the gap a minimum of 98. With another look-and-feel
    // class the cast yields null and the gap keeps no minimum.
    if (auto* lookAndFeel = dynamic_cast<LoudnessLookAndFeel*>(&group.getLookAndFeel());
        lookAndFeel != nullptr && !row.items.isEmpty())
        row.items.getReference(0).minWidth =
            static_cast<float>(lookAndFeel->getGroupTitleBox(group).getRight()) + gui_tab_items::kHeaderGap;
    layoutGroupShifted(row, groupName, gui_tab_groups::kHeaderRowShift);
}

// Starts a right-aligned row. The growing gap has to stay the first item: it takes the free width,
// which pushes the controls to the right, and placeHeaderRow later writes the title clearance into
// item 0.
juce::FlexBox& LoudnessGuiTab::beginHeaderRow()
{
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    row.items.add(gui_tab_items::growingGap());
    return row;
}

// The gap follows the item instead of preceding it, so the last control also ends 8 px short of
// the group's right edge.
void LoudnessGuiTab::addHeaderItem(juce::FlexBox& row, juce::FlexItem item)
{
    row.items.add(item);
    row.items.add(gui_tab_items::gap(gui_tab_items::kHeaderGap));
}

// A slot without a control adds neither item nor gap, so the row closes up instead of showing a
// hole. This differs from itemOf, which turns null into an empty item of the same size.
void LoudnessGuiTab::addHeaderToggle(juce::FlexBox& row, int slot)
{
    if (auto* toggle = getBoolControlOf(slot))
        addHeaderItem(row, gui_tab_items::itemOf(toggle, getToggleWidth(*toggle)));
}

void LoudnessGuiTab::addHeaderComboBox(juce::FlexBox& row, juce::ComboBox* box)
{
    if (box != nullptr)
        addHeaderItem(row, getComboBoxItem(*box).withHeight(gui_tab_items::kItemHeight));
}

// Builds the row from left to right in the order of the calls. Controls depend on the product, the
// raster type and the current page, so setCurrentPageId must have run and the "Visualization"
// group must have its bounds. Without an engine the raster type counts as 0.
void LoudnessGuiTab::setupVisualizerButtons()
{
    using namespace gui_tab_groups;
    const int rasterType = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE) : 0;
    const bool onVisualizationPage = getCurrentPageId() == pageVisualization;
    auto& row = beginHeaderRow();
    // May be null when there is no main view or no box of kind 2; addHeaderComboBox then skips it.
    auto* visualRanges = getRangePresetComboBox(2);
    // Kept as a lambda so that the button is requested and wired up just for the raster types that
    // show it.
    auto snapshotButton = [this]
    {
        return itemOf(&getHeaderButton("<layers>", "viz", "Snapshot settings",
                                       &LoudnessGuiTab::triggerSnapshotsPopupMenu),
                      kIconButtonWidth);
    };

    if constexpr (RyxProduct::limiterBuild)
    {
        // With type 5 the hold toggle appears in this row on the main page but is left out on the
        // visualization page.
        if (!onVisualizationPage && isLimiterHistogramRaster(rasterType))
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD);
        // Types 2, 4 and 6 swap the range preset box for the two range toggles. On the main page
        // type 2 gives hold, both toggles, snapshot and settings; type 4 gives both toggles and
        // settings; type 0 gives the preset box and settings.
        if (rasterType == 2 || rasterType == 4 || rasterType == 6)
        {
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_RANGE_AUTO);
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_RANGE_PER_PANEL);
        }
        else
            addHeaderComboBox(row, visualRanges);
        if (isLimiterHistogramRaster(rasterType))
            addHeaderItem(row, snapshotButton());
    }
    else
    {
        // Outside the limiter product type 1 alone brings the hold toggle and the snapshot button,
        // so the limiter's wider test is not used here.
        if (!onVisualizationPage && rasterType == 1)
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD);
        addHeaderComboBox(row, visualRanges);
        addHeaderComboBox(row, getIntControlOf(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2));
        addHeaderItem(row, itemOf(&getHeaderButton("<graphic_eq>", "fft", "Spectrum settings",
                                                   &LoudnessGuiTab::triggerFFTPopupMenu),
                                  kIconButtonWidth));
        if (rasterType == 1)
            addHeaderItem(row, snapshotButton());
    }
    // Added last in both products, which keeps the settings button at the right end whatever comes
    // before it.
    addHeaderItem(row, itemOf(&getHeaderButton("<settings>", "viz", "Visualization settings",
                                               &LoudnessGuiTab::triggerVisualizerPopupMenu),
                              kIconButtonWidth));
    placeHeaderRow(row, "Visualization");
}

// Does nothing in the limiter product, whose main page has no contour group. In the other products
// it must follow layoutPageColumn, as placeHeaderRow needs the bounds of the named group.
void LoudnessGuiTab::setupContourButtons(const char* groupName)
{
    using namespace gui_tab_groups;
    if constexpr (RyxProduct::limiterBuild)
    {
        juce::ignoreUnused(groupName);
    }
    else
    {
        auto& row = beginHeaderRow();
        // The choice boxes take their host parameter's value again (the attachment's first update).
        auto addSyncedCombo = [this, &row](int slot)
        {
            // The box is placed first and then refreshed. Either step is skipped on its own when
            // the box, the component set or the attachment is missing.
            addHeaderComboBox(row, getIntControlOf(slot));
            if (guiComponents != nullptr)
                if (auto* attachment = guiComponents->getIntAttachment(slot))
                    attachment->sendInitialUpdate();
        };
        if constexpr (RyxProduct::miniMode)
        {
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_ADAPTIVE_SPL);
            addHeaderComboBox(row, getIntControlOf(PLUGIN_PARAM_INT_QUELVANO_MODE_V2));
            addSyncedCombo(PLUGIN_PARAM_INT_PHASE_MODE);
            addSyncedCombo(PLUGIN_PARAM_INT_SPL_CONTOUR_TYPE);
        }
        else
        {
            // Without an engine the type counts as 0, the same fallback that layoutPageMain uses
            // when it picks the rows of this group.
            const int contourType =
                loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE) : 0;
            addHeaderToggle(row, PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN);
            // The same isLevelDependentContour test decides in layoutPageMain whether the
            // reference SPL row is shown, so this toggle and that row appear and vanish together.
            // Keep both tests alike.
            if (isLevelDependentContour(contourType))
                addHeaderToggle(row, PLUGIN_PARAM_BOOL_ADAPTIVE_SPL);
            addSyncedCombo(PLUGIN_PARAM_INT_PHASE_MODE);
            addSyncedCombo(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE);
        }
        addHeaderItem(row, itemOf(&getHeaderButton("<settings>", "dyn", "Contour settings",
                                                   &LoudnessGuiTab::triggerContourPopupMenu),
                                  kIconButtonWidth));
        placeHeaderRow(row, groupName);
    }
}

//==================================================================================================
// Main page groups

juce::FlexBox& LoudnessGuiTab::getGroupPresets()
{
    return getColumnOfRows({&getRowPresets()});
}

juce::FlexBox& LoudnessGuiTab::getGroupChannelMode()
{
    return getColumnOfRows({&getRowChannelMode()});
}

// Three buttons of equal weight share what the two gaps leave: in a row 300 px wide each gets (300
// - 8) / 3, about 97 px. The loop expects getOutputTypeButton to accept 0, 1 and 2.
juce::FlexBox& LoudnessGuiTab::getGroupOutputType()
{
    using namespace gui_tab_groups;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    for (int type = 0; type < 3; ++type)
    {
        // Skipping type 0 puts gaps between the buttons and none at the row's left edge.
        if (type > 0)
            row.items.add(gap(kOutputTypeGap));
        row.items.add(growingItemOf(getOutputTypeButton(type)));
    }
    return getColumnOfRows({&row});
}

// Shows the group and returns an item for its cached box. It is the counterpart of
// getPageGroupItem with the standard margin, for groups nested in getGroupsMain.
juce::FlexItem LoudnessGuiTab::getGroupRowItem(const std::string& title)
{
    getGroup(title).setVisible(true);
    return juce::FlexItem(flexBoxCache.getGroupFlexBox(title)).withMargin(marginStandard);
}

// Arranges the three groups of the mini-mode product's main page. The test for modes 1 and 2 is
// repeated in getGroupContour and getGroupDynamics, and all three must agree: in these modes the
// contour group gets a third row while the dynamics group drops its Quelvano column. Without an
// engine the mode is 0.
juce::FlexBox& LoudnessGuiTab::getGroupsMain()
{
    using namespace gui_tab_groups;
    const int mode = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2) : 0;
    auto& result = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    if (mode == 1 || mode == 2)
    {
        // The contour group spans the full width below the plot and the dynamics group.
        auto& inner = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
        auto& top = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
        top.items.add(getGroupRowItem("Visualization").withFlex(1.0f));
        top.items.add(getGroupRowItem("Dynamics").withWidth(kDynamicsWidth));
        // The upper row is the growing part, so a taller window enlarges the plot and the dynamics
        // group while the contour group stays at its minimum.
        inner.items.add(juce::FlexItem(top).withFlex(1.0f));
        inner.items.add(juce::FlexItem().withHeight(kGroupSpacer));
        inner.items.add(getGroupRowItem("Contour").withMinHeight(kContourMinHeightBelow));
        result.items.add(juce::FlexItem(inner).withFlex(1.0f).withMargin(marginStandard));
    }
    else
    {
        // The dynamics group spans the full height at the right.
        auto& inner = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
        auto& left = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
        left.items.add(getGroupRowItem("Visualization").withFlex(1.0f));
        left.items.add(juce::FlexItem().withHeight(kGroupSpacer));
        left.items.add(getGroupRowItem("Contour").withMinHeight(kContourMinHeightBeside));
        // Only the left column grows in width; the dynamics group beside it keeps its 108 px, and
        // the row stretches it to the full height.
        inner.items.add(juce::FlexItem(left).withFlex(1.0f));
        inner.items.add(getGroupRowItem("Dynamics").withWidth(kDynamicsWidth));
        result.items.add(juce::FlexItem(inner).withFlex(1.0f).withMargin(marginStandard));
    }
    return result;
}

// Chooses the rows of the contour group. In mini mode the rows follow the mode and both flags are
// ignored. Otherwise contour type 0 gives two rows, output gain and attack/release; the flags put
// the weight row and the reference SPL row above them, for up to four.
juce::FlexBox& LoudnessGuiTab::getGroupContour(bool showContourWeight, bool showReferenceSpl)
{
    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    auto addRow = [this, &column](juce::FlexBox& row)
    { column.items.add(juce::FlexItem(row).withHeight(rowItemHeight).withMargin(marginStandard)); };
    if constexpr (RyxProduct::miniMode)
    {
        juce::ignoreUnused(showContourWeight, showReferenceSpl);
        const int mode = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2) : 0;
        addRow(getRowReferenceSpl());
        // This optional row is the reason for the larger minimum height that getGroupsMain uses in
        // the same two modes.
        if (mode == 1 || mode == 2)
            addRow(getRowTargetSpl());
        addRow(getRowQuelvanoRange());
    }
    else
    {
        if (showContourWeight)
            addRow(getRowContourWeight());
        if (showReferenceSpl)
            addRow(getRowReferenceSpl());
        addRow(getRowOutputGain());
        addRow(getRowAttackRelease());
    }
    return column;
}

// Stacks the vertical controls of the narrow dynamics group. The growing columns share the height
// that dividers and spacers leave: if 240 px remain, modes 1 and 2 give attack and release 120 px
// each, while the other modes give Quelvano, attack and release 80 px each.
juce::FlexBox& LoudnessGuiTab::getGroupDynamics()
{
    using namespace gui_tab_groups;
    const int mode = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2) : 0;
    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    column.alignItems = juce::FlexBox::AlignItems::flexEnd;
    // Width and margin are set here for all entries, so any width an entry brings along is
    // overwritten by 90 px.
    auto add = [this, &column](juce::FlexItem item)
    { column.items.add(item.withWidth(kDynamicsColumnWidth).withMargin(marginStandard)); };
    auto divider = [this, &add](const char* key)
    {
        // The dividers are group boxes that share one title, so the key is what tells them apart.
        // Two dividers in one layout must not use the same key.
        auto& group = getGroup("", key);
        group.setVisible(true);
        add(juce::FlexItem(group).withHeight(kDividerHeight));
    };
    // The item has no height of its own; the space it adds comes from its upper and lower margin.
    auto spacer = [&add] { add(juce::FlexItem().withHeight(0.0f)); };
    if (mode == 1 || mode == 2)
    {
        spacer();
        divider("quelvanoRight0");
        spacer();
        add(juce::FlexItem(getColumnAttackRelease(true)).withFlex(1.0f));
        divider("quelvanoRight1");
        spacer();
        add(juce::FlexItem(getColumnAttackRelease(false)).withFlex(1.0f));
        divider("quelvanoRight2");
        spacer();
    }
    else
    {
        add(juce::FlexItem(getColumnQuelvano()).withFlex(1.0f));
        divider("quelvanoRight0");
        spacer();
        add(juce::FlexItem(getColumnAttackRelease(true)).withFlex(1.0f));
        divider("quelvanoRight1");
        spacer();
        add(juce::FlexItem(getColumnAttackRelease(false)).withFlex(1.0f));
    }
    return column;
}

// Puts a centred caption of one row height above a control that takes the remaining height. The
// control may be null, as both callers pass on the result of getFloatControlOf unchecked.
juce::FlexBox& LoudnessGuiTab::getCaptionedColumn(juce::Label& caption, juce::Component* control)
{
    caption.setJustificationType(juce::Justification::centred);
    caption.setVisible(true);
    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    column.items.add(juce::FlexItem(flexBoxCache.getFlexBoxWith(&caption)).withHeight(rowItemHeight));
    column.items.add(juce::FlexItem(flexBoxCache.getFlexBoxWith(control)).withFlex(1.0f));
    return column;
}

juce::FlexBox& LoudnessGuiTab::getColumnQuelvano()
{
    // Runs before the slider is placed, so the range is up to date for this layout.
    updateQuelvanoRange();
    return getCaptionedColumn(getLabel("Quelvano", ""), getFloatControlOf(PLUGIN_PARAM_FLOAT_QUELVANO_V3));
}

// One builder serves both times: the flag selects the slot, and the slot supplies both the slider
// and the caption text. A missing slider skips the unit suffix, while the caption is still shown.
juce::FlexBox& LoudnessGuiTab::getColumnAttackRelease(bool attack)
{
    const int slot = attack ? PLUGIN_PARAM_FLOAT_ATTACK_MS : PLUGIN_PARAM_FLOAT_RELEASE_MS;
    auto* slider = getFloatControlOf(slot);
    if (slider != nullptr)
        slider->setTextValueSuffix(unitMs);
    return getCaptionedColumn(getLabel(juce::String::fromUTF8(PluginParams::getFloatParamLabel(slot)), ""),
                              slider);
}

//==================================================================================================
// Groups of the other pages

juce::FlexBox& LoudnessGuiTab::getGroupVisualizer()
{
    return getColumnOfRows({&getRowVisualizerGeneral(), &getRowBucketSize(), &getRowDeltaField(),
                            &getRowShaderParams(), &getRowPanelParams(), &getRowVisualizerToggles()});
}

juce::FlexBox& LoudnessGuiTab::getGroupColors()
{
    using namespace gui_tab_groups;
    auto* mainView = getMainView();
    // Without a main view a default set stands in, so the code below needs no further check. The
    // set is a local copy and picker refers to it, so picker must not be kept beyond this call.
    const auto controls = mainView != nullptr ? mainView->getOwnControls() : LoudnessMainView::Controls{};
    // The role indexes the array without a range check, so new rows must stay within the number of
    // pickers.
    auto picker = [&controls](int role) -> juce::Component*
    { return controls.colourPickers[static_cast<size_t>(role)]; };
    auto& schemes = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    schemes.items.add(growingItemOf(controls.theme).withMargin(marginStandard));
    schemes.items.add(itemOf(&getTextButton("<edit>", "theme"), kIconButtonWidth).withMargin(marginStandard));

    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    auto addRow = [this, &column](juce::FlexBox& row)
    { column.items.add(juce::FlexItem(row).withHeight(rowItemHeight).withMargin(marginStandard)); };
    addRow(schemes);
    // The margin adds to the 4 px, so the scheme row stands further from the pickers than they
    // stand from each other.
    column.items.add(juce::FlexItem().withHeight(kColorsSpacerHeight).withMargin(marginStandard));
    // Each row takes a picker and three neighbouring slots. The offsets + 1 and + 2 rely on the
    // parameter list keeping the three channels of a colour consecutive and in this order; a slot
    // inserted between them would bind the wrong control.
    addRow(getRowColor(picker(0), PLUGIN_PARAM_FLOAT_SOURCE_R, PLUGIN_PARAM_FLOAT_SOURCE_R + 1,
                       PLUGIN_PARAM_FLOAT_SOURCE_R + 2));
    addRow(getRowColor(picker(1), PLUGIN_PARAM_FLOAT_NORMAL_R, PLUGIN_PARAM_FLOAT_NORMAL_R + 1,
                       PLUGIN_PARAM_FLOAT_NORMAL_R + 2));
    addRow(getRowColor(picker(2), PLUGIN_PARAM_FLOAT_TARGET_R, PLUGIN_PARAM_FLOAT_TARGET_R + 1,
                       PLUGIN_PARAM_FLOAT_TARGET_R + 2));
    // This colour is addressed from its last slot backwards, which gives the same ascending run of
    // three as the rows above.
    addRow(getRowColor(picker(3), PLUGIN_PARAM_FLOAT_OUTPUT_B - 2, PLUGIN_PARAM_FLOAT_OUTPUT_B - 1,
                       PLUGIN_PARAM_FLOAT_OUTPUT_B));
    return column;
}

juce::FlexBox& LoudnessGuiTab::getGroupTextures()
{
    return getColumnOfRows({&getRowTexturesPanel(), &getRowTexturesMeter(), &getRowTexturesSlider(),
                            &getRowTexturesBackground()});
}

juce::FlexBox& LoudnessGuiTab::getGroupGeneral()
{
    return getColumnOfRows({&getRowBpm(), &getRowDither(), &getRowScale()});
}

juce::FlexBox& LoudnessGuiTab::getGroupLatency()
{
    // The limiter product adds its attack budget after the look-ahead budget.
    juce::FlexBox* attackBudget = nullptr;
    // The generic lambda makes tab a template parameter, so the discarded branch is not
    // instantiated and products without getRowAttackBudget still compile. In the plain member
    // function the call would have to compile everywhere.
    [&attackBudget](auto& tab)
    {
        if constexpr (RyxProduct::limiterBuild)
            attackBudget = &tab.getRowAttackBudget();
    }(*this);
    // Five rows here and four below match the two values of kLatencyHeight; a row added to one
    // list needs more height there.
    if (attackBudget != nullptr)
        return getColumnOfRows({&getRowBlocksize(), &getRowLookaheadBudget(), attackBudget,
                                &getRowDelayCompensation(), &getRowSettingsButtons()});
    return getColumnOfRows(
        {&getRowBlocksize(), &getRowLookaheadBudget(), &getRowDelayCompensation(), &getRowSettingsButtons()});
}
} // namespace ryx
