// The limiter's stage chips and inspector on the main page: where the chip rows and the
// inspector lie, what a click on a chip (its label part, its switch zone, the gaps between
// chips) reaches, which chips are lit, the inspector's sizes per stage and its control rules,
// and that both are gone off the main page.

#include "pages/LimiterGuiTestSupport.h"

#include <ryx_loudness/pages/LoudnessGuiPlotArea.h>

using namespace ryx;
using namespace ryx::test;

namespace
{
using LimiterTabFeature = LoudnessGuiTabLimiterFeature<LoudnessGuiTab>;
using Chips = LoudnessLimiterChipComponent;

/** Lays the inspector out for a stage over a plot area of the given size (at 20, 60). */
juce::Rectangle<float> inspectorFor(LimiterPageRig& page, int stage, float width, float height)
{
    auto& view = page.view();
    // The stage is written straight into the view instead of being clicked, so a test can also lay
    // out values that no chip stands for, such as -1 or 8.
    view.selectedStage = stage;
    auto* plot = view.getPlotArea();
    // This is EXPECT and not ASSERT because a gtest ASSERT returns without a value, which does not
    // compile in a function that returns a rectangle.
    EXPECT_NE(plot, nullptr);
    plot->setVisualizationArea({20.0f, 60.0f, width, height});
    return view.layoutLimiterInspector();
}
} // namespace

// Derives the expected rectangles from the plot's own areas instead of fixed pixels, so the checks
// hold for whatever size the rig gives the plot.
TEST_F(PagesTest, ChipRowsLieAboveAndBelowThePlotInTheStageOrder)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& chips = page.chips();
    auto* plot = view.getPlotArea();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(chips.getParentComponent(), &plot->getPlotComponent());
    EXPECT_EQ(chips.getBounds(), plot->getPlotComponent().getLocalBounds());
    EXPECT_TRUE(chips.isVisible());

    // Two areas are mixed below: `a`, without the axis labels, gives the rows their left edge and
    // width, while `r` gives their vertical place.
    const auto r = plot->getVisualizationArea();
    const auto a = plot->getAreaWithoutAxisLabels(r);
    ASSERT_FALSE(r.isEmpty());
    // A row 22 high that starts 27 above the plot ends 5 above it, which mirrors the extra row
    // starting 5 below the plot's bottom.
    EXPECT_EQ(chips.getStageRowBounds(),
              juce::Rectangle<float>(a.getX() + 4, r.getY() - 27, a.getWidth() - 8, 22));
    EXPECT_EQ(chips.getExtraRowBounds(),
              juce::Rectangle<float>(a.getX() + 4, r.getBottom() + 5, a.getWidth() - 8, 22));
    EXPECT_EQ(chips.getFrameBounds(),
              juce::Rectangle<float>(a.getX() + 4, a.getY() + 4, a.getWidth() - 8, a.getHeight() - 8));

    std::vector<int> ids;
    for (const auto& chip : chips.getChips(true))
    {
        ids.push_back(chip.id);
        EXPECT_TRUE(chip.stageChip);
    }
    // Ids come in display order, not ascending. They are the algorithm numbers that the engine's
    // getEnable and setEnable take, so the leftmost chip stands for algorithm 5.
    EXPECT_EQ(ids, (std::vector<int>{5, 1, 0, 2, 4, 3}));
    const auto extra = chips.getChips(false);
    // Must stop the test on a wrong count, since the next lines index both entries.
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra[0].label, "Gain & Response");
    EXPECT_EQ(extra[1].label, "Compensation");
    EXPECT_EQ(chips.getChips(true)[0].label, LoudnessParams::getWindowTypeText(LOUDNESS_WINDOW_INTEGRATED));
}

