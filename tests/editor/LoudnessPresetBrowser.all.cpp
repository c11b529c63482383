// The preset browser: entries and categories made from the preset list, the filter, moving
// and loading with the buttons and keys, closing on a click outside its panel, and a picture
// of the open browser.

#include "editor/PresetGuiTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::PresetGuiRig;

// Names in the order the browser holds its categories. The tests use an index into this list as a
// row of m_categoryList, so the order matters as much as the content.
std::vector<juce::String> categoryNames(const LoudnessPresetBrowser& browser)
{
    std::vector<juce::String> names;
    for (const auto& category : browser.getCategories())
        names.push_back(category.name);
    return names;
}

// getFiltered() gives positions in getEntries(), counted from 0. These are not preset ids: with
// the example list, position 0 is preset A, whose id in the combo box is 1.
std::vector<juce::String> resultNames(const LoudnessPresetBrowser& browser)
{
    std::vector<juce::String> names;
    for (const int position : browser.getFiltered())
        names.push_back(browser.getEntries()[static_cast<size_t>(position)].name);
    return names;
}

/** The category example: A and C under Loudness (orders 2 and 1), B under Broadcast without an
    order, D a user preset of its own category. */
juce::String categoryExample(LoudnessAudioProcessor& processor)
{
    // The values differ per preset, so a loaded parameter tells which preset it came from. They
    // run one ahead of the ids: A has id 1 and k = 2, B has id 2 and k = 3.
    const auto value = [&processor](int k) { return test::presetValue(processor, k); };
    // A, B and C become non-user presets by replacing the exact text "user": true, spacing
    // included. If the helper wrote that text differently, the replacement would do nothing and
    // all four would stay user presets.
    return "[" +
           test::userPreset("A", value(2),
                            "\"category\": \"Loudness\", \"categoryOrder\": 2, \"tags\": [\"tv\"]")
               .replace("\"user\": true", "\"user\": false") +
           ", " +
           test::userPreset(
               "B", value(3),
               "\"category\": \"Broadcast\", \"tags\": [\"DAB\"], \"description\": \"EBU R 128 delivery\"")
               .replace("\"user\": true", "\"user\": false") +
           ", " +
           test::userPreset("C", value(4),
                            "\"category\": \"Loudness\", \"categoryOrder\": 1, \"tags\": [\"Music\"]")
               .replace("\"user\": true", "\"user\": false") +
           ", " + test::userPreset("D", value(5), "\"category\": \"Mine\"") + "]";
}
} // namespace

// Checks makeEntry directly on parsed JSON, without an editor, so each fallback is seen apart from
// sorting and filtering.
TEST(PresetBrowserEntries, FallbacksOrdersAndTagsFollowTheirRules)
{
    struct Case
    {
        const char* json;
        int order;
        const char* tags;
        const char* name;
        const char* category;
    };
    // An order given as text is read from its leading digits, so "12abc" gives 12, and 3.7 is cut
    // to 3. A bool or an empty text counts as no order. Tags are trimmed, then empty and repeated
    // ones dropped; the comparison is case-sensitive, so "x", " x ", "", "X" leaves "x, X". Tags
    // that are not an array are ignored. A blank category falls back to "User" for a user preset
    // and to "Uncategorized" otherwise. A value that is no object, such as 17, gets every
    // fallback.
    const Case cases[] = {
        {R"({"name": "N", "categoryOrder": "12abc"})", 12, "", "N", "Uncategorized"},
        {R"({"name": "N", "categoryOrder": true})", LoudnessPresetBrowser::noCategoryOrder, "", "N",
         "Uncategorized"},
        {R"({"name": "N", "categoryOrder": 3.7})", 3, "", "N", "Uncategorized"},
        {R"({"name": "N", "categoryOrder": 40})", 40, "", "N", "Uncategorized"},
        {R"({"name": "N", "categoryOrder": ""})", LoudnessPresetBrowser::noCategoryOrder, "", "N",
         "Uncategorized"},
        {R"({"name": "N", "tags": ["x", " x ", "", "X"]})", LoudnessPresetBrowser::noCategoryOrder, "x, X",
         "N", "Uncategorized"},
        {R"({"name": "N", "tags": "x"})", LoudnessPresetBrowser::noCategoryOrder, "", "N", "Uncategorized"},
        {R"({"category": "  Broadcast "})", LoudnessPresetBrowser::noCategoryOrder, "", "Preset 7",
         "Broadcast"},
        {R"({"name": "U", "user": true, "category": " "})", LoudnessPresetBrowser::noCategoryOrder, "", "U",
         "User"},
        {R"(17)", LoudnessPresetBrowser::noCategoryOrder, "", "Preset 7", "Uncategorized"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // The index passed in, 7, is also the source of the fallback name "Preset 7".
        const auto entry = LoudnessPresetBrowser::makeEntry(7, juce::JSON::parse(c.json));
        EXPECT_EQ(entry.index, 7);
        EXPECT_EQ(entry.categoryOrder, c.order);
        EXPECT_EQ(entry.tags, c.tags);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.category, c.category);
    }
    // The search text is lower case and joins name, category, tags and the trimmed description
    // with single spaces.
    const auto entry = LoudnessPresetBrowser::makeEntry(
        1, juce::JSON::parse(
               R"({"name": "Air", "category": "Music", "tags": ["Wide"], "description": " Calm "})"));
    EXPECT_EQ(LoudnessPresetBrowser::getSearchText(entry), "air music wide calm");
}

