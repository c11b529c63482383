// Header button rows and group contents: which buttons, toggles and boxes the header rows hold
// by raster type and product, the contour rows by contour type, the gain product's Quelvano
// mode arrangement, the limiter product without a contour row, and the rows whose contents
// follow parameters (loudness window, reference SPL, adaptive threshold, history time,
// visualizer toggles).

#include "pages/PagesLayoutSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ryx
{
namespace
{
// Sets engine parameters on a LayoutRig, lets showPage lay out a page, then checks which
// components lie where. Parameters have to be set before showPage, because the tests read
// placement only after a page has been shown again. Header rows are found by geometry in
// headerRowFromTheRight and compared with the controls and buttons that the rig and the view hand
// out. Product differences are chosen at compile time through kLimiterProduct and miniMode, so one
// test body may expect different rows in different builds.
class PageGroups : public test::PagesTest
{
};

/** The components placed on the page in the header row of a group (the title line, moved up
    by 6), from the right. */
std::vector<juce::Component*> headerRowFromTheRight(test::LayoutRig& rig, const char* group)
{
    const auto groupBounds = rig.groupBounds(group);
    std::vector<juce::Component*> found;
    // Only direct children of the view are examined, so a component nested inside another one is
    // not found even when it is drawn in the header row.
    for (auto* child : rig.view->getChildren())
    {
        const auto b = child->getBounds();
        // The match is exact: an item one pixel off in y, or with a height other than 22, drops
        // out of the result, and the callers' size checks then fail.
        if (child->isVisible() && b.getY() == groupBounds.getY() - 6 && b.getHeight() == 22 &&
            groupBounds.getX() <= b.getX() && b.getRight() <= groupBounds.getRight())
            found.push_back(child);
    }
    // Descending left edges make index 0 the rightmost item, so indices in the tests grow towards
    // the group's title.
    std::sort(found.begin(), found.end(),
              [](juce::Component* a, juce::Component* b) { return a->getX() > b->getX(); });
    return found;
}

// Compares addresses. The rows hold no null entries, so a button that findButton does not know
// (nullptr) counts as not held, and an expectation that it is held fails.
bool holds(const std::vector<juce::Component*>& list, const juce::Component* c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}
} // namespace

TEST_F(PageGroups, VisualizationHeaderByRasterTypeAndPage)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    auto* hold = rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD);
    // The pointer is taken before any page is shown, so the comparisons below rely on the layout
    // placing this same box and not creating another one.
    auto* visualRanges = view.m_rangePresetComboBoxes[2].get();

    // Outside a template both branches of if constexpr are still compiled, so every parameter and
    // member named in either branch has to exist in each product.
    if constexpr (!test::kLimiterProduct)
    {
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0, false);
        rig.showPage(LoudnessGuiTab::pageMain);
        const auto row = headerRowFromTheRight(rig, "Visualization");
        // An ASSERT rather than an EXPECT, because the lines below index up to row[3] and would
        // read past the end of a shorter row.
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], view.findButton("<settings>viz"));
        EXPECT_EQ(row[0]->getWidth(), 60);
        EXPECT_EQ(static_cast<juce::TextButton*>(row[0])->getTooltip(), "Visualization settings");
        EXPECT_EQ(row[1], view.findButton("<graphic_eq>fft"));
        EXPECT_EQ(row[2], rig.controls().getIntControl(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2));
        EXPECT_EQ(row[3], visualRanges);
        // 8 px gaps between the items, the last one 8 px from the group's right edge.
        EXPECT_EQ(row[0]->getRight(), rig.groupBounds("Visualization").getRight() - 8);
        // With the group's right edge at 500, the 60 wide settings button spans 432 to 492 and
        // this item has to end at 424.
        EXPECT_EQ(row[1]->getRight(), row[0]->getX() - 8);

        // With raster type 1 the hold toggle belongs to the header on the main page only. On the
        // visualization page it is left out of the header, and VisualizerToggleRow looks for the
        // same control among that page's toggles.
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1, false);
        rig.showPage(LoudnessGuiTab::pageVisualization);
        auto onPage13 = headerRowFromTheRight(rig, "Visualization");
        EXPECT_TRUE(holds(onPage13, view.findButton("<layers>viz")));
        EXPECT_FALSE(holds(onPage13, hold));
        // The raster type stays at 1 here, so the toggle's return is due to the page change alone.
        rig.showPage(LoudnessGuiTab::pageMain);
        EXPECT_TRUE(holds(headerRowFromTheRight(rig, "Visualization"), hold));
    }
    else
    {
        // Raster type 4 gives the limiter a row of two range toggles beside the settings button,
        // without the range preset box or the hold toggle. Type 5 below brings both of those in.
        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 4, false);
        rig.showPage(LoudnessGuiTab::pageMain);
        const auto row = headerRowFromTheRight(rig, "Visualization");
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0], view.findButton("<settings>viz"));
        EXPECT_EQ(row[1], rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL));
        EXPECT_EQ(row[2], rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_RANGE_AUTO));
        EXPECT_FALSE(holds(row, visualRanges));
        EXPECT_FALSE(holds(row, hold));
        EXPECT_EQ(view.findButton("<graphic_eq>fft"), nullptr);

        engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 5, false);
        rig.showPage(LoudnessGuiTab::pageMain);
        const auto histogram = headerRowFromTheRight(rig, "Visualization");
        EXPECT_TRUE(holds(histogram, hold));
        EXPECT_TRUE(holds(histogram, visualRanges));
        EXPECT_TRUE(holds(histogram, view.findButton("<layers>viz")));
    }
}