// Walks the stage chips by position, then the two extra chips, checking the state straight after
// each click with no message pumping between. Selection therefore has to be complete when the
// click returns.
TEST_F(PagesTest, ChipClicksSelectTheStageAndASecondClickDeselects)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    // All stages start switched on, so a click that landed in a switch zone by mistake would show
    // up below as a stage gone off.
    for (int algorithm = 0; algorithm < 6; ++algorithm)
        engine.setEnable(algorithm, true);
    view.refreshPage();
    for (int position = 0; position < 6; ++position)
    {
        // Position and id differ: position 0 carries id 5, position 5 carries id 3. The click
        // needs the position, the selection reports the id.
        const int id = Chips::stageRowOrder[position];
        SCOPED_TRACE(testing::Message() << "chip " << id);
        page.click(page.chipCentre(true, position));
        EXPECT_EQ(view.selectedStage, id);
        EXPECT_EQ(page.chips().getSelectedChip(), id);
        // The tab index counts positions, so after the first click selectedStage is 5 while the
        // tab index is 0.
        EXPECT_EQ(view.m_limiterTabIndex, position) << "the stage tab follows";
        EXPECT_FALSE(view.inspectorBounds.isEmpty());
        EXPECT_TRUE(engine.getEnable(id)) << "a click on the label part does not switch";
    }
    // These chips have ids 6 and 7 and lie in the extra row, so they change the selection without
    // having a stage tab of their own.
    for (const int id : {Chips::chipGainResponse, Chips::chipCompensation})
    {
        page.clickChip(id);
        EXPECT_EQ(view.selectedStage, id);
        EXPECT_FALSE(view.inspectorBounds.isEmpty());
    }
    // The same chip again: nothing inspected; the stage tab stays where it was.
    page.clickChip(Chips::chipCompensation);
    EXPECT_EQ(view.selectedStage, -1);
    EXPECT_EQ(page.chips().getSelectedChip(), -1);
    EXPECT_TRUE(view.inspectorBounds.isEmpty());
    // 5 is the position of the last stage chip clicked (id 3); neither the extra chips nor the
    // deselection moved it.
    EXPECT_EQ(view.m_limiterTabIndex, 5);

    // The right button selects nothing.
    auto* peer = view.getPeer();
    ASSERT_NE(peer, nullptr);
    // Aims at the first stage chip while nothing is selected, so a right click treated as a left
    // one would turn the selection from -1 into 5.
    const auto at = page.chipCentre(true, 0);
    const auto time = juce::Time::getCurrentTime().toMilliseconds();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 1);
    EXPECT_EQ(view.selectedStage, -1);
}

// Tells apart three outcomes of a click in the stage row: a switch zone changes the engine's stage
// only, a label selects, and a gap is taken by the overlay without effect.
TEST_F(PagesTest, SwitchZonesToggleTheirStageAndTheGapsAndMarginsSelectNothing)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    auto& chips = page.chips();
    engine.setEnable(LOUDNESS_ALGORITHM_SHORT_TERM, true);
    const auto row = chips.getStageRowBounds();
    // A chip box is a sixth of the row less 2 px. If that were below the minimum there would be no
    // switch zone, and the click meant for it would select the chip instead.
    ASSERT_GE(row.getWidth() / 6.0f - 2.0f, Chips::switchZoneMinWidth);

    // The switch zone of the second chip (Short term): the stage goes off, then on again; the
    // selection stays.
    page.clickChip(LOUDNESS_ALGORITHM_MOMENTARY);
    // Selects a different stage from the one toggled below, so a toggle that also selected its
    // chip would be noticed.
    ASSERT_EQ(view.selectedStage, LOUDNESS_ALGORITHM_MOMENTARY);
    const auto box = Chips::getChipBox(row, 6, 1);
    // The switch zone starts at the box's left edge, so 5 px inside it misses the label part,
    // whose centre chipCentre computes from the rest of the box.
    const auto zone = page.onView({box.getX() + 5.0f, box.getCentreY()});
    page.click(zone);
    EXPECT_FALSE(engine.getEnable(LOUDNESS_ALGORITHM_SHORT_TERM));
    EXPECT_EQ(view.selectedStage, LOUDNESS_ALGORITHM_MOMENTARY);
    EXPECT_FALSE(chips.getChips(true)[1].lit);
    page.click(zone);
    EXPECT_TRUE(engine.getEnable(LOUDNESS_ALGORITHM_SHORT_TERM));

    // The 1 px gap between two chips, and 1 px above the row: the overlay takes the click (the
    // hit test grows the rows by 2 px) but nothing happens.
    const juce::Point<float> gap{box.getRight() + 0.5f, box.getCentreY()};
    const juce::Point<float> above{box.getCentreX(), row.getY() - 1.0f};
    for (const auto p : {gap, above})
    {
        // floor and not a plain cast for y: a point above the row can be negative, and a cast
        // would round it towards zero, for example -0.5 to 0 instead of -1.
        EXPECT_TRUE(chips.hitTest(static_cast<int>(p.x), static_cast<int>(std::floor(p.y))));
        page.click(page.onView(p));
        EXPECT_EQ(view.selectedStage, LOUDNESS_ALGORITHM_MOMENTARY);
        EXPECT_TRUE(engine.getEnable(LOUDNESS_ALGORITHM_SHORT_TERM));
    }
    // 4 px above the row is beyond the 2 px margin, so the overlay lets such a click through to
    // what lies beneath.
    EXPECT_FALSE(chips.hitTest(static_cast<int>(box.getCentreX()), static_cast<int>(row.getY()) - 4));
    // hitTest and hitTestRow answer different questions: the first whether the overlay takes the
    // click, the second which chip it meets. In the gap the first says yes and the second finds
    // none.
    EXPECT_FALSE(Chips::hitTestRow(row, 6, gap, true).has_value());

    // Chip boxes narrower than 40 px (a row narrower than 6 x 42 px with the gaps) have no
    // switch zones.
    const juce::Rectangle<float> narrow{0.0f, 0.0f, 6.0f * 42.0f, 22.0f};
    // Worked out, 252 / 6 - 2 gives boxes of exactly 40 px, which still have a zone; 251 / 6 - 2
    // gives about 39.8 px, which do not.
    const juce::Rectangle<float> tooNarrow{0.0f, 0.0f, 6.0f * 42.0f - 1.0f, 22.0f};
    EXPECT_TRUE(Chips::hitTestRow(narrow, 6, {3.0f, 11.0f}, true)->switchZone);
    EXPECT_FALSE(Chips::hitTestRow(tooNarrow, 6, {3.0f, 11.0f}, true)->switchZone);
    // Two chips in 252 px are far wider than the minimum, so it is the last argument, false for
    // the extra row, that rules the zone out.
    EXPECT_FALSE(Chips::hitTestRow(narrow, 2, {3.0f, 11.0f}, false)->switchZone);
    EXPECT_FALSE(Chips::hitTestRow(narrow, 0, {3.0f, 11.0f}, true).has_value());
}

