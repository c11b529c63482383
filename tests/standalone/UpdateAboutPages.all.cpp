// The Update and About pages: the update table's cell texts and natural sort, the live table
// with its columns and download links (https addresses only), the check button filling the
// table (and the failure row replacing it), the page layouts, and pictures of both pages.

#include "processor/ProcessorTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginResources.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>

#include <support/TestArtefacts.h>

#include <gtest/gtest.h>

#include <deque>

namespace ryx
{
namespace
{
// An unknown name gives a null image instead of an error, so a missing resource shows up only when
// the picture is used. ImageCache keys the decoded image by the address of the data, so repeated
// calls for one resource share it.
juce::Image embeddedImage(const char* name)
{
    const auto resource = PluginResources::find(name);
    return resource.exists() ? juce::ImageCache::getFromMemory(resource.data, resource.size) : juce::Image();
}

/** A page body as the tab would lay it out: the group's content area filled by the column. */
class PageHost : public juce::Component
{
public:
    // The host keeps only references, so the parts and colours must outlive it; the tests declare
    // the host after them. The update flag decides two things that must agree: whether a table is
    // made here, and which column resized() lays out.
    PageHost(LoudnessUpdateAboutParts& partsToShow, const LoudnessLookAndFeelManager& coloursToUse,
             bool update)
        : parts(partsToShow)
        , colours(coloursToUse)
        , updatePage(update)
    {
        parts.addTo(*this);
        if (updatePage)
            parts.makeTable(*this);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(colours.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
    }

    void resized() override
    {
        boxes.clear();
        // The layout builders ask this source for each box they need and get a reference back. A
        // deque keeps references to earlier elements valid when it grows at the end; a vector
        // could move them, and the nested boxes would be left pointing at freed memory. Clearing
        // first drops the boxes of the previous size.
        const LoudnessFlexBoxSource source = [this]() -> juce::FlexBox& { return boxes.emplace_back(); };
        auto& column = updatePage
                           ? LoudnessUpdateAboutLayout::getGroupUpdate(source, parts.getUpdatePageParts())
                           : LoudnessUpdateAboutLayout::getGroupAbout(source, parts.getAboutPageParts());
        column.performLayout(getLocalBounds().toFloat());
    }

private:
    LoudnessUpdateAboutParts& parts;
    const LoudnessLookAndFeelManager& colours;
    bool updatePage;
    std::deque<juce::FlexBox> boxes;
};

// Member order matters here: the initialiser of `colours` goes through `processor`, so the
// processor has to be declared first. On destruction it goes last, after the manager that points
// at its engine.
struct PagesRig
{
    PagesRig()
    {
        manager.loudness = &processor->getEngine();
        colours.loadThemeColours(processor->getEngine());
        // Names under .test are reserved and never resolve publicly, so a check that slipped past
        // the fake transport could not reach a real server. The test expects webAddress back as
        // the download of the failure row.
        settings.updateHost = "https://updates.test";
        settings.webAddress = "https://www.maker.test";
        settings.docsAddress = "https://docs.maker.test";
        settings.makerLine = "Made by the maker";
    }

    // Without the flag a null image is passed for the format image; only the About page test asks
    // for the real one.
    std::unique_ptr<LoudnessUpdateAboutParts> makeParts(bool withFormatImage = false)
    {
        return std::make_unique<LoudnessUpdateAboutParts>(
            manager, colours, settings, embeddedImage("logo_png"),
            withFormatImage ? embeddedImage("icon_256_png") : juce::Image());
    }

