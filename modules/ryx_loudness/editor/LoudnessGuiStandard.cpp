/*
 * Builds the main view in one ordered attach sequence, takes it down again, and handles its mouse
 * gestures, colour edits and manager windows. On attach the controls are created and loaded from
 * the engine before they are bound to the host parameters, and the page is laid out last. The
 * engine listeners leave before an engine is exchanged and join the one that follows. A colour
 * edit runs from a selector in a call-out through changeListenerCallback into the engine's float
 * parameters, and from there into the look and feel.
 */
#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessPresetBrowser.h>
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

#include <cmath>
#include <mutex>

namespace ryx
{
namespace gui_standard
{
constexpr const char* kAnalyzeAllTooltip = "Analyze all. If enabled, all loudness types will be analyzed "
                                           "(slower). Otherwise, only the current loudness "
                                           "type will be analyzed (faster).";
constexpr const char* kDarkModeTitle = "Dark mode warning";
constexpr const char* kDarkModeMessage =
    "Dark mode must be disabled in order to create custom themes. Press Ok to disable dark mode (while "
    "retaining "
    "the current dark colors), or press Cancel to keep dark mode enabled.";

/** The first of the three float parameters of a theme role's colour, by selector name. */
int firstColourParamOf(const juce::String& name)
{
    // The position in this table is the role number, and each role takes three consecutive
    // parameters: "target" at index 2 gives firstColourParam + 6. An unknown name gives -1, which
    // must be tested before it is used as an index.
    static const char* const names[] = {"source", "normal", "target", "output"};
    for (int role = 0; role < 4; ++role)
        if (name == names[role])
            return LoudnessLookAndFeelManager::firstColourParam + 3 * role;
    return -1;
}
} // namespace gui_standard

// Members initialise in declaration order, so the controls and range sliders are built while
// audioProcessor is still unbound. Nothing they run during construction may read it through the
// view.
LoudnessGuiStandard::LoudnessGuiStandard(LoudnessAudioProcessor& processor)
    : m_components(processor, *this)
    , m_ranges(*this)
    , audioProcessor(processor)
{
    observerName = "LoudnessGuiStandard";
    // Changing the size calls resized and through it refreshPage, before any tab bar or settings
    // control exists, so refreshPage has to cope with a view that is not attached yet.
    setSize(800, 420);
}

LoudnessGuiStandard::~LoudnessGuiStandard()
{
    // A selector still open in its call-out must not reach this view any more.
    for (auto& selector : openColourSelectors)
        if (selector != nullptr)
            selector->removeChangeListener(this);
    openColourSelectors.clear();
    // The registration sits on the editor, which can outlive this view. The flag limits the
    // removal to a registration that was really made.
    if (mouseListenerAdded)
        if (auto* component = getEditorComponent())
            component->removeMouseListener(this);

    // Emptying a bar moves its current tab to -1, which TabBar ignores, so no index is stored and
    // no page is refreshed while the view is being taken down.
    for (auto* bar : std::initializer_list<juce::TabbedComponent*>{m_mainTabs.get(), m_limiterTabs.get(),
                                                                   m_gateTabs.get(), m_levelerTabs.get(),
                                                                   m_levelerBallisticsTabs.get()})
        if (bar != nullptr)
            bar->clearTabs();
    m_mainTabs.reset();
    m_limiterTabs.reset();
    m_gateTabs.reset();
    m_levelerTabs.reset();
    m_levelerBallisticsTabs.reset();

    m_presetBrowser.reset();
    m_presetComboBox.reset();
    m_themeComboBox.reset();
    m_bitsPerPixelComboBox.reset();
    for (auto& box : m_rangePresetComboBoxes)
        box.reset();
    m_uiScaleComboBox.reset();
    m_axisScaleComboBox.reset();
    // The toolbar buttons belong to the component registry and still exist here. The key listener
    // has to be taken off, and the pointers further down are cleared without deleting anything.
    if (m_presetBrowserButton != nullptr)
        m_presetBrowserButton->removeKeyListener(this);
    m_settingsApplyButton.reset();
    m_settingsDiscardButton.reset();
    m_sourceColorPicker.reset();
    m_normalColorPicker.reset();
    m_targetColorPicker.reset();
    m_outputColorPicker.reset();
    m_velocitySensitiveToggle.reset();
    m_presetBrowserButton = nullptr;
    m_presetManagerButton = nullptr;
    m_analyzeAllButton = nullptr;

    m_visualization.reset();
    for (auto& window : m_presetManagerWindows)
        window.reset();
    m_tooltipWindow.reset();
    // The engine listeners leave with the bundle's engine (also when never detached).
    if (loudness != nullptr)
    {
        loudness->PluginParams::removeListener(this);
        loudness->removeListener(static_cast<LoudnessListener*>(this));
    }
}

//==================================================================================================
void LoudnessGuiStandard::interfacesAboutToChange()
{
    if (loudness == nullptr)
        return;
    // There are two registrations per engine. The qualified call reaches the parameter store's
    // list, and the cast picks this view's LoudnessListener base for the engine's own list. Both
    // must be undone while loudness still points to the old engine.
    loudness->PluginParams::removeListener(this);
    loudness->removeListener(static_cast<LoudnessListener*>(this));
}

void LoudnessGuiStandard::interfacesChanged()
{
    LoudnessGuiTab::interfacesChanged();
    if (loudness == nullptr)
        return;
    // The null test and both registrations follow the base call, so the listeners join whichever
    // engine loudness points to after it.
    loudness->PluginParams::addListener(this);
    loudness->addListener(static_cast<LoudnessListener*>(this));
}

void LoudnessGuiStandard::managerAttached(LoudnessInterfaceManager* manager)
{
    // 1. The layout pool, the controls and the range sliders receive the bundle.
    LoudnessGuiTab::managerAttached(manager);
    m_interfaceManager = manager;
    if (manager != nullptr)
    {
        manager->attachObserver(&m_components);
        manager->attachObserver(&m_ranges);
    }
    // 2. Settings controls.
    createSettingsComboBoxes();
    createSettingsButtons();
    // 3. Preset browser, shown when opened.
    createPresetBrowser();
    // 4, 5. Tab bars and toolbar.
    createTabBars();
    createToolbarButtons();
    // 6. Range sliders take their host ranges and follow the store.
    m_ranges.updateRanges(audioProcessor);
    if (loudness != nullptr)
        loudness->PluginParams::addListener(&m_ranges);
    // 7, 8. Shared controls.
    setup();
    m_isSetUp = true;
    // 9, 10. Selection boxes and handlers.
    refreshPresetCombo();
    refreshThemeCombo();
    reloadGlobalPresetsComboboxes();
    if (m_presetComboBox != nullptr)
        m_presetComboBox->onChange = [this]
        {
            // The flag marks a choice by the user. applyDirtyParameters ends with the preset
            // selection, which applies the chosen item when the flag is set and otherwise moves
            // the box to the entry matching the parameters. The theme box works the same way.
            m_presetChanged = true;
            applyDirtyParameters();
        };
    if (m_themeComboBox != nullptr)
        m_themeComboBox->onChange = [this]
        {
            m_themeChanged = true;
            applyDirtyParameters();
        };
    if (m_analyzeAllButton != nullptr)
        m_analyzeAllButton->onClick = [this]
        {
            // The state lives in the engine, not in the button: a click inverts it there, and the
            // page refresh then shows the result.
            if (loudness != nullptr)
                loudness->setAnalyzeAll(!loudness->getAnalyzeAll());
            refreshPage();
        };
    // 11. Every control from the current values.
    loadAllControls();
    // 12, 13. Pickers and look-and-feel roles.
    connectColourPickers();
    applyAttachRoles();
    // 14. Bindings to the host parameters.
    m_components.attachControls();
    // 15. Mouse gestures over every child of the editor.
    if (auto* component = getEditorComponent(); component != nullptr && !mouseListenerAdded)
    {
        // With true, events from all nested children of the editor arrive too, so the mouse
        // handlers must test eventComponent before acting. The flag keeps a later attach from
        // registering again.
        component->addMouseListener(this, true);
        mouseListenerAdded = true;
    }
    // 16, 17, 18, 19.
    connectDeferredSettings();
    m_tooltipWindow = std::make_unique<juce::TooltipWindow>(this);
    createVisualization();
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, *this);
    // 20.
    refreshPage();
    // Changes recorded in the dirty bits while the controls were being built reach them here, on
    // top of the values from loadAllControls.
    applyDirtyParameters();
    updateSettingsButtons();
    // Both buttons start disabled, whatever the comparison in updateSettingsButtons has just
    // found.
    for (auto* button : {m_settingsApplyButton.get(), m_settingsDiscardButton.get()})
        if (button != nullptr)
            button->setEnabled(false);
}