TEST_F(PageGroups, HeaderRowsLeaveTheirGroupsTitleInSight)
{
    // The widest rows: the histogram with its hold toggle, on every page with a plot and, in the
    // gain and contour products, the contour row of the main page in both arrangements.
    struct Case
    {
        int pageId;
        const char* group;
        int quelvanoMode;
    };
    std::vector<Case> cases{{LoudnessGuiTab::pageMain, "Visualization", 0},
                            {LoudnessGuiTab::pageLoudness, "Visualization", 0},
                            {LoudnessGuiTab::pageVisualization, "Visualization", 0}};
    // The contour cases are appended only where a contour row exists;
    // ContourRowsByContourTypeAndNoneInTheLimiter expects that group not to be placed in the
    // limiter.
    if constexpr (!test::kLimiterProduct)
        cases.insert(cases.end(), {{LoudnessGuiTab::pageMain, "Contour", 0},
                                   {LoudnessGuiTab::pageMain, "Contour", 2},
                                   {LoudnessGuiTab::pageMain, "Visualization", 2}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.group << " on page " << c.pageId << ", mode " << c.quelvanoMode);
        // Each case builds its own rig, so it does not start from the layout the previous case
        // left behind.
        test::LayoutRig rig(test::buildsOfThisProduct().front());
        // These are the raster types for which VisualizationHeaderByRasterTypeAndPage finds the
        // hold toggle in the main page's header.
        rig.engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, test::kLimiterProduct ? 5 : 1, false);
        rig.engine().setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, c.quelvanoMode, false);
        // Of the contour types tested below, 4 is the one with five header items instead of four,
        // which leaves the title the least room.
        rig.engine().setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 4, false);
        rig.showPage(c.pageId);
        auto& group = rig.view->getGroup(c.group);
        // getGroupTitleBox belongs to LoudnessLookAndFeel, so the group must be using that class
        // for the title's position to be known.
        auto* lookAndFeel = dynamic_cast<LoudnessLookAndFeel*>(&group.getLookAndFeel());
        ASSERT_NE(lookAndFeel, nullptr);
        // The title box is relative to the group, while the items' bounds are relative to the
        // view. A box at x 10 in a group at x 300 becomes x 310 before the two are compared.
        const auto title = lookAndFeel->getGroupTitleBox(group).translated(group.getX(), group.getY());
        // An empty rectangle intersects nothing, so without this check a missing title would let
        // every item pass. The minimum row size below guards the loop against an empty row in the
        // same way.
        ASSERT_FALSE(title.isEmpty());
        const auto row = headerRowFromTheRight(rig, c.group);
        ASSERT_GE(row.size(), 3u);
        for (auto* item : row)
            EXPECT_FALSE(item->getBounds().intersects(title)) << item->getName() << " covers the title";
    }
}

