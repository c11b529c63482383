/*
 * Builds a header row of buttons and labels over a main view that fills the same bounds, and keeps
 * both in step with the processor's active slot. The buttons come from the main view and are held
 * here as raw pointers, while the row and the three labels are owned here. Nothing of the header
 * exists until interfacesChanged() runs with a look-and-feel manager, so the other methods check
 * for null first. Slot clicks reach the processor through buttonClicked(), and a copy ends in a
 * click on the target's button, so it takes that same path.
 */
#include <ryx_loudness/editor/LoudnessGui.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

namespace ryx
{
namespace gui_root
{
constexpr int kRowHeight = 18;
constexpr int kLabelWidth = 50;
constexpr int kSlotWidth = 25;
constexpr int kCopyWidth = 50;
constexpr int kMiniWidth = 28;
constexpr int kDarkWidth = 100;
constexpr int kSlotRadioGroup = 1;

juce::String copyText(bool fromA)
{
    // The bytes need CharPointer_UTF8 because a plain char pointer is taken as ASCII. The space
    // after the last escape matters too: "\xbaB" would be read as one longer hex escape.
    return juce::String(juce::CharPointer_UTF8(fromA ? "A \xe2\x80\xba B" : "A \xe2\x80\xb9 B"));
}
} // namespace gui_root

LoudnessGui::LoudnessGui(LoudnessAudioProcessor& processor)
    : audioProcessor(processor)
    , mainView(processor)
{
    observerName = "LoudnessGui";
    addAndMakeVisible(mainView);
    mainView.setBounds(getLocalBounds());
    // Changing the size from 0 x 0 calls resized(), which gives the main view its real bounds; the
    // setBounds() above still saw an empty rectangle.
    setSize(800, 420);
}

LoudnessGui::~LoudnessGui()
{
    // The row lists raw pointers to the labels, so it goes before them.
    m_headerRow.reset();
    m_outputLabel.reset();
    m_sourceLabel.reset();
    m_targetLabel.reset();
}

void LoudnessGui::managerAttached(LoudnessInterfaceManager* manager)
{
    if (manager != nullptr)
        manager->attachObserver(&mainView);
}

void LoudnessGui::managerDetached(LoudnessInterfaceManager* manager)
{
    if (manager != nullptr)
        manager->detachObserver(&mainView);
}

void LoudnessGui::interfacesChanged()
{
    if (lookAndFeelManager == nullptr)
        return;
    auto& manager = *lookAndFeelManager;
    const auto font = manager.getFont(13.0f);

    const auto makeLabel = [this, &font, &manager](std::unique_ptr<juce::Label>& label, const char* name,
                                                   const char* text, int role)
    {
        // On a rebuild this deletes the previous label, which takes itself out of its parent as it
        // is destroyed.
        label = std::make_unique<juce::Label>(name, text);
        label->setFont(font);
        label->setJustificationType(juce::Justification::centred);
        label->setEditable(false);
        label->setColour(juce::Label::textColourId, manager.getColour(role));
        label->setSize(gui_root::kLabelWidth, gui_root::kRowHeight);
    };
    makeLabel(m_sourceLabel, "Source label", "Source", LoudnessLookAndFeelManager::ROLE_SOURCE);
    makeLabel(m_targetLabel, "Target label", "Target", LoudnessLookAndFeelManager::ROLE_TARGET);
    makeLabel(m_outputLabel, "Output label", "Output", LoudnessLookAndFeelManager::ROLE_OUTPUT);

    // Until this line an old row still lists the labels that were just replaced, so nothing above
    // may walk it.
    m_headerRow = std::make_unique<ComponentRow>();
    m_headerRow->gap = headerGap;
    m_headerRow->parent = this;
    auto& row = m_headerRow->components;

    // This can be null, so both places that use the toggle below test it first.
    m_darkModeToggle = mainView.m_components.getBoolControl(PLUGIN_PARAM_BOOL_PREFER_DARK);
    static const char* const slotTexts[3] = {"A", "B", "C"};
    for (size_t slot = 0; slot < m_slotButtons.size(); ++slot)
        m_slotButtons[slot] = &mainView.getTextButton(slotTexts[slot], "");
    m_copySlotButton = &mainView.getTextButton(gui_root::copyText(true), "");

    if constexpr (RyxProduct::miniMode)
    {
        m_miniModeButton = &mainView.getIconButton("Mini mode", "<fullscreen_exit>", nullptr);
        m_miniModeButton->setTooltip("switch to mini mode");
        m_miniModeButton->setSize(gui_root::kMiniWidth, gui_root::kRowHeight);
        m_miniModeButton->onClick = [this]
        {
            if (loudness != nullptr)
                loudness->setMiniMode(true);
        };
        row.push_back(m_miniModeButton);
    }
    if (m_darkModeToggle != nullptr)
        row.push_back(m_darkModeToggle);

    const int active = audioProcessor.getActiveState();
    for (size_t slot = 0; slot < m_slotButtons.size(); ++slot)
    {
        auto* button = m_slotButtons[slot];
        // In a radio group JUCE turns the other members off when one goes on, which lets
        // buttonClicked() read the choice from the toggle states.
        button->setRadioGroupId(gui_root::kSlotRadioGroup, juce::dontSendNotification);
        button->setClickingTogglesState(true);
        button->setTooltip({});
        button->setSize(gui_root::kSlotWidth, gui_root::kRowHeight);
        button->removeListener(this);
        button->addListener(this);
        // Set silently, since showing the slot that is already active must not look like a click.
        if (static_cast<int>(slot) == active)
            button->setToggleState(true, juce::dontSendNotification);
    }
    m_copySlotButton->setTooltip({});
    m_copySlotButton->setSize(gui_root::kCopyWidth, gui_root::kRowHeight);
    m_copySlotButton->setButtonText(gui_root::copyText(true));
    m_copySlotButton->onClick = [this] { copySlot(); };

    // Null entries are a regular part of the row's list, so each loop over it has to test for
    // them.
    row.push_back(nullptr);
    for (auto* button : m_slotButtons)
        row.push_back(button);
    row.push_back(m_copySlotButton);
    updateCopyButton();

    if (m_darkModeToggle != nullptr)
    {
        m_darkModeToggle->setTooltip("switch between light/dark mode");
        m_darkModeToggle->setSize(gui_root::kDarkWidth, gui_root::kRowHeight);
    }
    row.push_back(nullptr);
    row.push_back(m_sourceLabel.get());
    row.push_back(m_targetLabel.get());
    row.push_back(m_outputLabel.get());

    // Adding a component here also moves it out of any other parent, so the buttons become
    // children of this root and can lie over the main view.
    for (auto* component : row)
        if (component != nullptr)
            addAndMakeVisible(component);
    // Needed although updateHeaderVisibility() can lay out as well: with the header showing,
    // everything was just made visible, so that method finds no change and returns before its own
    // layout.
    m_headerRow->layout();
    updateHeaderVisibility();
    manager.applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, this);
}

