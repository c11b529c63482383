// The main view's tab bars, the page ids and the page refresh.

#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessPresetBrowser.h>
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <RyxProduct.h>

#include <algorithm>
#include <vector>

namespace ryx
{
namespace gui_standard_tabs
{
/** Tab depths, px. */
constexpr int kMainDepth = 27;
constexpr int kSmallDepth = 24;
constexpr int kLevelerDepth = 32;
/** How far a refresh moves the children that the page does not place. */
constexpr int kOffScreen = -10000;

const char* productTabText()
{
    switch (RyxProduct::kind)
    {
        case ProductKind::contour:
            return "Contour";
        case ProductKind::limiter:
            return "Limiting";
        default:
            return "Quelvano";
    }
}

/** The leveler page list: the plug-ins have the sidechain page, the standalone programs not. */
std::vector<int> levelerPages()
{
    if (isStandaloneProgram())
        return {0, 1, 2, 4};
    return {0, 1, 2, 3, 4};
}

// Texts are picked by page number, so a bar position names the same page that mapTabIndex gives
// for it. In a standalone program the fourth tab reads LOW-LEVEL and stands for page 4. A page
// added to levelerPages needs an entry in names at that number.
juce::StringArray levelerTabTexts()
{
    static const char* const names[] = {"TARGET", "ATTACK / RELEASE", "LOOK-AHEAD", "SIDECHAIN", "LOW-LEVEL"};
    juce::StringArray texts;
    for (const int page : levelerPages())
        texts.add(names[page]);
    return texts;
}

/** The groups that every refresh hides; the page layouts show those they use. */
std::vector<const char*> hiddenGroups()
{
    switch (RyxProduct::kind)
    {
        case ProductKind::contour:
            return {"Visualization", "Contour"};
        case ProductKind::limiter:
            return {"Visualization", "Dynamics", "Limiter"};
        default:
            return {"Visualization", "Dynamics", "Contour"};
    }
}

// Walks parents before children and repaints each component on the way, so a colour change also
// shows on components whose bounds stay the same.
void reapplyTree(LoudnessLookAndFeelManager& manager, juce::Component& component)
{
    manager.reapplyLookAndFeel(component);
    component.repaint();
    for (auto* child : component.getChildren())
        reapplyTree(manager, *child);
}
} // namespace gui_standard_tabs

//==================================================================================================
LoudnessGuiStandard::TabBar::TabBar(LoudnessGuiStandard& ownerView,
                                    juce::TabbedButtonBar::Orientation orientation, int depth,
                                    int LoudnessGuiStandard::*stored, const juce::StringArray& tabs)
    : juce::TabbedComponent(orientation)
    , owner(ownerView)
    , storedIndex(stored)
{
    // The tabs get no content component: the bar just reports which tab is current, and the
    // controls are children of the view, placed by its page layout.
    setTabBarDepth(depth);
    setColour(juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
    setOutline(0);
    for (const auto& text : tabs)
        addTab(text, juce::Colours::transparentBlack, nullptr, false);
}

// One handler serves the five bars: storedIndex is a pointer to the view's member that belongs to
// this bar. The index is stored before refreshPage runs, because the refresh picks the page from
// m_mainTabIndex.
void LoudnessGuiStandard::TabBar::currentTabChanged(int newCurrentTabIndex, const juce::String& /*name*/)
{
    // -1 means that no tab is current, as after clearTabs. Storing it would overwrite the view's
    // remembered tab.
    if (newCurrentTabIndex == -1)
        return;
    owner.*storedIndex = newCurrentTabIndex;
    owner.refreshPage();
}

// The order of the texts must match getTabIndex: page 13, for example, gives index 2, which is
// "Visualization" here. A tab inserted in one place has to be inserted in the other as well.
LoudnessGuiStandard::TabbedComponentMain::TabbedComponentMain(LoudnessGuiStandard& ownerView)
    : TabBar(ownerView, juce::TabbedButtonBar::TabsAtTop, gui_standard_tabs::kMainDepth,
             &LoudnessGuiStandard::m_mainTabIndex,
             {gui_standard_tabs::productTabText(), "Loudness", "Visualization", "Theme", "Settings", "Update",
              "About"})
{
}

// Indices run from 0 to 5. The 5 in createTabBars and resetStoredTabs is "True Peak", so a
// reordering here changes which tab those two select.
LoudnessGuiStandard::TabbedComponentLimiter::TabbedComponentLimiter(LoudnessGuiStandard& ownerView)
    : TabBar(ownerView, juce::TabbedButtonBar::TabsAtTop, gui_standard_tabs::kSmallDepth,
             &LoudnessGuiStandard::m_limiterTabIndex,
             {"Integrated", "Short term", "Momentary", "RMS", "Peak", "True Peak"})
{
}

LoudnessGuiStandard::TabbedComponentGate::TabbedComponentGate(LoudnessGuiStandard& ownerView)
    : TabBar(ownerView, juce::TabbedButtonBar::TabsAtLeft, gui_standard_tabs::kSmallDepth,
             &LoudnessGuiStandard::m_gateTabIndex, {"gate", "comp"})
{
}

// The number of tabs depends on the run mode, so an index of this bar is a position and not a page
// number; mapTabIndex translates it.
LoudnessGuiStandard::TabbedComponentLeveler::TabbedComponentLeveler(LoudnessGuiStandard& ownerView)
    : TabBar(ownerView, juce::TabbedButtonBar::TabsAtLeft, gui_standard_tabs::kLevelerDepth,
             &LoudnessGuiStandard::m_levelerTabIndex, gui_standard_tabs::levelerTabTexts())
{
}

LoudnessGuiStandard::TabbedComponentLevelerBallistics::TabbedComponentLevelerBallistics(
    LoudnessGuiStandard& ownerView)
    : TabBar(ownerView, juce::TabbedButtonBar::TabsAtTop, gui_standard_tabs::kSmallDepth,
             &LoudnessGuiStandard::m_levelerBallisticsTabIndex, {"COMP", "GATE"})
{
}

//==================================================================================================
int LoudnessGuiStandard::getTabIndex(int pageId)
{
    // Each index follows the one of the page before, so the indices stay dense.
    constexpr int mainIndex = 0;
    constexpr int loudnessIndex = mainIndex + 1;
    constexpr int visualizationIndex = loudnessIndex + 1;
    constexpr int themeIndex = visualizationIndex + 1;
    constexpr int settingsIndex = themeIndex + 1;
    constexpr int updateIndex = settingsIndex + 1;
    constexpr int aboutIndex = updateIndex + 1;
    // These pages share the first tab; the ids 8, 4 and 9 that mainPageId can return are among
    // them. An id without a tab, such as 0 for the mini-mode page, ends in the default case with
    // -1.
    if ((pageId >= 1 && pageId <= 10) || pageId == 18)
        return mainIndex;
    switch (pageId)
    {
        case 11:
            return loudnessIndex;
        case 13:
            return visualizationIndex;
        case 14:
            return themeIndex;
        case 15:
            return settingsIndex;
        case 16:
            return updateIndex;
        case 17:
            return aboutIndex;
        default:
            return -1;
    }
}

// Turns a position in the leveler bar into a page number, or -1 when the position is out of range.
// Position 3 is page 3 in a plug-in and page 4 in a standalone program, where position 4 gives -1.
int LoudnessGuiStandard::mapTabIndex(int index)
{
    const auto pages = gui_standard_tabs::levelerPages();
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return -1;
    return pages[static_cast<size_t>(index)];
}

// Can run again on a view that has bars: each bar is then replaced by a new one and becomes a
// visible child again. Bars set with a notification go through currentTabChanged, the others rely
// on the stored index being right already.
void LoudnessGuiStandard::createTabBars()
{
    const auto install = [this](auto& bar, auto made)
    {
        if (bar != nullptr)
            bar->clearTabs();
        bar = std::move(made);
        addAndMakeVisible(*bar);
    };

    install(m_mainTabs, std::make_unique<TabbedComponentMain>(*this));
    m_mainTabs->setBounds(0, 0, 800, 30);
    // Selecting the tab that is already current does nothing in JUCE. Deselecting it silently
    // first turns the next call into a real change, which runs currentTabChanged.
    m_mainTabs->setCurrentTabIndex(-1, false);
    m_mainTabs->setCurrentTabIndex(m_mainTabIndex);

    install(m_limiterTabs, std::make_unique<TabbedComponentLimiter>(*this));
    m_limiterTabs->setBounds(0, 0, 800, 30);
    // The limiter bar opens on "True Peak" whatever was stored before, and the notification writes
    // the 5 into m_limiterTabIndex.
    m_limiterTabs->setCurrentTabIndex(5, true);

    install(m_gateTabs, std::make_unique<TabbedComponentGate>(*this));
    m_gateTabs->setCurrentTabIndex(m_gateTabIndex);

    install(m_levelerTabs, std::make_unique<TabbedComponentLeveler>(*this));
    // The stored index must fit the tabs that exist: with four tabs a 4 becomes 3. The inner max
    // keeps the upper limit from falling below the lower one when there are no tabs.
    m_levelerTabIndex = juce::jlimit(0, std::max(0, m_levelerTabs->getNumTabs() - 1), m_levelerTabIndex);
    m_levelerTabs->setCurrentTabIndex(m_levelerTabIndex, false);

    install(m_levelerBallisticsTabs, std::make_unique<TabbedComponentLevelerBallistics>(*this));
    // With an engine, its gate modes choose this tab: a nonzero attack or release mode opens GATE
    // (1), otherwise COMP (0). Without an engine the stored index stands.
    if (loudness != nullptr)
        m_levelerBallisticsTabIndex = loudness->getInt(PLUGIN_PARAM_INT_GATE_ATTACK_MODE) != 0 ||
                                              loudness->getInt(PLUGIN_PARAM_INT_GATE_RELEASE_MODE) != 0
                                          ? 1
                                          : 0;
    m_levelerBallisticsTabs->setCurrentTabIndex(m_levelerBallisticsTabIndex, false);
}

// Brings the bars in line after the stored indices were changed directly. A bar that already
// agrees is left alone; one that differs sends its change and so refreshes the page.
void LoudnessGuiStandard::selectStoredTabs()
{
    const auto select = [](TabBar* bar)
    {
        if (bar != nullptr && bar->getCurrentTabIndex() != bar->getStoredIndex())
            bar->setCurrentTabIndex(bar->getStoredIndex(), true);
    };
    select(m_mainTabs.get());
    select(m_limiterTabs.get());
    select(m_gateTabs.get());
    select(m_levelerTabs.get());
    select(m_levelerBallisticsTabs.get());
}

// Leaves the main tab as it is. The bars move without a notification, so the page keeps its layout
// until something calls refreshPage.
void LoudnessGuiStandard::resetStoredTabs()
{
    m_limiterTabIndex = 5;
    m_gateTabIndex = 1;
    m_levelerTabIndex = 0;
    m_levelerBallisticsTabIndex = 0;
    for (auto* bar : std::initializer_list<TabBar*>{m_limiterTabs.get(), m_gateTabs.get(),
                                                    m_levelerTabs.get(), m_levelerBallisticsTabs.get()})
        if (bar != nullptr)
            bar->setCurrentTabIndex(bar->getStoredIndex(), false);
}

//==================================================================================================
void LoudnessGuiStandard::refreshPage()
{
    // While the view is being set up, the bars already store their indices through
    // currentTabChanged, but nothing is laid out yet.
    if (!m_isSetUp)
        return;
    applyDirtyParameters();

    // Out of sight until the page places them again. A child that is already out of sight
    // stays where it is, so repeated refreshes never run its coordinates out of range.
    for (auto* child : getChildren())
        if (child->getName() != "LoudnessVisualizationComponent" &&
            child->getX() > gui_standard_tabs::kOffScreen / 2)
            child->setTopLeftPosition(child->getPosition().translated(gui_standard_tabs::kOffScreen,
                                                                      gui_standard_tabs::kOffScreen));
    // Has to come before the layout below, which shows the groups it uses; hiding them afterwards
    // would blank the page.
    for (const auto* name : gui_standard_tabs::hiddenGroups())
        getGroup(name).setVisible(false);

    // Every page shows the plot (an empty plot area draws nothing); only the mini-mode page
    // hides it again, so it returns with the first page after mini mode.
    if (m_visualization != nullptr)
    {
        m_visualization->setBounds(getLocalBounds());
        m_visualization->setVisible(true);
    }

    // Mini mode wins over the plot-only view. In the plot-only case no page layout runs, so the
    // tab bars stay where the loop moved them, off screen.
    if (loudness != nullptr && loudness->getMiniMode())
    {
        getFlexBoxCache().reset();
        if constexpr (RyxProduct::miniMode)
            layoutMiniModePage();
    }
    else if (m_visualizationOnly)
    {
        if (m_visualization != nullptr)
        {
            m_visualization->setVisualizationAreaToBounds();
            m_visualization->toFront(false);
        }
    }
    else
    {
        getFlexBoxCache().reset();
        layoutSelectedPage(m_mainTabIndex);
        if (m_visualization != nullptr)
        {
            // The plot has the size of the whole view, so in front it would cover the controls and
            // take their clicks.
            m_visualization->toBack();
            if constexpr (RyxProduct::limiterBuild)
                m_visualization->getPeakGRMeter().toFront(false);
        }
    }
    // The limiter's stage-chip overlay follows the page (hidden off the main page).
    [](auto& view)
    {
        // Inside a generic lambda the call depends on the type of view, so it is compiled in
        // limiter builds alone and other builds need no such member. A plain if constexpr in this
        // function would still have the call checked.
        if constexpr (RyxProduct::limiterBuild)
            view.layoutLimiterChipOverlay();
    }(*this);

    // The loop above moves the view's children away, so a browser that is open during a refresh
    // needs its place again.
    if (m_presetBrowser != nullptr && m_presetBrowser->isVisible())
        placePresetBrowser();
    reapplyLookAndFeelTree();
    setToolbarColours();
}

void LoudnessGuiStandard::setVisualizationOnly(bool only)
{
    if (only == m_visualizationOnly)
        return;
    m_visualizationOnly = only;
    if (editor != nullptr)
    {
        // exchange returns the old value, so a command is posted just when none of its kind is
        // pending. As long as a flag stays true, further changes post nothing.
        if (!editor->fullRefreshPending.exchange(true))
            editor->postEditorCommand(LoudnessOpenEditors::fullRefresh);
        if (!editor->valuesPending.exchange(true))
            editor->postEditorCommand(LoudnessOpenEditors::valuesChanged);
    }
    refreshPage();
}

// The argument is ignored: the walk starts at the top-level component, which is the view itself
// when it has no parent, and so also reaches components around the view. The preset manager
// windows are walked separately.
void LoudnessGuiStandard::reapplyLookAndFeelTree(juce::Component* /*component*/)
{
    if (lookAndFeelManager == nullptr)
        return;
    gui_standard_tabs::reapplyTree(*lookAndFeelManager, *getTopLevelComponent());
    for (auto& window : m_presetManagerWindows)
        if (window != nullptr)
            gui_standard_tabs::reapplyTree(*lookAndFeelManager, *window);
}

// On and off states get equal colours, so a button's toggle state does not alter its look.
void LoudnessGuiStandard::setToolbarColours()
{
    if (lookAndFeelManager == nullptr)
        return;
    const auto normal = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    const auto source = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_SOURCE);
    for (auto* button : {m_presetBrowserButton, m_presetManagerButton, m_analyzeAllButton})
    {
        if (button == nullptr)
            continue;
        button->setColour(juce::TextButton::buttonColourId, normal);
        button->setColour(juce::TextButton::buttonOnColourId, normal);
        button->setColour(juce::TextButton::textColourOffId, source);
        button->setColour(juce::TextButton::textColourOnId, source);
    }
}
} // namespace ryx
