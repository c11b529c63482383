// The main view's presets, themes and range presets: the settings controls that hold them, the
// combo boxes' filling and following, the selection applied on the message thread, stepping,
// the "Presets ..." button and the placement of the preset browser.
//
// Item ids are 1-based positions in the stored lists and entries without a name get no item,
// so ids may have gaps: every lookup goes by item id, never by item position, and a chosen item
// applies the entry at its id (two entries of one name each apply their own).

#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/editor/LoudnessPresetBrowser.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

#include <mutex>

namespace ryx
{
namespace preset_selection
{
/** Component name, text while nothing is selected and title of each range-preset box. */
struct RangePresetBoxText
{
    // The component name goes to the box itself. The second text doubles as the first tooltip, and
    // the title replaces it once reloadGlobalPresetsComboboxes() has added an item.
    const char* name;
    const char* nothingSelected;
    const char* title;
};
// The index is the range-preset kind, the same number that picks the box, its stored list and its
// changed flag. The order must therefore follow the kinds, and each box needs a row.
constexpr RangePresetBoxText kRangePresetBoxes[] = {
    {"Source range combo box", "Source ranges ..", "Source range presets"},
    {"Target range combo box", RyxProduct::limiterBuild ? "Targets ..." : "Target ranges ..",
     RyxProduct::limiterBuild ? "Target presets" : "Target range presets"},
    {"Visual range combo box", "Visual ranges ..", "Visual range presets"},
    {"Reference SPL combo box", "Reference SPL presets ..", "Reference SPL presets"},
    {"Target SPL combo box", "Target SPL presets ..", "Target SPL presets"},
};

/** The first and last UI / axis scale percentages and their step. */
constexpr int kScaleFirstPercent = 70;
constexpr int kScaleLastPercent = 150;
constexpr int kScaleStepPercent = 10;

/** Panel of the preset browser: the largest size and the distances to the view's edges and to
    the "Presets ..." button, px. */
constexpr int kBrowserMaxWidth = 620;
constexpr int kBrowserMaxHeight = 390;
constexpr int kBrowserEdge = 8;
constexpr int kBrowserButtonGap = 4;

/** The text of the item with this id; empty when the box has none. */
juce::String itemTextOfId(const juce::ComboBox& box, int id)
{
    // The index is -1 for an id without an item, which happens for the gaps left by unnamed
    // entries.
    const int index = box.indexOfItemId(id);
    return index >= 0 ? box.getItemText(index) : juce::String();
}

/** The entries of a stored list ("presets" of the presets document and so on). */
const juce::Array<juce::var>* listOf(const juce::var& document, const char* key)
{
    // Null when the key is missing or does not hold an array, so callers test it. The pointer
    // leads into data the document keeps alive and must not outlive it.
    return document.getProperty(key, {}).getArray();
}

/** The entry an item id stands for (id - 1 in the document's list); void when there is none.
    Taken by position, not by name, so that of two entries with one name each item applies its
    own. The stores' lock guards the entry against a migration on the host's thread. */
juce::var entryOfId(Loudness& engine, const juce::var& document, const char* key, int id)
{
    // The result is built before the lock is released. An unselected box reports id 0, which fails
    // the range test and gives a void entry, while id 3 gives element 2.
    const std::lock_guard<std::recursive_mutex> lock(engine.getPresetsMutex());
    const auto* list = listOf(document, key);
    return list != nullptr && id >= 1 && id <= list->size() ? list->getReference(id - 1) : juce::var();
}

/** Applies a theme entry (a void one applies nothing) and reloads the look and feel's colours. */
void applyThemeEntry(Loudness& engine, LoudnessLookAndFeelManager* lookAndFeelManager, const juce::var& entry)
{
    // The cast picks the theme store, since the engine also has a preset store with an
    // applyPreset() of its own. The colours are reloaded afterwards so that they come from the new
    // theme.
    static_cast<LoudnessPresets<1>&>(engine).applyPreset(entry, true);
    if (lookAndFeelManager != nullptr)
        lookAndFeelManager->loadThemeColours(engine);
}

/** Refills a box with one item per entry whose name is not empty; id = position + 1. */
void fillFromList(juce::ComboBox& box, const juce::Array<juce::var>* list, bool nameMustBeText)
{
    // Clearing also drops the selection, so callers select the matching id again after the refill.
    // It is silent, so no change handler takes it for a user's choice.
    box.clear(juce::dontSendNotification);
    if (list == nullptr)
        return;
    // The id counts skipped entries too: names "X", "" and "Y" give items with ids 1 and 3, and
    // entryOfId() still finds "Y" at element 2. Ids start at 1 because a combo box uses 0 for no
    // selection.
    for (int i = 0; i < list->size(); ++i)
    {
        const auto name = list->getReference(i).getProperty("name", {});
        // A numeric name such as 12 is dropped when text is required and otherwise shown as "12".
        // A missing name turns into empty text and is dropped either way.
        if (nameMustBeText && !name.isString())
            continue;
        if (const auto text = name.toString(); text.isNotEmpty())
            box.addItem(text, i + 1);
    }
}

bool noModifiers(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}
} // namespace preset_selection

//==================================================================================================
// Settings controls

std::unique_ptr<juce::ComboBox> LoudnessGuiStandard::makeSettingsComboBox(
    const juce::String& name, const juce::String& textWhenNothingSelected, const juce::String& tooltip)
{
    auto box = std::make_unique<juce::ComboBox>(name);
    box->setTextWhenNothingSelected(textWhenNothingSelected);
    box->setTextWhenNoChoicesAvailable("(no choices)");
    box->setTooltip(tooltip);
    box->setScrollWheelEnabled(true);
    box->setEditableText(false);
    box->setJustificationType(juce::Justification::centredLeft);
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, *box);
    // This does not pass ownership: the caller must store the returned pointer, or the box is
    // deleted and vanishes from the view.
    addAndMakeVisible(*box);
    return box;
}