    std::unique_ptr<LoudnessAudioProcessor> processor = test::makeProcessor(false);
    LoudnessInterfaceManager manager;
    LoudnessLookAndFeelManager& colours = processor->getEngine().getLookAndFeelManager();
    LoudnessUpdateSettings settings;
};

// The versions arrive as 5.10.1, 5.9.2, 5.10.0, which is sorted in neither direction, so a sort in
// either one has to move rows. Plain text order would put 5.10.0 before 5.9.2. The third entry has
// an http address, the case that must not become a link.
const char* const kThreeProducts =
    R"({"projects":[)"
    R"({"name":"Tarrock","version":"5.10.1","download":"https://dl.maker.test/tarrock"},)"
    R"({"name":"Quelvano","version":"5.9.2","download":"https://dl.maker.test/quelvano"},)"
    R"({"name":"Brimwell","version":"5.10.0","download":"http://dl.maker.test/brimwell"}]})";
} // namespace

TEST(UpdateTable, CellTextsMarkOnlyThisProductsRow)
{
    const UpdateRow own(RyxProduct::productWord, "5.10.0", "https://a");
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 1), RyxProduct::productWord);
    // Column 2 shows the running product's version, not anything from the row, which holds 5.10.0
    // as the latest one. The columns count from 1 to 4, and ids outside that range give an empty
    // text.
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 2), "5.5.6");
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 3), "5.10.0");
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 4), "https://a");
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 0), "");
    EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(own, 5), "");

    // Near misses of the product word: other case, the plugin name, a trailing blank, the failure
    // row's text and no name. All get "-", so the match is exact. The first one relies on the word
    // holding a capital letter; otherwise it would be the product's own row.
    const juce::String word(RyxProduct::productWord);
    for (const auto& name : {word.toLowerCase(), juce::String(RyxProduct::pluginName), word + " ",
                             juce::String("update check failed"), juce::String()})
        EXPECT_EQ(LoudnessUpdateTable::getUpdateCellText(UpdateRow(name.toStdString(), "1", "x"), 2), "-")
            << name;
}

TEST(UpdateTable, SortsNaturallyIgnoringCaseBothWays)
{
    std::vector<UpdateRow> rows{
        {"b", "5.10.0", "3"}, {"A", "5.9.2", "1"}, {"c", "1.10", "2"}, {"D", "1.9", "4"}};
    // Captures the rows by reference, so each call shows the order left by the latest sort.
    const auto order = [&rows](int column)
    {
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add(LoudnessUpdateTable::getUpdateCellText(row, column));
        return texts.joinIntoString(" ");
    };
    LoudnessUpdateTable::sortUpdateRows(rows, 3, true);
    // Runs of digits compare as numbers: 1.9 comes before 1.10 because 9 is less than 10, while a
    // character comparison would reverse the two.
    EXPECT_EQ(order(3), "1.9 1.10 5.9.2 5.10.0");
    LoudnessUpdateTable::sortUpdateRows(rows, 3, false);
    EXPECT_EQ(order(3), "5.10.0 5.9.2 1.10 1.9");
    LoudnessUpdateTable::sortUpdateRows(rows, 1, true);
    // A case-sensitive sort would give "A D b c", capitals first.
    EXPECT_EQ(order(1), "A b c D");
    LoudnessUpdateTable::sortUpdateRows(rows, 4, false);
    EXPECT_EQ(order(4), "4 3 2 1");
}

