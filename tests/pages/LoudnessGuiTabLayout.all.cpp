// Page skeletons: the content-area rule of group boxes, the page column (tab row, spacers,
// header groups), the minimum heights of the fixed groups of every page at two editor sizes,
// the page ids the layouts write and the pages without a plot.

#include "pages/PagesLayoutSupport.h"

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// These tests check finished layouts against literal pixel numbers. Each test on this fixture
// builds its own LayoutRig from the first build of the product, brings up a page through it and
// only then reads bounds, because showing a page is what lays it out. The tables below hold the
// expected values, and the product constants choose between them at compile time. The content-area
// test needs no rig, as it calls a static function on a bare group.
class PageLayout : public test::PagesTest
{
};

struct ContentAreaCase
{
    // Bounds given to the group, whose position carries over into the expected area: with x 10 the
    // area starts at x 18.
    juce::Rectangle<int> group;
    int style;
    juce::Rectangle<float> expected;
};

/** The fixed groups of a page with their minimum heights. */
struct FixedGroup
{
    // Key for view.getGroup, so it has to match the group's title exactly.
    const char* title;
    float height;
};
// The groups are listed from top to bottom, and the order matters: the test measures each one from
// the bottom of the one before. The growing Visualization group is left out because its height is
// whatever the others leave.
struct PageCase
{
    int pageId;
    std::vector<FixedGroup> groups;
};

std::vector<PageCase> tabPagesOfThisProduct()
{
    // The half pixels cannot survive in integer bounds, which is why heights are compared with a
    // tolerance of 1.
    const float latency = test::kLimiterProduct ? 162.5f : 136.5f;
    std::vector<PageCase> pages = {
        {LoudnessGuiTab::pageVisualization, {{"Visualizer", 182.0f}, {"History", 52.0f}}},
        {LoudnessGuiTab::pageTheme, {{"Colors", 169.0f}, {"Textures", 130.0f}}},
        {LoudnessGuiTab::pageSettings, {{"General", 104.0f}, {"Latency", latency}}},
    };
    // The function is no template, so both branches are compiled in every product and the page ids
    // must exist in all of them.
    if constexpr (test::kLimiterProduct)
        pages.push_back({LoudnessGuiTab::pageLoudness, {{"Adaptive window", 78.0f}}});
    else
        pages.push_back({LoudnessGuiTab::pageLoudness,
                         {{"Loudness window", 52.0f}, {"Adaptive window", 78.0f}, {"Adaptive SPL", 52.0f}}});
    return pages;
}

// Both start at 0, 0, so width and height double as the right and bottom edges in the checks.
const juce::Rectangle<int> kSizes[] = {{0, 0, 1024, 576}, {0, 0, 1600, 900}};
} // namespace

TEST(PageLayoutContentArea, StylesInsetTheGroupAndMayReachBelowIt)
{
    // The expected areas follow one pattern: 8 off each side, a band off the top, the height
    // clamped at 0, then a bottom change per style. The band is 16, or 20 for style 2. The change
    // is +8 for style 0, +16 for 1, +12 for 2, none for 3 and -8 for 4. Style 2 on a height of 100
    // gives 100 - 20 + 12 = 92.
    const ContentAreaCase cases[] = {
        // A group 10 high: max(10 - 16, 0) = 0, then the bottom of -8 gives 8.
        {{0, 0, 100, 10}, 0, {8, 16, 84, 8}},
        {{0, 0, 100, 30}, 1, {8, 16, 84, 30}},
        {{0, 0, 100, 30}, 3, {8, 16, 84, 14}},
        {{10, 20, 200, 100}, 2, {18, 40, 184, 92}},
        {{10, 20, 200, 100}, 4, {18, 36, 184, 76}},
        // An unknown style is style 0; a group narrower than 16 has no width left.
        {{0, 0, 12, 40}, 9, {8, 16, 0, 32}},
        {{0, 0, 100, 10}, 4, {8, 16, 84, 0}},
    };
    juce::GroupComponent group;
    for (const auto& c : cases)
    {
        group.setBounds(c.group);
        EXPECT_EQ(LoudnessGuiTab::getGroupContentArea(group, c.style), c.expected)
            << c.group.toString() << " style " << c.style;
    }
}