std::unique_ptr<juce::TextButton> LoudnessGuiStandard::makeSettingsButton(const juce::String& name,
                                                                          const juce::String& text,
                                                                          const juce::String& tooltip)
{
    // Unlike makeSettingsComboBox(), this applies no look, because the callers need different
    // roles: the colour pickers each get their own.
    auto button = std::make_unique<juce::TextButton>(name);
    button->setButtonText(text);
    button->setTooltip(tooltip);
    addAndMakeVisible(*button);
    return button;
}

void LoudnessGuiStandard::createSettingsComboBoxes()
{
    using namespace preset_selection;
    m_presetComboBox = makeSettingsComboBox("Preset combo box", "Presets ...", "Parameter presets");
    // The box stays hidden and serves as the store of items and the selected id; the user sees
    // them through the "Presets ..." button, whose text updatePresetButton() takes from here.
    m_presetComboBox->setVisible(false);
    m_themeComboBox = makeSettingsComboBox("Color scheme combo box", "Color schemes ...",
                                           "Theme presets (changes color scheme only)");
    m_bitsPerPixelComboBox = makeSettingsComboBox("Bits per pixel combo box", "Default Quality",
                                                  "Rendering bits per pixel, saved with user scope");
    m_bitsPerPixelComboBox->addItem(TRANS("8-Bit Int"), 1);
    m_bitsPerPixelComboBox->addItem(TRANS("16-Bit Float"), 2);
    m_bitsPerPixelComboBox->addItem(TRANS("32-Bit Float"), 3);
    // The waiting text is used as the tooltip as well until the stored lists are loaded.
    for (size_t kind = 0; kind < m_rangePresetComboBoxes.size(); ++kind)
    {
        const auto& text = kRangePresetBoxes[kind];
        m_rangePresetComboBoxes[kind] =
            makeSettingsComboBox(text.name, text.nothingSelected, text.nothingSelected);
    }
    m_uiScaleComboBox = makeSettingsComboBox("Scale factor combo box", "UI scale factor ...",
                                             "User interface scaling factor");
    m_axisScaleComboBox =
        makeSettingsComboBox("Scale factor axis combo box", "Axis scale factor ...", "Axis scaling factor");
    // Both boxes get the same ids: 70% is id 1, 100% is id 4 and 150% is id 9, so percent = 70 +
    // (id - 1) * 10. Changing the first value or the step changes what an id means.
    int id = 1;
    for (int percent = kScaleFirstPercent; percent <= kScaleLastPercent; percent += kScaleStepPercent, ++id)
    {
        m_uiScaleComboBox->addItem(juce::String(percent) + "% UI Scaling", id);
        m_axisScaleComboBox->addItem(juce::String(percent) + "% Axis Scaling", id);
    }
}