void LoudnessGuiStandard::managerDetached(LoudnessInterfaceManager* manager)
{
    // The update check attaches to the bundle; its parts go with it.
    m_updateAboutParts = nullptr;
    m_interfaceManager = nullptr;
    if (manager != nullptr)
    {
        manager->detachObserver(&m_components);
        manager->detachObserver(&m_ranges);
    }
    // The listeners leave before the base call, after which loudness may no longer point to this
    // engine.
    if (loudness != nullptr)
    {
        loudness->PluginParams::removeListener(this);
        loudness->removeListener(static_cast<LoudnessListener*>(this));
    }
    LoudnessGuiTab::managerDetached(manager);
}

juce::Component* LoudnessGuiStandard::getEditorComponent() const
{
    // Can be null, since a main view may exist without an editor; callers have to test it.
    return editor;
}

LoudnessDialogProvider& LoudnessGuiStandard::getDialogs() const
{
    return dialogs != nullptr ? *dialogs : LoudnessDialogProvider::current();
}

//==================================================================================================
void LoudnessGuiStandard::createToolbarButtons()
{
    // "Presets ..." and "<edit>" with their handlers, then the analyse-all button.
    setupPresetToolbarButtons();

    auto& analyzeAll = getIconButton("analyzeAll", "<layers_clear>", "");
    analyzeAll.setTooltip(gui_standard::kAnalyzeAllTooltip);
    analyzeAll.getProperties().set("highlight", true);
    m_analyzeAllButton = &analyzeAll;
}

