// The page skeletons: the page column of each tab page (tab bar, header groups, the page's
// group boxes), the content-area rule of the group boxes and the mini-mode page.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/contour/LoudnessContour.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>

#include <algorithm>
#include <iterator>

namespace ryx
{
namespace gui_tab_layout
{
/** Heights of the page column's fixed items, px. */
constexpr float kTabRowHeight = 27.0f;
constexpr float kSpacerHeight = 8.0f;
// Used for each header group and for the row that holds them, so the row cannot become lower than
// its boxes.
constexpr float kHeaderRowHeight = 52.0f;
constexpr float kGroupMargin = 2.0f;

/** Minimum heights of the fixed groups of the pages (multiples of 26 and a half). */
constexpr float kLoudnessWindowHeight = 52.0f;
// Most plain groups follow (rows + 1) * 26, the extra share being for the title: two rows give 78,
// three give 104, four give 130 and six give 182. Raise the height when a page's row list grows.
constexpr float kAdaptiveWindowHeight = 78.0f;
constexpr float kAdaptiveSplHeight = 78.0f;
// One row instead of two, for the case without look-ahead, where layoutPageLoudness leaves out the
// look-ahead row.
constexpr float kAdaptiveSplHeightNoLookahead = 52.0f;
constexpr float kVisualizerHeight = 182.0f;
constexpr float kHistoryHeight = 52.0f;
// Five rows would need 156 px; the further 13 px make room for the spacer below the scheme row.
constexpr float kColorsHeight = 169.0f;
constexpr float kTexturesHeight = 130.0f;
constexpr float kGeneralHeight = 104.0f;
// The limiter product has one more row, the attack budget, hence 26 px more.
constexpr float kLatencyHeight = RyxProduct::limiterBuild ? 162.5f : 136.5f;
constexpr float kContourVisualizationMinHeight = 26.0f;
// The same minimum applies to all contour types, although getGroupContour returns two to four
// rows, so changing the type does not resize the plot above.
constexpr float kContourGroupHeight = 126.0f;

/** Inset of the content area at the sides and the title band per style (top, bottom). */
constexpr float kContentSideInset = 8.0f;
// Distances taken from the top and bottom of a group's bounds. A negative bottom value makes the
// content area reach below the group's lower edge by that amount.
struct ContentStyle
{
    float top;
    float bottom;
};
// The position in this table is the style number passed to layoutGroup. For a group 100 px high,
// style 0 gives an area of 92 px, style 1 100 px, style 3 84 px and style 4 76 px. Append new
// styles at the end, because callers pass literal numbers.
constexpr ContentStyle kContentStyles[] = {
    {16.0f, -8.0f}, {16.0f, -16.0f}, {20.0f, -12.0f}, {16.0f, 0.0f}, {16.0f, 8.0f}};

/** Styles 0 to 4; any other value is style 0. */
ContentStyle contentStyleOf(int style) noexcept
{
    // Both ends are checked before indexing, and the size is cast to int so that a negative style
    // is not compared as a large unsigned number.
    if (style >= 0 && style < static_cast<int>(std::size(kContentStyles)))
        return kContentStyles[style];
    return kContentStyles[0];
}

/** Mini mode: insets of the area beside the expand button and the meter strip. */
constexpr int kMiniSideInset = 20;
constexpr int kMiniVerticalInset = 16;
constexpr int kMiniMeterWidth = 22;
constexpr int kMiniMeterTop = 30;
constexpr int kMiniLeft = 10;
constexpr int kMiniTop = 8;
constexpr int kMiniExpandRight = 34;
constexpr int kMiniExpandTop = 6;
} // namespace gui_tab_layout

// Returns the area in the coordinates of the group's parent, since getBounds is relative to the
// parent. The controls placed in it are therefore laid out as siblings of the group, not as its
// children.
juce::Rectangle<float> LoudnessGuiTab::getGroupContentArea(const juce::Component& group, int style)
{
    using namespace gui_tab_layout;
    const auto bounds = group.getBounds().toFloat();
    const auto s = contentStyleOf(style);
    // Clamped after each step, so the width cannot turn negative: 108 gives 92, and 10 gives 2 and
    // then 0.
    const float width =
        std::max(std::max(bounds.getWidth() - kContentSideInset, 0.0f) - kContentSideInset, 0.0f);
    // The clamp after the first subtraction matters for negative bottom values: in style 1 a group
    // 10 px high gives 0 and then 16, so the area keeps the height of the overhang.
    const float height = std::max(std::max(bounds.getHeight() - s.top, 0.0f) - s.bottom, 0.0f);
    return {bounds.getX() + kContentSideInset, bounds.getY() + s.top, width, height};
}

// Places a group's contents. The group needs its final bounds first, so layoutPageColumn must run
// before this.
void LoudnessGuiTab::layoutGroup(juce::FlexBox& box, const std::string& title, int style)
{
    box.performLayout(getGroupContentArea(getGroup(title), style));
}

// Lays the box over the group's full width without side insets, moved by top. The height normally
// stays that of the group: 52 with a top of -6 gives 58 - 6 = 52. When top exceeds the height, the
// result is top itself, not a negative size.
void LoudnessGuiTab::layoutGroupShifted(juce::FlexBox& box, const std::string& title, float top)
{
    const auto bounds = getGroup(title).getBounds().toFloat();
    box.performLayout(juce::Rectangle<float>(bounds.getX(), bounds.getY() + top, bounds.getWidth(),
                                             std::max(bounds.getHeight() - top, 0.0f) + top));
}

// Shows the group as well as creating its item, so a page makes its boxes visible simply by
// listing them.
juce::FlexItem LoudnessGuiTab::getPageGroupItem(const std::string& title)
{
    auto& group = getGroup(title);
    group.setVisible(true);
    return juce::FlexItem(flexBoxCache.getGroupFlexBox(title)).withMargin(gui_tab_layout::kGroupMargin);
}

// The item refers to the group component directly, so laying out the page column sets the group's
// bounds. The flexGrow value is its share of the row's width relative to its neighbours.
void LoudnessGuiTab::addHeaderGroupItem(juce::FlexBox& row, const std::string& title, float flexGrow)
{
    auto& group = getGroup(title);
    group.setVisible(true);
    row.items.add(juce::FlexItem(group).withFlex(flexGrow).withMinHeight(gui_tab_layout::kHeaderRowHeight));
}

// Starts the column of a page with the tab bar and a spacer; the caller adds its groups and then
// calls layoutPageColumn. The header groups are wanted by the main page alone, the other callers
// pass false.
juce::FlexBox& LoudnessGuiTab::beginPageLayout(bool withHeaderGroups)
{
    using namespace gui_tab_layout;
    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    column.items.add(juce::FlexItem(flexBoxCache.getFlexBoxWith(getMainTabBar())).withHeight(kTabRowHeight));
    column.items.add(juce::FlexItem().withHeight(kSpacerHeight));
    if (!withHeaderGroups)
        return column;

    auto& header = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    if constexpr (RyxProduct::limiterBuild)
    {
        // The weights add up to 8, so 800 px before margins split into 375, 225 and 200. The other
        // products use 1.5, 1 and 1: 700 px split into 300, 200 and 200.
        addHeaderGroupItem(header, "Presets", 3.75f);
        addHeaderGroupItem(header, "Targets", 2.25f);
        addHeaderGroupItem(header, "Output type", 2.0f);
    }
    else
    {
        addHeaderGroupItem(header, "Presets", 1.5f);
        addHeaderGroupItem(header, "Channel mode", 1.0f);
        addHeaderGroupItem(header, "Output type", 1.0f);
    }
    column.items.add(juce::FlexItem(header).withMinHeight(kHeaderRowHeight).withMargin(kGroupMargin));
    column.items.add(juce::FlexItem().withHeight(kSpacerHeight));
    return column;
}

// Gives all groups in the column their bounds, filling the main view from its top left corner.
// Everything that reads group bounds, such as layoutGroup and the header rows, has to come
// afterwards.
void LoudnessGuiTab::layoutPageColumn(juce::FlexBox& column)
{
    const auto& view = getMainViewComponent();
    column.performLayout(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(view.getWidth()),
                                                static_cast<float>(view.getHeight())));
}