// Changes the engine and reads the chips again without refreshing the page, so getChips has to
// reflect the parameters as they are at the call.
TEST_F(PagesTest, ChipsAreLitByTheirStagesAndByACompensationInUse)
{
    LimiterPageRig page;
    auto& engine = page.engine();
    auto& chips = page.chips();
    // Looks the id up in both rows. A missing chip is reported as a failure of its own, since the
    // returned false alone would satisfy the EXPECT_FALSE checks.
    const auto lit = [&](int id)
    {
        for (bool stageRow : {true, false})
            for (const auto& chip : chips.getChips(stageRow))
                if (chip.id == id)
                    return chip.lit;
        ADD_FAILURE() << "no chip " << id;
        return false;
    };
    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        engine.setEnable(algorithm, true);
        EXPECT_TRUE(lit(algorithm)) << algorithm;
        engine.setEnable(algorithm, false);
        EXPECT_FALSE(lit(algorithm)) << algorithm;
    }
    EXPECT_FALSE(lit(Chips::chipGainResponse));
    // 0.004 dB counts as no compensation and 0.02 dB as one in use, the same split that decides
    // between Learn and Reset on the action button.
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.004f);
    EXPECT_FALSE(lit(Chips::chipCompensation));
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.02f);
    EXPECT_TRUE(lit(Chips::chipCompensation));
    // The stored gain goes back to 0 first, so that learning alone must light the chip.
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
    engine.setCompensationLearn(true);
    EXPECT_TRUE(lit(Chips::chipCompensation));
    EXPECT_FALSE(lit(Chips::chipGainResponse));
    engine.setCompensationLearn(false);
}