void LoudnessGuiStandard::connectColourPickers()
{
    const struct
    {
        juce::TextButton* picker;
        const char* name;
    } pickers[4] = {{m_sourceColorPicker.get(), "source"},
                    {m_normalColorPicker.get(), "normal"},
                    {m_targetColorPicker.get(), "target"},
                    {m_outputColorPicker.get(), "output"}};
    for (int role = 0; role < 4; ++role)
    {
        auto* picker = pickers[role].picker;
        if (picker == nullptr)
            continue;
        const juce::String name = pickers[role].name;
        // The lambda copies picker, role and name because the table and loop variables are gone by
        // the time of a click. The picker pointer stays valid, as the button itself holds this
        // handler.
        picker->onClick = [this, picker, role, name] { editThemeColour(picker, role, name); };
        picker->getProperties().set("themed", true);
    }
    if (m_analyzeAllButton != nullptr)
        m_analyzeAllButton->getProperties().set("highlight", true);
}

void LoudnessGuiStandard::applyAttachRoles()
{
    auto* manager = lookAndFeelManager;
    // The functions that create the settings controls are virtual, so a subclass may leave some of
    // them null; those are skipped.
    const auto normal = [manager](juce::Component* component)
    {
        if (component != nullptr)
            LoudnessGuiLookAndFeel::apply(manager, LoudnessLookAndFeelManager::ROLE_NORMAL, *component);
    };
    normal(m_presetComboBox.get());
    normal(m_themeComboBox.get());
    for (auto& box : m_rangePresetComboBoxes)
        normal(box.get());
    normal(m_settingsApplyButton.get());
    normal(m_settingsDiscardButton.get());
    for (auto* bar :
         std::initializer_list<juce::Component*>{m_mainTabs.get(), m_limiterTabs.get(), m_gateTabs.get(),
                                                 m_levelerTabs.get(), m_levelerBallisticsTabs.get()})
        normal(bar);
    const juce::Component* pickers[4] = {m_sourceColorPicker.get(), m_normalColorPicker.get(),
                                         m_targetColorPicker.get(), m_outputColorPicker.get()};
    // The loop index doubles as the role number, so the array must keep the order source, normal,
    // target, output. Each picker then wears the role that it edits.
    for (int role = 0; role < 4; ++role)
        if (pickers[role] != nullptr)
            LoudnessGuiLookAndFeel::apply(manager, role, *const_cast<juce::Component*>(pickers[role]));
    for (int range = 0; range < LoudnessGuiRanges::numRanges; ++range)
    {
        const bool target =
            range == LoudnessGuiRanges::targetLoudness || range == LoudnessGuiRanges::targetPeak;
        LoudnessGuiLookAndFeel::apply(manager,
                                      target ? LoudnessLookAndFeelManager::ROLE_TARGET
                                             : LoudnessLookAndFeelManager::ROLE_SOURCE,
                                      m_ranges.getSlider(range));
    }
}