TEST(UpdateTable, LiveTableColumnsLinksSortingAndChecks)
{
    // Puts --test on the command line for this scope. The checker's progress window test leaves it
    // out and needs a display.
    const ScopedCommandLineForTesting unattended({"--test"});
    PagesRig rig;
    auto parts = rig.makeParts();
    // The factory has to be in place before the click, and a later call swaps in the failing
    // reply. The null log means the requests are not recorded.
    parts->setTransportFactory(
        []
        { return std::make_unique<test::FakeUpdateTransport>(nullptr, test::updateReply(kThreeProducts)); });
    PageHost host(*parts, rig.colours, true);
    // The four columns add up to 960 px and fit into the width. The height keeps the few rows on
    // screen, which matters because getCellComponent() finds components of visible rows only.
    host.setBounds(0, 0, 1100, 640);

    auto* table = parts->getTable();
    ASSERT_NE(table, nullptr);
    auto& header = table->getHeader();
    ASSERT_EQ(header.getNumColumns(true), 4);
    const struct
    {
        // These ids are the same column numbers that getUpdateCellText() and the sort take. They
        // start at 1 because a JUCE table header does not allow 0 as a column id.
        int id;
        const char* name;
        int width;
    } columns[] = {
        {1, "Product", 240}, {2, "Current Version", 215}, {3, "Latest Version", 215}, {4, "Download", 290}};
    for (const auto& c : columns)
    {
        EXPECT_EQ(header.getColumnName(c.id), c.name);
        EXPECT_EQ(header.getColumnWidth(c.id), c.width) << c.name;
    }
    EXPECT_EQ(table->getModel(), &parts->getTableModel());
    EXPECT_EQ(table->getNumRows(), 0);

    // The button runs the check; the rows come in the reply's order.
    parts->getCheckButton().triggerClick();
    // triggerClick() only posts a message, so nothing has happened until the loop runs. The click
    // and the whole check must fit into these 50 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    ASSERT_EQ(table->getNumRows(), 3);
    // Brings the row components in line with the model before cells are looked up.
    table->updateContent();
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 1), "Tarrock");

    const auto linkOf = [table](int row)
    { return dynamic_cast<juce::HyperlinkButton*>(table->getCellComponent(4, row)); };
    // Compares each link with the model's text for the same row, not with fixed addresses. A cell
    // component reused after a sort with its old address is caught this way.
    const auto expectLinksFollowRows = [&]
    {
        for (int row = 0; row < table->getNumRows(); ++row)
        {
            const auto address = parts->getTableModel().getUpdateCellText(row, 4);
            auto* link = linkOf(row);
            if (address.startsWith("https://"))
            {
                // A failed ASSERT leaves only this lambda, not the test; it protects the two uses
                // of the pointer below.
                ASSERT_NE(link, nullptr) << address;
                EXPECT_EQ(link->getButtonText(), address);
                EXPECT_EQ(link->getURL().toString(false), address);
            }
            else
            {
                EXPECT_EQ(link, nullptr) << "a non-https address must stay plain text: " << address;
            }
        }
    };
    expectLinksFollowRows();

    // Clicking "Latest Version" sorts 5.10.x after 5.9.2; again reverses.
    // The header tells its model asynchronously.
    const auto sortBy = [&header](int column, bool forwards)
    {
        header.setSortColumnId(column, forwards);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };
    sortBy(3, true);
    // Ascending order is 5.9.2, 5.10.0, 5.10.1; sorted as text, 5.10.0 would be first.
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 3), "5.9.2");
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(2, 3), "5.10.1");
    expectLinksFollowRows();
    sortBy(3, false);
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 3), "5.10.1");
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(2, 3), "5.9.2");
    expectLinksFollowRows();

    // A failed check replaces every row with the failure row.
    LoudnessUpdateTransport::Response failed;
    failed.error = "unreachable";
    // Captures the response by value: the parts keep the factory and outlive the local variable.
    parts->setTransportFactory([failed]
                               { return std::make_unique<test::FakeUpdateTransport>(nullptr, failed); });
    parts->getCheckButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    ASSERT_EQ(table->getNumRows(), 1);
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 1), "update check failed");
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 2), "-");
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 3), "-");
    // The failure row offers the maker's web address from the settings as its download.
    EXPECT_EQ(parts->getTableModel().getUpdateCellText(0, 4), "https://www.maker.test");

    // A new table (the next layout) starts with default widths and keeps the rows.
    header.setColumnWidth(1, 100);
    // The rows live in the model, so the new table finds them there, while widths belong to each
    // table's header. `table` and `header` still refer to the earlier table and must not be used
    // from here on.
    auto& next = parts->makeTable(host);
    EXPECT_EQ(next.getHeader().getColumnWidth(1), 240);
    EXPECT_EQ(next.getNumRows(), 1);
}

TEST(UpdateTable, AutoSizeWidthCoversTheWidestCell)
{
    PagesRig rig;
    LoudnessUpdateTable model(&rig.colours);
    model.setRows({{"A", "1", "x"}});
    EXPECT_EQ(model.getColumnAutoSizeWidth(1), 58); // at least 50, plus 8
    const std::string longName(60, 'W');
    model.setRows({{longName, "1", "x"}});
    const auto font = model.getCellFont();
    // The width is rounded up before the cast, so a fraction of a pixel cannot cut off the last
    // letter. Sixty capitals are far wider than the minimum of 50.
    EXPECT_EQ(model.getColumnAutoSizeWidth(1),
              static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String(longName)))) + 8);
}

