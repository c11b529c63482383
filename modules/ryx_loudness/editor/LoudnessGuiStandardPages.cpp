// The main view's pages: the page of the selected main tab or the mini-mode page, laid out by
// the tab base, and what those layouts place of the main view (its tab bar, its visualization
// and the visual range sliders).

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>

#include <RyxProduct.h>

#include <utility>

namespace ryx
{
namespace gui_standard_pages
{
/** The main view's visualization as the page layouts see it. */
class VisualizationPlotArea : public LoudnessGuiPlotArea
{
public:
    explicit VisualizationPlotArea(LoudnessGuiStandard::Visualization& visualizationToUse)
        : visualization(visualizationToUse)
    {
    }

    juce::Component& getPlotComponent() override { return visualization; }
    juce::Component* getPeakMeter() override { return &visualization.getPeakGRMeter(); }
    void setVisualizationArea(const juce::Rectangle<float>& area) override
    {
        visualization.setVisualizationArea(area);
    }
    juce::Rectangle<float> getVisualizationArea() override { return visualization.getVisualizationArea(); }
    juce::Rectangle<float> getAreaWithoutAxisLabels(juce::Rectangle<float> area) override
    {
        return visualization.getAreaWithoutAxisLabels(area);
    }
    float getVerticalAxisLabelWidth() override { return visualization.getAxisLabelWidth(); }
    float getHorizontalAxisLabelHeight() override { return visualization.getAxisLabelHeight(); }

    LoudnessGuiStandard::Visualization& visualization;
};
} // namespace gui_standard_pages

void LoudnessGuiStandard::layoutSelectedPage(int mainTabIndex)
{
    // In this order: the first page whose tab is the selected one (1 stands for the main page).
    using Layout = void (LoudnessGuiTab::*)();
    const std::pair<int, Layout> pages[] = {
        {1, &LoudnessGuiTab::layoutPageMain},
        {pageLoudness, &LoudnessGuiTab::layoutPageLoudness},
        {pageVisualization, &LoudnessGuiTab::layoutPageVisualization},
        {pageTheme, &LoudnessGuiTab::layoutPageTheme},
        {pageSettings, &LoudnessGuiTab::layoutPageSettings},
        {pageUpdate, &LoudnessGuiTab::layoutPageUpdate},
        {pageAbout, &LoudnessGuiTab::layoutPageAbout},
    };
    for (const auto& [pageId, layout] : pages)
        if (mainTabIndex == getTabIndex(pageId))
        {
            (this->*layout)();
            return;
        }
}

LoudnessUpdateAboutParts* LoudnessGuiStandard::getUpdateAboutParts()
{
    if (m_updateAboutParts == nullptr && loudness != nullptr && m_interfaceManager != nullptr)
    {
        const auto* logo = getProductLogo();
        // The format image is the badge of the build: VST in the VST and VST3 plug-ins, ASIO in
        // the standalone program, none otherwise.
        const auto* badge = getVstBadge() != nullptr ? getVstBadge() : getAsioBadge();
        m_updateAboutParts =
            std::make_unique<LoudnessUpdateAboutParts>(*m_interfaceManager, loudness->getLookAndFeelManager(),
                                                       LoudnessUpdateSettings::fromSettings(loudness),
                                                       logo != nullptr ? logo->getImage() : juce::Image(),
                                                       badge != nullptr ? badge->getImage() : juce::Image());
        m_updateAboutParts->addTo(*this);
    }
    // The Update page takes a new table at each layout; its rows stay.
    if (m_updateAboutParts != nullptr && getCurrentPageId() == pageUpdate)
        m_updateAboutParts->makeTable(*this);
    return m_updateAboutParts.get();
}

void LoudnessGuiStandard::layoutMiniModePage()
{
    layoutMiniMode();
}

LoudnessGuiPlotArea* LoudnessGuiStandard::getPlotArea()
{
    if (m_visualization == nullptr)
        return nullptr;
    auto* current = dynamic_cast<gui_standard_pages::VisualizationPlotArea*>(m_plotArea.get());
    if (current == nullptr || &current->visualization != m_visualization.get())
        m_plotArea = std::make_unique<gui_standard_pages::VisualizationPlotArea>(*m_visualization);
    return m_plotArea.get();
}

juce::Component* LoudnessGuiStandard::getMainTabBar()
{
    return m_mainTabs.get();
}

juce::Component* LoudnessGuiStandard::getPlotRangeSlider(bool delta)
{
    return &m_ranges.getSlider(delta ? LoudnessGuiRanges::deltaAxis : LoudnessGuiRanges::loudnessAxis);
}
} // namespace ryx