TEST_F(PageGroups, HeaderRowsKeepOneButtonPerTagWithOneHandler)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    rig.showPage(LoudnessGuiTab::pageMain);
    const auto buttons = rig.view->getNumButtons();
    auto* settings = rig.view->findButton("<settings>viz");
    ASSERT_NE(settings, nullptr);
    // Showing the page again and calling setupVisualizerButtons directly both repeat the button
    // setup. An unchanged count means no duplicate was added, and the unchanged pointer means the
    // existing button was kept, not replaced.
    rig.showPage(LoudnessGuiTab::pageMain);
    rig.view->setupVisualizerButtons();
    EXPECT_EQ(rig.view->getNumButtons(), buttons);
    EXPECT_EQ(rig.view->findButton("<settings>viz"), settings);
    // A click opens the visualizer menu once.
    settings->triggerClick();
    // triggerClick only posts a message, so the button's handler does not run until the message
    // queue is pumped.
    test::pumpMessages();
    // Returns true when a menu was open, and also closes it so that it does not stay up into later
    // tests.
    EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), true);
}

TEST_F(PageGroups, ContourRowsByContourTypeAndNoneInTheLimiter)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    if constexpr (test::kLimiterProduct)
    {
        rig.showPage(LoudnessGuiTab::pageMain);
        EXPECT_EQ(view.findButton("<settings>dyn"), nullptr);
        EXPECT_FALSE(rig.isPlaced(view.getGroup("Contour")));
        return;
    }
    // The control is dereferenced without a null check, so it may be called only with slots that
    // have a control in the product being built.
    auto placed = [&](int slot) { return rig.isPlaced(*rig.controls().getFloatControl(slot)); };
    // The mini product's row is checked without setting a contour type first. Its second item is
    // the SPL contour box, where the other product has the loudness contour box.
    if constexpr (RyxProduct::miniMode)
    {
        rig.showPage(LoudnessGuiTab::pageMain);
        const auto row = headerRowFromTheRight(rig, "Contour");
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], view.findButton("<settings>dyn"));
        EXPECT_EQ(row[1], rig.controls().getIntControl(PLUGIN_PARAM_INT_SPL_CONTOUR_TYPE));
        EXPECT_EQ(row[2], rig.controls().getIntControl(PLUGIN_PARAM_INT_PHASE_MODE));
        EXPECT_EQ(row[3], rig.controls().getIntControl(PLUGIN_PARAM_INT_QUELVANO_MODE_V2));
        EXPECT_EQ(row[4], rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL));
    }
    else
    {
        struct ContourCase
        {
            int type;
            bool adaptiveToggle, weight, referenceSpl;
        };
        // The three types cover a row with no optional parts, one with all of them, and one where
        // only the weight slider is placed.
        for (const auto& c : {ContourCase{0, false, false, false}, ContourCase{4, true, true, true},
                              ContourCase{7, false, true, false}})
        {
            engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, c.type, false);
            rig.showPage(LoudnessGuiTab::pageMain);
            const auto row = headerRowFromTheRight(rig, "Contour");
            ASSERT_EQ(row.size(), c.adaptiveToggle ? 5u : 4u) << c.type;
            EXPECT_EQ(row[0], view.findButton("<settings>dyn"));
            EXPECT_EQ(row[1], rig.controls().getIntControl(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE));
            EXPECT_EQ(row[2], rig.controls().getIntControl(PLUGIN_PARAM_INT_PHASE_MODE));
            // Taken from the end because the adaptive toggle shifts it: it is row[3] for types 0
            // and 7, but row[4] for type 4.
            EXPECT_EQ(row.back(), rig.controls().getBoolControl(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN));
            EXPECT_EQ(placed(PLUGIN_PARAM_FLOAT_CONTOUR_WEIGHT), c.weight) << c.type;
            EXPECT_EQ(placed(PLUGIN_PARAM_FLOAT_REFERENCE_SPL), c.referenceSpl) << c.type;
            EXPECT_TRUE(placed(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2));
            EXPECT_TRUE(placed(PLUGIN_PARAM_FLOAT_ATTACK_MS));
            EXPECT_TRUE(placed(PLUGIN_PARAM_FLOAT_RELEASE_MS));
            // Rows lie in the contour group's style-1 content area, 26 apart.
            const auto content = LoudnessGuiTab::getGroupContentArea(view.getGroup("Contour"), 1);
            const auto output =
                rig.boundsOf(*rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2));
            const auto attack = rig.boundsOf(*rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_ATTACK_MS));
            EXPECT_EQ(attack.getY() - output.getY(), 26);
            EXPECT_GE(output.getY(), content.getY());
        }
    }
}

