// The capture run's page changes: an "inf" parameter entry brings the editor's main view to the
// page that holds the parameter, a section of the main page or a tab of its loudness-type
// selector.

#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <initializer_list>
#include <utility>

namespace ryx
{
namespace capture_pages
{
// Page ids, not tab positions: showPage passes them through LoudnessGuiStandard::getTabIndex,
// which can answer -1 for a page that has no tab.
constexpr int kMainPage = 1;
// Leads to the main page as id 1 does; a result with this id may also carry a selector position,
// which showParameterPage applies after the page is shown.
constexpr int kMainPageSelector = 4;
constexpr int kLoudnessPage = 11;
constexpr int kLimiterPage = 12;
constexpr int kVisualizationPage = 13;
constexpr int kThemePage = 14;
constexpr int kSettingsPage = 15;
/** The page that selecting a section shows first. */
constexpr int kSectionPage = 2;

// Section codes are compared with what LoudnessGuiStandard::mapTabIndex returns, so they are
// independent of the order in which the tabs stand.
constexpr int kSectionTarget = 0;
constexpr int kSectionResponse = 1;
constexpr int kSectionLookAhead = 2;
constexpr int kSectionSidechain = 3;
constexpr int kSectionLowLevel = 4;

/** The sidechain modes (int parameter sidechainModeV2) that use the secondary loudness. */
constexpr int kSidechainModeSecondaryA = 4;
constexpr int kSidechainModeSecondaryB = 5;
/** The low-level type (int parameter lowLevelTypeV3) that uses the secondary loudness. */
constexpr int kLowLevelTypeSecondary = 4;

/** The per-type limiter parameters: four kinds of six loudness types each, the types in the
    order Momentary, Short term, RMS, True Peak, Peak, Integrated. */
constexpr int kLimiterPerTypeFirst = PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY;
// The range test and the modulo in floatPage need these parameters to stay contiguous, with each
// kind listing its six types in the same order.
constexpr int kLimiterPerTypeLast = PLUGIN_PARAM_FLOAT_LIMITER_CEILING_INTEGRATED;
/** Their types' positions in the selector (Integrated, Short term, Momentary, RMS, Peak,
    True Peak). */
constexpr int kSelectorPositionOfType[6] = {2, 1, 3, 5, 4, 0};

using Range = std::pair<int, int>; // both ends included

// A single index is written as a range with equal ends, such as {88, 88}; an empty list matches
// nothing.
bool inRanges(int index, std::initializer_list<Range> ranges) noexcept
{
    for (const auto& range : ranges)
        if (index >= range.first && index <= range.second)
            return true;
    return false;
}

// Leaves section at -1, which is how showParameterPage tells a plain page from a section.
LoudnessCapture::ParameterPage page(int pageId) noexcept
{
    LoudnessCapture::ParameterPage result;
    result.pageId = pageId;
    return result;
}

// Leaves pageId at -1, because selectSection shows the page itself before it picks the section.
LoudnessCapture::ParameterPage section(int code) noexcept
{
    LoudnessCapture::ParameterPage result;
    result.section = code;
    return result;
}

// The first match wins, so the order of the tests matters: fixed ranges, then the per-type limiter
// block, then named parameters, then indices without a page. Whatever is left falls through to the
// main page.
LoudnessCapture::ParameterPage floatPage(int i) noexcept
{
    if (inRanges(i, {{0, 8}, {88, 88}, {134, 137}}))
        return page(kSettingsPage);
    if (inRanges(i, {{9, 11}}))
        return page(kLimiterPage);
    if (inRanges(i, {{12, 16}, {62, 71}, {89, 95}}))
        return page(kVisualizationPage);
    if (inRanges(i, {{50, 61}}))
        return page(kThemePage);
    if (i == 96)
        return page(kLoudnessPage);
    if (i >= kLimiterPerTypeFirst && i <= kLimiterPerTypeLast)
    {
        auto result = page(kMainPageSelector);
        // The remainder drops the kind and keeps the type: offset 8 gives 8 % 6 = 2, RMS, which
        // sits at selector position 3.
        result.selectorPosition = kSelectorPositionOfType[(i - kLimiterPerTypeFirst) % 6];
        return result;
    }
    switch (i)
    {
        case PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS:
        case PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2:
        case PLUGIN_PARAM_FLOAT_TARGET_TOLERANCE:
            return section(kSectionTarget);
        case PLUGIN_PARAM_FLOAT_LOW_LEVEL_THRESHOLD:
        case PLUGIN_PARAM_FLOAT_LOW_LEVEL_KNEE:
            return section(kSectionLowLevel);
        case PLUGIN_PARAM_FLOAT_SIDECHAIN_THRESHOLD:
        case PLUGIN_PARAM_FLOAT_SIDECHAIN_KNEE:
            return section(kSectionSidechain);
        case PLUGIN_PARAM_FLOAT_LOOKAHEAD_PERCENT:
            return section(kSectionLookAhead);
        case PLUGIN_PARAM_FLOAT_SECONDARY_LOUDNESS:
        case PLUGIN_PARAM_FLOAT_SECONDARY_TOLERANCE:
            // The choice depends on the engine's modes and the section now shown, which this
            // function cannot see, so showParameterPage resolves the marker.
            return section(LoudnessCapture::kSecondarySection);
        default:
            break;
    }
    // An empty result makes the script step do nothing. Indices in the gaps, such as 161 and 190,
    // go on to the main page unless an earlier test took them.
    if (i == 100 || inRanges(i, {{154, 160}, {162, 189}, {191, 197}}) || i >= 200)
        return {};
    return page(kMainPage);
}

LoudnessCapture::ParameterPage intPage(int i) noexcept
{
    if (inRanges(i, {{0, 1}, {28, 28}}))
        return page(kSettingsPage);
    if (i == 26)
        return page(kLimiterPage);
    if (inRanges(i, {{2, 3}, {12, 15}}))
        return page(kVisualizationPage);
    if (i == 24)
        return page(kLoudnessPage);
    switch (i)
    {
        case PLUGIN_PARAM_INT_TOLERANCE_MODE:
            return section(kSectionTarget);
        case PLUGIN_PARAM_INT_SIDECHAIN_MODE:
        case PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2:
            return section(kSectionSidechain);
        case PLUGIN_PARAM_INT_RESPONSE_MODE:
            return section(kSectionResponse);
        default:
            break;
    }
    // Tested after the switch, so a named parameter keeps its section even if its index lies in
    // one of these ranges. 64 to 67 and 69 are left out and reach the main page.
    if (inRanges(i, {{9, 9}, {11, 11}, {38, 38}, {42, 42}, {44, 44}, {46, 46}, {50, 63}, {68, 68}}) ||
        i >= 70)
        return {};
    return page(kMainPage);
}

LoudnessCapture::ParameterPage boolPage(int i) noexcept
{
    if (inRanges(i, {{2, 2}, {7, 7}, {33, 33}}))
        return page(kSettingsPage);
    if (i == 62)
        return page(kLimiterPage);
    if (inRanges(i, {{3, 6}, {9, 10}, {34, 34}, {66, 66}, {82, 83}}))
        return page(kVisualizationPage);
    if (inRanges(i, {{35, 36}}))
        return page(kLoudnessPage);
    // No selector position is set here, so the main page opens with the loudness-type selector
    // left as it is.
    if (inRanges(i, {{41, 58}}))
        return page(kMainPageSelector);
    if (inRanges(i, {{8, 8}, {59, 61}, {67, 80}}) || i >= 84)
        return {};
    return page(kMainPage);
}
} // namespace capture_pages

// Negative indices must stop here: the page functions have no lower bound of their own, and -1
// would fall through to the main page. Verb kinds have no page either.
LoudnessCapture::ParameterPage LoudnessCapture::getParameterPage(int kind, int index) noexcept
{
    if (index < 0)
        return {};
    switch (kind)
    {
        case FloatParameter:
            return capture_pages::floatPage(index);
        case IntParameter:
            return capture_pages::intPage(index);
        case BoolParameter:
            return capture_pages::boolPage(index);
        default:
            return {};
    }
}

void LoudnessCapture::showFloatParameter(int index)
{
    showParameterPage(FloatParameter, index);
}

void LoudnessCapture::showIntParameter(int index)
{
    showParameterPage(IntParameter, index);
}

void LoudnessCapture::showBoolParameter(int index)
{
    showParameterPage(BoolParameter, index);
}

void LoudnessCapture::showParameterPage(int kind, int index)
{
    const auto target = getParameterPage(kind, index);
    auto* view = captureEditor != nullptr ? captureEditor->guiStandard : nullptr;
    if (view == nullptr)
        return;
    // Compared with -1 rather than tested for a negative value, because kSecondarySection is -2
    // and has to enter this branch.
    if (target.section != -1)
    {
        int code = target.section;
        if (code == kSecondarySection)
        {
            // The secondary loudness belongs to the low-level or the sidechain section, by the
            // section shown now and the modes that use it.
            const auto& engine = getEngine();
            // m_levelerTabIndex holds a tab position, so it is mapped to a section code before the
            // comparisons below.
            const int current = LoudnessGuiStandard::mapTabIndex(view->m_levelerTabIndex);
            const bool lowLevelUsesIt =
                engine.getInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3) == capture_pages::kLowLevelTypeSecondary;
            const int sidechainMode = engine.getInt(PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2);
            const bool sidechainUsesIt = sidechainMode == capture_pages::kSidechainModeSecondaryA ||
                                         sidechainMode == capture_pages::kSidechainModeSecondaryB;
            // A shown section that uses the secondary loudness stays. Otherwise low level wins if
            // it uses it, and sidechain is the fallback even when neither does. With the target
            // section shown, type 4 and mode 4 give low level; any other type gives sidechain.
            if (current == capture_pages::kSectionLowLevel)
                code = lowLevelUsesIt ? capture_pages::kSectionLowLevel : capture_pages::kSectionSidechain;
            else
                code = (current == capture_pages::kSectionSidechain && sidechainUsesIt) || !lowLevelUsesIt
                           ? capture_pages::kSectionSidechain
                           : capture_pages::kSectionLowLevel;
        }
        selectSection(code);
        return;
    }
    // The page is shown before the selector test, so a target without a selector position still
    // changes the page.
    if (target.pageId == -1 || !showPage(target.pageId) || target.selectorPosition == -1)
        return;
    // The tab bar is told not to send a change message, so the index is stored here and the page
    // is refreshed explicitly afterwards.
    view->m_limiterTabIndex = target.selectorPosition;
    if (view->m_limiterTabs != nullptr)
        view->m_limiterTabs->setCurrentTabIndex(target.selectorPosition, false);
    view->refreshPage();
}

