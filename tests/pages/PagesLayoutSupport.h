#pragma once

// Fixtures of the page-layout tests: a main view that holds what the page layouts place of it
// (its own settings controls, a main tab bar, a stand-in plot with its peak meter, the Update
// and About parts), a page refresh that does what the main view's does
// before it calls a page layout, and pictures of the laid-out pages.

#include "pages/PagesTestSupport.h"
#include "support/LayoutDump.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiPlotArea.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>
#include <ryx_loudness/standalone/LoudnessUpdateSettings.h>

#include <memory>
#include <vector>

namespace ryx::test
{
/** Stands in for the visualization: records the plot area it is given and draws it. */
class StandInPlot : public LoudnessGuiPlotArea
{
public:
    class PlotComponent : public juce::Component
    {
    public:
        explicit PlotComponent(StandInPlot& ownerToUse)
            : Component("LoudnessVisualizationComponent")
            , owner(ownerToUse)
        {
        }
        void paint(juce::Graphics& g) override
        {
            if (owner.area.isEmpty())
                return;
            g.setColour(juce::Colours::grey.withAlpha(0.25f));
            g.fillRect(owner.area);
            g.setColour(juce::Colours::grey);
            g.drawRect(owner.area, 1.0f);
        }

    private:
        StandInPlot& owner;
    };

    class MeterComponent : public juce::Component
    {
    public:
        MeterComponent()
            : Component("PeakGRMeter")
        {
        }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey.withAlpha(0.6f)); }
    };

    juce::Component& getPlotComponent() override { return plot; }
    juce::Component* getPeakMeter() override { return &meter; }
    void setVisualizationArea(const juce::Rectangle<float>& newArea) override
    {
        area = newArea;
        ++areaCalls;
        plot.repaint();
    }
    juce::Rectangle<float> getAreaWithoutAxisLabels(juce::Rectangle<float> in) override
    {
        return in.withTrimmedRight(axisLabelWidth).withTrimmedBottom(axisLabelHeight);
    }
    float getVerticalAxisLabelWidth() override { return axisLabelWidth; }
    float getHorizontalAxisLabelHeight() override { return axisLabelHeight; }

    juce::Rectangle<float> area;
    int areaCalls = 0;
    float axisLabelWidth = 0.0f;
    float axisLabelHeight = 0.0f;
    PlotComponent plot{*this};
    MeterComponent meter;
};

/** A main view with the parts the page layouts place that the main view does not make yet. */
class LayoutMainView : public WatchedMainView
{
public:
    explicit LayoutMainView(LoudnessAudioProcessor& processor)
        : WatchedMainView(processor)
    {
        addAndMakeVisible(standInPlot.plot);
        addAndMakeVisible(standInPlot.meter);
        standInPlot.plot.toBack();
    }
    ~LayoutMainView() override
    {
        updateAboutParts.reset();
        removeChildComponent(&standInPlot.plot);
        removeChildComponent(&standInPlot.meter);
    }

    LoudnessGuiPlotArea* getPlotArea() override { return withPlot ? &standInPlot : nullptr; }
    LoudnessUpdateAboutParts* getUpdateAboutParts() override
    {
        if (updateAboutParts == nullptr && loudness != nullptr && partsManager != nullptr)
        {
            updateAboutParts = std::make_unique<LoudnessUpdateAboutParts>(
                *partsManager, loudness->getLookAndFeelManager(), LoudnessUpdateSettings::builtIn(),
                getProductLogo() != nullptr ? getProductLogo()->getImage() : juce::Image());
            updateAboutParts->addTo(*this);
            updateAboutParts->makeTable(*this);
        }
        return updateAboutParts.get();
    }

    std::unique_ptr<juce::TabbedComponent> mainTabs;
    StandInPlot standInPlot;
    bool withPlot = true;
    LoudnessInterfaceManager* partsManager = nullptr;
    std::unique_ptr<LoudnessUpdateAboutParts> updateAboutParts;

protected:
    /** The main view's own settings controls (not the stand-ins of WatchedMainView), and a main
        tab bar with the seven tabs. */
    void createSettingsComboBoxes() override
    {
        LoudnessGuiStandard::createSettingsComboBoxes();
        mainTabs = std::make_unique<juce::TabbedComponent>(juce::TabbedButtonBar::TabsAtTop);
        mainTabs->setTabBarDepth(27);
        mainTabs->setOutline(0);
        for (const char* tab : {kLimiterProduct        ? "Limiting"
                                : RyxProduct::miniMode ? "Quelvano"
                                                       : "Contour",
                                "Loudness", "Visualization", "Theme", "Settings", "Update", "About"})
            mainTabs->addTab(tab, juce::Colours::transparentBlack, nullptr, false);
        addAndMakeVisible(*mainTabs);
    }
    void createSettingsButtons() override { LoudnessGuiStandard::createSettingsButtons(); }
};