// Walks down the column and expects it to fill the editor without gaps other than margins. On the
// visualization page at height 576, History ends at 574 and starts at 522, Visualizer spans 336 to
// 518, and the plot group is left with 37 to 332.
TEST_F(PageLayout, TabRowSpacersAndFixedGroupHeightsAtBothSizes)
{
    for (const auto& size : kSizes)
    {
        // One rig serves all pages of a size, so each page is also checked after a switch from the
        // page before it.
        test::LayoutRig rig(test::buildsOfThisProduct().front(), size.getWidth(), size.getHeight());
        auto& view = *rig.view;
        for (const auto& page : tabPagesOfThisProduct())
        {
            const auto entries = rig.dumpPage(page.pageId);
            const auto where = juce::String(page.pageId) + " at " + size.toString();
            // Written ahead of the checks, so a failing page still leaves its dump. Product, page
            // id and width keep the file names apart.
            test::writeLayoutJson(entries, juce::String("pages/dump-") + test::productArtefactName() + "-" +
                                               juce::String(page.pageId) + "-" +
                                               juce::String(size.getWidth()));
            // The lambda returns a value, so it cannot use a fatal ASSERT. A group missing from
            // the dump is reported and gives an empty rectangle, which then fails the position
            // checks too.
            auto dumped = [&](const char* title)
            {
                const auto entry = test::entryOf(entries, &view.getGroup(title));
                EXPECT_TRUE(entry.has_value()) << title;
                return entry.has_value() ? entry->boundsInRoot : juce::Rectangle<int>();
            };
            EXPECT_EQ(view.getCurrentPageId(), page.pageId) << where;
            ASSERT_NE(view.getMainTabBar(), nullptr);
            EXPECT_EQ(rig.boundsOf(*view.getMainTabBar()), juce::Rectangle<int>(0, 0, size.getWidth(), 27))
                << where;

            // Tab row 27, spacer 8, then the growing plot group with its margin of 2.
            const auto visualization = dumped("Visualization");
            EXPECT_EQ(visualization.getY(), 27 + 8 + 2) << where;
            EXPECT_EQ(visualization.getX(), 2) << where;
            EXPECT_EQ(visualization.getRight(), size.getWidth() - 2) << where;
            float bottom = static_cast<float>(visualization.getBottom());
            for (const auto& group : page.groups)
            {
                const auto bounds = dumped(group.title);
                EXPECT_TRUE(view.getGroup(group.title).isVisible()) << group.title;
                EXPECT_NEAR(bounds.getHeight(), group.height, 1.0) << group.title << " " << where;
                // The gap of 4 is the lower margin of 2 of one group plus the upper margin of 2 of
                // the next. Since bottom is taken from real bounds, rounding errors do not add up
                // down the column.
                EXPECT_NEAR(bounds.getY(), bottom + 4.0f, 1.0) << group.title << " " << where;
                bottom = static_cast<float>(bounds.getBottom());
            }
            EXPECT_NEAR(bottom, size.getHeight() - 2, 1.0) << where;
        }
    }
}

// The three header groups divide the width without the outer margins. In the limiter product at
// 1024 the factors sum to 8, so Presets gets 1020 * 3.75 / 8 = 478.1, Targets 286.9 and Output
// type 255.
TEST_F(PageLayout, MainPageHeaderGroupsShareTheWidthByTheirGrowth)
{
    for (const auto& size : kSizes)
    {
        test::LayoutRig rig(test::buildsOfThisProduct().front(), size.getWidth(), size.getHeight());
        rig.showPage(LoudnessGuiTab::pageMain);
        EXPECT_EQ(rig.view->getCurrentPageId(), test::kLimiterProduct ? 4 : RyxProduct::miniMode ? 9 : 8);
        const char* middle = test::kLimiterProduct ? "Targets" : "Channel mode";
        const float grow[] = {test::kLimiterProduct ? 3.75f : 1.5f, test::kLimiterProduct ? 2.25f : 1.0f,
                              test::kLimiterProduct ? 2.0f : 1.0f};
        const float total = grow[0] + grow[1] + grow[2];
        const float width = static_cast<float>(size.getWidth() - 4);
        float x = 2.0f;
        int index = 0;
        for (const char* title : {"Presets", middle, "Output type"})
        {
            const auto bounds = rig.groupBounds(title);
            EXPECT_EQ(bounds.getY(), 27 + 8 + 2) << title;
            EXPECT_EQ(bounds.getHeight(), 52) << title;
            EXPECT_NEAR(bounds.getX(), x, 1.0) << title;
            EXPECT_NEAR(bounds.getWidth(), width * grow[index] / total, 1.0) << title;
            // x adds up unrounded widths, so one tolerance is enough for the last group as well.
            // The index moves on only here, after the width check has used it.
            x += width * grow[index++] / total;
        }
        // Spacer 8 below the header row, then the plot group (in the gain product inside the
        // arrangement's own margins).
        const int below = 37 + 52 + 2 + 8 + 2;
        // The sum is the header's top 37, its height 52, its margin 2, the spacer 8 and the plot
        // group's margin 2: 101, or 105 with the mini mode product's extra 4.
        EXPECT_EQ(rig.groupBounds("Visualization").getY(), below + (RyxProduct::miniMode ? 4 : 0));
        if constexpr (!RyxProduct::miniMode && !test::kLimiterProduct)
        {
            EXPECT_EQ(rig.groupBounds("Contour").getHeight(), 126);
            EXPECT_EQ(rig.groupBounds("Contour").getBottom(), size.getHeight() - 2);
        }
        if constexpr (test::kLimiterProduct)
        {
            EXPECT_EQ(rig.groupBounds("Visualization").getBottom(), size.getHeight() - 2);
        }
    }
}

