/*
 * Shows a searchable preset panel over the main view and loads what the user picks. refresh copies
 * the engine's preset list into m_entries, derives m_categories from it and calls applyFilter,
 * which fills m_filtered with positions in m_entries. The two list models draw from these vectors,
 * and entryOfRow leads from a visible row back to its entry. Clicks, keys and the arrow buttons
 * end in the owner's loadPresetByIndex with a one-based index. Because m_filtered points into
 * m_entries by position, a rebuild of the entries has to be followed by applyFilter before rows
 * are used.
 */
#include <ryx_loudness/editor/LoudnessPresetBrowser.h>

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <RyxProduct.h>

#include <algorithm>
#include <mutex>

namespace ryx
{
namespace preset_browser
{
// Layout of the panel, px.
constexpr int kInset = 8;
constexpr int kRowHeight = 26;
constexpr int kIconButtonWidth = 28;
constexpr int kCloseGap = 6;
constexpr int kButtonGap = 4;
constexpr int kSearchGap = 6;
constexpr int kTopGap = 8;
constexpr int kToggleIndent = 4;
constexpr int kSectionGap = 6;
constexpr int kInfoHeight = 56;
constexpr int kCategoryWidth = 154;
constexpr int kListGap = 8;
constexpr int kCategoryRowHeight = 24;
constexpr int kResultRowHeight = 36;

// Recorded in the two fixed categories, but not what puts them on top: rebuildCategories sorts the
// named ones alone and pushes All and User in front.
constexpr int kAllOrder = -2000;
constexpr int kUserOrder = -1000;

bool noModifiers(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}

// Replaces the colour's own alpha, it does not multiply it. value must lie within 0 to 255, since
// the cast keeps just the low eight bits.
juce::Colour alpha(juce::Colour colour, int value)
{
    return colour.withAlpha(static_cast<juce::uint8>(value));
}

/** The rectangle of the given width taken from the right of `row`, limited to what is left. */
juce::Rectangle<int> takeRight(juce::Rectangle<int>& row, int width)
{
    // row shrinks by what is taken, so calls in sequence lay items out from right to left, and a
    // call whose result is dropped makes a gap. Asked for 28 from a row 20 wide, it returns 20 and
    // leaves the row empty.
    return row.removeFromRight(juce::jmin(width, row.getWidth()));
}

void setUpSymbolicButton(juce::TextButton& button, const char* tag, const char* tooltip)
{
    button.setName(tag);
    button.setButtonText(getIconText(tag));
    button.setTooltip(tooltip);
    button.getProperties().set("themed", true);
    button.getProperties().set("symbolic", true);
}

/** A toggle's text width in the UI font at 13 plus the box, as the rows size toggles. */
int toggleTextWidth(LoudnessLookAndFeelManager* manager, juce::ToggleButton& toggle)
{
    if (manager != nullptr)
        return manager->getTextButtonWidth(toggle);
    return juce::Font(13.0f).getStringWidth(toggle.getButtonText()) + 36;
}

/** The option a toggle mirrors. */
bool& optionOf(PluginGlobalOptions& options, int which)
{
    // The result refers into the shared options, so the caller must hold
    // PluginGlobalOptions::mutex() while using it. The numbers follow the order of the toggles in
    // the constructor's loop; a value other than 0 or 1 means the ranges option.
    return which == 0   ? options.resetOnPresetLoad
           : which == 1 ? options.loadPresetVisuals
                        : options.loadPresetRanges;
}
} // namespace preset_browser

//==================================================================================================
LoudnessPresetBrowser::SearchEditor::SearchEditor(LoudnessPresetBrowser& browserToUse)
    : browser(browserToUse)
{
}

// The search field usually has the focus while the user types, so it handles the panel's keys
// itself and the list can be steered without leaving the text.
bool LoudnessPresetBrowser::SearchEditor::keyPressed(const juce::KeyPress& key)
{
    // Tested before the modifiers, so Return together with Shift, for example, loads the selected
    // preset as well.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        browser.loadSelected(true);
        return true;
    }
    // With a modifier held, the arrows and Escape go on to the text editor, which keeps its own
    // shortcuts such as extending the selection.
    if (preset_browser::noModifiers(key))
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            browser.close();
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
        {
            browser.moveSelection(key.getKeyCode() == juce::KeyPress::upKey ? -1 : +1);
            return true;
        }
    }
    return juce::TextEditor::keyPressed(key);
}

