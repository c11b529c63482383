// Stand-ins of the main view's page layouts, which the pages build: every page shows only the
// main tab bar, and the mini-mode page nothing.

#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <RyxProduct.h>

namespace ryx
{
namespace gui_standard_stand_ins
{
constexpr int kMainTabBarHeight = 27;

int mainPageId()
{
    switch (RyxProduct::kind)
    {
        case ProductKind::contour:
            return 8;
        case ProductKind::limiter:
            return 4;
        default:
            return 9;
    }
}
} // namespace gui_standard_stand_ins

void LoudnessGuiStandard::layoutSelectedPage(int mainTabIndex)
{
    for (const int pageId : {gui_standard_stand_ins::mainPageId(), 11, 13, 14, 15, 16, 17})
        if (mainTabIndex == getTabIndex(pageId))
        {
            setCurrentPageId(pageId);
            break;
        }
    if (m_mainTabs != nullptr)
        m_mainTabs->setBounds(0, 0, getWidth(), gui_standard_stand_ins::kMainTabBarHeight);
}

void LoudnessGuiStandard::layoutMiniModePage()
{
    setCurrentPageId(0);
}
} // namespace ryx