// A flex item made from a box stores a pointer to it, not a copy. The rows must therefore stay
// alive until performLayout, which is why they come from flexBoxCache and not from local
// variables. The pointers are dereferenced unchecked and must not be null.
juce::FlexBox& LoudnessGuiTab::getColumnOfRows(std::initializer_list<juce::FlexBox*> rows)
{
    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    for (auto* row : rows)
        column.items.add(juce::FlexItem(*row).withHeight(rowItemHeight).withMargin(marginStandard));
    return column;
}

// Searches the direct children of the main view and returns the first tabbed component, or null if
// there is none.
juce::Component* LoudnessGuiTab::getMainTabBar()
{
    for (auto* child : getMainViewComponent().getChildren())
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(child))
            return tabs;
    return nullptr;
}

// Kind 1 fills the limiter's "Targets" group and kind 2 sits in the visualization header row. A
// kind outside the array gives null, like a missing main view, so callers have one case to handle.
juce::ComboBox* LoudnessGuiTab::getRangePresetComboBox(int kind) const noexcept
{
    auto* mainView = getMainView();
    if (mainView == nullptr)
        return nullptr;
    const auto boxes = mainView->getOwnControls().rangePresets;
    if (kind < 0 || kind >= static_cast<int>(boxes.size()))
        return nullptr;
    return boxes[static_cast<size_t>(kind)];
}

