/*
 * Table model that shows the result of an update check, one row per product, with download
 * addresses as clickable links. A check result replaces the stored rows and reloads the latest
 * table, which then calls back for row count, backgrounds, cell text and link components.
 * Painting, links, sorting and column sizing all take their text from `getUpdateCellText`, so they
 * agree on what a cell contains. The caller owns the table, while the rows stay here and appear
 * again in the next table made.
 */
#include <ryx_loudness/pages/LoudnessUpdateTable.h>

#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginResources.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/update/LoudnessUpdateChecker.h>
#include <ryx_loudness/update/LoudnessUpdateSettings.h>

#include <RyxProduct.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
// Entry i becomes the column with id i + 1 in `createTable`, so this order must match the column
// ids.
constexpr const char* kColumnNames[4] = {"Product", "Current Version", "Latest Version", "Download"};
constexpr float kStripeProportion = 0.1f;
// 0x99 is 153 of 255, a background 60 % opaque.
constexpr juce::uint8 kTableBackgroundAlpha = 0x99;
constexpr int kAutoSizePadding = 8;

// Null when the resource is absent; `getCellFont` then falls back to the default monospaced font.
juce::Typeface::Ptr embeddedMonospacedTypeface()
{
    const auto resource = PluginResources::find("plex_mono_semibold_ttf");
    if (!resource.exists())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(resource.data, static_cast<size_t>(resource.size));
}
} // namespace

// `colours` may be null, which selects the fixed fallback colours. Otherwise the pointer is kept
// and read at each paint, so its target must outlive the model.
LoudnessUpdateTable::LoudnessUpdateTable(const LoudnessLookAndFeelManager* colours)
    : colourSource(colours)
    , cellTypeface(embeddedMonospacedTypeface())
{
}

LoudnessUpdateTable::~LoudnessUpdateTable()
{
    // The table belongs to the caller and may still exist, so its pointer to this model is
    // cleared.
    if (lastTable != nullptr)
        lastTable->setModel(nullptr);
}

juce::String LoudnessUpdateTable::getUpdateCellText(const UpdateRow& row, int columnId)
{
    switch (columnId)
    {
        case columnProduct:
            return juce::String::fromUTF8(row.name.c_str());
        case columnCurrentVersion:
            // The installed version is known only for this product; a row with another name shows
            // "-".
            return row.name == RyxProduct::productWord ? PluginIdentity::versionString : "-";
        case columnLatestVersion:
            return juce::String::fromUTF8(row.version.c_str());
        case columnDownload:
            return juce::String::fromUTF8(row.download.c_str());
        default:
            return {};
    }
}

juce::String LoudnessUpdateTable::getUpdateCellText(int rowNumber, int columnId) const
{
    // The table may ask about rows past the last one. The negative test comes first because the
    // cast would turn -1 into a huge index.
    if (rowNumber < 0 || static_cast<size_t>(rowNumber) >= rows.size())
        return {};
    return getUpdateCellText(rows[static_cast<size_t>(rowNumber)], columnId);
}

// Sorts by the displayed text in natural order, ignoring case: runs of digits compare as numbers,
// so "1.9" comes before "1.10". Rows with equal text may end up in any order among themselves.
void LoudnessUpdateTable::sortUpdateRows(std::vector<UpdateRow>& rowsToSort, int columnId, bool forwards)
{
    std::sort(rowsToSort.begin(), rowsToSort.end(),
              [columnId, forwards](const UpdateRow& a, const UpdateRow& b)
              {
                  const int order =
                      getUpdateCellText(a, columnId).compareNatural(getUpdateCellText(b, columnId), false);
                  // Both directions return false for equal cells, as `std::sort` requires;
                  // negating the forward result would break that.
                  return forwards ? order < 0 : order > 0;
              });
}

// The rows appear in the order given, until the next change of the header's sort order.
void LoudnessUpdateTable::setRows(std::vector<UpdateRow> newRows)
{
    rows = std::move(newRows);
    reloadTable();
}

void LoudnessUpdateTable::showFailure(const juce::String& webAddress)
{
    // A single row replaces any earlier result, so old versions don't stay on show after a failed
    // check.
    setRows({UpdateRow(failureName, "-", webAddress.toStdString())});
}

void LoudnessUpdateTable::applyCheckResult(const LoudnessUpdateChecker& checker,
                                           const juce::String& webAddress)
{
    // Any state other than `done` counts as a failure, and the checker's rows are then not used.
    if (checker.getState() == UpdateCheckState::done)
        setRows(checker.getRows());
    else
        showFailure(webAddress);
}

// The model remembers only the newest table, so later row changes reload that one alone. The
// colours set here are read once, while cells and stripes read theirs at each paint.
std::unique_ptr<juce::TableListBox> LoudnessUpdateTable::createTable()
{
    auto table = std::make_unique<juce::TableListBox>(juce::String(), this);
    table->setOutlineThickness(1);
    table->setColour(juce::ListBox::outlineColourId, outputColour());
    table->setColour(juce::ListBox::textColourId, outputColour());
    table->setColour(juce::ListBox::backgroundColourId, normalColour().withAlpha(kTableBackgroundAlpha));
    auto& header = table->getHeader();
    // Ids start at 1 because JUCE uses 0 for "no column"; the -1 leaves the maximum width
    // unlimited.
    for (int i = 0; i < 4; ++i)
        header.addColumn(kColumnNames[i], i + 1, columnWidths[i], minimumColumnWidth, -1,
                         juce::TableHeaderComponent::defaultFlags);
    lastTable = table.get();
    return table;
}