void LoudnessGuiStandard::createSettingsButtons()
{
    // Guards the read of the velocity option near the end but is held for the whole method. The
    // mutex is not recursive, so nothing called from here may lock it again.
    const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    m_settingsApplyButton = makeSettingsButton("Settings apply", "Apply", "Apply settings changes");
    m_settingsDiscardButton = makeSettingsButton("Settings discard", "Discard", "Discard settings changes");
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *m_settingsApplyButton);
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *m_settingsDiscardButton);

    // Holds a reference to the owning member, so the loop can create each button straight into its
    // own unique_ptr.
    struct Picker
    {
        std::unique_ptr<juce::TextButton>& member;
        const char* name;
        const char* tooltip;
        int role;
    };
    const Picker pickers[] = {
        {m_sourceColorPicker, "m_sourceColorPicker", "Source color picker",
         LoudnessLookAndFeelManager::ROLE_SOURCE},
        {m_normalColorPicker, "m_normalColorPicker", "Normal color picker",
         LoudnessLookAndFeelManager::ROLE_NORMAL},
        {m_targetColorPicker, "m_targetColorPicker", "Target color picker",
         LoudnessLookAndFeelManager::ROLE_TARGET},
        {m_outputColorPicker, "m_outputColorPicker", "Output color picker",
         LoudnessLookAndFeelManager::ROLE_OUTPUT},
    };
    for (const auto& picker : pickers)
    {
        picker.member = makeSettingsButton(picker.name, {}, picker.tooltip);
        // With all four edges marked as connected, JUCE's standard button drawing leaves the
        // corners square.
        picker.member->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                         juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        LoudnessGuiLookAndFeel::apply(lookAndFeelManager, picker.role, *picker.member);
    }

    m_velocitySensitiveToggle = std::make_unique<juce::ToggleButton>("Velocity sensitive knobs");
    m_velocitySensitiveToggle->setButtonText("Velocity sensitive knobs");
    // Silent, since this only shows the stored option and is not a change by the user.
    m_velocitySensitiveToggle->setToggleState(PluginGlobalOptions::get().velocitySensitiveKnobs,
                                              juce::dontSendNotification);
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *m_velocitySensitiveToggle);
    addAndMakeVisible(*m_velocitySensitiveToggle);
}

void LoudnessGuiStandard::createPresetBrowser()
{
    // The old browser leaves the child list before it is replaced. The new one is constructed
    // while the old one still exists, as the assignment deletes the old object last.
    if (m_presetBrowser != nullptr)
        removeChildComponent(m_presetBrowser.get());
    m_presetBrowser = std::make_unique<LoudnessPresetBrowser>(*this);
    // Added without being made visible; openPresetBrowser() shows it.
    addChildComponent(*m_presetBrowser);
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *m_presetBrowser);
}

void LoudnessGuiStandard::setupPresetToolbarButtons()
{
    // This may run more than once, so the listener comes off the old button before the pointer
    // moves to another.
    if (m_presetBrowserButton != nullptr)
        m_presetBrowserButton->removeKeyListener(this);
    auto& browserButton = getTextButton("Presets ...", "browser");
    browserButton.setTooltip("Open preset browser");
    browserButton.getProperties().set("comboBoxLike", true);
    // The arrow keys reach keyPressed() only while this button has the focus, so it must accept
    // focus and also take it on a click.
    browserButton.setWantsKeyboardFocus(true);
    browserButton.setMouseClickGrabsKeyboardFocus(true);
    browserButton.addKeyListener(this);
    browserButton.onClick = [this] { openPresetBrowser(); };
    m_presetBrowserButton = &browserButton;

    auto& managerButton = getTextButton("<edit>", "preset");
    managerButton.setTooltip("Open Preset Manager");
    managerButton.onClick = [this] { openPresetManager(0); };
    m_presetManagerButton = &managerButton;
}

bool LoudnessGuiStandard::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // A null source is ruled out on its own, because it would equal the button pointer before the
    // button is made. Returning false leaves the key to other handlers, and true uses it up.
    if (originatingComponent == nullptr || originatingComponent != m_presetBrowserButton ||
        !preset_selection::noModifiers(key))
        return false;
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        stepPreset(-1);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        stepPreset(+1);
        return true;
    }
    return false;
}

//==================================================================================================
// Filling