// This and the next two lookups return null while there are no GUI components, so layout code can
// run before they exist. Callers that use the control directly must check the result.
LoudnessDragSnapSlider* LoudnessGuiTab::getFloatControlOf(int slot) const noexcept
{
    return guiComponents != nullptr ? guiComponents->getFloatControl(slot) : nullptr;
}

juce::ComboBox* LoudnessGuiTab::getIntControlOf(int slot) const noexcept
{
    return guiComponents != nullptr ? guiComponents->getIntControl(slot) : nullptr;
}

juce::ToggleButton* LoudnessGuiTab::getBoolControlOf(int slot) const noexcept
{
    return guiComponents != nullptr ? guiComponents->getBoolControl(slot) : nullptr;
}

// The order matters: the page id comes first because the visualization header row depends on it,
// then the page column gives the groups their bounds, then the contents and header rows are placed
// inside those bounds.
void LoudnessGuiTab::layoutPageMain()
{
    using namespace gui_tab_layout;
    setCurrentPageId(pageMain);
    const int outputType = loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE) : 0;
    if constexpr (!RyxProduct::limiterBuild)
        updateChannelIndexItems();
    updateOutputTypeButtons(outputType);

    auto& column = beginPageLayout(true);
    if constexpr (RyxProduct::limiterBuild)
    {
        // The plot group is the one growing item of the column, so it takes all height left by the
        // tab bar and the header.
        column.items.add(getPageGroupItem("Visualization").withFlex(1.0f));
        layoutPageColumn(column);
        layoutGroup(getGroupPresets(), "Presets", 0);
        auto& targets = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
        auto& targetRow = flexBoxCache.getFlexBoxWith(getRangePresetComboBox(1));
        targets.items.add(juce::FlexItem(targetRow).withHeight(rowItemHeight).withMargin(marginStandard));
        layoutGroup(targets, "Targets", 0);
        layoutGroup(getGroupOutputType(), "Output type", 0);
        setupVizRect();
        // Same device as in getGroupLatency: a generic lambda keeps the call from being
        // instantiated in products that lack layoutLimiterInspector.
        [](auto& tab)
        {
            if constexpr (RyxProduct::limiterBuild)
                tab.layoutLimiterInspector();
        }(*this);
    }
    else if constexpr (RyxProduct::miniMode)
    {
        // The groups are nested a level deeper here, but a single layoutPageColumn call still
        // positions them all, because performLayout descends into nested boxes.
        column.items.add(juce::FlexItem(getGroupsMain()).withFlex(1.0f).withMargin(marginStandard));
        layoutPageColumn(column);
        layoutGroup(getGroupPresets(), "Presets", 0);
        layoutGroup(getGroupChannelMode(), "Channel mode", 0);
        layoutGroup(getGroupOutputType(), "Output type", 0);
        layoutGroup(getGroupContour(), "Contour", 1);
        // Style 4 ends 8 px above the group's lower edge, unlike the style 1 used for "Contour",
        // so the tall sliders stay within the frame.
        layoutGroup(getGroupDynamics(), "Dynamics", 4);
        setupContourButtons("Contour");
        setupVizRect();
    }
    else
    {
        column.items.add(
            getPageGroupItem("Visualization").withFlex(1.0f).withMinHeight(kContourVisualizationMinHeight));
        column.items.add(juce::FlexItem().withHeight(kSpacerHeight));
        column.items.add(getPageGroupItem("Contour").withMinHeight(kContourGroupHeight));
        layoutPageColumn(column);
        const int contourType =
            loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE) : 0;
        layoutGroup(getGroupPresets(), "Presets", 0);
        layoutGroup(getGroupChannelMode(), "Channel mode", 0);
        layoutGroup(getGroupOutputType(), "Output type", 0);
        // Type 0 shows no weight row, and the reference SPL row needs a level-dependent type. Both
        // values are taken from the engine at each layout, so a change of type takes effect with
        // the next layout of the page.
        layoutGroup(getGroupContour(contourType != 0, isLevelDependentContour(contourType)), "Contour", 1);
        setupContourButtons("Contour");
        setupVizRect();
    }
}

