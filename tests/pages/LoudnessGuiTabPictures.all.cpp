// Pictures of every page of the product, light and dark, at the editor's default size, with
// the layout dump beside each, and probes that the page shows its groups and controls.

#include "pages/PagesLayoutSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Takes one LayoutRig per colour scheme through the page list from picturePagesOfThisProduct. For
// each page it sizes the view, dumps the layout, writes the dump and a picture named after the
// same page and scheme, then checks the page id and counts what is visible. The bounds must be set
// before dumpPage, because the entries describe the view at its current size.
class PagePictures : public test::PagesTest
{
};

struct PictureCase
{
    int pageId;
    const char* name;
};

std::vector<PictureCase> picturePagesOfThisProduct()
{
    std::vector<PictureCase> pages = {{LoudnessGuiTab::pageMain, "main"},
                                      {LoudnessGuiTab::pageLoudness, "loudness"},
                                      {LoudnessGuiTab::pageVisualization, "visualization"},
                                      {LoudnessGuiTab::pageTheme, "theme"},
                                      {LoudnessGuiTab::pageSettings, "settings"},
                                      {LoudnessGuiTab::pageUpdate, "update"},
                                      {LoudnessGuiTab::pageAbout, "about"}};
    // In a function that is not a template the discarded branch must still compile, so
    // pageMiniMode has to exist even where mini mode is off.
    if constexpr (RyxProduct::miniMode)
        pages.push_back({LoudnessGuiTab::pageMiniMode, "mini"});
    return pages;
}
} // namespace

TEST_F(PagePictures, EveryPageLightAndDark)
{
    for (const bool dark : {false, true})
    {
        test::LayoutRig rig(test::buildsOfThisProduct().back());
        // The preference goes in first so that the colour load after it can see it.
        rig.engine().setPreferDark(dark);
        rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
        for (const auto& page : picturePagesOfThisProduct())
        {
            if (page.pageId == LoudnessGuiTab::pageMiniMode)
                rig.view->setBounds(0, 0, 200, 180);
            else
                rig.view->setBounds(0, 0, 1024, 576);
            const auto entries = rig.dumpPage(page.pageId);
            const juce::String name = juce::String(page.name) + (dark ? "-dark" : "-light");
            test::writeLayoutJson(entries,
                                  juce::String("pages/layout-") + test::productArtefactName() + "-" + name);
            const auto image = test::writePagePicture(rig, name);
            ASSERT_TRUE(image.isValid()) << page.name;
            EXPECT_EQ(rig.view->getCurrentPageId(), page.pageId) << page.name;
            int placed = 0;
            // An item cut by the view's edge still counts; a hidden one, or one wholly outside,
            // does not.
            for (const auto& entry : entries)
                placed += entry.visible && rig.view->getLocalBounds().intersects(entry.boundsInRoot) ? 1 : 0;
            EXPECT_GT(placed, 3) << page.name;
        }
    }
}
} // namespace ryx