int LoudnessPresetBrowser::CategoryListModel::getNumRows()
{
    return static_cast<int>(browser.m_categories.size());
}

void LoudnessPresetBrowser::CategoryListModel::paintListBoxItem(int row, juce::Graphics& g, int width,
                                                                int height, bool selected)
{
    browser.paintCategoryRow(row, g, width, height, selected);
}

void LoudnessPresetBrowser::CategoryListModel::selectedRowsChanged(int lastRowSelected)
{
    // applyFilter selects the category row again, which can call back into this method; the
    // comparison with m_categoryIndex ends that circle. A negative row means that the selection
    // was cleared, and the last category then stays in force.
    if (lastRowSelected >= 0 && lastRowSelected != browser.m_categoryIndex)
    {
        browser.m_categoryIndex = lastRowSelected;
        browser.applyFilter();
    }
}

int LoudnessPresetBrowser::PresetListModel::getNumRows()
{
    return static_cast<int>(browser.m_filtered.size());
}

void LoudnessPresetBrowser::PresetListModel::paintListBoxItem(int row, juce::Graphics& g, int width,
                                                              int height, bool selected)
{
    browser.paintPresetRow(row, g, width, height, selected);
}

// A single click already loads the preset and closes the panel. A click below the last row finds
// no entry and does neither.
void LoudnessPresetBrowser::PresetListModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (const auto* entry = browser.entryOfRow(row))
    {
        browser.owner.loadPresetByIndex(entry->index);
        browser.close();
    }
}

void LoudnessPresetBrowser::PresetListModel::listBoxItemDoubleClicked(int row, const juce::MouseEvent& event)
{
    listBoxItemClicked(row, event);
}

void LoudnessPresetBrowser::PresetListModel::selectedRowsChanged(int)
{
    // paint writes the details of the selected preset into this area, so a new selection makes it
    // stale.
    browser.repaint(browser.m_infoBounds);
}

void LoudnessPresetBrowser::PresetListModel::returnKeyPressed(int)
{
    browser.loadSelected(true);
}