void LoudnessGuiStandard::createVisualization()
{
    // The plot renders through the editor: a main view without one has none.
    if (editor == nullptr)
        return;
    m_visualization = std::make_unique<Visualization>(editor);
    addAndMakeVisible(*m_visualization);
    // This makes the meter a direct child of the main view, taking it out of any earlier parent.
    // Its bounds are therefore in the view's coordinates, and it does not move along with the
    // visualization.
    addAndMakeVisible(m_visualization->getPeakGRMeter());
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL,
                                  *m_visualization);
    m_visualization->setBounds(getLocalBounds());
    // The visualization starts at 0, 0 of the view, so the view's local bounds are valid in the
    // plot's own coordinates as well.
    m_visualization->setVisualizationArea(getLocalBounds().toFloat());
    // It covers the whole view at this point and would hide the controls and take their clicks if
    // it stayed in front.
    m_visualization->toBack();
}

void LoudnessGuiStandard::loadAllControls()
{
    if (loudness == nullptr)
        return;
    // Starting values raise no dirty bit, so each index of the three types is read once here.
    // Later changes come through the parameter listener.
    auto& engine = *loudness;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        updateFloatControl(i, engine.getFloat(i));
    for (int i = 0; i < kPluginParamIntCount; ++i)
        updateIntControl(i, engine.getInt(i));
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        updateBoolControl(i, engine.getBool(i));
}

//==================================================================================================
void LoudnessGuiStandard::openPresetManager(int mode)
{
    // The array has two slots, so only modes 0 and 1 pass. The processor is tested because the
    // holder takes it by reference.
    if (mode < 0 || mode >= static_cast<int>(m_presetManagerWindows.size()) || processor == nullptr)
        return;
    // The new window is complete before the assignment destroys the one in the slot, so for a
    // moment both exist.
    auto window = std::make_unique<LoudnessPresetManagerHolder>(*processor, editor, mode);
    m_presetManagerWindows[static_cast<size_t>(mode)] = std::move(window);
}

void LoudnessGuiStandard::closePresetManager(int mode)
{
    // The window is destroyed before this returns, so code running inside it must not touch its
    // members afterwards.
    if (mode >= 0 && mode < static_cast<int>(m_presetManagerWindows.size()))
        m_presetManagerWindows[static_cast<size_t>(mode)].reset();
}

void LoudnessGuiStandard::resetIntegrated()
{
    if (loudness == nullptr)
        return;
    loudness->resetMeasurements();
    // The measurements belong to this view's engine, the peak hold to the engine that the plot
    // draws. That second pointer is null while there is no visualization.
    resetSpectrumPeakHoldOf(getVisualizationEngine());
}