// Runs a table of stages and plot sizes through inspectorFor, from roomy plots down to ones with
// no room left, and compares whole rectangles.
TEST_F(PagesTest, InspectorSizesFollowTheStageAndThePlotArea)
{
    LimiterPageRig page;
    auto& view = page.view();
    EXPECT_EQ(view.selectedStage, -1);
    EXPECT_TRUE(view.inspectorBounds.isEmpty());

    struct Row
    {
        int stage;
        float width, height;
        // In view coordinates. For the first row, a 300 x 300 plot at (20, 60) inset by 8 leaves
        // 284 x 284 at (28, 68); a height of 134 then puts the top at 68 + 284 - 134 + 2 = 220. At
        // a plot width of 900 the inset leaves 884, which Compensation uses in full while Gain &
        // Response stops at 600. A plot 100 high leaves 84, less than 134, so the inspector takes
        // 84 and starts at 70.
        juce::Rectangle<float> expected;
    };
    // The plot area lies at (20, 60); the inspector is inset by 8 and bottom-aligned (+2).
    const Row rows[] = {
        {LOUDNESS_ALGORITHM_MOMENTARY, 300, 300, {28, 60 + 8 + 284 - 134 + 2, 284, 134}},
        {LOUDNESS_ALGORITHM_INTEGRATED, 300, 300, {28, 60 + 8 + 284 - 134 + 2, 284, 134}},
        {LimiterTabFeature::stageGainResponse, 300, 300, {28, 60 + 8 + 284 - 116 + 2, 284, 116}},
        {LimiterTabFeature::stageGainResponse, 900, 300, {28, 60 + 8 + 284 - 116 + 2, 600, 116}},
        {LimiterTabFeature::stageCompensation, 900, 300, {28, 60 + 8 + 284 - 53 + 2, 884, 53}},
        // A short plot: the inspector shrinks to the room there is.
        {LOUDNESS_ALGORITHM_RMS, 300, 100, {28, 60 + 8 + 2, 284, 84}},
        // 16 px or less in either direction: none.
        {LOUDNESS_ALGORITHM_RMS, 16, 300, {}},
        {LOUDNESS_ALGORITHM_RMS, 300, 16, {}},
        // Nothing selected, or a stage outside 0 to 7.
        {-1, 300, 300, {}},
        {8, 300, 300, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << "stage " << row.stage << " in " << row.width << " x " << row.height);
        EXPECT_EQ(inspectorFor(page, row.stage, row.width, row.height), row.expected);
        // The returned rectangle and the one the view keeps must agree, because the other tests
        // read only the kept one.
        EXPECT_EQ(view.inspectorBounds, row.expected);
    }
    EXPECT_EQ(page.chips().getSelectedChip(), -1) << "stage 8 marks no chip";
}