TEST_F(EditorTest, BrowserListsCategoriesAndFiltersByCategoryAndText)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(categoryExample(*rig.rig.processor));
    auto& browser = rig.browser();

    using Names = std::vector<juce::String>;
    // All and User come first, then the categories by order. Loudness takes the lower of its two
    // orders, min(2, 1) = 1, and Broadcast goes last because it has none. D's own category "Mine"
    // gets no row, since user presets are gathered under User.
    EXPECT_EQ(categoryNames(browser), (Names{"All", "User", "Loudness", "Broadcast"}));
    EXPECT_EQ(browser.getCategories()[2].order, 1);
    EXPECT_EQ(browser.getCategories()[3].order, LoudnessPresetBrowser::noCategoryOrder);
    // The results keep the order of the preset list; the category order does not regroup them.
    EXPECT_EQ(resultNames(browser), (Names{"A", "B", "C", "D"}));

    const auto chooseCategory = [&browser](int row) { browser.m_categoryList.selectRow(row); };
    // Typing reaches the filter through the editor's change message.
    const auto search = [&browser](const juce::String& text)
    {
        // The change message is posted, not sent at once, so without the pump the results would
        // still be those of the previous text.
        browser.m_searchEditor.setText(text, true);
        PresetGuiRig::pump();
    };
    chooseCategory(1);
    EXPECT_EQ(resultNames(browser), (Names{"D"}));
    chooseCategory(2);
    EXPECT_EQ(resultNames(browser), (Names{"A", "C"}));
    // Back to All, so that the searches below depend on the text alone.
    chooseCategory(0);

    // Search: trimmed, case-insensitive, over name, category, tags and description joined.
    search("  MUSIC ");
    EXPECT_EQ(resultNames(browser), (Names{"C"}));
    search("tv");
    EXPECT_EQ(resultNames(browser), (Names{"A"}));
    search("dab ebu");
    EXPECT_EQ(resultNames(browser), (Names{"B"}))
        << "the join puts one space between the last tag and the description";
    // The search looks for the whole text as one piece, not word by word. B's text contains "dab
    // ebu", so the same words the other way round find nothing.
    search("ebu dab");
    EXPECT_TRUE(resultNames(browser).empty());

    // The category survives a rebuild by name; a vanished one falls back to All.
    search({});
    chooseCategory(3);
    EXPECT_EQ(resultNames(browser), (Names{"B"}));
    // Speech now stands in row 3, where Broadcast was. Index 0 therefore shows that the choice is
    // matched by name; keeping the row number would have left it at 3.
    rig.setPresets(categoryExample(*rig.rig.processor).replace("Broadcast", "Speech"));
    EXPECT_EQ(browser.getCategoryIndex(), 0);
    chooseCategory(1);
    rig.view->refreshPresetCombo();
    EXPECT_EQ(categoryNames(browser)[static_cast<size_t>(browser.getCategoryIndex())], "User");
}