TEST_F(PageGroups, LoudnessWindowRowFollowsTheLoudnessType)
{
    // GTEST_SKIP returns from the test, so nothing below runs in the limiter and the result is
    // reported as skipped, not passed.
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no loudness window row";
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    auto* weighting = rig.controls().getIntControl(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2);

    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 10, false);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_TRUE(rig.isPlaced(*weighting));
    EXPECT_EQ(weighting->getWidth(), 130);
    ASSERT_NE(view.getChannelLinkButton(), nullptr);
    EXPECT_EQ(view.getChannelLinkButton()->getButtonText(), getIconText("<link_off>"));
    EXPECT_FALSE(view.getChannelLinkButton()->getToggleState());
    // Combo box ids start at 1 because 0 means no selection, so this is the item at index 5.
    // Loudness type 10 therefore maps to a list position that differs from its parameter value.
    EXPECT_EQ(view.getLoudnessTypeComboBox()->getSelectedId(), 5 + 1);
    const auto linkBounds = rig.boundsOf(*view.getChannelLinkButton());
    // The integrated reset button follows the link button.
    int resets = 0;
    // Counts whatever visible child shares the link button's y and starts beyond its right edge,
    // so an extra item of another kind would fail the test too.
    for (auto* child : view.getChildren())
        if (child->isVisible() && child->getY() == linkBounds.getY() && child->getX() > linkBounds.getRight())
            ++resets;
    EXPECT_EQ(resets, 1);

    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 3, false);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_FALSE(rig.isPlaced(*weighting));
    const auto link = rig.boundsOf(*view.getChannelLinkButton());
    const auto content = LoudnessGuiTab::getGroupContentArea(view.getGroup("Loudness window"), 1);
    // Nothing after the link button: it ends the row at the content area's right edge less 2.
    EXPECT_NEAR(link.getRight(), content.getRight() - 2, 1.0);

    // The link button's icon and toggle state follow from the loudness type alone; no click is
    // simulated. Type 10 above gave the unlinked state.
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 6, false);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_EQ(view.getChannelLinkButton()->getButtonText(), getIconText("<link>"));
    EXPECT_TRUE(view.getChannelLinkButton()->getToggleState());
}

TEST_F(PageGroups, ReferenceSplRowHidesItsLevelWhileAHeadphoneSignalPlays)
{
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no reference SPL row";
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& engine = rig.engine();
    // The slider is not placed for every contour type (0 and 7 leave it out above), so a type that
    // has the row is chosen first.
    if constexpr (!RyxProduct::miniMode)
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, 3, false);
    auto* slider = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_REFERENCE_SPL);
    auto* presets = rig.view->m_rangePresetComboBoxes[3].get();
    auto& label = rig.view->getLabel("Reference SPL");
    engine.setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, true, false);
    // Pairs a calibration signal type with whether the level slider and its presets are expected
    // to show. The label is expected to stay in each case, so the row keeps its place.
    for (const auto& [signal, shown] : {std::pair{4, false}, std::pair{3, false}, std::pair{1, true}})
    {
        engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, signal, false);
        rig.showPage(LoudnessGuiTab::pageMain);
        EXPECT_TRUE(rig.isPlaced(label)) << signal;
        EXPECT_EQ(slider->isVisible(), shown) << signal;
        EXPECT_EQ(presets->isVisible(), shown) << signal;
        // Checked for the hidden cases as well, so the box keeps its width while it is not shown.
        EXPECT_EQ(presets->getWidth(), 250);
        EXPECT_EQ(label.getWidth(), 130);
    }
    engine.setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, false, false);
    rig.showPage(LoudnessGuiTab::pageMain);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->getTextValueSuffix(), " dB");
    EXPECT_EQ(slider->getTextBoxPosition(), juce::Slider::TextBoxLeft);
}

