#pragma once

// Fixtures of the page-layout tests: a main view with its own settings controls, a stand-in
// plot that draws its area (with its peak meter and settable axis label sizes) and the Update
// and About parts, pages shown through the main view's own refresh, and pictures of them.

#include "pages/PagesTestSupport.h"
#include "support/LayoutDump.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiPlotArea.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>
#include <ryx_loudness/update/LoudnessUpdateSettings.h>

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
    juce::Rectangle<float> getVisualizationArea() override { return area; }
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

    StandInPlot standInPlot;
    bool withPlot = true;
    LoudnessInterfaceManager* partsManager = nullptr;
    std::unique_ptr<LoudnessUpdateAboutParts> updateAboutParts;

protected:
    /** The main view's own settings controls (not the stand-ins of WatchedMainView). */
    void createSettingsComboBoxes() override { LoudnessGuiStandard::createSettingsComboBoxes(); }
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

    /** Shows a page as the main view does: the mini mode (page 0) through "miniMode", the
        other pages by selecting their main tab, then the main view's page refresh. */
    void showPage(int pageId)
    {
        auto& v = *view;
        plot().plot.setBounds(v.getLocalBounds());
        plot().plot.setVisible(true);
        engine().setMiniMode(pageId == LoudnessGuiTab::pageMiniMode);
        if (pageId != LoudnessGuiTab::pageMiniMode)
            v.m_mainTabIndex = LoudnessGuiStandard::getTabIndex(pageId);
        v.refreshPage();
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