juce::Font LoudnessUpdateTable::getCellFont() const
{
    if (cellTypeface != nullptr)
        return juce::Font(cellTypeface).withHeight(cellFontHeight);
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), cellFontHeight, juce::Font::plain);
}

int LoudnessUpdateTable::getNumRows()
{
    return static_cast<int>(rows.size());
}

void LoudnessUpdateTable::paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                                             bool rowIsSelected)
{
    // Selection wins over striping. Rows 0, 2, 4 are left unfilled so that the table's translucent
    // background shows; rows 1, 3, 5 get the stripe.
    if (rowIsSelected)
        g.setColour(outputColour());
    else if (rowNumber % 2 == 1)
        g.setColour(normalColour().interpolatedWith(outputColour(), kStripeProportion));
    else
        return;
    g.fillRect(0, 0, width, height);
}

void LoudnessUpdateTable::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                    bool rowIsSelected)
{
    const auto text = getUpdateCellText(rowNumber, columnId);
    // A link cell's text is drawn by its hyperlink component.
    if (text.isNotEmpty() && !isLinkCell(rowNumber, columnId))
    {
        g.setFont(getCellFont());
        g.setColour(rowIsSelected ? normalColour() : outputColour());
        // Starting at 2 and giving up 4 px of width leaves 2 px free on both sides; text that is
        // too long ends in an ellipsis.
        g.drawText(text, 2, 1, width - 4, height, juce::Justification::centredLeft, true);
    }
    // The separator on the right edge has the same colour as the fill of selected and odd rows, so
    // it stands out only on unselected even rows.
    g.setColour(rowIsSelected ? outputColour()
                              : normalColour().interpolatedWith(outputColour(), kStripeProportion));
    g.fillRect(width - 1, 0, 1, height);
}

juce::Component* LoudnessUpdateTable::refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                                              juce::Component* existingComponentToUpdate)
{
    // The table hands the existing component over: one that is not reused must be deleted here.
    std::unique_ptr<juce::Component> existing(existingComponentToUpdate);
    // A cell can stop being a link after a sort or a new result; returning here deletes its old
    // component through `existing`.
    if (!isLinkCell(rowNumber, columnId))
        return nullptr;
    auto* link = dynamic_cast<juce::HyperlinkButton*>(existing.get());
    if (link != nullptr)
    {
        // Ownership goes back to the table with the returned pointer; without the release the link
        // would be deleted on return.
        existing.release();
    }
    else
    {
        link = new juce::HyperlinkButton();
        // Underlined, at the cell font's own height (not resized to the cell). The underline is
        // set on its own: a style change would drop the embedded typeface.
        auto font = getCellFont();
        font.setUnderline(true);
        link->setFont(font, false, juce::Justification::centredLeft);
    }
    // Set on reused links as well, since the same component may now stand for another row or a
    // changed selection.
    const auto address = getUpdateCellText(rowNumber, columnId);
    link->setButtonText(address);
    link->setURL(juce::URL(address));
    link->setTooltip(address);
    link->setColour(juce::HyperlinkButton::textColourId, isRowSelected ? normalColour() : outputColour());
    return link;
}

// Rounds the widest cell text up, applies the minimum, then adds the padding: a text 200.3 px wide
// gives 201 + 8 = 209, if the minimum is smaller. An empty table gives the minimum plus 8.
int LoudnessUpdateTable::getColumnAutoSizeWidth(int columnId)
{
    const auto font = getCellFont();
    float widest = 0.0f;
    for (int row = 0; row < getNumRows(); ++row)
        widest = std::max(widest, font.getStringWidthFloat(getUpdateCellText(row, columnId)));
    return std::max(minimumColumnWidth, static_cast<int>(std::ceil(widest))) + kAutoSizePadding;
}

void LoudnessUpdateTable::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    // Id 0 means that no column is sorted; the rows then keep their present order.
    if (newSortColumnId == 0)
        return;
    sortUpdateRows(rows, newSortColumnId, isForwards);
    reloadTable();
}

juce::Colour LoudnessUpdateTable::normalColour() const
{
    return colourSource != nullptr ? colourSource->getColour(LoudnessLookAndFeelManager::ROLE_NORMAL)
                                   : juce::Colours::darkgrey;
}

juce::Colour LoudnessUpdateTable::outputColour() const
{
    return colourSource != nullptr ? colourSource->getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT)
                                   : juce::Colours::white;
}

// `paintCell` and `refreshComponentForCell` both rely on this test, so a cell's text is drawn
// either by the painter or by the link, not by both.
bool LoudnessUpdateTable::isLinkCell(int rowNumber, int columnId) const
{
    return columnId == columnDownload && isHttpsAddress(getUpdateCellText(rowNumber, columnId));
}

void LoudnessUpdateTable::reloadTable()
{
    // Without a table the rows are simply kept, and the next one created reads them.
    if (lastTable != nullptr)
    {
        // Updates the row count and cell components; the repaint covers results that change the
        // text but not the number of rows.
        lastTable->updateContent();
        lastTable->repaint();
    }
}
} // namespace ryx