//==================================================================================================
LoudnessPresetBrowser::LoudnessPresetBrowser(LoudnessGuiStandard& ownerToUse)
    : owner(ownerToUse)
    , m_searchEditor(*this)
    , m_categoryModel(*this)
    , m_presetModel(*this)
    , m_categoryList("Preset categories", &m_categoryModel)
    , m_presetList("Preset results", &m_presetModel)
    , m_resetOnLoadToggle("Reset on preset load")
    , m_loadVisualsToggle("Load preset visuals")
    , m_loadRangesToggle("Load preset ranges")
{
    using namespace preset_browser;
    // Focus lets the panel receive keys that its children leave unhandled. Taking mouse clicks
    // itself lets it notice those beside the panel, on which mouseDown closes it.
    setWantsKeyboardFocus(true);
    setInterceptsMouseClicks(true, true);

    m_searchEditor.setMultiLine(false);
    m_searchEditor.onTextChange = [this] { applyFilter(); };
    addAndMakeVisible(m_searchEditor);

    m_categoryList.setRowHeight(kCategoryRowHeight);
    m_categoryList.setMultipleSelectionEnabled(false);
    // The lists draw no background of their own, so the panel painted underneath shows through.
    m_categoryList.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(m_categoryList);
    m_presetList.setRowHeight(kResultRowHeight);
    m_presetList.setMultipleSelectionEnabled(false);
    m_presetList.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(m_presetList);

    setUpSymbolicButton(m_previousButton, "<expand_less>", "Load previous preset");
    setUpSymbolicButton(m_nextButton, "<expand_more>", "Load next preset");
    setUpSymbolicButton(m_fullResetButton, "<reset>", "Load Full Reset");
    setUpSymbolicButton(m_closeButton, "<close>", "Close preset browser");
    m_previousButton.onClick = [this] { loadNeighbour(-1); };
    m_nextButton.onClick = [this] { loadNeighbour(+1); };
    // Full reset is the preset with index 1, the first of the list. The panel closes even when the
    // combo box has no items and nothing is loaded, whereas the two arrow buttons leave it open.
    m_fullResetButton.onClick = [this]
    {
        if (owner.m_presetComboBox != nullptr && owner.m_presetComboBox->getNumItems() > 0)
            owner.loadPresetByIndex(1);
        close();
    };
    m_closeButton.onClick = [this] { close(); };
    for (auto* button : {&m_previousButton, &m_nextButton, &m_fullResetButton, &m_closeButton})
        addAndMakeVisible(*button);

    m_resetOnLoadToggle.setButtonText("Reset on preset load");
    m_resetOnLoadToggle.setTooltip("Reset parameters before loading ordinary presets, saved with user scope");
    m_loadVisualsToggle.setButtonText("Load preset visuals");
    m_loadVisualsToggle.setTooltip(
        "Load associated theme and visualization settings when loading a preset, saved "
        "with user scope");
    m_loadRangesToggle.setButtonText("Load preset ranges");
    if constexpr (!RyxProduct::limiterBuild)
        m_loadRangesToggle.setTooltip(
            "Load associated source/target ranges when loading a preset (if available), "
            "saved with user scope");
    int which = 0;
    for (auto* toggle : {&m_resetOnLoadToggle, &m_loadVisualsToggle, &m_loadRangesToggle})
    {
        // which is captured by value, so each toggle keeps its own number while the loop counts
        // on: 0, 1 and 2, as optionOf expects.
        toggle->onClick = [toggle, which]
        {
            // The options are shared, so the write happens under their mutex; the lock lasts just
            // for this assignment.
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            optionOf(PluginGlobalOptions::get(), which) = toggle->getToggleState();
        };
        addAndMakeVisible(*toggle);
        ++which;
    }
    readOptions();
    // Called by hand once so that the search field has its placeholder before any change of look
    // and feel arrives.
    lookAndFeelChanged();
    setVisible(false);
}

LoudnessPresetBrowser::~LoudnessPresetBrowser()
{
    // The lists hold plain pointers to the models. Detaching them first keeps a list from calling
    // a model while the members are being destroyed.
    m_categoryList.setModel(nullptr);
    m_presetList.setModel(nullptr);
}

void LoudnessPresetBrowser::lookAndFeelChanged()
{
    // The placeholder colour is stored as a fixed value in the editor, so it must be worked out
    // anew whenever the look and feel changes.
    m_searchEditor.setTextToShowWhenEmpty(
        "Search presets", preset_browser::alpha(findColour(juce::TextEditor::textColourId), 140));
}

void LoudnessPresetBrowser::readOptions()
{
    // One lock covers the three reads, so the toggles show a consistent state. The toggles are set
    // without notification: a click handler run from here would try to take the same mutex again,
    // and std::mutex is not recursive.
    const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    auto& options = PluginGlobalOptions::get();
    m_resetOnLoadToggle.setToggleState(options.resetOnPresetLoad, juce::dontSendNotification);
    m_loadVisualsToggle.setToggleState(options.loadPresetVisuals, juce::dontSendNotification);
    m_loadRangesToggle.setToggleState(options.loadPresetRanges, juce::dontSendNotification);
    // The ranges toggle follows its option but is hidden here, and resized gives it empty bounds,
    // so it takes no room in the bottom row.
    m_loadRangesToggle.setVisible(false);
}

void LoudnessPresetBrowser::focusSearch()
{
    // With the whole text selected, the first typed character replaces the previous search.
    m_searchEditor.grabKeyboardFocus();
    m_searchEditor.selectAll();
}

//==================================================================================================
// Entries, categories and the filter