// Starts with every condition that dims or disables a control, then lifts them all and refreshes,
// so each rule is seen in both states on the same controls.
TEST_F(PagesTest, LoudnessStageInspectorPlacesItsRowsAndFollowsTheStageParameters)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    const int stage = LOUDNESS_ALGORITHM_SHORT_TERM;
    // Each setting drives one rule checked below: stage off dims the controls, the link disables
    // the ceiling, and a zero budget disables the attack. Units 0 make the plain budget parameter
    // the one that counts.
    engine.setEnable(stage, false);
    engine.setThresholdLink(stage, true);
    engine.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
    engine.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, 0.0f);
    page.clickChip(stage);
    ASSERT_EQ(view.selectedStage, stage);
    // A copy for this stage's layout. After another chip is clicked the checks must read
    // view.inspectorBounds again.
    const auto bounds = view.inspectorBounds;
    ASSERT_FALSE(bounds.isEmpty());

    auto& controls = view.m_components;
    auto* threshold = controls.getFloatControl(LoudnessParams::getLimiterThresholdParam(stage));
    auto* ceiling = controls.getFloatControl(LoudnessParams::getLimiterCeilingParam(stage));
    auto* attack = controls.getFloatControl(LoudnessParams::getLimiterAttackParam(stage));
    auto* lookahead = controls.getFloatControl(LoudnessParams::getLimiterLookaheadParam(stage));
    auto& title = view.getLabel("LimiterInspectorTitle", "limiterInspector");
    EXPECT_EQ(title.getText(), "Short-term");
    // JUCE stores a component's alpha in 8 bits, so 0.55 reads back as 140 / 255, about 0.549. The
    // tolerance covers that step.
    EXPECT_NEAR(title.getAlpha(), 0.55f, 0.005f);
    // Rows inside the inspector, 22 high, in order; dimmed but enabled while the stage is off.
    const auto inView = [&](juce::Component* c)
    { return view.getLocalArea(c->getParentComponent(), c->getBounds()); };
    // Starts below any valid position, so the first slider passes and each later one must lie
    // strictly lower than the one before.
    float lastY = -1.0f;
    for (auto* slider : {threshold, ceiling, attack, lookahead})
    {
        ASSERT_NE(slider, nullptr);
        const auto b = inView(slider).toFloat();
        EXPECT_TRUE(bounds.contains(b)) << b.toString() << " in " << bounds.toString();
        EXPECT_FLOAT_EQ(b.getHeight(), 22.0f);
        EXPECT_GT(b.getY(), lastY);
        lastY = b.getY();
        EXPECT_NEAR(slider->getAlpha(), 0.35f, 0.005f);
        EXPECT_EQ(slider->getTextBoxWidth(), 92);
        EXPECT_EQ(slider->getSliderStyle(), juce::Slider::LinearHorizontal);
    }
    EXPECT_EQ(threshold->getTextValueSuffix(), " LUFS");
    EXPECT_EQ(attack->getTextValueSuffix(), " ms");
    EXPECT_TRUE(threshold->isEnabled());
    EXPECT_FALSE(ceiling->isEnabled()) << "a linked ceiling follows the threshold";
    EXPECT_FALSE(attack->isEnabled()) << "no attack budget";
    auto* link = controls.getBoolControl(LoudnessParams::getThresholdLinkParam(stage));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getButtonText(), "Link");
    EXPECT_TRUE(link->getToggleState());
    // 49 is more than two slider rows of 22, so the link button is not held to the height of a
    // single row.
    EXPECT_EQ(inView(link).getHeight(), 49);
    EXPECT_EQ(inView(link).getWidth(), 70);
    auto& timer = view.getTextButton("<timer>", "limiterShortTermTimer");
    EXPECT_TRUE(bounds.contains(inView(&timer).toFloat()));
    EXPECT_EQ(timer.getTooltip(), "Set short-term window duration");

    // The stage on, unlinked, with an attack budget: full opacity, ceiling and attack enabled.
    engine.setEnable(stage, true);
    engine.setThresholdLink(stage, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, 480.0f);
    // The engine was changed directly, so the page is refreshed before the controls are read
    // again.
    view.refreshPage();
    EXPECT_FLOAT_EQ(title.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(threshold->getAlpha(), 1.0f);
    EXPECT_TRUE(ceiling->isEnabled());
    EXPECT_TRUE(attack->isEnabled());

    // True Peak shows dBTP and no window button; Integrated the reset button.
    page.clickChip(LOUDNESS_ALGORITHM_TRUE_PEAK);
    EXPECT_EQ(title.getText(), "True Peak");
    EXPECT_EQ(
        controls.getFloatControl(LoudnessParams::getLimiterThresholdParam(LOUDNESS_ALGORITHM_TRUE_PEAK))
            ->getTextValueSuffix(),
        " dBTP");
    page.clickChip(LOUDNESS_ALGORITHM_INTEGRATED);
    auto& reset = view.getTextButton("<reset>", "limiterIntegratedReset");
    EXPECT_TRUE(view.inspectorBounds.contains(inView(&reset).toFloat()));
    EXPECT_EQ(reset.getTooltip(), "Reset integrated loudness");
}

// Leaves the main page and returns, then does the same with the visualization-only view, to show
// that hiding clears the layout but not the selection.
TEST_F(PagesTest, ChipsAndInspectorAreGoneOffTheMainPageAndInTheVisualizationOnlyView)
{
    LimiterPageRig page;
    auto& view = page.view();
    page.clickChip(Chips::chipGainResponse);
    ASSERT_FALSE(view.inspectorBounds.isEmpty());
    ASSERT_TRUE(page.chips().isVisible());

    view.m_mainTabIndex = LoudnessGuiStandard::getTabIndex(LoudnessGuiTab::pageTheme);
    // Writing the tab index only names the page; this call applies it, here and on the way back.
    view.refreshPage();
    EXPECT_FALSE(page.chips().isVisible());
    EXPECT_TRUE(page.chips().getFrameBounds().isEmpty());
    // Empty bounds do not mean that nothing is selected: selectedStage is kept, which is what
    // brings the inspector back on return.
    EXPECT_TRUE(view.inspectorBounds.isEmpty());

    view.m_mainTabIndex = LoudnessGuiStandard::getTabIndex(LoudnessGuiTab::pageMainLimiter);
    view.refreshPage();
    EXPECT_TRUE(page.chips().isVisible());
    EXPECT_FALSE(view.inspectorBounds.isEmpty());
    EXPECT_EQ(view.selectedStage, Chips::chipGainResponse) << "the selection stays";

    // No refreshPage follows, so the setter itself has to hide the chips and clear the inspector's
    // bounds.
    view.setVisualizationOnly(true);
    EXPECT_FALSE(page.chips().isVisible());
    EXPECT_TRUE(view.inspectorBounds.isEmpty());
    view.setVisualizationOnly(false);
    EXPECT_TRUE(page.chips().isVisible());
}