TEST_F(PageLayout, MiniModeOnlyInTheGainProduct)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front(), 200, 180);
    rig.showPage(LoudnessGuiTab::pageMain);
    auto* expand = rig.view->findButton("Mini mode expand");
    if constexpr (RyxProduct::miniMode)
    {
        EXPECT_NE(expand, nullptr);
        return;
    }
    // Without mini mode, calling layoutMiniMode directly must change nothing: same page, no expand
    // button, same plot area, plot still visible.
    EXPECT_EQ(expand, nullptr);
    const auto area = rig.plot().area;
    rig.view->layoutMiniMode();
    EXPECT_EQ(rig.view->getCurrentPageId(), LoudnessGuiTab::pageMain);
    EXPECT_EQ(rig.view->findButton("Mini mode expand"), nullptr);
    EXPECT_EQ(rig.plot().area, area);
    EXPECT_TRUE(rig.plot().plot.isVisible());
}

TEST_F(PageLayout, AdaptiveSplGroupFollowsTheLookaheadBudget)
{
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no Adaptive SPL group";
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    auto& engine = rig.engine();
    // Both pointers are fetched once and used across two layouts, so the controls must outlive a
    // relayout.
    auto* lookahead = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    auto* offsets = rig.controls().getFloatControl(PLUGIN_PARAM_FLOAT_REFERENCE_OFFSET_MIN);

    engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0, false);
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 0.0f, false);
    // Confirms the starting state, so a wrong budget is not mistaken for a layout error.
    ASSERT_EQ(engine.getLookaheadBudget(), 0);
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_EQ(rig.groupBounds("Adaptive SPL").getHeight(), 52);
    EXPECT_FALSE(rig.isPlaced(*lookahead));
    EXPECT_TRUE(rig.isPlaced(*offsets));
    const auto content = LoudnessGuiTab::getGroupContentArea(rig.view->getGroup("Adaptive SPL"), 1);
    // The row item's margin and the slider margin: 4 below the top of the content area.
    EXPECT_NEAR(rig.boundsOf(*offsets).getY(), content.getY() + 4, 1.0);

    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 4096.0f, false);
    ASSERT_GT(engine.getLookaheadBudget(), 0);
    // The page is shown again because the new budget reaches the layout only when it is rebuilt.
    // The lookahead row goes above the offsets and adds 26, from 52 to 78.
    rig.showPage(LoudnessGuiTab::pageLoudness);
    EXPECT_EQ(rig.groupBounds("Adaptive SPL").getHeight(), 78);
    EXPECT_TRUE(rig.isPlaced(*lookahead));
    EXPECT_LT(rig.boundsOf(*lookahead).getY(), rig.boundsOf(*offsets).getY());
}

TEST_F(PageLayout, UpdateAndAboutPagesLeaveThePlotEmpty)
{
    test::LayoutRig rig(test::buildsOfThisProduct().front());
    for (const int page : {LoudnessGuiTab::pageUpdate, LoudnessGuiTab::pageAbout})
    {
        // Going back to the main page first gives the plot an area again, so the empty area below
        // is the work of the page under test.
        rig.showPage(LoudnessGuiTab::pageMain);
        EXPECT_FALSE(rig.plot().area.isEmpty());
        rig.showPage(page);
        EXPECT_EQ(rig.view->getCurrentPageId(), page);
        EXPECT_TRUE(rig.plot().area.isEmpty()) << page;
        const auto group = rig.groupBounds(page == LoudnessGuiTab::pageUpdate ? "Update" : "About");
        // The group fills everything under the tab row: it starts at 27 + 8 + 2 = 37, and 39 is
        // that plus the bottom margin of 2.
        EXPECT_EQ(group, juce::Rectangle<int>(2, 37, rig.view->getWidth() - 4, rig.view->getHeight() - 39));
        // The page's contents lie in the group (style 3: no room below the title band).
        auto* parts = rig.layoutView().getUpdateAboutParts();
        ASSERT_NE(parts, nullptr);
        auto& links = parts->getWebLink();
        EXPECT_TRUE(group.contains(rig.boundsOf(links))) << rig.boundsOf(links).toString();
    }
}
} // namespace ryx