PresetEntry LoudnessPresetBrowser::makeEntry(int index, const juce::var& preset)
{
    // index is the one-based position in the engine's list and is also the id used for loading. A
    // property that is absent reads as empty text or false, and the fallbacks below rely on that.
    PresetEntry entry;
    entry.index = index;
    entry.name = preset.getProperty("name", {}).toString();
    if (entry.name.isEmpty())
        entry.name = "Preset " + juce::String(index);
    entry.user = static_cast<bool>(preset.getProperty("user", {}));
    entry.category = preset.getProperty("category", {}).toString().trim();
    // Categories are trimmed first, so one made of spaces also counts as missing. A category is
    // therefore never empty once the entry is built.
    if (entry.category.isEmpty())
        entry.category = entry.user ? "User" : "Uncategorized";

    const auto order = preset.getProperty("categoryOrder", {});
    // Accepts a number or a text: 2.7 is cut to 2, "12" gives 12, and a text without leading
    // digits gives 0. An empty text or another type counts as having no order.
    if (order.isInt() || order.isInt64() || order.isDouble())
        entry.categoryOrder = static_cast<int>(static_cast<double>(order));
    else if (order.isString() && order.toString().isNotEmpty())
        entry.categoryOrder = order.toString().getIntValue();
    else
        entry.categoryOrder = noCategoryOrder;

    if (const auto* tags = preset.getProperty("tags", {}).getArray())
    {
        juce::StringArray kept;
        for (const auto& tag : *tags)
        {
            const auto text = tag.toString().trim();
            // Blank tags are dropped and repeats are removed with regard to case: " Bass ", "Bass"
            // and "bass" become "Bass, bass".
            if (text.isNotEmpty() && !kept.contains(text))
                kept.add(text);
        }
        entry.tags = kept.joinIntoString(", ");
    }
    entry.description = preset.getProperty("description", {}).toString().trim();
    return entry;
}

// Lower case here must match the lower-cased search in applyFilter. The fields are joined in a
// fixed order, so a search can run across two of them: "loud speech" finds a preset named Loud in
// the category Speech.
juce::String LoudnessPresetBrowser::getSearchText(const PresetEntry& entry)
{
    return (entry.name + " " + entry.category + " " + entry.tags + " " + entry.description).toLowerCase();
}

void LoudnessPresetBrowser::rebuildEntries()
{
    m_entries.clear();
    if (owner.loudness == nullptr)
        return;
    // Entries keep the engine's order, and i + 1 makes the first preset 1. That leaves 0 free,
    // which getCurrentPresetId returns when nothing is selected and which then matches no entry.
    if (const auto* list = owner.loudness->getPresets().getProperty("presets", {}).getArray())
        for (int i = 0; i < list->size(); ++i)
            m_entries.push_back(makeEntry(i + 1, list->getReference(i)));
}

// Builds the left list from the entries, so rebuildEntries must have run. A category exists just
// as long as some preset uses it.
void LoudnessPresetBrowser::rebuildCategories()
{
    using namespace preset_browser;
    bool anyUser = false;
    std::vector<PresetCategory> named;
    for (const auto& entry : m_entries)
    {
        // A user preset counts towards the User category alone; its own category name creates no
        // row.
        if (entry.user)
        {
            anyUser = true;
            continue;
        }
        auto found = std::find_if(named.begin(), named.end(),
                                  [&entry](const PresetCategory& c) { return c.name == entry.category; });
        // Presets of one category may carry different orders, and the lowest wins: 30 and then 10
        // place the category at 10.
        if (found != named.end())
            found->order = juce::jmin(found->order, entry.categoryOrder);
        else
            named.push_back({entry.category, PresetCategoryKind::Named, entry.categoryOrder});
    }
    // Sorted by order, then by name without regard to case. Names that differ in case alone
    // compare as equal, and the stable sort leaves them in the order in which they were met.
    std::stable_sort(named.begin(), named.end(),
                     [](const PresetCategory& a, const PresetCategory& b)
                     {
                         if (a.order != b.order)
                             return a.order < b.order;
                         return a.name.compareIgnoreCase(b.name) < 0;
                     });
    m_categories.clear();
    // All is pushed first, so index 0 is a valid category even with no presets, and refresh can
    // fall back to it.
    m_categories.push_back({"All", PresetCategoryKind::All, kAllOrder});
    if (anyUser)
        m_categories.push_back({"User", PresetCategoryKind::User, kUserOrder});
    m_categories.insert(m_categories.end(), named.begin(), named.end());
    m_categoryList.updateContent();
}

