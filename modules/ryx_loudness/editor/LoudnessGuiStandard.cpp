#include <ryx_loudness/editor/LoudnessGuiStandard.h>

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
    m_velocitySensitiveToggle.reset();
    m_axisScaleComboBox.reset();
    m_uiScaleComboBox.reset();
    m_bitsPerPixelComboBox.reset();
}

void LoudnessGuiStandard::managerAttached(LoudnessInterfaceManager* manager)
{
    LoudnessGuiTab::managerAttached(manager);
    if (manager != nullptr)
        manager->attachObserver(&m_components);
    createSettingsComboBoxes();
    createSettingsButtons();
    setup();
    m_isSetUp = true;
    m_components.attachControls();
    refreshPage();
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

void LoudnessGuiStandard::openPresetManager(int /*mode*/) {}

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