void LoudnessGuiStandard::refreshPresetCombo()
{
    if (m_presetComboBox == nullptr || loudness == nullptr)
        return;
    // The refill empties the selection, so the match is looked up and selected after it. The
    // button and the browser come last because they show the new items and selection.
    preset_selection::fillFromList(*m_presetComboBox,
                                   preset_selection::listOf(loudness->getPresets(), "presets"), true);
    const int match = loudness->LoudnessPresets<0>::findMatchingPreset();
    if (m_presetComboBox->getSelectedId() != match)
        m_presetComboBox->setSelectedId(match, juce::dontSendNotification);
    updatePresetButton();
    if (m_presetBrowser != nullptr)
        m_presetBrowser->refresh();
}

void LoudnessGuiStandard::refreshThemeCombo()
{
    if (m_themeComboBox == nullptr || loudness == nullptr)
        return;
    preset_selection::fillFromList(*m_themeComboBox,
                                   preset_selection::listOf(loudness->getThemes(), "themes"), false);
    // The match is looked up after this call, so it reflects whatever theme settings the call
    // leaves behind.
    applyTheme({});
    const int match = loudness->LoudnessPresets<1>::findMatchingPreset();
    if (m_themeComboBox->getSelectedId() != match)
        m_themeComboBox->setSelectedId(match, juce::dontSendNotification);
}

void LoudnessGuiStandard::reloadGlobalPresetsComboboxes()
{
    if (loudness == nullptr)
        return;
    for (int kind = 0; kind < static_cast<int>(m_rangePresetComboBoxes.size()); ++kind)
    {
        auto* box = m_rangePresetComboBoxes[static_cast<size_t>(kind)].get();
        if (box == nullptr)
            continue;
        // Cleared first, so a second reload never adds an id twice.
        box->clear(juce::dontSendNotification);
        // The id rule is the same as in fillFromList(), i + 1 with gaps for unnamed entries,
        // because entryOfId() turns the id back into a list position.
        const auto& document = loudness->getRangePresetList(kind);
        if (const auto* list = preset_selection::listOf(document, LoudnessRangePresets::getSettingsKey(kind)))
            for (int i = 0; i < list->size(); ++i)
                if (const auto name = list->getReference(i).getProperty("name", {}).toString();
                    name.isNotEmpty())
                {
                    box->addItem(name, i + 1);
                    box->setTooltip(preset_selection::kRangePresetBoxes[kind].title);
                }
        // Done before the match is searched, so the selected item agrees with the values in force
        // afterwards.
        applyRangePreset({}, kind);
        const int match = loudness->findMatchingRangePreset(kind);
        if (box->getSelectedId() != match)
            box->setSelectedId(match, juce::dontSendNotification);
        // Assigning replaces the handler of an earlier reload, so there is still just one. It only
        // raises the flag of its kind; applyRangePresetSelection() reads and clears that flag. The
        // kind is captured by value because the loop variable is gone by the time it runs.
        box->onChange = [this, kind]
        {
            m_rangePresetChanged[static_cast<size_t>(kind)] = true;
            applyDirtyParameters();
        };
    }
}

//==================================================================================================
// Applying

