#pragma once

// The update table of the Update page: its rows, cell texts, sorting, drawing and the table
// component with its four columns.

#include <ryx_loudness/update/UpdateRow.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ryx
{
class LoudnessLookAndFeelManager;
class LoudnessUpdateChecker;

/**
    The table model. Colours come from a look-and-feel manager: N is its Normal colour, O its
    Output colour. The rows persist while the model lives; each table made by createTable shows
    them, starting with the default column widths and no sort order. Message thread.
*/
class LoudnessUpdateTable : public juce::TableListBoxModel
{
public:
    /** Column ids. */
    enum Column : int
    {
        columnProduct = 1,
        columnCurrentVersion = 2,
        columnLatestVersion = 3,
        columnDownload = 4
    };
    /** Default widths of the four columns in pixels, and the least width of each. */
    static constexpr int columnWidths[4] = {240, 215, 215, 290};
    static constexpr int minimumColumnWidth = 50;
    /** Font height of the cells and the download links. */
    static constexpr float cellFontHeight = 13.0f;
    /** The failure row's name. */
    static constexpr const char* failureName = "update check failed";

    /** `colours` must outlive the model (may be null only until setColourSource). */
    explicit LoudnessUpdateTable(const LoudnessLookAndFeelManager* colours = nullptr);
    ~LoudnessUpdateTable() override;

    void setColourSource(const LoudnessLookAndFeelManager* colours) noexcept { colourSource = colours; }

    /** The text of a cell: 1 the name, 2 "5.5.6" when the name is this product's word
        ("Quelvano", "Brimwell", "Tarrock"; exact) else "-", 3 the version, 4 the download
        address, any other column empty. */
    static juce::String getUpdateCellText(const UpdateRow& row, int columnId);
    /** The same for a row of this model; empty outside the rows. */
    juce::String getUpdateCellText(int rowNumber, int columnId) const;

    /** Sorts by the column's cell texts in natural order ignoring case (runs of digits compare
        by value): ascending when forwards, else descending. Not stable. */
    static void sortUpdateRows(std::vector<UpdateRow>& rows, int columnId, bool forwards);

    const std::vector<UpdateRow>& getRows() const noexcept { return rows; }
    /** Replaces every row and reloads the table shown last. */
    void setRows(std::vector<UpdateRow> newRows);
    /** The single failure row: "update check failed", "-", `webAddress`. */
    void showFailure(const juce::String& webAddress);
    /** The rows of a finished check when its state is Done, else the failure row. */
    void applyCheckResult(const LoudnessUpdateChecker& checker, const juce::String& webAddress);

    /** A new table over this model: empty name, outline 1 px, outline and text colour O,
        background N at alpha 0x99, the four columns (Product, Current Version, Latest Version,
        Download) at their default widths with the default column flags. The model reloads
        the table made last when its rows change. */
    std::unique_ptr<juce::TableListBox> createTable();

    /** The font of the cells: the embedded monospaced font (the default monospaced one when
        absent) at `cellFontHeight`. */
    juce::Font getCellFont() const;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                            bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                   bool rowIsSelected) override;
    /** Column 4 only: a hyperlink to the row's address when it is an https address (made or
        updated); other addresses are painted as plain text and get no component. An existing
        component that is not returned is deleted. */
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;
    int getColumnAutoSizeWidth(int columnId) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;

private:
    juce::Colour normalColour() const;
    juce::Colour outputColour() const;
    bool isLinkCell(int rowNumber, int columnId) const;
    void reloadTable();

    const LoudnessLookAndFeelManager* colourSource = nullptr;
    juce::Typeface::Ptr cellTypeface; // the embedded monospaced font, null when absent
    std::vector<UpdateRow> rows;
    juce::Component::SafePointer<juce::TableListBox> lastTable;
};
} // namespace ryx
