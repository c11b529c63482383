#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/editor/LoudnessPresetBrowser.h>
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

namespace ryx
{
LoudnessGuiStandard::LoudnessGuiStandard(LoudnessAudioProcessor& processor)
    : m_components(processor, *this)
{
    observerName = "LoudnessGuiStandard";
    setSize(800, 420);
}

LoudnessGuiStandard::~LoudnessGuiStandard()
{
    m_presetBrowser.reset();
    m_presetComboBox.reset();
    m_themeComboBox.reset();
    m_bitsPerPixelComboBox.reset();
    for (auto& box : m_rangePresetComboBoxes)
        box.reset();
    m_uiScaleComboBox.reset();
    m_axisScaleComboBox.reset();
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
    for (auto& window : m_presetManagerWindows)
        window.reset();
}

void LoudnessGuiStandard::managerAttached(LoudnessInterfaceManager* manager)
{
    LoudnessGuiTab::managerAttached(manager);
    if (manager != nullptr)
        manager->attachObserver(&m_components);
    createSettingsComboBoxes();
    createSettingsButtons();
    createPresetBrowser();
    setupPresetToolbarButtons();
    setup();
    m_isSetUp = true;
    refreshPresetCombo();
    refreshThemeCombo();
    reloadGlobalPresetsComboboxes();
    if (m_presetComboBox != nullptr)
        m_presetComboBox->onChange = [this]
        {
            m_presetChanged = true;
            applyDirtyParameters();
        };
    if (m_themeComboBox != nullptr)
        m_themeComboBox->onChange = [this]
        {
            m_themeChanged = true;
            applyDirtyParameters();
        };
    m_components.attachControls();
    refreshPage();
    applyDirtyParameters();
}

void LoudnessGuiStandard::managerDetached(LoudnessInterfaceManager* manager)
{
    if (manager != nullptr)
        manager->detachObserver(&m_components);
    LoudnessGuiTab::managerDetached(manager);
}

void LoudnessGuiStandard::refreshPage()
{
    if (!m_isSetUp)
        return;
    getFlexBoxCache().reset();
}

void LoudnessGuiStandard::applyDirtyParameters()
{
    if (!m_isSetUp)
        return;
    applyPresetSelection(false);
    applyThemeSelection(false);
    for (int kind = 0; kind < static_cast<int>(m_rangePresetComboBoxes.size()); ++kind)
        applyRangePresetSelection(kind);
}

void LoudnessGuiStandard::openPresetManager(int mode)
{
    if (mode < 0 || mode >= static_cast<int>(m_presetManagerWindows.size()) || processor == nullptr)
        return;
    auto window = std::make_unique<LoudnessPresetManagerHolder>(*processor, editor, mode);
    m_presetManagerWindows[static_cast<size_t>(mode)] = std::move(window);
}

void LoudnessGuiStandard::closePresetManager(int mode)
{
    if (mode >= 0 && mode < static_cast<int>(m_presetManagerWindows.size()))
        m_presetManagerWindows[static_cast<size_t>(mode)].reset();
}

void LoudnessGuiStandard::resetIntegrated()
{
    if (loudness == nullptr)
        return;
    loudness->resetMeasurements();
    resetSpectrumPeakHoldOf(getVisualizationEngine());
}

Loudness* LoudnessGuiStandard::getVisualizationEngine()
{
    return nullptr;
}

void LoudnessGuiStandard::resetHistoryPeak() {}
} // namespace ryx