void LoudnessPresetBrowser::applyFilter()
{
    // Trimmed, so a space typed before or after the words does not empty the list.
    const auto search = m_searchEditor.getText().trim().toLowerCase();
    const bool validCategory =
        m_categoryIndex >= 0 && m_categoryIndex < static_cast<int>(m_categories.size());
    // An index out of range gives no category, and the filter then lets entries of all categories
    // through.
    const PresetCategory* category =
        validCategory ? &m_categories[static_cast<size_t>(m_categoryIndex)] : nullptr;

    m_filtered.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const auto& entry = m_entries[i];
        // User presets are kept out of named categories even when the names agree: a user preset
        // filed under Speech appears in All and User, not in Speech.
        const bool inCategory =
            category == nullptr || category->kind == PresetCategoryKind::All ||
            (category->kind == PresetCategoryKind::User && entry.user) ||
            (category->kind == PresetCategoryKind::Named && !entry.user && entry.category == category->name);
        if (inCategory && (search.isEmpty() || getSearchText(entry).contains(search)))
            m_filtered.push_back(static_cast<int>(i));
    }

    m_categoryList.selectRow(m_categoryIndex);
    // Must follow the change of m_filtered, so that the list adjusts its rows and selection to the
    // new count before the selection is read below.
    m_presetList.updateContent();
    const int selected = m_presetList.getSelectedRow();
    // The list keeps its selection by row number, which may now lie beyond the end or be missing.
    // Row 0 is the fallback; selectCurrentPreset then moves on to the loaded preset if the filter
    // shows it.
    if (!m_filtered.empty() && (selected < 0 || selected >= static_cast<int>(m_filtered.size())))
        m_presetList.selectRow(0);
    selectCurrentPreset();
    repaint(m_infoBounds);
    repaint();
}

void LoudnessPresetBrowser::refresh()
{
    // The category is remembered by name, because new or removed presets can shift its position.
    // If the name is gone, the selection falls back to index 0, All.
    const bool validCategory =
        m_categoryIndex >= 0 && m_categoryIndex < static_cast<int>(m_categories.size());
    const auto remembered =
        validCategory ? m_categories[static_cast<size_t>(m_categoryIndex)].name : juce::String();
    rebuildEntries();
    rebuildCategories();
    m_categoryIndex = 0;
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].name == remembered)
        {
            m_categoryIndex = static_cast<int>(i);
            break;
        }
    applyFilter();
    selectCurrentPreset();
}

int LoudnessPresetBrowser::getCurrentPresetId() const
{
    return owner.m_presetComboBox != nullptr ? owner.m_presetComboBox->getSelectedId() : 0;
}

// Goes from row to position to entry: with m_filtered holding 4 and 9, row 1 gives m_entries[9],
// whose index is 10. Returns null outside the list, also for the -1 of an empty selection. The
// pointer holds until the entries are rebuilt.
const PresetEntry* LoudnessPresetBrowser::entryOfRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_filtered.size()))
        return nullptr;
    return &m_entries[static_cast<size_t>(m_filtered[static_cast<size_t>(row)])];
}

void LoudnessPresetBrowser::scrollRowIntoView(int row)
{
    auto* viewport = m_presetList.getViewport();
    if (viewport == nullptr)
        return;
    const int rowHeight = m_presetList.getRowHeight();
    const int top = viewport->getViewPositionY();
    const int visible = viewport->getViewHeight();
    // The first fully visible row is rounded up and the last one down. With rows of 36, a view of
    // 200 and a top at 50 they are 2 and 5. Row 1 then moves the top to 36, and row 6 moves it to
    // 7 * 36 - 200 = 52, flush with the lower edge.
    const int firstFull = (top + rowHeight - 1) / rowHeight;
    const int lastFull = (top + visible) / rowHeight - 1;
    if (row < firstFull)
        viewport->setViewPosition(viewport->getViewPositionX(), row * rowHeight);
    else if (row >= lastFull)
        viewport->setViewPosition(viewport->getViewPositionX(),
                                  juce::jmax(0, (row + 1) * rowHeight - visible));
}

