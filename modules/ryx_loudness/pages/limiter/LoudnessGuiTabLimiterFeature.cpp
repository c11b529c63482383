// The limiter product's part of the tab: the inspector laid over the bottom of the main page's
// plot (one stage at a time: a loudness stage, Gain & Response or Compensation), the stage-chip
// overlay that chooses the stage, and the attack-budget row of the settings page.

#include <ryx_loudness/pages/LoudnessGuiTabFeatures.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>
#include <ryx_loudness/pages/LoudnessGuiTabItems.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ryx
{
namespace limiter_inspector
{
constexpr float kRowHeight = 22.0f;
constexpr float kRowGap = 5.0f;
constexpr float kLabelWidth = 90.0f;
constexpr float kLabelGap = 4.0f;
constexpr float kSideWidth = 70.0f;
// Two rows and the gap between them: 22 + 5 + 22 = 49, so the link button spans the threshold and
// ceiling rows. Change it together with kRowHeight or kRowGap.
constexpr float kLinkBlockHeight = 49.0f;
constexpr float kOptionWidth = 140.0f;
constexpr int kTextBoxWidth = 92;
constexpr int kTextBoxHeight = 20;
constexpr float kPlotInset = 8.0f;
constexpr float kContentInset = 2.0f;
// Alpha of the title and of the labelled rows while the stage is disabled. The title stays the
// more readable of the two, so the chosen stage can still be told.
constexpr float kTitleDimmed = 0.55f;
constexpr float kRowsDimmed = 0.35f;
constexpr float kAttackBudgetLabelWidth = 130.0f;
constexpr float kAttackBudgetUnitsWidth = 250.0f;
constexpr const char* kSuffix = "limiterInspector";
// Indexed by the stage number itself, so the entries must keep the order of the algorithm
// constants. The on-screen order of the chips is a separate matter, held in stageRowOrder.
constexpr const char* kStageTitles[6] = {"Momentary", "Short-term", "RMS", "True Peak", "Peak", "Integrated"};

/** The stage's loudness window type: its algorithm, integrated (10) for the Integrated stage. */
int stageWindowType(int stage) noexcept
{
    return stage == LOUDNESS_ALGORITHM_INTEGRATED ? LOUDNESS_WINDOW_INTEGRATED : stage;
}

// Applied again on each layout, because the same slider objects are fetched from the tab each
// time. Null is accepted since the tab's control lookup can yield no slider.
void makeLinearWithTextBox(juce::Slider* slider)
{
    if (slider == nullptr)
        return;
    slider->setSliderStyle(juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, kTextBoxWidth, kTextBoxHeight);
}

// A null component gives a blank item of the same size, so a control that does not exist leaves a
// hole and the rest of the row keeps its place.
juce::FlexItem fixedItem(juce::Component* component, float width, float height = kRowHeight)
{
    return (component != nullptr ? juce::FlexItem(*component) : juce::FlexItem())
        .withWidth(width)
        .withHeight(height);
}

// Takes the width the fixed items of the row leave over. As in fixedItem, null still reserves the
// space.
juce::FlexItem growingItem(juce::Component* component, float height = kRowHeight)
{
    return (component != nullptr ? juce::FlexItem(*component) : juce::FlexItem())
        .withFlex(1.0f)
        .withHeight(height);
}

// Used along either axis: rows pass a width for the gap, columns pass width 0 and the gap as
// height.
juce::FlexItem spacer(float width, float height)
{
    return juce::FlexItem().withWidth(width).withHeight(height);
}

void setOpacity(juce::Component* component, float alpha)
{
    if (component != nullptr)
        component->setAlpha(alpha);
}

void show(juce::Component* component)
{
    if (component != nullptr)
        component->setVisible(true);
}
} // namespace limiter_inspector

// The callback captures this feature, so it is detached before the overlay is destroyed; nothing
// can then call back into a feature that is half torn down.
template <class Host> LoudnessGuiTabLimiterFeature<Host>::~LoudnessGuiTabLimiterFeature()
{
    if (chipOverlay != nullptr)
        chipOverlay->onChipSelected = nullptr;
    chipOverlay.reset();
}

// Returns to the state with no stage chosen (-1). Pass refresh as false when the caller lays the
// page out itself; the inspector's bounds stay as they were until that next layout.
template <class Host> void LoudnessGuiTabLimiterFeature<Host>::clearStageSelection(bool refresh)
{
    // With nothing chosen there is nothing to undo, and leaving here also spares the page refresh.
    if (selectedStage < 0)
        return;
    selectedStage = -1;
    limiterStageState.fill(0);
    if (chipOverlay != nullptr)
    {
        chipOverlay->setSelectedChip(-1);
        chipOverlay->repaint();
    }
    if (refresh)
        this->host().refreshMainViewPage();
}

//==================================================================================================
// Chip overlay

template <class Host> void LoudnessGuiTabLimiterFeature<Host>::ensureLimiterChipOverlay()
{
    // Runs at the start of each inspector layout and creates the overlay once, as soon as both the
    // main view and the plot exist. Until then it does nothing, and a later layout tries again.
    Host& tab = this->host();
    auto* plot = tab.getPlotArea();
    if (chipOverlay != nullptr || tab.getMainView() == nullptr || plot == nullptr)
        return;
    chipOverlay = std::make_unique<LoudnessLimiterChipComponent>(&tab);
    chipOverlay->onChipSelected = [this](int chip) { selectStageFromChip(chip); };
    chipOverlay->setVisible(true);
    // addChildComponent leaves the visible flag alone, which is why it is set beforehand. The plot
    // component becomes the parent but not the owner; chipOverlay keeps the ownership.
    plot->getPlotComponent().addChildComponent(*chipOverlay);
    chipOverlay->toFront(false);
}

// The chosen stage is stored before the page is refreshed, because the layout that follows reads
// selectedStage to decide which inspector to build. Choosing the current stage again changes
// nothing and does not close it.
template <class Host> void LoudnessGuiTabLimiterFeature<Host>::selectStageFromChip(int chip)
{
    if (chip == selectedStage)
        return;
    selectedStage = chip;
    Host& tab = this->host();
    auto* mainView = tab.getMainView();
    if (mainView == nullptr)
        return;
    // Chips 0 to 5 are loudness stages. The main view wants the place of the stage within
    // stageRowOrder, not its number: a stage standing third there gives position 2. Gain &
    // Response and Compensation have no such place and leave the tab index as it is.
    if (chip >= 0 && chip < 6)
    {
        const auto* order = LoudnessLimiterChipComponent::stageRowOrder;
        const int position = static_cast<int>(std::find(order, order + 6, chip) - order);
        mainView->setLimiterTabIndex(position, true);
    }
    mainView->refreshPage();
}

// Places the chips over the plot and returns the area left for the inspector, in the plot
// component's own coordinates. An empty result means there is no room or no limiter page, and
// layoutLimiterInspector then shows no inspector.
template <class Host> juce::Rectangle<float> LoudnessGuiTabLimiterFeature<Host>::layoutLimiterChipOverlay()
{
    Host& tab = this->host();
    auto* mainView = tab.getMainView();
    auto* plot = tab.getPlotArea();
    if (chipOverlay == nullptr || mainView == nullptr || plot == nullptr)
        return {};
    auto& visualization = plot->getPlotComponent();
    chipOverlay->setBounds(visualization.getLocalBounds());
    // On another page, or when the main view shows the visualization alone, the frame and the
    // inspector bounds are dropped too, so that nothing drawn from them lingers from the previous
    // layout.
    if (tab.getCurrentPageId() != Host::pageMainLimiter || mainView->isVisualizationOnly())
    {
        chipOverlay->clearFrame();
        chipOverlay->setVisible(false);
        inspectorBounds = {};
        return {};
    }
    const auto plotArea = plot->getVisualizationArea();
    // The overlay covers the plot component exactly, so its coordinates and those of the plot area
    // are the same and need no conversion.
    const auto area = chipOverlay->layoutRows(plotArea, plot->getAreaWithoutAxisLabels(plotArea));
    chipOverlay->setVisible(!area.isEmpty());
    chipOverlay->toFront(false);
    chipOverlay->repaintDrawnAreas();
    return area;
}

//==================================================================================================
// Inspector placement

template <class Host> juce::Rectangle<float> LoudnessGuiTabLimiterFeature<Host>::layoutLimiterInspector()
{
    using namespace limiter_inspector;
    // Order matters here: the overlay must exist before its chip is marked, and its rows must be
    // laid out before the remaining area is known. The controls are placed last, inside that area.
    Host& tab = this->host();
    ensureLimiterChipOverlay();
    juce::Rectangle<float> p;
    if (chipOverlay != nullptr && tab.getPlotArea() != nullptr)
    {
        // A stage number at or beyond chipCount has no chip to highlight, so the overlay is told
        // that none is selected, while selectedStage itself keeps its value.
        chipOverlay->setSelectedChip(
            selectedStage >= LoudnessLimiterChipComponent::chipCount ? -1 : selectedStage);
        p = layoutLimiterChipOverlay();
    }
    // Emptied first, so that each early return below reports an inspector that takes no space.
    inspectorBounds = {};
    if (chipOverlay == nullptr || tab.getMainView() == nullptr || p.isEmpty() || selectedStage < 0 ||
        selectedStage > stageCompensation)
        return inspectorBounds;
    // The plot inset comes off both sides: an area 400 wide leaves 384. The lower limit of 0 keeps
    // a tiny plot from giving a negative size, and the next check then gives up.
    const float w0 = std::max(p.getWidth() - 2.0f * kPlotInset, 0.0f);
    const float h0 = std::max(p.getHeight() - 2.0f * kPlotInset, 0.0f);
    if (w0 <= 0.0f || h0 <= 0.0f)
        return inspectorBounds;
    const float content = selectedStage == stageCompensation   ? compensationHeight
                          : selectedStage == stageGainResponse ? gainResponseHeight
                                                               : loudnessStageHeight;
    // The panel takes its content height but never more than the room available; when the plot is
    // low, the flex layout has to manage with less.
    const float h = std::min(h0, content);
    const float w = selectedStage == stageGainResponse ? std::min(w0, gainResponseMaxWidth) : w0;
    const float x = p.getX() + kPlotInset;
    // Aligns the panel to the bottom of the area. With p starting at 100 and 300 high, h0 is 284;
    // a content height of 160 gives y = 100 + 8 + 284 - 160 + 2 = 234, so the panel ends at 394, 6
    // pixels above the bottom of p.
    const float y = p.getY() + kPlotInset + h0 - h + 2.0f;
    // The controls are the main view's children; the plot lies at the main view's origin.
    const auto origin = tab.getPlotArea()->getPlotComponent().getPosition().toFloat();
    // Building the flex boxes also restyles and shows the controls, so this call does more than
    // move them. The content inset keeps the controls 2 pixels inside the panel's edge.
    getGroupLimiterInspector().performLayout(juce::Rectangle<float>(x + kContentInset, y + kContentInset,
                                                                    std::max(w - 2.0f * kContentInset, 0.0f),
                                                                    std::max(h - 2.0f * kContentInset, 0.0f))
                                                 .translated(origin.x, origin.y));
    // Kept in plot coordinates, without the translation applied to the controls above. Whoever
    // compares the two must add the plot component's position.
    inspectorBounds = {x, y, w, h};
    return inspectorBounds;
}

// Picks the builder for the chosen stage. Without a main view, GUI components or a valid stage it
// hands out an empty column, so the caller can lay out the result without a check.
template <class Host> juce::FlexBox& LoudnessGuiTabLimiterFeature<Host>::getGroupLimiterInspector()
{
    Host& tab = this->host();
    if (tab.getMainView() == nullptr || tab.guiComponents == nullptr || selectedStage < 0 ||
        selectedStage > stageCompensation)
        return tab.getFlexBoxCache().getFlexBox(juce::FlexBox::Direction::column);
    if (selectedStage == stageCompensation)
        return getCompensationInspector();
    if (selectedStage == stageGainResponse)
        return getGainResponseInspector();
    return getLoudnessStageInspector(selectedStage);
}

//==================================================================================================
// The stages

template <class Host> juce::FlexBox& LoudnessGuiTabLimiterFeature<Host>::getLoudnessStageInspector(int stage)
{
    using namespace limiter_inspector;
    // Called on each layout with the stage's number, 0 to 5. It both refreshes the controls from
    // the engine and arranges them; with no engine the stage counts as disabled and unlinked.
    Host& tab = this->host();
    Loudness* engine = tab.loudness;
    // A FlexItem made from a FlexBox refers to that box and does not copy it. The nested boxes
    // therefore come from the cache rather than from local variables, which would be gone by the
    // time performLayout runs.
    auto& cache = tab.getFlexBoxCache();
    const bool enabled = engine != nullptr && engine->getBool(LoudnessParams::getEnableParam(stage));
    const bool thresholdLinked =
        engine != nullptr && engine->getBool(LoudnessParams::getThresholdLinkParam(stage));
    const bool channelLinked =
        engine != nullptr && engine->getBool(LoudnessParams::getChannelLinkParam(stage));
    const juce::String unit = LoudnessParams::getWindowTypeUnit(stageWindowType(stage));
    const float rowsAlpha = enabled ? 1.0f : kRowsDimmed;

    auto* threshold = tab.getFloatControlOf(LoudnessParams::getLimiterThresholdParam(stage));
    auto* ceiling = tab.getFloatControlOf(LoudnessParams::getLimiterCeilingParam(stage));
    auto* attack = tab.getFloatControlOf(LoudnessParams::getLimiterAttackParam(stage));
    auto* lookahead = tab.getFloatControlOf(LoudnessParams::getLimiterLookaheadParam(stage));
    // Threshold and ceiling get just their look and unit here. Attack and look-ahead, below, also
    // take their range and value from the engine.
    for (auto* slider : {threshold, ceiling})
        if (slider != nullptr)
        {
            makeLinearWithTextBox(slider);
            slider->setTextValueSuffix(unit);
        }
    for (auto* slider : {attack, lookahead})
    {
        if (slider == nullptr || engine == nullptr)
            continue;
        const int parameter = slider == attack ? LoudnessParams::getLimiterAttackParam(stage)
                                               : LoudnessParams::getLimiterLookaheadParam(stage);
        float minimum = 0.0f, maximum = 0.0f;
        // The range must be set before the value, since a slider clamps to its current range: a
        // value of 8 set while the maximum is still 5 would end up as 5. An empty or unknown range
        // leaves the slider's own one in place.
        if (engine->getFloatRange(parameter, minimum, maximum) && maximum > minimum)
            slider->setRange(minimum, maximum, slider->getInterval());
        // No notification is sent, because the value comes from the engine and this refresh must
        // not be taken for a user's edit.
        slider->setValue(engine->getFloat(parameter), juce::dontSendNotification);
        makeLinearWithTextBox(slider);
        slider->setTextValueSuffix(" ms");
    }
    // While the threshold link is on, the ceiling is not for the user to set, so its slider is
    // disabled rather than hidden.
    if (ceiling != nullptr)
        ceiling->setEnabled(!thresholdLinked);
    // The attack slider can be used only with an attack budget above zero; without an engine it is
    // disabled as well.
    if (attack != nullptr)
        attack->setEnabled(engine != nullptr && engine->getAttackBudget() > 0);

    // Builds label, gap and slider, and returns the row itself so that the caller can append a
    // side item. The alpha is set in both cases, 1.0 or 0.35, because a control dimmed earlier
    // must recover when its stage is enabled again.
    const auto labelledRow = [&](const char* text, juce::Component* control) -> juce::FlexBox&
    {
        auto& label = tab.getLabel(text, kSuffix);
        label.setJustificationType(juce::Justification::centredLeft);
        show(&label);
        show(control);
        setOpacity(&label, rowsAlpha);
        setOpacity(control, rowsAlpha);
        auto& row = cache.getFlexBox(juce::FlexBox::Direction::row);
        row.items.add(fixedItem(&label, kLabelWidth));
        row.items.add(spacer(kLabelGap, kRowHeight));
        row.items.add(growingItem(control));
        return row;
    };

    // From top to bottom the column needs 22 + 5 + 49 + 5 + 22 + 5 + 22 = 130 pixels, plus the
    // content inset on both sides. Adding a row here means checking loudnessStageHeight too.
    auto& column = cache.getFlexBox(juce::FlexBox::Direction::column);

    // Title
    auto& title = tab.getLabel("LimiterInspectorTitle", kSuffix);
    // One label, fetched under a fixed key, serves all the loudness stages; its text is replaced
    // for each.
    title.setText(kStageTitles[stage], juce::dontSendNotification);
    title.setJustificationType(juce::Justification::centredLeft);
    title.setAlpha(enabled ? 1.0f : kTitleDimmed);
    show(&title);
    auto& titleRow = cache.getFlexBox(juce::FlexBox::Direction::row);
    titleRow.items.add(fixedItem(&title, kLabelWidth));
    titleRow.items.add(juce::FlexItem().withFlex(1.0f).withHeight(kRowHeight));
    column.items.add(juce::FlexItem(titleRow).withHeight(kRowHeight));
    column.items.add(spacer(0.0f, kRowGap));

    // Threshold and ceiling beside the threshold link
    auto& levels = cache.getFlexBox(juce::FlexBox::Direction::column);
    levels.items.add(juce::FlexItem(labelledRow("Threshold", threshold)).withHeight(kRowHeight));
    levels.items.add(spacer(0.0f, kRowGap));
    levels.items.add(juce::FlexItem(labelledRow("Ceiling", ceiling)).withHeight(kRowHeight));
    // The toggle state is set without notification, so showing the engine's link state does not
    // count as a click.
    auto* link = tab.getBoolControlOf(LoudnessParams::getThresholdLinkParam(stage));
    if (link != nullptr)
    {
        link->setButtonText("Link");
        link->setToggleState(thresholdLinked, juce::dontSendNotification);
        link->setTooltip(PluginParams::getBoolParamDescription(LoudnessParams::getThresholdLinkParam(stage)));
        show(link);
    }
    // The link sits beside both rows in a side column of 70 pixels, as wide as the side items of
    // the rows below. At a width of 400, all four sliders thus get 400 - 70 - 90 - 4 = 236 pixels
    // and line up.
    auto& block = cache.getFlexBox(juce::FlexBox::Direction::row);
    block.items.add(juce::FlexItem(levels).withFlex(1.0f).withHeight(kLinkBlockHeight));
    block.items.add(fixedItem(link, kSideWidth, kLinkBlockHeight));
    column.items.add(juce::FlexItem(block).withHeight(kLinkBlockHeight));
    column.items.add(spacer(0.0f, kRowGap));

    // Attack with the channel link
    // The stage's channel-link button as the tab's setup made it (tooltip and click there).
    auto& channelLink = tab.getIconButton(
        juce::String::fromUTF8(PluginParams::getBoolParamLabel(LoudnessParams::getChannelLinkParam(stage))),
        "<link_off>", "channel");
    // The button is looked up with the "<link_off>" text whatever the state, since that text is
    // part of what identifies it; the icon that shows the real state is set afterwards.
    Host::setIconText(channelLink, channelLinked ? "<link>" : "<link_off>");
    show(&channelLink);
    auto& attackRow = labelledRow("Attack", attack);
    attackRow.items.add(fixedItem(&channelLink, kSideWidth));
    column.items.add(juce::FlexItem(attackRow).withHeight(kRowHeight));
    column.items.add(spacer(0.0f, kRowGap));

    // Look-ahead with the window-duration or reset button
    auto& lookaheadRow = labelledRow("Lookahead", lookahead);
    struct WindowButton
    {
        const char* suffix;
        const char* tooltip;
        const char* label;
        int parameter;
    };
    // Indexed by stage number, so the entries follow Momentary, Short-term, RMS. All three buttons
    // carry the same "<timer>" text, and it is the suffix that tells them apart.
    static constexpr WindowButton windowButtons[3] = {
        {"limiterMomentaryTimer", "Set momentary window duration", "Momentary window duration",
         PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS},
        {"limiterShortTermTimer", "Set short-term window duration", "Short-term window duration",
         PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS},
        {"limiterRMSTimer", "Set RMS window duration", "RMS window duration",
         PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS},
    };
    // The side buttons work only while the optimization state is 0. This is read at layout time,
    // so a change of state shows once the page is laid out again.
    const bool idle = engine != nullptr && engine->getOptimizationState() == 0;
    if (stage <= LOUDNESS_ALGORITHM_RMS)
    {
        const auto& entry = windowButtons[stage];
        auto& button = tab.getTextButton("<timer>", entry.suffix);
        button.setTooltip(entry.tooltip);
        button.setEnabled(idle);
        const int parameter = entry.parameter;
        const char* labelText = entry.label;
        // The handler is replaced on each layout. It refers to the button that holds it, and looks
        // the duration slider up at the click, so a slider that does not exist means no popup.
        button.onClick = [&tab, &button, parameter, labelText]
        {
            if (auto* slider = tab.getFloatControlOf(parameter))
                tab.showSliderPopup(*slider, tab.getLabel(labelText, "limiterWindow"), " ms", &button);
        };
        show(&button);
        lookaheadRow.items.add(fixedItem(&button, kSideWidth));
    }
    else if (stage == LOUDNESS_ALGORITHM_INTEGRATED)
    {
        auto& button = tab.getTextButton("<reset>", "limiterIntegratedReset");
        button.setTooltip("Reset integrated loudness");
        button.setEnabled(idle);
        button.onClick = [&tab]
        {
            // The engine is read from the tab at the click instead of being captured at layout
            // time, as the tab's pointer may have changed or become null since.
            Loudness* target = tab.loudness;
            if (target == nullptr)
                return;
            // The measurements are reset whether or not a plot is shown; the limiter history is
            // cleared just when the main view has a visualization.
            target->resetMeasurements();
            auto* mainView = tab.getMainView();
            if (mainView == nullptr || !mainView->hasVisualization())
                return;
            // The history mutex is held for the whole clearing, so that other users of the history
            // that take the same lock do not see it half cleared.
            const std::lock_guard<std::mutex> lock(target->getHistoryMutex());
            target->withLimiterHistory([](auto& history) { history.clearValues(); });
        };
        show(&button);
        lookaheadRow.items.add(fixedItem(&button, kSideWidth));
    }
    else
        lookaheadRow.items.add(spacer(kSideWidth, kRowHeight));
    column.items.add(juce::FlexItem(lookaheadRow).withHeight(kRowHeight));
    return column;
}

template <class Host> juce::FlexBox& LoudnessGuiTabLimiterFeature<Host>::getGainResponseInspector()
{
    using namespace limiter_inspector;
    // Four groups side by side: input gain, release, rate and output gain. Their flex values 1, 2,
    // 1.5 and 1 add up to 5.5, so a width of 550 splits into 100, 200, 150 and 100. Of the height
    // of 112, the label or choice box takes 22 and the controls keep 90.
    Host& tab = this->host();
    auto& cache = tab.getFlexBoxCache();
    auto& row = cache.getFlexBox(juce::FlexBox::Direction::row);

    const auto gainGroup = [&](int parameter) -> juce::FlexBox&
    {
        auto& label =
            tab.getLabel(juce::String::fromUTF8(PluginParams::getFloatParamLabel(parameter)), kSuffix);
        label.setJustificationType(juce::Justification::centred);
        show(&label);
        auto* control = tab.getFloatControlOf(parameter);
        if (control != nullptr)
            control->setTextValueSuffix(" dB");
        show(control);
        auto& group = cache.getFlexBox(juce::FlexBox::Direction::column);
        group.items.add(juce::FlexItem(label).withHeight(kRowHeight));
        group.items.add(control != nullptr ? juce::FlexItem(*control).withFlex(1.0f)
                                           : juce::FlexItem().withFlex(1.0f));
        return group;
    };
    // Lays the given parameters out in equal shares. A null suffix leaves the slider's text suffix
    // untouched, and the gap is added between controls, not before the first.
    const auto controlsRow = [&](std::initializer_list<int> slots, const char* suffix,
                                 float gapWidth) -> juce::FlexBox&
    {
        auto& controls = cache.getFlexBox(juce::FlexBox::Direction::row);
        bool first = true;
        for (const int slot : slots)
        {
            if (!first && gapWidth > 0.0f)
                controls.items.add(juce::FlexItem().withWidth(gapWidth));
            first = false;
            auto* control = tab.getFloatControlOf(slot);
            if (control != nullptr && suffix != nullptr)
                control->setTextValueSuffix(suffix);
            show(control);
            controls.items.add(control != nullptr ? juce::FlexItem(*control).withFlex(1.0f)
                                                  : juce::FlexItem().withFlex(1.0f));
        }
        return controls;
    };
    const auto choiceGroup = [&](int choiceSlot, juce::FlexBox& below) -> juce::FlexBox&
    {
        auto* box = tab.getIntControlOf(choiceSlot);
        show(box);
        auto& group = cache.getFlexBox(juce::FlexBox::Direction::column);
        group.items.add(box != nullptr ? juce::FlexItem(*box).withHeight(kRowHeight)
                                       : juce::FlexItem().withHeight(kRowHeight));
        group.items.add(juce::FlexItem(below).withFlex(1.0f));
        return group;
    };

    // The selected unit decides which pair of release sliders is shown: 0 samples, 1 milliseconds,
    // 2 a beat fraction, 3 percent of the look-ahead. These numbers are positions in the choice
    // box, so reordering its items means reordering the branches.
    auto* units = tab.getIntControlOf(PLUGIN_PARAM_INT_RELEASE_UNITS);
    const int unit = units != nullptr ? units->getSelectedItemIndex() : -1;
    // Each branch sets the pointer. The last one, for no box or no selection (-1), supplies an
    // empty row, so the dereference further down is valid and the neighbouring groups keep their
    // widths.
    juce::FlexBox* release = nullptr;
    if (unit == 0)
        release = &controlsRow({PLUGIN_PARAM_FLOAT_RELEASE, PLUGIN_PARAM_FLOAT_RELEASE_HOLD}, " smp", 0.0f);
    else if (unit == 1)
        release =
            &controlsRow({PLUGIN_PARAM_FLOAT_RELEASE_MS, PLUGIN_PARAM_FLOAT_RELEASE_HOLD_MS}, " ms", 0.0f);
    else if (unit == 2)
        release = &controlsRow({PLUGIN_PARAM_FLOAT_RELEASE_BEATS_NUM, PLUGIN_PARAM_FLOAT_RELEASE_BEATS_DEN},
                               nullptr, 4.0f);
    else if (unit == 3)
        release = &controlsRow(
            {PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT, PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT},
            "%", 0.0f);
    else
        release = &cache.getFlexBox(juce::FlexBox::Direction::row);

    if (auto* attackRate = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_ATTACK_RATE))
        attackRate->setTextValueSuffix(" dB/s");
    auto& rate = controlsRow({PLUGIN_PARAM_FLOAT_RELEASE_RATE}, " dB/s", 0.0f);

    row.items.add(
        juce::FlexItem(gainGroup(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2)).withFlex(1.0f).withHeight(112.0f));
    row.items.add(juce::FlexItem(choiceGroup(PLUGIN_PARAM_INT_RELEASE_UNITS, *release))
                      .withFlex(2.0f)
                      .withHeight(112.0f));
    row.items.add(
        juce::FlexItem(choiceGroup(PLUGIN_PARAM_INT_RATE_MODE, rate)).withFlex(1.5f).withHeight(112.0f));
    row.items.add(
        juce::FlexItem(gainGroup(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2)).withFlex(1.0f).withHeight(112.0f));
    return row;
}