Loudness* LoudnessGuiStandard::getVisualizationEngine()
{
    return m_visualization != nullptr ? m_visualization->getEngine() : nullptr;
}

void LoudnessGuiStandard::resetHistoryPeak()
{
    if (m_visualization != nullptr)
        m_visualization->resetHistoryPeak();
}

void LoudnessGuiStandard::editThemeColour(juce::Component* picker, int role, const juce::String& roleName)
{
    if (loudness == nullptr || lookAndFeelManager == nullptr)
        return;
    auto& dialogProvider = getDialogs();
    auto selector = dialogProvider.createColourSelector(
        juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
        juce::ColourSelector::showColourspace | juce::ColourSelector::editableColour);

    if (loudness->getPreferDark())
    {
        LoudnessDialogProvider::AlertRequest request;
        request.options = juce::MessageBoxOptions()
                              .withIconType(juce::MessageBoxIconType::WarningIcon)
                              .withTitle(gui_standard::kDarkModeTitle)
                              .withMessage(gui_standard::kDarkModeMessage)
                              .withButton("Ok")
                              .withButton("Cancel");
        request.lookAndFeel = LoudnessGuiLookAndFeel::get(lookAndFeelManager, role);
        // Only result 1 goes on to leave dark mode. With any other result the parameters stay as
        // they are and the selector created above is not shown.
        if (dialogProvider.runAlert(request).result != 1)
            return;
        // The dark colours are stored first and dark mode is switched off second, so the theme
        // goes on with the colours the user was seeing, as the message promises.
        lookAndFeelManager->commitDarkColours(*loudness);
        loudness->setPreferDark(false);
    }

    // This test comes after the dark mode question, so the answer takes effect even when the
    // provider returns no selector.
    if (selector == nullptr)
        return;
    // The component name carries the role: changeListenerCallback turns it back into a parameter
    // index, so roleName must be one of the four names in firstColourParamOf.
    selector->setName(roleName);
    // The colour is set silently and before the listener joins, so showing the stored colour is
    // not written back as an edit.
    selector->setCurrentColour(lookAndFeelManager->getStoredColour(role), juce::dontSendNotification);
    selector->addChangeListener(this);
    selector->setColour(juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector->setSize(300, 400);
    // Recorded before the selector is moved into the call-out. The SafePointer becomes null when
    // the selector is deleted, so the destructor unregisters only from those that still exist.
    openColourSelectors.emplace_back(selector.get());
    // Without a picker the call-out points at the whole view; both rectangles are in screen
    // coordinates.
    const auto area = picker != nullptr ? picker->getScreenBounds() : getScreenBounds();
    dialogProvider.launchCallOut(std::move(selector), area, nullptr);
}

void LoudnessGuiStandard::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*>(source);
    if (selector == nullptr || loudness == nullptr)
        return;
    // The selectors of this view show no alpha channel: the colour is opaque.
    const auto colour = selector->getCurrentColour().withAlpha(static_cast<juce::uint8>(255));
    if (const int first = gui_standard::firstColourParamOf(selector->getName()); first >= 0)
    {
        // Red, green and blue go in as 0 to 255. For "normal" first is firstColourParam + 3, so
        // green lands at + 4 and blue at + 5.
        loudness->setFloat(first, colour.getRed());
        loudness->setFloat(first + 1, colour.getGreen());
        loudness->setFloat(first + 2, colour.getBlue());
    }
    // Reloaded once, after all three components are stored, so this call reads the finished
    // colour.
    if (lookAndFeelManager != nullptr)
        lookAndFeelManager->loadThemeColours(*loudness);
}

//==================================================================================================
void LoudnessGuiStandard::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown() || m_visualization == nullptr)
        return;
    if (event.eventComponent != m_visualization.get() &&
        event.eventComponent != &m_visualization->getThresholdOverlay())
        return;
    // The click may have arrived on the overlay, which has its own origin. It is converted to the
    // visualization's coordinates, in which the plot area is given, so that clicks in the margin
    // around the plot open no menu.
    const auto position = event.getEventRelativeTo(m_visualization.get()).position.roundToInt();
    if (m_visualization->getVisualizationArea().toNearestInt().contains(position))
        triggerVisualizerPopupMenu(nullptr);
}