/** A rig whose main view is a LayoutMainView of the given size. */
class LayoutRig : public TabRig
{
public:
    explicit LayoutRig(bool standalone, int width = 1024, int height = 576,
                       const std::function<void(TabRig&)>& beforeAttach = {})
        : TabRig(standalone, juce::AudioProcessor::wrapperType_Undefined, beforeAttach, {},
                 [](LoudnessAudioProcessor& p) -> std::unique_ptr<WatchedMainView>
                 { return std::make_unique<LayoutMainView>(p); })
    {
        layoutView().partsManager = &manager;
        view->setBounds(0, 0, width, height);
    }

    LayoutMainView& layoutView() { return static_cast<LayoutMainView&>(*view); }
    StandInPlot& plot() { return layoutView().standInPlot; }

    /** What the main view's page refresh does before the layout, then the layout of the page
        (0 is the mini mode). */
    void showPage(int pageId)
    {
        auto& v = *view;
        v.getFlexBoxCache().reset();
        for (auto* child : v.getChildren())
            if (child->getName() != "LoudnessVisualizationComponent")
                child->setTopLeftPosition(child->getPosition() - juce::Point<int>(10000, 10000));
        const char* hidden[] = {"Visualization", kLimiterProduct ? "Limiter" : "Contour",
                                RyxProduct::miniMode || kLimiterProduct ? "Dynamics" : "Contour"};
        for (const char* group : hidden)
            v.getGroup(group).setVisible(false);
        plot().plot.setBounds(v.getLocalBounds());
        plot().plot.setVisible(true);
        switch (pageId)
        {
            case 0:
                v.layoutMiniMode();
                break;
            case LoudnessGuiTab::pageLoudness:
                v.layoutPageLoudness();
                break;
            case LoudnessGuiTab::pageVisualization:
                v.layoutPageVisualization();
                break;
            case LoudnessGuiTab::pageTheme:
                v.layoutPageTheme();
                break;
            case LoudnessGuiTab::pageSettings:
                v.layoutPageSettings();
                break;
            case LoudnessGuiTab::pageUpdate:
                v.layoutPageUpdate();
                break;
            case LoudnessGuiTab::pageAbout:
                v.layoutPageAbout();
                break;
            default:
                v.layoutPageMain();
                break;
        }
        if (pageId != 0)
            plot().plot.toBack();
    }

    /** Lays the page out and returns its dump. */
    std::vector<LayoutEntry> dumpPage(int pageId)
    {
        showPage(pageId);
        return dumpLayout(*view);
    }

    /** Bounds of a component in the main view (it is a direct child or below one). */
    juce::Rectangle<int> boundsOf(const juce::Component& component)
    {
        return view->getLocalArea(component.getParentComponent(), component.getBounds());
    }
    juce::Rectangle<int> groupBounds(const std::string& title) { return view->getGroup(title).getBounds(); }
    /** Whether a component lies on the page (the refresh moved everything else away). */
    bool isPlaced(const juce::Component& component)
    {
        return component.isVisible() && view->getLocalBounds().intersects(boundsOf(component));
    }
};

/** Paints the main view on the theme's Normal colour into <pages/layout-...>.png. */
inline juce::Image writePagePicture(TabRig& rig, const juce::String& name)
{
    class Page : public juce::Component
    {
    public:
        Page(juce::Component& viewToShow, LoudnessLookAndFeelManager& coloursToUse)
            : view(viewToShow)
            , colours(coloursToUse)
        {
            colours.applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, this);
            previousParent = view.getParentComponent();
            addAndMakeVisible(view);
        }
        ~Page() override
        {
            removeChildComponent(&view);
            setLookAndFeel(nullptr);
        }
        void paint(juce::Graphics& g) override
        {
            g.fillAll(colours.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
        }

    private:
        juce::Component& view;
        LoudnessLookAndFeelManager& colours;
        juce::Component* previousParent = nullptr;
    };
    // A standalone program's look-and-feel manager is shared: take this engine's theme.
    auto& colours = rig.engine().getLookAndFeelManager();
    colours.loadThemeColours(rig.engine());
    for (int role = 0; role < 4; ++role)
        colours.refreshLookAndFeel(role);
    Page page(*rig.view, colours);
    page.setBounds(rig.view->getBounds());
    return writeComponentPng(page, juce::String("pages/layout-") + productArtefactName() + "-" + name);
}
} // namespace ryx::test