void LoudnessGuiTab::layoutPageLoudness()
{
    using namespace gui_tab_layout;
    updateLookaheadSlider();
    if constexpr (RyxProduct::limiterBuild)
    {
        layoutPlotPageColumn(pageLoudness, {{"Adaptive window", kAdaptiveWindowHeight}});
        layoutGroup(getColumnOfRows({&getRowAdaptiveGeneral(), &getRowAdaptiveThreshold()}),
                    "Adaptive window", 1);
    }
    else
    {
        // A missing engine counts like a budget of 0.
        const bool lookahead = loudness != nullptr && loudness->getLookaheadBudget() != 0;
        // This flag sets the height of "Adaptive SPL" here and its row list below. Both must use
        // the same value, or the group would be one row too high or too low.
        layoutPlotPageColumn(
            pageLoudness, {{"Loudness window", kLoudnessWindowHeight},
                           {"Adaptive window", kAdaptiveWindowHeight},
                           {"Adaptive SPL", lookahead ? kAdaptiveSplHeight : kAdaptiveSplHeightNoLookahead}});
        layoutGroup(getColumnOfRows({&getRowLoudnessWindow(true)}), "Loudness window", 1);
        layoutGroup(getColumnOfRows({&getRowAdaptiveGeneral(), &getRowAdaptiveThreshold()}),
                    "Adaptive window", 1);
        if (lookahead)
            layoutGroup(getColumnOfRows({&getRowLookahead(), &getRowSplOffsetRange()}), "Adaptive SPL", 1);
        else
            layoutGroup(getColumnOfRows({&getRowSplOffsetRange()}), "Adaptive SPL", 1);
    }
    setupVizRect();
}

// Common start of the pages that show the plot above fixed groups. It sets the page id, then
// stacks the groups in list order below the plot, which takes the remaining height. On return the
// groups have bounds but no contents; the caller fills them and then calls setupVizRect.
void LoudnessGuiTab::layoutPlotPageColumn(int pageId,
                                          std::initializer_list<std::pair<const char*, float>> groups)
{
    setCurrentPageId(pageId);
    auto& column = beginPageLayout(false);
    column.items.add(getPageGroupItem("Visualization").withFlex(1.0f));
    for (const auto& [title, minHeight] : groups)
        column.items.add(getPageGroupItem(title).withMinHeight(minHeight));
    layoutPageColumn(column);
}

void LoudnessGuiTab::layoutPageVisualization()
{
    using namespace gui_tab_layout;
    // The titles in this list must match those given to layoutGroup below, since the title is the
    // link between a group's frame and its contents.
    layoutPlotPageColumn(pageVisualization, {{"Visualizer", kVisualizerHeight}, {"History", kHistoryHeight}});
    layoutGroup(getColumnOfRows({&getRowHistoryTime()}), "History", 1);
    layoutGroup(getGroupVisualizer(), "Visualizer", 1);
    setupVizRect();
}

void LoudnessGuiTab::layoutPageTheme()
{
    using namespace gui_tab_layout;
    layoutPlotPageColumn(pageTheme, {{"Colors", kColorsHeight}, {"Textures", kTexturesHeight}});
    layoutGroup(getGroupColors(), "Colors", 1);
    layoutGroup(getGroupTextures(), "Textures", 1);
    setupVizRect();
}