void LoudnessGuiStandard::applyPresetSelection(bool force)
{
    // A forced call only raises the flag and hands over; the flag is acted on and cleared in the
    // unforced path below.
    if (force)
    {
        m_presetChanged = true;
        applyDirtyParameters();
        return;
    }
    if (m_presetComboBox == nullptr || loudness == nullptr)
        return;
    const int id = m_presetComboBox->getSelectedId();
    // Three cases follow: a flagged choice with an item is applied, a flagged choice without one
    // (id 0) just drops the flag, and with no flag the box follows the current parameters.
    if (m_presetChanged && id > 0)
    {
        auto& presets = static_cast<LoudnessPresets<0>&>(*loudness);
        const auto entry = preset_selection::entryOfId(*loudness, loudness->getPresets(), "presets", id);
        // Comes before the theme and the preset are applied, so that whatever it resets cannot
        // undo them.
        presets.resetBeforeApply(entry);
        bool loadVisuals = false;
        {
            // The option is copied in a small scope, so the global lock is released before any
            // theme or preset code runs.
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            loadVisuals = PluginGlobalOptions::get().loadPresetVisuals;
        }
        // The theme goes first, so where both set the same value the preset's own one stays.
        if (loadVisuals)
            applyTheme(entry.getProperty("themeNameHint", {}).toString().toStdString());
        presets.applyPreset(entry, true);
        // Remembered so that the follow branch below leaves the box alone for as long as the
        // matching preset is still this one.
        m_lastPresetId = id;
        m_presetChanged = false;
        // Tells the host that the current program changed, so it can update what it displays.
        if (processor != nullptr)
            processor->updateHostDisplay(
                juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
        loudness->notifyStateChanged();
        updatePresetButton();
        return;
    }
    if (m_presetChanged)
    {
        m_presetChanged = false;
        updatePresetButton();
        return;
    }
    // Follows changes made elsewhere. If the match is still the remembered id, say 5 and 5,
    // nothing is touched; once it differs, the box and the button take the new one.
    const int match = loudness->LoudnessPresets<0>::findMatchingPreset();
    if (match == m_lastPresetId)
        return;
    m_lastPresetId = match;
    m_presetComboBox->setSelectedId(match, juce::dontSendNotification);
    updatePresetButton();
}

void LoudnessGuiStandard::applyThemeSelection(bool force)
{
    if (force)
    {
        m_themeChanged = true;
        applyDirtyParameters();
        return;
    }
    if (m_themeComboBox == nullptr || loudness == nullptr)
        return;
    if (m_themeChanged)
    {
        const int id = m_themeComboBox->getSelectedId();
        // There is no test for id > 0 here: id 0 gives a void entry, which applies nothing, yet
        // the colours are reloaded and the flag is cleared.
        preset_selection::applyThemeEntry(
            *loudness, lookAndFeelManager,
            preset_selection::entryOfId(*loudness, loudness->getThemes(), "themes", id));
        m_lastThemeId = id;
        m_themeChanged = false;
        loudness->notifyStateChanged();
        return;
    }
    const int match = loudness->LoudnessPresets<1>::findMatchingPreset();
    // While the list is open the selection must not move under the user. The remembered id is left
    // alone as well, so a later call still sees the difference and catches up.
    if (match != m_lastThemeId && !m_themeComboBox->isPopupActive())
    {
        m_lastThemeId = match;
        m_themeComboBox->setSelectedId(match, juce::dontSendNotification);
    }
}

void LoudnessGuiStandard::applyRangePresetSelection(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(m_rangePresetComboBoxes.size()) || loudness == nullptr)
        return;
    const auto slot = static_cast<size_t>(kind);
    auto* box = m_rangePresetComboBoxes[slot].get();
    if (box == nullptr)
        return;
    // The flags are kept per kind, so a choice in one range box does not apply the selections of
    // the others.
    if (m_rangePresetChanged[slot])
    {
        const int id = box->getSelectedId();
        loudness->applyRangePreset(preset_selection::entryOfId(*loudness, loudness->getRangePresetList(kind),
                                                               LoudnessRangePresets::getSettingsKey(kind),
                                                               id),
                                   kind);
        // An explicit choice of a source or target range ends learning for that side. The follow
        // branch below does not, since there the range came from somewhere other than this box.
        if (kind == LoudnessRangePresets::sourceRange)
            loudness->setLearnSource(false);
        else if (kind == LoudnessRangePresets::targetRange)
            loudness->setLearnTarget(false);
        m_lastRangePresetIds[slot] = id;
        m_rangePresetChanged[slot] = false;
        loudness->notifyStateChanged();
        return;
    }
    const int match = loudness->findMatchingRangePreset(kind);
    // The same rule as for presets: the box is written only when the match differs from the id
    // last seen for this kind.
    if (match != m_lastRangePresetIds[slot])
    {
        m_lastRangePresetIds[slot] = match;
        box->setSelectedId(match, juce::dontSendNotification);
    }
}

void LoudnessGuiStandard::applyTheme(const std::string& name)
{
    if (loudness == nullptr)
        return;
    // Looks the theme up by name, as a preset's hint carries only a name. A choice in the box goes
    // by id instead, which keeps entries of the same name apart.
    preset_selection::applyThemeEntry(*loudness, lookAndFeelManager,
                                      loudness->LoudnessPresets<1>::findPreset(juce::String(name)));
}

void LoudnessGuiStandard::applyRangePreset(const std::string& name, int kind)
{
    if (loudness != nullptr)
        loudness->applyRangePreset(loudness->findRangePreset(name, kind), kind);
}

//==================================================================================================
// Selecting and stepping

void LoudnessGuiStandard::loadPresetByIndex(int id)
{
    // The argument is an item id and not a position, whatever the method's name suggests. An id
    // without an item returns before the flag is raised, so the current preset stays.
    if (m_presetComboBox == nullptr || id < 1 || m_presetComboBox->indexOfItemId(id) < 0)
        return;
    m_presetComboBox->setSelectedId(id, juce::dontSendNotification);
    m_presetChanged = true;
    applyDirtyParameters();
    updatePresetButton();
}