TEST(UpdateAboutPages, LayoutsPlaceTheRowsAndPicturesAreWritten)
{
    const ScopedCommandLineForTesting unattended({"--test"});
    PagesRig rig;
    auto parts = rig.makeParts();
    parts->setTransportFactory(
        []
        { return std::make_unique<test::FakeUpdateTransport>(nullptr, test::updateReply(kThreeProducts)); });
    {
        PageHost update(*parts, rig.colours, true);
        update.setBounds(0, 0, 1000, 600);
        // Runs the check directly instead of clicking; the rows are expected as soon as the call
        // returns, with no message loop in between.
        parts->checkForUpdates();
        parts->getTable()->updateContent();

        // 8 px spacers and rows, each with 2 px margins (the rows' items inside them again).
        const auto logo = parts->getLogo().getBounds();
        EXPECT_EQ(logo.getWidth(), 125);
        EXPECT_NEAR(logo.getCentreX(), 500, 1);
        // An 8 px spacer with its margins takes 12, then the row's margin and the item's margin
        // add 2 each: 16.
        EXPECT_EQ(logo.getY(), 16);
        EXPECT_EQ(logo.getHeight(), 121);
        const auto button = parts->getCheckButton().getBounds();
        EXPECT_EQ(button.getWidth(), 180);
        EXPECT_EQ(button.getHeight(), 22);
        EXPECT_NEAR(button.getCentreX(), 500, 1);
        const auto table = parts->getTable()->getBounds();
        EXPECT_EQ(table.getX(), 2);
        EXPECT_EQ(table.getRight(), 998);
        // The logo row ends at 16 + 121 + 4 = 141. A spacer (12), the button row (22 + 8 = 30) and
        // another spacer (12) lead to 195, and the table's own margin gives 197. From below, 600 -
        // 12 - 4 = 584 is the bottom of the links.
        EXPECT_EQ(table.getY(), 197);
        EXPECT_EQ(table.getBottom(), 548);
        EXPECT_EQ(parts->getWebLink().getX(), 33); // after the 25 px spacer, margins included
        EXPECT_EQ(parts->getDocsLink().getRight(), 967);
        EXPECT_EQ(parts->getWebLink().getBottom(), 584);
        test::writeComponentPng(update,
                                juce::String("standalone/update-page-") + test::productArtefactName());
    }
    {
        auto aboutParts = rig.makeParts(true);
        PageHost about(*aboutParts, rig.colours, false);
        about.setBounds(0, 0, 1000, 600);
        EXPECT_EQ(aboutParts->getDescription().getText(), juce::String(getProductNameAndVersion()));
        EXPECT_EQ(aboutParts->getDescription().getWidth(), 400);
        EXPECT_EQ(aboutParts->getMaker().getText(), "Made by the maker");
        EXPECT_EQ(aboutParts->getWebLink().getButtonText(), "https://www.maker.test");
        EXPECT_EQ(aboutParts->getDocsLink().getButtonText(), "https://docs.maker.test");
        // Logo and format image share the free width with the spacers, 10 px (plus margins) apart.
        auto* format = aboutParts->getFormatImage();
        ASSERT_NE(format, nullptr);
        const auto logo = aboutParts->getLogo().getBounds();
        EXPECT_NEAR(logo.getWidth(), format->getWidth(), 1);
        // The 10 px spacer has 2 px margins on both sides, and the logo and the image each add 2
        // px of their own: 2 + 14 + 2 = 18.
        EXPECT_EQ(format->getX() - logo.getRight(), 18);
        EXPECT_EQ(logo.getHeight(), 196);
        test::writeComponentPng(about, juce::String("standalone/about-page-") + test::productArtefactName());
    }
}
} // namespace ryx