template <class Host> juce::FlexBox& LoudnessGuiTabLimiterFeature<Host>::getCompensationInspector()
{
    using namespace limiter_inspector;
    // Two rows of 22 with a gap of 5, 49 pixels in all: the target with its mode, and the gain
    // correction with the learn button. Both end in a fixed item of 140, so the two sliders line
    // up.
    Host& tab = this->host();
    Loudness* engine = tab.loudness;
    auto& cache = tab.getFlexBoxCache();
    const bool learning = engine != nullptr && engine->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN);

    const auto labelOf = [&](const char* text) -> juce::Label&
    {
        auto& label = tab.getLabel(text, kSuffix);
        label.setJustificationType(juce::Justification::centredLeft);
        label.setAlpha(1.0f);
        show(&label);
        return label;
    };

    auto* target = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS);
    if (target != nullptr)
    {
        makeLinearWithTextBox(target);
        target->setTextValueSuffix(" LUFS");
        target->setTooltip(
            "Compensation target loudness. Sets the Limiter loudness target used by compensation "
            "learning.");
        show(target);
    }
    auto* mode = tab.getIntControlOf(PLUGIN_PARAM_INT_COMPENSATION_MODE);
    if (mode != nullptr)
    {
        mode->setTooltip(
            "Compensation mode. Selects whether Limiter compensation learning follows global average "
            "output or integrated output.");
        show(mode);
    }
    auto& targetRow = cache.getFlexBox(juce::FlexBox::Direction::row);
    targetRow.items.add(fixedItem(&labelOf("Target"), kLabelWidth));
    targetRow.items.add(spacer(kLabelGap, kRowHeight));
    targetRow.items.add(growingItem(target));
    targetRow.items.add(fixedItem(mode, kOptionWidth));

    // Fetched before the gain slider is set up, because the slider's change handler refers to this
    // button.
    auto& button = tab.getTextButton("Learn", "limiterCompensationAction");
    show(&button);
    auto* gain = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
    if (gain != nullptr)
    {
        makeLinearWithTextBox(gain);
        gain->setTextValueSuffix(" dB");
        gain->getProperties().set("textboxOnly", true);
        gain->setTooltip(
            "Compensation gain correction. Applies an additive gain delta after loudness limiting and "
            "before Peak/True Peak limiting.");
        // The learn state is read from the engine whenever the text is made, not taken from the
        // learning flag above, so the number follows learning that starts or stops between two
        // layouts.
        gain->textFromValueFunction = [&tab](double value)
        {
            const Loudness* shown = tab.loudness;
            const bool on = shown != nullptr && shown->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN);
            return getCompensationGainText(value, on,
                                           on ? shown->getDisplayedCompensationGainDeltaDb() : 0.0f);
        };
        // The slider's present value is passed along as the fallback, so text without a number
        // leaves the gain as it was.
        gain->valueFromTextFunction = [gain](const juce::String& text)
        { return getCompensationGainValue(text, gain->getValue()); };
        gain->onValueChange = [&tab, &button] { tab.syncCompensationActionButton(button); };
        // While learning runs, the text shows the engine's gain instead of the slider's value, so
        // editing is blocked.
        gain->setEnabled(!learning);
        // Assigning the text functions does not rewrite the text already shown; this does.
        gain->updateText();
        show(gain);
    }
    tab.syncCompensationActionButton(button);
    auto& gainRow = cache.getFlexBox(juce::FlexBox::Direction::row);
    gainRow.items.add(fixedItem(&labelOf("Compensation"), kLabelWidth));
    gainRow.items.add(spacer(kLabelGap, kRowHeight));
    gainRow.items.add(growingItem(gain));
    gainRow.items.add(fixedItem(&button, kOptionWidth));

    auto& column = cache.getFlexBox(juce::FlexBox::Direction::column);
    column.items.add(juce::FlexItem(targetRow).withHeight(kRowHeight));
    column.items.add(spacer(0.0f, kRowGap));
    column.items.add(juce::FlexItem(gainRow).withHeight(kRowHeight));
    return column;
}