void LoudnessGui::resized()
{
    mainView.setBounds(getLocalBounds());
    updateHeaderVisibility();
    if (m_headerRow != nullptr)
        m_headerRow->layout();
}

void LoudnessGui::handleCommandMessage(int command)
{
    // The test keeps the index inside the two counters; other commands go uncounted but are still
    // passed on.
    if (command == 0 || command == 1)
        ++commandCounts[static_cast<size_t>(command)];
    if (lookAndFeelManager != nullptr)
    {
        const std::pair<juce::Label*, int> labels[] = {
            {m_sourceLabel.get(), LoudnessLookAndFeelManager::ROLE_SOURCE},
            {m_targetLabel.get(), LoudnessLookAndFeelManager::ROLE_TARGET},
            {m_outputLabel.get(), LoudnessLookAndFeelManager::ROLE_OUTPUT}};
        // A label keeps the colour it was given, so after a change of theme it has to be fetched
        // from the manager again.
        for (const auto& [label, role] : labels)
            if (label != nullptr)
                label->setColour(juce::Label::textColourId, lookAndFeelManager->getColour(role));
    }
    updateHeaderVisibility();
    mainView.handleCommandMessage(command);
}

int LoudnessGui::getCommandCount(int command) const noexcept
{
    return command == 0 || command == 1 ? commandCounts[static_cast<size_t>(command)] : 0;
}