void LoudnessGuiStandard::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || m_visualization == nullptr ||
        event.eventComponent != m_visualization.get())
        return;
    if (m_visualizationOnly)
    {
        setVisualizationOnly(false);
        // Without this return the code below could switch the visualization-only view straight
        // back on.
        return;
    }
    // getBounds is relative to this view, the visualization's parent, so the position is converted
    // to the same coordinates.
    const auto position = event.getEventRelativeTo(this).position.roundToInt();
    if (m_visualization->getBounds().contains(position))
        setVisualizationOnly(true);
}

void LoudnessGuiStandard::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (m_presetBrowserButton == nullptr || event.eventComponent != m_presetBrowserButton)
        return;
    // The axis with the larger movement decides, the vertical one on a tie. With deltaY 0.1 and
    // deltaX -0.3 the delta is -0.3, which loads the next preset; a delta of 0 does nothing.
    const float delta = std::abs(wheel.deltaY) >= std::abs(wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    if (delta > 0.0f)
        stepPreset(-1);
    else if (delta < 0.0f)
        stepPreset(1);
}

void LoudnessGuiStandard::paint(juce::Graphics& g)
{
    if (loudness == nullptr || lookAndFeelManager == nullptr || !loudness->getMiniMode())
        return;
    g.fillAll(lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
    const auto output = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT);
    // This takes 18 % of the role's own alpha, cut to a whole number: 255 gives 45.9 and so 45.
    const int alpha = std::min(255, static_cast<int>(output.getAlpha() * 0.18f));
    g.setColour(output.withAlpha(static_cast<juce::uint8>(alpha)));
    // The inset of half a pixel keeps the line inside the component: centred on 0.5 and 1 pixel
    // wide, it covers 0 to 1. The lower limit of 0 keeps the size from going negative when the
    // component is empty.
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(0.0f, getWidth() - 1.0f), std::max(0.0f, getHeight() - 1.0f),
                           4.0f, 1.0f);
}

void LoudnessGuiStandard::resized()
{
    refreshPage();
}

//==================================================================================================
// What the pages ask of the main view

LoudnessMainView* LoudnessMainView::of(LoudnessGuiStandard* view) noexcept
{
    // Converting to a base class needs the full type, so code that only has the forward
    // declaration of LoudnessGuiStandard can call this instead. Null stays null.
    return view;
}

LoudnessMainView::Controls LoudnessGuiStandard::getOwnControls() const
{
    // The result holds plain pointers and the view keeps its ownership. A control that was not
    // created is null, and no pointer may be used after the view is gone.
    Controls controls;
    controls.theme = m_themeComboBox.get();
    controls.bitsPerPixel = m_bitsPerPixelComboBox.get();
    controls.uiScale = m_uiScaleComboBox.get();
    controls.axisScale = m_axisScaleComboBox.get();
    for (size_t kind = 0; kind < m_rangePresetComboBoxes.size(); ++kind)
        controls.rangePresets[kind] = m_rangePresetComboBoxes[kind].get();
    controls.velocitySensitive = m_velocitySensitiveToggle.get();
    controls.settingsApply = m_settingsApplyButton.get();
    controls.settingsDiscard = m_settingsDiscardButton.get();
    controls.colourPickers = {m_sourceColorPicker.get(), m_normalColorPicker.get(), m_targetColorPicker.get(),
                              m_outputColorPicker.get()};
    controls.presetBrowser = m_presetBrowserButton;
    controls.presetManager = m_presetManagerButton;
    return controls;
}

void LoudnessGuiStandard::setLimiterTabIndex(int index, bool select)
{
    // With select false, or before the bar exists, only the stored index changes and the visible
    // tab stays where it is.
    m_limiterTabIndex = index;
    if (select && m_limiterTabs != nullptr)
        m_limiterTabs->setCurrentTabIndex(index, false);
}
} // namespace ryx
