#pragma once

// The preset browser: an overlay of the main view with a floating panel next to the
// "Presets ..." button, in which the user finds a parameter preset by category and free text
// and loads it through the main view's hidden preset combo box.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ryx
{
class LoudnessGuiStandard;

/** Kinds of rows of the category list. */
enum class PresetCategoryKind : int
{
    All = 0,
    User = 1,
    Named = 2,
};

/** One preset of the "presets" list as the browser shows it. */
struct PresetEntry
{
    /** 1-based position in the list: the preset's item id in the main view's preset box. */
    int index = 0;
    /** Sort key of the category; 100000 when the preset gives none. */
    int categoryOrder = 100000;
    juce::String name;
    /** Never empty ("User" or "Uncategorized" when the preset gives none). */
    juce::String category;
    /** Distinct tags joined with ", ". */
    juce::String tags;
    juce::String description;
    bool user = false;
};

/** One row of the category list. */
struct PresetCategory
{
    juce::String name;
    PresetCategoryKind kind = PresetCategoryKind::Named;
    /** All -2000, User -1000, Named: the smallest categoryOrder of its entries. */
    int order = 0;
};

/**
    Covers the whole main view and draws only its panel; a click outside the panel closes it
    without reaching the control below. The main view owns it, places it and opens it.

    Message thread only. The option toggles read and write their global options under the
    global options mutex.
*/
class LoudnessPresetBrowser : public juce::Component
{
public:
    /** Category order of a preset without one. */
    static constexpr int noCategoryOrder = 100000;

    /** The search field: Return loads, Escape closes, Up and Down move the selection. */
    class SearchEditor : public juce::TextEditor
    {
    public:
        explicit SearchEditor(LoudnessPresetBrowser& browserToUse);
        bool keyPressed(const juce::KeyPress& key) override;

    private:
        LoudnessPresetBrowser& browser;
    };

    class CategoryListModel : public juce::ListBoxModel
    {
    public:
        explicit CategoryListModel(LoudnessPresetBrowser& browserToUse)
            : browser(browserToUse)
        {
        }
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void selectedRowsChanged(int lastRowSelected) override;

    private:
        LoudnessPresetBrowser& browser;
    };

    class PresetListModel : public juce::ListBoxModel
    {
    public:
        explicit PresetListModel(LoudnessPresetBrowser& browserToUse)
            : browser(browserToUse)
        {
        }
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
        void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
        void selectedRowsChanged(int lastRowSelected) override;
        void returnKeyPressed(int lastRowSelected) override;

    private:
        LoudnessPresetBrowser& browser;
    };

    /** Builds the controls, sets the toggles from their options and hides itself. */
    explicit LoudnessPresetBrowser(LoudnessGuiStandard& owner);
    ~LoudnessPresetBrowser() override;

    LoudnessPresetBrowser(const LoudnessPresetBrowser&) = delete;
    LoudnessPresetBrowser& operator=(const LoudnessPresetBrowser&) = delete;

    /** Outside the panel: close (the press goes no further). */
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    /** Escape closes, Return loads the selected result and closes. */
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** Rebuilds entries and categories from the preset list (keeping the category by name) and
        filters again. Also while hidden. */
    void refresh();
    /** Stores the panel area; lays out and repaints when it changed. */
    void setPanelBounds(juce::Rectangle<int> bounds);
    /** Hides the browser; the keyboard focus returns to "Presets ..." (else the main view). */
    void close();
    /** Selects and shows the row of the main view's current preset, when it is listed. */
    void selectCurrentPreset();
    /** Fills the result rows from the category and the search text. */
    void applyFilter();
    /** Loads the selected result (and closes with closeAfter); nothing without a selection. */
    void loadSelected(bool closeAfter);
    /** Moves the selection one row (wrapping) and loads it; the browser stays open. */
    void loadNeighbour(int direction);
    /** Moves the selection one row, wrapping; from no selection +1 gives row 1, -1 the last. */
    void moveSelection(int direction);
    /** Sets the three toggles from their options (without notification). */
    void readOptions();
    /** Gives the search field the keyboard focus with its whole text selected. */
    void focusSearch();

    /** The entry of a preset at 1-based position index. */
    static PresetEntry makeEntry(int index, const juce::var& preset);
    /** Name, category, tags and description joined by single spaces, lower-cased. */
    static juce::String getSearchText(const PresetEntry& entry);

    const std::vector<PresetEntry>& getEntries() const noexcept { return m_entries; }
    const std::vector<int>& getFiltered() const noexcept { return m_filtered; }
    const std::vector<PresetCategory>& getCategories() const noexcept { return m_categories; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return m_panelBounds; }
    juce::Rectangle<int> getInfoBounds() const noexcept { return m_infoBounds; }
    int getCategoryIndex() const noexcept { return m_categoryIndex; }

private:
    void rebuildEntries();
    void rebuildCategories();
    /** The main view's current preset id (0 for none or without a preset box). */
    int getCurrentPresetId() const;
    /** The entry of a result row, null when the row is not valid. */
    const PresetEntry* entryOfRow(int row) const;
    void scrollRowIntoView(int row);
    void paintCategoryRow(int row, juce::Graphics& g, int width, int height, bool selected);
    void paintPresetRow(int row, juce::Graphics& g, int width, int height, bool selected);
    juce::Colour getListTextColour() const;
    juce::Font getUiFont(float height, bool bold) const;

    LoudnessGuiStandard& owner;

public:
    SearchEditor m_searchEditor;
    CategoryListModel m_categoryModel;
    PresetListModel m_presetModel;
    juce::ListBox m_categoryList;
    juce::ListBox m_presetList;
    juce::TextButton m_previousButton;
    juce::TextButton m_nextButton;
    juce::TextButton m_fullResetButton;
    juce::TextButton m_closeButton;
    juce::ToggleButton m_resetOnLoadToggle;
    juce::ToggleButton m_loadVisualsToggle;
    juce::ToggleButton m_loadRangesToggle;

private:
    std::vector<PresetEntry> m_entries;
    std::vector<int> m_filtered;
    std::vector<PresetCategory> m_categories;
    juce::Rectangle<int> m_panelBounds;
    juce::Rectangle<int> m_infoBounds;
    int m_categoryIndex = 0;
};
} // namespace ryx