void LoudnessPresetBrowser::selectCurrentPreset()
{
    const int current = getCurrentPresetId();
    if (m_filtered.empty())
        return;
    // If the filter hides the loaded preset, no row matches and the selection stays where it was.
    // The list's own scrolling is turned off in selectRow, as scrollRowIntoView takes care of it.
    for (int row = 0; row < static_cast<int>(m_filtered.size()); ++row)
        if (entryOfRow(row)->index == current)
        {
            m_presetList.selectRow(row, true, true);
            scrollRowIntoView(row);
            return;
        }
}

//==================================================================================================
// Actions

void LoudnessPresetBrowser::close()
{
    // The focus may sit in the search field that is now hidden, so it is handed to the button that
    // stands for the browser, or to the view if there is none.
    setVisible(false);
    if (owner.m_presetBrowserButton != nullptr)
        owner.m_presetBrowserButton->grabKeyboardFocus();
    else
        owner.grabKeyboardFocus();
}

void LoudnessPresetBrowser::loadSelected(bool closeAfter)
{
    const auto* entry = entryOfRow(m_presetList.getSelectedRow());
    // With nothing selected, the panel stays open even when closeAfter is set.
    if (entry == nullptr)
        return;
    owner.loadPresetByIndex(entry->index);
    if (closeAfter)
        close();
}

void LoudnessPresetBrowser::moveSelection(int direction)
{
    const int n = static_cast<int>(m_filtered.size());
    if (n == 0)
        return;
    // No selection counts as row 0, so a first step down lands on row 1.
    const int selected = juce::jmax(0, m_presetList.getSelectedRow());
    // Wraps at both ends: with five rows, row 0 and -1 give 4, and row 4 and +1 give 0. C++ keeps
    // the sign in %, so the second + n and % n bring a larger negative step back into range.
    const int row = ((n + selected + direction) % n + n) % n;
    m_presetList.selectRow(row, true, true);
    scrollRowIntoView(row);
}

// Steps through the filtered rows, not through the full preset list, and starts from the selected
// row, which need not be the loaded preset. The panel stays open for further steps.
void LoudnessPresetBrowser::loadNeighbour(int direction)
{
    if (m_filtered.empty())
        return;
    moveSelection(direction);
    if (const auto* entry = entryOfRow(m_presetList.getSelectedRow()))
        owner.loadPresetByIndex(entry->index);
}

// Clicks on the child controls go to those controls, so this sees the panel's free areas and the
// surroundings. Only a click outside the panel rectangle closes it.
void LoudnessPresetBrowser::mouseDown(const juce::MouseEvent& event)
{
    if (!m_panelBounds.contains(event.getPosition()))
        close();
}

// Handles keys that the focused child did not use. Unlike in the search field, Return needs to
// come without a modifier here.
bool LoudnessPresetBrowser::keyPressed(const juce::KeyPress& key)
{
    if (!preset_browser::noModifiers(key))
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        loadSelected(true);
        return true;
    }
    return false;
}

void LoudnessPresetBrowser::setPanelBounds(juce::Rectangle<int> bounds)
{
    if (bounds == m_panelBounds)
        return;
    m_panelBounds = bounds;
    // The component's own size does not change with the panel rectangle, so JUCE would not call
    // resized by itself.
    resized();
    repaint();
}

//==================================================================================================
// Layout and painting