TEST_F(EditorTest, BrowserButtonsAndKeysMoveLoadAndClose)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    options.set([](PluginGlobalOptions& o) { o.resetOnPresetLoad = false; });
    auto& processor = *rig.rig.processor;
    rig.setPresets(categoryExample(processor));
    auto& browser = rig.browser();
    auto& button = *rig.view->m_presetBrowserButton;

    EXPECT_TRUE(rig.focusLandsOn(browser.m_searchEditor,
                                 [&]
                                 {
                                     // Hidden first, so that only the click can make the browser
                                     // visible again.
                                     browser.setVisible(false);
                                     rig.click(button.getBounds().getCentre());
                                 }));
    ASSERT_TRUE(browser.isVisible()) << "a click on \"Presets ...\" opens the browser";
    EXPECT_FALSE(browser.m_loadRangesToggle.isVisible());

    // The ids start at 1. With no filter set, the id is the result row plus 1.
    const auto loadedId = [&] { return rig.presetBox().getSelectedId(); };
    // Next from no selection loads the second result, previous from none the last.
    browser.m_presetList.deselectAllRows();
    // triggerClick posts its click, so each one needs a pump before its effect can be checked.
    // With no row selected, the buttons act as if row 0 were current: next gives row 1, id 2, and
    // previous wraps to row 3, id 4.
    browser.m_nextButton.triggerClick();
    rig.pump();
    EXPECT_EQ(loadedId(), 2);
    EXPECT_FLOAT_EQ(rig.engine().getFloat(test::kPresetTestFloat), test::presetValue(processor, 3));
    EXPECT_TRUE(browser.isVisible()) << "next keeps the browser open";
    EXPECT_EQ(browser.m_presetList.getSelectedRow(), 1) << "the selection follows the load";
    browser.m_presetList.deselectAllRows();
    browser.m_previousButton.triggerClick();
    rig.pump();
    EXPECT_EQ(loadedId(), 4);
    browser.m_nextButton.triggerClick();
    rig.pump();
    EXPECT_EQ(loadedId(), 1) << "next wraps from the last to the first";

    // Keys in the search field: Down moves without loading, Return loads and closes.
    EXPECT_TRUE(rig.pressKey(browser.m_searchEditor, juce::KeyPress::downKey));
    EXPECT_EQ(browser.m_presetList.getSelectedRow(), 1);
    EXPECT_EQ(loadedId(), 1);
    EXPECT_TRUE(rig.focusLandsOn(button,
                                 [&]
                                 {
                                     // Lets the action run more than once: if an earlier run has
                                     // already closed the browser, it is opened again with row 1
                                     // selected, so Return loads the same preset each time.
                                     if (!browser.isVisible())
                                     {
                                         rig.view->openPresetBrowser();
                                         browser.m_presetList.selectRow(1);
                                     }
                                     EXPECT_TRUE(
                                         rig.pressKey(browser.m_searchEditor, juce::KeyPress::returnKey));
                                 }))
        << "focus returns to \"Presets ...\"";
    EXPECT_EQ(loadedId(), 2);
    EXPECT_FALSE(browser.isVisible());

    // Escape closes; the Full Reset button loads id 1 and closes.
    rig.view->openPresetBrowser();
    EXPECT_TRUE(rig.pressKey(browser.m_searchEditor, juce::KeyPress::escapeKey));
    EXPECT_FALSE(browser.isVisible());
    rig.view->openPresetBrowser();
    // Id 2 was loaded before this, so id 1 afterwards shows that the button did load.
    browser.m_fullResetButton.triggerClick();
    rig.pump();
    EXPECT_EQ(loadedId(), 1);
    EXPECT_FALSE(browser.isVisible());

    // Escape on the browser itself closes it too.
    rig.view->openPresetBrowser();
    EXPECT_TRUE(rig.pressKey(browser, juce::KeyPress::escapeKey));
    EXPECT_FALSE(browser.isVisible());

    // A click on a result row loads that row's preset and closes.
    rig.view->openPresetBrowser();
    // The row's area is relative to the list, and the click needs the browser's coordinates, hence
    // the conversion. Row 2 is preset C, id 3.
    const auto rowArea = browser.m_presetList.getRowPosition(2, true);
    rig.click(browser.getLocalPoint(&browser.m_presetList, rowArea.getCentre()));
    EXPECT_EQ(loadedId(), 3);
    EXPECT_FALSE(browser.isVisible());

    // A toggle writes its option.
    rig.view->openPresetBrowser();
    // Sets a known starting state without notifying, so that only the click below can write the
    // option.
    browser.m_loadVisualsToggle.setToggleState(false, juce::dontSendNotification);
    browser.m_loadVisualsToggle.triggerClick();
    rig.pump();
    EXPECT_EQ(PluginGlobalOptions::get().loadPresetVisuals, browser.m_loadVisualsToggle.getToggleState());
}