// Lays out the settings page once for each choice of units and checks that the matching controls
// lie inside the Latency group.
TEST_F(PagesTest, AttackBudgetRowFollowsItsUnits)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    auto* units = view.m_components.getIntControl(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS);
    ASSERT_NE(units, nullptr);
    struct Row
    {
        int index;
        // Parameter slots of the sliders that belong to these units; the last choice needs two, a
        // numerator and a denominator.
        std::vector<int> shown;
    };
    const Row rows[] = {
        {0, {PLUGIN_PARAM_FLOAT_ATTACK_BUDGET}},
        {1, {PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_MS}},
        {2, {PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_NUM, PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_DEN}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "units " << row.index);
        engine.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, row.index);
        // Parameter and box are set separately to the same index, because dontSendNotification
        // keeps the box from telling its listeners.
        units->setSelectedItemIndex(row.index, juce::dontSendNotification);
        view.m_mainTabIndex = LoudnessGuiStandard::getTabIndex(LoudnessGuiTab::pageSettings);
        view.refreshPage();
        const auto latency = view.getGroup("Latency").getBounds();
        auto& label = view.getLabel("Attack budget", "attack-budget-row");
        // Bounds are compared without conversion here, which is meaningful only while the group,
        // the label and the controls share one parent.
        EXPECT_TRUE(latency.contains(label.getBounds())) << label.getBounds().toString();
        EXPECT_EQ(label.getWidth(), 130);
        for (const int slot : row.shown)
            EXPECT_TRUE(latency.contains(view.m_components.getFloatControl(slot)->getBounds())) << slot;
        EXPECT_EQ(units->getWidth(), 250);
        EXPECT_TRUE(latency.contains(units->getBounds()));
    }
    EXPECT_EQ(view.m_components.getFloatControl(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_MS)->getTextValueSuffix(),
              " ms");
}

// Clicks the buttons where they lie in the inspector, so each stage's chip has to be selected
// first to bring its button up.
TEST_F(PagesTest, StageButtonsResetTheIntegratedLoudnessAndOpenTheWindowDuration)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    engine.prepareToPlay(48000.0, 512, 2, 2);

    // Integrated: the reset button resets the measurements (the gain reduction reads 0 again).
    page.clickChip(LOUDNESS_ALGORITHM_INTEGRATED);
    auto& reset = view.getTextButton("<reset>", "limiterIntegratedReset");
    // The click goes to a position in the window, not to the button object, so a button that is
    // not showing would never receive it.
    ASSERT_TRUE(reset.isShowing());
    // Plants a value other than 0, so that reading 0 after the click can only come from the reset.
    // It is read with no pumping between, so the reset must happen within the click.
    engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -3.0f);
    page.click(reset);
    EXPECT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), 0.0f);

    // Momentary: the timer button shows the window slider in a popup with its label.
    page.clickChip(LOUDNESS_ALGORITHM_MOMENTARY);
    auto& timer = view.getTextButton("<timer>", "limiterMomentaryTimer");
    ASSERT_TRUE(timer.isShowing());
    auto* window = view.m_components.getFloatControl(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS);
    ASSERT_NE(window, nullptr);
    page.click(timer);
    // The popup may open only after the click has returned, so messages are pumped until the
    // slider shows or the wait runs out.
    EXPECT_TRUE(pumpMessagesUntil([&] { return window->isShowing(); }, 1000));
    EXPECT_EQ(window->getTextValueSuffix(), " ms");
    EXPECT_TRUE(view.getLabel("Momentary window duration", "limiterWindow").isShowing());

    // While an optimisation runs neither button acts.
    engine.setOptimizationState(4);
    // The button takes over the engine's optimisation state when the page is refreshed, so the
    // check has to come after this call.
    view.refreshPage();
    EXPECT_FALSE(timer.isEnabled());
    engine.setOptimizationState(0);
}