void LoudnessPresetBrowser::resized()
{
    using namespace preset_browser;
    // Without a panel rectangle the whole component serves as the panel. paint applies the same
    // rule, and the two must agree or the controls leave the drawn frame.
    const auto panel =
        m_panelBounds.getWidth() > 0 && m_panelBounds.getHeight() > 0 ? m_panelBounds : getLocalBounds();
    auto inner = panel.reduced(kInset);

    // Strips are cut off one after another, each limited to what is left, so a tiny panel yields
    // empty rectangles and not negative sizes. In a panel 500 wide, 484 remain inside; four
    // buttons take 112 and the gaps 20, which leaves 352 for the search field.
    auto top = inner.removeFromTop(juce::jmin(inner.getHeight(), kRowHeight));
    m_closeButton.setBounds(takeRight(top, kIconButtonWidth));
    takeRight(top, kCloseGap);
    m_fullResetButton.setBounds(takeRight(top, kIconButtonWidth));
    takeRight(top, kButtonGap);
    m_nextButton.setBounds(takeRight(top, kIconButtonWidth));
    takeRight(top, kButtonGap);
    m_previousButton.setBounds(takeRight(top, kIconButtonWidth));
    takeRight(top, kSearchGap);
    m_searchEditor.setBounds(top);

    inner.removeFromTop(juce::jmin(inner.getHeight(), kTopGap));
    // The fixed rows are cut before the lists, which get the rest: a panel 400 high has 384 inside
    // and leaves 256 for them. When height is short, the lists shrink first.
    auto bottom = inner.removeFromBottom(juce::jmin(inner.getHeight(), kRowHeight));
    const int textWidth = toggleTextWidth(owner.lookAndFeelManager, m_resetOnLoadToggle);
    const int visualsWidth = toggleTextWidth(owner.lookAndFeelManager, m_loadVisualsToggle);
    bottom.removeFromLeft(juce::jmin(kToggleIndent, bottom.getWidth()));
    m_resetOnLoadToggle.setBounds(
        bottom.removeFromLeft(juce::jmin(textWidth, juce::jmax(0, bottom.getWidth()))));
    bottom.removeFromLeft(juce::jmin(kButtonGap, bottom.getWidth()));
    m_loadVisualsToggle.setBounds(bottom.removeFromLeft(juce::jmin(visualsWidth, bottom.getWidth())));
    m_loadRangesToggle.setBounds({});

    inner.removeFromBottom(juce::jmin(inner.getHeight(), kSectionGap));
    // No component lives here; the rectangle is kept for paint and for the repaints after a change
    // of selection.
    m_infoBounds = inner.removeFromBottom(juce::jmin(inner.getHeight(), kInfoHeight));
    inner.removeFromBottom(juce::jmin(inner.getHeight(), kSectionGap));
    m_categoryList.setBounds(inner.removeFromLeft(juce::jmin(inner.getWidth(), kCategoryWidth)));
    inner.removeFromLeft(juce::jmin(inner.getWidth(), kListGap));
    m_presetList.setBounds(inner);
}