TEST_F(PageGroups, AdaptiveAndHistoryRowsFollowTheirUnits)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& view = *rig.view;
    auto& engine = rig.engine();
    auto* threshold = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD);
    engine.setInt(PLUGIN_PARAM_INT_ADAPTIVE_TYPE, 0, false);
    // The box is brought in line with the engine value; dontSendNotification keeps this from
    // firing the box's change callback.
    rig.controls()
        .getIntControl(PLUGIN_PARAM_INT_ADAPTIVE_TYPE)
        ->setSelectedItemIndex(0, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_TRUE(rig.isPlaced(view.getLabel("Threshold", "adaptive")));
    EXPECT_FALSE(threshold->isVisible());
    engine.setInt(PLUGIN_PARAM_INT_ADAPTIVE_TYPE, 1, false);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_TRUE(rig.isPlaced(*threshold));

    // History unit "Beats": label, numerator, "/ ", denominator, unit box; no selection: the box.
    auto* units = rig.controls().getIntControl(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2);
    auto* numerator = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_NUM);
    auto* denominator = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_DEN);
    auto& slash = view.getLabel("/ ", "history");
    auto& caption = view.getLabel("History time");
    // The unit is changed on the box alone, not in the engine, so the history row has to take its
    // arrangement from the box's selection.
    units->setSelectedItemIndex(3, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageVisualization);
    // The list type is spelled out because the pointers have different static types, from which a
    // plain braced list could not deduce a common one.
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&caption, numerator, &slash, denominator, units})
        EXPECT_TRUE(rig.isPlaced(*c)) << c->getName();
    EXPECT_LT(rig.boundsOf(*numerator).getRight(), rig.boundsOf(slash).getX());
    EXPECT_LT(rig.boundsOf(slash).getRight(), rig.boundsOf(*denominator).getX());
    EXPECT_EQ(units->getWidth(), 160);
    // Index -1 clears the selection, a state that stands for no unit; only the box itself then
    // remains, so that a unit can still be picked.
    units->setSelectedItemIndex(-1, juce::dontSendNotification);
    rig.showPage(LoudnessGuiTab::pageVisualization);
    EXPECT_TRUE(rig.isPlaced(*units));
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&caption, numerator, &slash, denominator})
        EXPECT_FALSE(rig.isPlaced(*c)) << c->getName();
}

TEST_F(PageGroups, VisualizerToggleRow)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& engine = rig.engine();
    // Lays the page out again on every call, so a parameter has to be set before the call. Only
    // the number of placed toggles is returned, not which ones they are.
    auto placedToggles = [&]
    {
        rig.showPage(LoudnessGuiTab::pageVisualization);
        int n = 0;
        for (const int slot :
             {PLUGIN_PARAM_BOOL_BREATH, PLUGIN_PARAM_BOOL_BAR_MODE, PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD,
              PLUGIN_PARAM_BOOL_DELTA_FIELD, PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS})
            n += rig.isPlaced(*rig.controls().getBoolControl(slot)) ? 1 : 0;
        return n;
    };
    // In the limiter, turning this mode on removes one toggle from the row, 4 instead of 5. The
    // other products show 3 either way.
    engine.setBool(PLUGIN_PARAM_BOOL_MILK_MODE, true, false);
    EXPECT_EQ(placedToggles(), test::kLimiterProduct ? 4 : 3);
    engine.setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false, false);
    EXPECT_EQ(placedToggles(), test::kLimiterProduct ? 5 : 3);
}
} // namespace ryx