// The number without its unit, which the slider adds as its suffix. Learning shows the engine's
// displayed gain, otherwise the slider's value counts. Anything closer to zero than 0.01 becomes
// plain zero, so -0.004 reads "0.00" and not "-0.00", while -0.014 reads "-0.01".
template <class Host>
juce::String LoudnessGuiTabLimiterFeature<Host>::getCompensationGainText(double value, bool learning,
                                                                         float displayed)
{
    double shown = learning ? static_cast<double>(displayed) : value;
    if (std::abs(shown) < 0.01)
        shown = 0.0;
    return juce::String(shown, 2);
}

// Drops everything but digits, point and minus before parsing, so "-3.5 dB" becomes "-3.5" and
// gives -3.5. Text with no digit, such as "abc" or an empty box, returns current.
template <class Host>
double LoudnessGuiTabLimiterFeature<Host>::getCompensationGainValue(const juce::String& text, double current)
{
    const auto kept = text.retainCharacters("0123456789.-");
    // What remains must hold a digit to be a number ("-" or "." alone is none).
    if (!kept.containsAnyOf("0123456789"))
        return current;
    return kept.getDoubleValue();
}

//==================================================================================================
// Settings page

template <class Host> juce::FlexBox& LoudnessGuiTabLimiterFeature<Host>::getRowAttackBudget()
{
    using namespace limiter_inspector;
    // The unit box decides what stands before it: 0 a plain number, 1 milliseconds, 2 a beat
    // fraction of two sliders. With no selection just the box remains, so a unit can still be
    // picked.
    Host& tab = this->host();
    auto& cache = tab.getFlexBoxCache();
    auto& row = cache.getFlexBox(juce::FlexBox::Direction::row);
    auto* units = tab.getIntControlOf(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS);
    const int index = units != nullptr ? units->getSelectedItemIndex() : -1;
    // A lambda, so that the label is fetched and shown only in the branches that use it.
    const auto labelItem = [&]
    {
        auto& label = tab.getLabel("Attack budget", "attack-budget-row");
        show(&label);
        return fixedItem(&label, kAttackBudgetLabelWidth).withMargin(tab.marginStandard);
    };
    const auto sliderItem = [&](int slot, const char* suffix)
    {
        auto* slider = tab.getFloatControlOf(slot);
        if (slider != nullptr && suffix != nullptr)
            slider->setTextValueSuffix(suffix);
        show(slider);
        return growingItem(slider).withMargin(tab.marginSlider);
    };
    if (index == 1)
    {
        row.items.add(labelItem());
        row.items.add(sliderItem(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_MS, " ms"));
    }
    else if (index == 2)
    {
        row.items.add(labelItem());
        row.items.add(sliderItem(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_NUM, nullptr));
        // Fetched under the same text and suffix as the flex item below, in order to make the
        // label visible; the item takes care of its place.
        auto& slash = tab.getLabel("/ ", "attack-budget");
        show(&slash);
        row.items.add(tab.getLabelFlexItem("/ ", 0.0f, "attack-budget")
                          .withHeight(kRowHeight)
                          .withMargin(tab.marginStandard));
        row.items.add(sliderItem(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_DEN, nullptr));
    }
    else if (index == 0)
    {
        row.items.add(labelItem());
        if (auto* slider = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET))
        {
            // The factory's own number text.
            slider->textFromValueFunction = nullptr;
            // Needed because clearing the function alone leaves the old text in the box.
            slider->updateText();
        }
        row.items.add(sliderItem(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, nullptr));
    }
    show(units);
    row.items.add(fixedItem(units, kAttackBudgetUnitsWidth).withMargin(tab.marginStandard));
    return row;
}

// The member functions are defined in this source file, so the template has to be instantiated
// here for other sources to link against it. A further host type would need its own line, placed
// after all the definitions.
template class LoudnessGuiTabLimiterFeature<LoudnessGuiTab>;
} // namespace ryx