juce::Font LoudnessPresetBrowser::getUiFont(float height, bool bold) const
{
    // The embedded UI face is a semibold cut with no bolder sibling (a bolder style would fall
    // back to another face), so it serves for bold texts as it is.
    if (owner.lookAndFeelManager != nullptr)
        return owner.lookAndFeelManager->getFont(height);
    return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Colour LoudnessPresetBrowser::getListTextColour() const
{
    const auto colour = findColour(juce::ListBox::textColourId);
    // A look may leave the list text colour transparent, which would make the rows unreadable, so
    // the combo box colour steps in.
    return colour.isTransparent() ? findColour(juce::ComboBox::textColourId) : colour;
}

void LoudnessPresetBrowser::paint(juce::Graphics& g)
{
    using namespace preset_browser;
    const auto panel =
        m_panelBounds.getWidth() > 0 && m_panelBounds.getHeight() > 0 ? m_panelBounds : getLocalBounds();
    auto background = findColour(juce::ComboBox::backgroundColourId);
    if (background.isTransparent())
        background = alpha(juce::Colours::black, 240);
    const auto text = findColour(juce::ComboBox::textColourId);
    auto outline = findColour(juce::ComboBox::outlineColourId);
    if (outline.isTransparent())
        outline = alpha(text, 178);

    const auto p = panel.toFloat();
    // Painted from back to front: a shadow shifted down by 2, the panel body over it, then the two
    // outlines.
    g.setColour(alpha(juce::Colours::black, 82));
    g.fillRoundedRectangle(p.translated(0.0f, 2.0f), 6.0f);
    g.setColour(alpha(background, 250));
    g.fillRoundedRectangle(p, 6.0f);
    g.setColour(alpha(outline, 245));
    // A stroke is centred on its path, so an inset of 0.75, half of the 1.5 thickness, keeps the
    // line inside the panel. jmax holds the size at zero for a panel narrower than the insets.
    g.drawRoundedRectangle(p.getX() + 0.75f, p.getY() + 0.75f, juce::jmax(0.0f, p.getWidth() - 1.5f),
                           juce::jmax(0.0f, p.getHeight() - 1.5f), 6.0f, 1.5f);
    g.setColour(alpha(text, 61));
    g.drawRoundedRectangle(p.getX() + 2.0f, p.getY() + 2.0f, juce::jmax(0.0f, p.getWidth() - 4.0f),
                           juce::jmax(0.0f, p.getHeight() - 4.0f), 4.0f, 1.0f);

    g.setColour(alpha(text, 230));
    g.setFont(getUiFont(13.0f, false));
    const auto info = m_infoBounds.reduced(8, 5);
    const auto* entry = entryOfRow(m_presetList.getSelectedRow());
    if (entry == nullptr)
    {
        g.drawFittedText("No matching presets", info, juce::Justification::centredLeft, 1);
        return;
    }
    auto line = entry->category;
    if (entry->tags.isNotEmpty())
        line += "  |  " + entry->tags;
    // The second line is the description, or the name when there is none, so the area is never
    // left with the category alone.
    line += "\n" + (entry->description.isNotEmpty() ? entry->description : entry->name);
    g.drawFittedText(line, info, juce::Justification::topLeft, 3);
}

void LoudnessPresetBrowser::paintCategoryRow(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may ask for rows past the end to fill its height, so the range is checked before
    // the vector is read.
    if (row < 0 || row >= static_cast<int>(m_categories.size()))
        return;
    const auto colour = getListTextColour();
    if (selected)
    {
        g.setColour(preset_browser::alpha(colour, 46));
        g.fillRoundedRectangle(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4),
                               4.0f);
        g.setColour(colour);
        g.setFont(getUiFont(13.0f, true));
    }
    else
    {
        g.setColour(preset_browser::alpha(colour, 209));
        g.setFont(getUiFont(13.0f, false));
    }
    g.drawText(m_categories[static_cast<size_t>(row)].name, 8, 0, width - 12, height,
               juce::Justification::centredLeft, true);
}

void LoudnessPresetBrowser::paintPresetRow(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto* entry = entryOfRow(row);
    if (entry == nullptr)
        return;
    const auto colour = getListTextColour();
    // The loaded preset and the selected row are separate states: the selection gets the stronger
    // fill of 51, a loaded but unselected preset 28.
    const bool current = entry->index == getCurrentPresetId();
    if (selected || current)
    {
        g.setColour(preset_browser::alpha(colour, selected ? 51 : 28));
        g.fillRoundedRectangle(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4),
                               4.0f);
    }
    // Splits the row into two lines with 3 px free above and below. At a height of 36, u is 30,
    // the name takes 17 and the second line the other 13, starting at y 20. In a row of 23 or
    // less, the name takes all of u and nothing is left for the second line.
    const int u = juce::jmax(0, height - 6);
    const int v = juce::jmin(u, 17);
    const int innerWidth = juce::jmax(0, width - 16);
    g.setColour(current ? colour : preset_browser::alpha(colour, 235));
    g.setFont(getUiFont(13.5f, current));
    g.drawText(entry->name, 8, 3, innerWidth, v, juce::Justification::centredLeft, true);
    auto second = entry->category;
    if (entry->tags.isNotEmpty())
        second += "  |  " + entry->tags;
    g.setColour(preset_browser::alpha(colour, 148));
    g.setFont(getUiFont(11.0f, false));
    g.drawText(second, 8, 3 + v, innerWidth, u - v, juce::Justification::centredLeft, true);
}
} // namespace ryx