bool LoudnessCapture::showPage(int pageId)
{
    auto* view = captureEditor != nullptr ? captureEditor->guiStandard : nullptr;
    const int tab = LoudnessGuiStandard::getTabIndex(pageId);
    // Both checks come before any change, so a failed call leaves the view as it was.
    if (view == nullptr || tab == -1)
        return false;
    view->m_mainTabIndex = tab;
    if (view->m_mainTabs != nullptr)
        view->m_mainTabs->setCurrentTabIndex(tab, false);
    view->refreshPage();
    return true;
}

void LoudnessCapture::selectSection(int sectionCode)
{
    // Success also proves that the editor and its view exist, which the unchecked access below
    // relies on.
    if (!showPage(capture_pages::kSectionPage))
        return;
    auto* view = captureEditor->guiStandard;
    // Position -1 from mapTabIndex ends the list. If the section is not listed, the main page
    // stays open on its previous section.
    for (int position = 0; LoudnessGuiStandard::mapTabIndex(position) != -1; ++position)
    {
        if (LoudnessGuiStandard::mapTabIndex(position) != sectionCode)
            continue;
        view->m_levelerTabIndex = position;
        if (view->m_levelerTabs != nullptr)
            view->m_levelerTabs->setCurrentTabIndex(position, false);
        // showPage has already laid the page out with the old section, so it needs a second
        // refresh once the index has changed.
        view->refreshPage();
        return;
    }
}
} // namespace ryx