void LoudnessGuiTab::layoutPageSettings()
{
    using namespace gui_tab_layout;
    layoutPlotPageColumn(pageSettings, {{"General", kGeneralHeight}, {"Latency", kLatencyHeight}});
    layoutGroup(getGroupGeneral(), "General", 1);
    layoutGroup(getGroupLatency(), "Latency", 1);
    setupVizRect();
}

// Shared by the two pages without a plot, where one group fills the space below the tab bar. It
// does not set the page id, so callers do that first.
void LoudnessGuiTab::layoutPageUpdateOrAbout(bool update)
{
    reloadProductLogo();
    const std::string title = update ? "Update" : "About";
    auto& column = beginPageLayout(false);
    column.items.add(getPageGroupItem(title).withFlex(1.0f));
    layoutPageColumn(column);
    // Without the parts the page still shows its empty group.
    if (auto* parts = getUpdateAboutParts())
    {
        // The layout helpers receive this function instead of the cache itself, so their boxes
        // live as long as the tab's other boxes and remain valid when layoutGroup runs.
        const LoudnessFlexBoxSource boxes = [this]() -> juce::FlexBox&
        { return flexBoxCache.getFlexBox(juce::FlexBox::Direction::row); };
        auto& contents = update
                             ? LoudnessUpdateAboutLayout::getGroupUpdate(boxes, parts->getUpdatePageParts())
                             : LoudnessUpdateAboutLayout::getGroupAbout(boxes, parts->getAboutPageParts());
        layoutGroup(contents, title, 3);
    }
    // These pages have no "Visualization" group, so the area is emptied instead of calling
    // setupVizRect; otherwise the area of the previous page would remain set.
    if (auto* plot = getPlotArea())
        plot->setVisualizationArea({});
}

void LoudnessGuiTab::layoutPageUpdate()
{
    setCurrentPageId(pageUpdate);
    layoutPageUpdateOrAbout(true);
}

void LoudnessGuiTab::layoutPageAbout()
{
    setCurrentPageId(pageAbout);
    layoutPageUpdateOrAbout(false);
}

void LoudnessGuiTab::layoutMiniMode()
{
    using namespace gui_tab_layout;
    // Only the gain product's tab has the mini-mode feature.
    [](auto& tab)
    {
        if constexpr (RyxProduct::miniMode)
        {
            tab.setCurrentPageId(pageMiniMode);
            tab.setupPageMiniMode();
            const auto& view = tab.getMainViewComponent();
            // In a view of 400 by 200 px, w starts at 380 and h is 184. The meter takes 22,
            // leaving w at 358, so it stands at x 368 and ends at 390, 10 px from the right edge.
            int w = std::max(view.getWidth() - kMiniSideInset, 0);
            const int h = std::max(view.getHeight() - kMiniVerticalInset, 0);
            if (auto* plot = tab.getPlotArea())
            {
                plot->setVisualizationArea({});
                plot->getPlotComponent().setVisible(false);
                // Limited to the width there is: with w at 15 the meter gets 15 px and w becomes
                // 0, not negative. The strip is reserved even if the plot has no meter.
                const int m = std::min(w, kMiniMeterWidth);
                w -= m;
                if (auto* meter = plot->getPeakMeter())
                {
                    // Leaves up to 30 px above the meter for the expand button. With h at 184 the
                    // meter starts at y 38 and is 154 px high, ending 8 px above the bottom of a
                    // 200 px view.
                    const int n = std::min(h, kMiniMeterTop);
                    meter->setVisible(true);
                    meter->setBounds(w + kMiniLeft, n + kMiniTop, m, h - n);
                    meter->toFront(false);
                }
            }
            // With w at 358 the controls are 348 px wide and end at x 358, leaving 10 px before
            // the meter. Without a plot w is still 380, so they also use the meter's strip.
            tab.layoutMiniModeControls({kMiniLeft, kMiniTop, w - std::min(w, kMiniLeft), h});
            if (auto* expand = tab.getExpandButton())
            {
                // Placed from the view's right edge, at x 366 in a view 400 px wide, and raised
                // last so that it lies above the controls. Passing false to toFront leaves the
                // keyboard focus where it is.
                expand->setBounds(view.getWidth() - kMiniExpandRight, kMiniExpandTop,
                                  LoudnessMiniModeLayout::expandWidth, LoudnessMiniModeLayout::expandHeight);
                expand->setVisible(true);
                expand->toFront(false);
            }
        }
    }(*this);
}
} // namespace ryx