void LoudnessGuiStandard::stepPreset(int delta)
{
    if (m_presetComboBox == nullptr)
        return;
    const int n = m_presetComboBox->getNumItems();
    if (n == 0)
        return;
    // Steps go over the items (positions 1 .. n), so ids left out by unnamed entries are skipped.
    const int current = m_presetComboBox->indexOfItemId(m_presetComboBox->getSelectedId()) + 1;
    // Without a selection, stepping back starts just past the end and stepping forward just before
    // the beginning, so they land on the last and the first item.
    const int start = current > 0 ? current : (delta < 0 ? n + 1 : 0);
    // Turns the 1-based start into a 0-based position and wraps. With n = 5, going down from 5
    // gives (5 + 5 + 1 - 1) % 5 = 0, the first item, and going up from 1 gives 4, the last. With
    // no selection, up gives (6 + 5 - 1 - 1) % 5 = 4. The second modulo keeps the result from
    // being negative for larger steps back.
    const int position = ((start + n + delta - 1) % n + n) % n;
    // The position is turned back into an id, since loading goes by id.
    loadPresetByIndex(m_presetComboBox->getItemId(position));
}

void LoudnessGuiStandard::updatePresetButton()
{
    if (m_presetBrowserButton == nullptr || m_presetComboBox == nullptr)
        return;
    const int id = m_presetComboBox->getSelectedId();
    const auto name = id > 0 ? preset_selection::itemTextOfId(*m_presetComboBox, id) : juce::String();
    // Id 0 means that the parameters match no listed preset, so a fixed text stands in for the
    // name.
    m_presetBrowserButton->setButtonText(id > 0 ? name : juce::String("Custom Settings"));
    m_presetBrowserButton->setTooltip(id > 0 ? "Open preset browser: " + name
                                             : juce::String("Open preset browser"));
    // A hidden browser is skipped, since openPresetBrowser() refreshes it before it is shown.
    if (m_presetBrowser != nullptr && m_presetBrowser->isVisible())
        m_presetBrowser->selectCurrentPreset();
}

//==================================================================================================
// The preset browser

void LoudnessGuiStandard::placePresetBrowser()
{
    using namespace preset_selection;
    if (m_presetBrowser == nullptr || m_presetBrowserButton == nullptr)
        return;
    const int width = getWidth();
    const int height = getHeight();
    const auto button = m_presetBrowserButton->getBounds();
    // The browser covers the whole view; only the panel inside it is sized and placed next to the
    // button.
    m_presetBrowser->setBounds(0, 0, width, height);
    // In a view of 800 x 420 this gives min(784, 620) = 620 by min(404, 390) = 390.
    const int w = juce::jmin(width - 2 * kBrowserEdge, kBrowserMaxWidth);
    const int h = juce::jmin(height - 2 * kBrowserEdge, kBrowserMaxHeight);
    int x = button.getX();
    // Shifts the panel left when it would cross the right margin: in a width of 800 a button at x
    // = 300 would end at 920, past 792, so x becomes 172.
    if (x + w > width - kBrowserEdge)
        x = width - w - kBrowserEdge;
    int y = button.getBottom() + kBrowserButtonGap;
    // Without room below, the panel goes above the button. That may be off the top: in a height of
    // 420 a button from y = 2 to 20 gives 24 + 390 = 414, past 412, and then 2 - 390 - 4 = -392.
    if (y + h > height - kBrowserEdge)
        y = button.getY() - h - kBrowserButtonGap;
    // Clamping to the margin brings such a panel back to y = 8, where it overlaps the button but
    // stays in view.
    m_presetBrowser->setPanelBounds({juce::jmax(kBrowserEdge, x), juce::jmax(kBrowserEdge, y), w, h});
    m_presetBrowser->toFront(false);
}

void LoudnessGuiStandard::openPresetBrowser()
{
    if (m_presetBrowser == nullptr)
        return;
    // Placed at each opening, because the view's size or the button's position may have changed
    // since the last time.
    placePresetBrowser();
    m_presetBrowser->refresh();
    m_presetBrowser->readOptions();
    m_presetBrowser->setVisible(true);
    m_presetBrowser->toFront(false);
    // Comes after the browser is made visible, as a JUCE component can take the keyboard focus
    // only while it is showing.
    m_presetBrowser->focusSearch();
    m_presetBrowser->repaint();
}
} // namespace ryx