//==================================================================================================
void LoudnessGui::buttonClicked(juce::Button* button)
{
    if (std::find(m_slotButtons.begin(), m_slotButtons.end(), button) == m_slotButtons.end())
        return;
    int chosen = -1;
    // With slot A active, a click on B leaves only B on, so chosen becomes 1.
    for (size_t slot = 0; slot < m_slotButtons.size(); ++slot)
        if (m_slotButtons[slot] != nullptr && m_slotButtons[slot]->getToggleState())
        {
            chosen = static_cast<int>(slot);
            break;
        }
    // Covers no button being on (-1) and a click on the slot already active, for example 1 == 1;
    // neither may switch.
    if (chosen < 0 || chosen == audioProcessor.getActiveState())
        return;
    audioProcessor.switchToSlot(chosen);
    updateCopyButton();
}

void LoudnessGui::copySlot()
{
    const int target = audioProcessor.copyActiveSlot();
    // A target outside 0 to 2 has no button, so no slot change follows.
    if (target < 0 || target >= static_cast<int>(m_slotButtons.size()))
        return;
    // The click switches to the target slot, which now holds what was just copied.
    if (auto* button = m_slotButtons[static_cast<size_t>(target)])
        button->triggerClick();
}

void LoudnessGui::updateCopyButton()
{
    if (m_copySlotButton == nullptr)
        return;
    const int active = audioProcessor.getActiveState();
    // Slot C matches neither case: the button keeps its last text and is only disabled below.
    if (active == LoudnessABSlots::SLOT_A)
        m_copySlotButton->setButtonText(gui_root::copyText(true));
    else if (active == LoudnessABSlots::SLOT_B)
        m_copySlotButton->setButtonText(gui_root::copyText(false));
    m_copySlotButton->setEnabled(active != LoudnessABSlots::SLOT_C);
}

void LoudnessGui::updateSlotButtons()
{
    const int active = audioProcessor.getActiveState();
    // Silent, because this follows a slot the processor already has and must not cause another
    // switch.
    for (size_t slot = 0; slot < m_slotButtons.size(); ++slot)
        if (auto* button = m_slotButtons[slot])
            button->setToggleState(static_cast<int>(slot) == active, juce::dontSendNotification);
}

void LoudnessGui::updateHeaderVisibility()
{
    bool show = !mainView.isVisualizationOnly();
    if constexpr (RyxProduct::miniMode)
        if (loudness != nullptr && loudness->getMiniMode())
            show = false;

    mainView.setVisible(true);
    // The labels are in the row too. Being set here first, they no longer differ in the loop
    // below, so there it is the buttons that decide whether anything changed.
    for (auto* label : {m_sourceLabel.get(), m_targetLabel.get(), m_outputLabel.get()})
        if (label != nullptr)
            label->setVisible(show);
    if (m_headerRow == nullptr)
        return;
    bool changed = false;
    for (auto* component : m_headerRow->components)
        if (component != nullptr && component->isVisible() != show)
        {
            component->setVisible(show);
            changed = true;
        }
    if (!changed)
        return;
    m_headerRow->layout();
    // The header shares its parent with the main view and overlaps it, so it is raised again when
    // shown; false leaves the keyboard focus where it is.
    if (show)
        for (auto* component : m_headerRow->components)
            if (component != nullptr)
                component->toFront(false);
}

void LoudnessGui::resetAfterParameterReset()
{
    // Both calls read the active slot from the processor, so the reset must be complete before
    // this method runs.
    updateSlotButtons();
    updateCopyButton();
    mainView.resetStoredTabs();
    mainView.refreshPage();
    // The limiter product also forgets its selected stage.
    [](auto& view)
    {
        // The generic lambda makes this branch depend on the view's type, so where it is discarded
        // the view need not have clearStageSelection() at all.
        if constexpr (RyxProduct::limiterBuild)
            view.clearStageSelection(false);
    }(mainView);
}

void LoudnessGui::refreshPage()
{
    mainView.refreshPage();
}

juce::Button* LoudnessGui::getSlotButton(int slot) const noexcept
{
    // The range is tested before the cast, since a negative slot would turn into a huge index.
    return slot >= 0 && slot < static_cast<int>(m_slotButtons.size())
               ? m_slotButtons[static_cast<size_t>(slot)]
               : nullptr;
}

juce::Label* LoudnessGui::getRoleLabel(int role) const noexcept
{
    switch (role)
    {
        case LoudnessLookAndFeelManager::ROLE_SOURCE:
            return m_sourceLabel.get();
        case LoudnessLookAndFeelManager::ROLE_TARGET:
            return m_targetLabel.get();
        case LoudnessLookAndFeelManager::ROLE_OUTPUT:
            return m_outputLabel.get();
        default:
            return nullptr;
    }
}
} // namespace ryx