TEST_F(EditorTest, AClickOutsideThePanelClosesTheBrowserWithoutReachingTheControlBelow)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    rig.setPresets(categoryExample(*rig.rig.processor));
    juce::TextButton below("below");
    int belowClicks = 0;
    below.onClick = [&belowClicks] { ++belowClicks; };
    rig.view->addAndMakeVisible(below);
    below.setBounds(900, 500, 80, 30);

    rig.view->openPresetBrowser();
    auto& browser = rig.browser();
    const auto panel = browser.getPanelBounds();
    // The test needs the button's centre, (940, 515), to lie outside the panel; otherwise the
    // click would not test closing.
    ASSERT_FALSE(panel.contains(below.getBounds().getCentre()));

    // Inside the panel on no control: stays open.
    rig.click(browser.getInfoBounds().getBottomLeft().translated(2, 3));
    EXPECT_TRUE(browser.isVisible());
    // Page refreshes move what the page layout does not place out of sight: place it again.
    const auto clickBelow = [&]
    {
        below.setBounds(900, 500, 80, 30);
        rig.click(below.getBounds().getCentre());
    };
    clickBelow();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(belowClicks, 0) << "the press went to the browser, not to the button below";
    clickBelow();
    EXPECT_EQ(belowClicks, 1) << "with the browser closed the button gets its click";
    // The view does not own this local button, so it is taken out before it goes out of scope.
    rig.view->removeChildComponent(&below);
}

TEST_F(EditorTest, OpenPresetBrowserPicture)
{
    test::ScopedGlobalOptions options;
    PresetGuiRig rig(test::buildsOfThisProduct().front());
    auto& lookAndFeel = rig.engine().getLookAndFeelManager();
    // The fill and the pixel checks below read their colour from this manager, so the theme is
    // loaded before anything is drawn.
    lookAndFeel.loadThemeColours(rig.engine());
    rig.view->openPresetBrowser();
    auto& browser = rig.browser();
    ASSERT_TRUE(browser.isVisible());
    // The panel spans x 20 to 640 and y 66 to 456. The pixel checks at the end rely on these
    // numbers.
    EXPECT_EQ(browser.getPanelBounds(), juce::Rectangle<int>(20, 66, 620, 390));

    // The list rows of the built-in presets with the first one current.
    rig.view->loadPresetByIndex(2);
    rig.view->openPresetBrowser();
    EXPECT_EQ(browser.m_presetList.getSelectedRow(), 1);

    // The view's background as the editor shows it behind the panel.
    juce::Image image(juce::Image::ARGB, rig.view->getWidth(), rig.view->getHeight(), true);
    {
        // The block ends the drawing context before the image is written and its pixels are read.
        juce::Graphics g(image);
        // Pixels that no component draws would otherwise stay transparent and not match the
        // background colour.
        g.fillAll(lookAndFeel.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
        rig.view->paintEntireComponent(g, true);
    }
    const auto file =
        test::writeArtefactPng(image, juce::String("preset-browser-") + test::productArtefactName());
    EXPECT_TRUE(file.existsAsFile());

    // Outside the panel the browser draws nothing; inside it draws its body.
    const auto background = lookAndFeel.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    // This point is right of the panel's edge at 640 and below its lower edge at 456.
    EXPECT_EQ(image.getPixelAt(900, 520), background);
    // The point is (30, 376): 10 pixels inside the left edge and 80 above the lower one.
    EXPECT_NE(image.getPixelAt(30, 66 + 390 - 80), background) << "the panel body";
}
} // namespace ryx
