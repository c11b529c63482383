// How parameter changes reach the main view's controls: dirty bits set on the thread of the
// change, applied on the message thread; and the deferred settings behind Apply and Discard.

#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

#include <cmath>
#include <stdexcept>

namespace ryx
{
namespace gui_standard_routing
{
/** Deferred floats count as unchanged within this distance of their parameter. */
constexpr double kFloatTolerance = 0.001;

// Visits the set bits in ascending index order. Callers pass a private copy, so bits set by the
// callback's own work don't affect the walk.
template <typename Bits, typename Fn> void forEachSet(const Bits& bits, Fn&& fn)
{
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits.test(i))
            fn(static_cast<int>(i));
}
} // namespace gui_standard_routing

// The inner block releases the mutex before the listeners are told, so no listener runs while it
// is held. Setting a bit twice before a pass leads to one update only.
template <typename Table> void LoudnessGuiStandard::setDirty(Table& table, int index, bool broadcast)
{
    {
        // Held only to set the bit: the audio thread comes here for every block.
        const std::lock_guard<std::mutex> lock(m_dirtyMutex);
        // The sign is tested before the cast to size_t, which would turn -1 into a huge position.
        // The lock is released when the exception leaves the block.
        if (index < 0 || index >= static_cast<int>(table.size()))
            throw std::out_of_range("invalid bitset position");
        table.set(static_cast<size_t>(index));
    }
    // Without a broadcast the bit simply waits until something else starts a pass.
    if (broadcast && loudness != nullptr)
        loudness->notifyParametersChanged();
}

// The old and new values are ignored: the index is enough, because the later pass reads the store.
void LoudnessGuiStandard::floatParameterChanged(int index, float, float, bool)
{
    // A change to a latency float asks for the unsaved edits on the page to be dropped. The bounds
    // test precedes the engine's lookup, and the view may have no Discard button.
    if (index >= 0 && index < kPluginParamFloatCount && loudness != nullptr &&
        loudness->isLatencyFloatParam(index))
        if (auto* discard = m_settingsDiscardButton.get())
            discard->triggerClick(); // delivered later; does something only while Discard is enabled
    // The two values that change with every block only mark their bit.
    const bool broadcast =
        index != PLUGIN_PARAM_FLOAT_GAIN_REDUCTION && index != PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE;
    setDirty(m_dirtyFloat, index, broadcast);
}

void LoudnessGuiStandard::intParameterChanged(int index, int, int, bool)
{
    setDirty(m_dirtyInt, index, true);
}

void LoudnessGuiStandard::boolParameterChanged(int index, bool, bool, bool)
{
    setDirty(m_dirtyBool, index, true);
}

// No bit belongs to this state, so listeners are told without marking any parameter.
void LoudnessGuiStandard::optimizationStateChanged(int, int)
{
    if (loudness != nullptr)
        loudness->notifyParametersChanged();
}

// Posted commands arrive on the message thread, where controls may be touched. Numbers other than
// 0 and 1 are ignored.
void LoudnessGuiStandard::handleCommandMessage(int command)
{
    if (command == 0)
        applyDirtyParameters();
    else if (command == 1)
        refreshPage();
}

// Returning early leaves the bits set, so changes that arrive before the view is set up are shown
// by the first pass after it.
void LoudnessGuiStandard::applyDirtyParameters()
{
    if (!m_isSetUp || loudness == nullptr)
        return;
    auto& engine = *loudness;
    // Done before any value is read below, so the controls show the ceilings as they stand after
    // linking. Other builds compile this out.
    if constexpr (RyxProduct::limiterBuild)
        engine.syncLinkedLimiterCeilings();
    selectStoredTabs();

    // Local copies let the controls be updated without holding the mutex, so the audio thread
    // never waits for interface work.
    std::bitset<kPluginParamFloatCount> floats;
    std::bitset<kPluginParamIntCount> ints;
    std::bitset<kPluginParamBoolCount> bools;
    {
        // Taken and cleared together; a change arriving meanwhile sets its bit for the next pass.
        const std::lock_guard<std::mutex> lock(m_dirtyMutex);
        floats = m_dirtyFloat;
        ints = m_dirtyInt;
        bools = m_dirtyBool;
        m_dirtyFloat.reset();
        m_dirtyInt.reset();
        m_dirtyBool.reset();
    }
    // The values shown are those in the store now, not those of the changes that set the bits.
    gui_standard_routing::forEachSet(floats, [&](int i) { updateFloatControl(i, engine.getFloat(i)); });
    gui_standard_routing::forEachSet(ints, [&](int i) { updateIntControl(i, engine.getInt(i)); });
    // Bools go last, so the enablement a switch decides overrides what a float or int update set
    // on the same control earlier in this pass.
    gui_standard_routing::forEachSet(bools, [&](int i) { updateBoolControl(i, engine.getBool(i)); });

    // The preset selections are brought up to date on each pass, even when no bit was set.
    applyPresetSelection(false);
    applyThemeSelection(false);
    for (int kind = 0; kind < static_cast<int>(m_rangePresetComboBoxes.size()); ++kind)
        applyRangePresetSelection(kind);
}

//==================================================================================================
bool LoudnessGuiStandard::isDeferredFloat(int index) const
{
    // True only when the control exists, so the loops below use the pointer without testing it
    // again. The engine is tested first because the next condition calls it.
    return loudness != nullptr && loudness->isLatencyDeferredFloatParam(index) &&
           audioProcessor.hasFloatParameter(index) && m_components.getFloatControl(index) != nullptr;
}

bool LoudnessGuiStandard::isDeferredInt(int index) const
{
    return loudness != nullptr && loudness->isLatencyDeferredIntParam(index) &&
           audioProcessor.hasIntParameter(index) && m_components.getIntControl(index) != nullptr;
}

bool LoudnessGuiStandard::isDeferredBool(int index) const
{
    return loudness != nullptr && loudness->isLatencyDeferredBoolParam(index) &&
           audioProcessor.hasBoolParameter(index) && m_components.getBoolControl(index) != nullptr;
}

// Editing a deferred control only updates the two buttons; the parameter is written by
// applySettings. Each assignment replaces the callback the control had. Controls have to exist by
// now, since isDeferredFloat and its siblings skip missing ones and those would stay unconnected.
void LoudnessGuiStandard::connectDeferredSettings()
{
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isDeferredFloat(i))
            m_components.getFloatControl(i)->onValueChange = [this] { updateSettingsButtons(); };
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isDeferredInt(i))
            m_components.getIntControl(i)->onChange = [this] { updateSettingsButtons(); };
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isDeferredBool(i))
            m_components.getBoolControl(i)->onClick = [this] { updateSettingsButtons(); };
    if (m_settingsApplyButton != nullptr)
        m_settingsApplyButton->onClick = [this] { applySettings(); };
    if (m_settingsDiscardButton != nullptr)
    {
        m_settingsDiscardButton->onClick = [this] { discardSettings(); };
        // The weak reference a posted click holds is made here, on the message thread, so that
        // clicks posted from other threads only read it.
        discardReference = m_settingsDiscardButton.get();
    }
}

// Compares what the controls show with the store and stops at the first difference, so no separate
// record of edits has to be kept in step.
bool LoudnessGuiStandard::hasPendingSettings() const
{
    if (loudness == nullptr)
        return false;
    const auto& engine = *loudness;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isDeferredFloat(i))
        {
            const double shown = m_components.getFloatControl(i)->getValue();
            const double stored = engine.getFloat(i);
            // A slider holds doubles and the store floats: 0.1 against a stored 0.1f differs by
            // about 1.5e-9 and counts as unchanged. Equality is tested separately because two
            // equal infinities subtract to NaN, which is never below the tolerance. A NaN on
            // either side counts as pending.
            if (!(shown == stored || std::abs(shown - stored) < gui_standard_routing::kFloatTolerance))
                return true;
        }
    // A box with nothing selected reports -1, so it counts as pending against any stored index
    // from 0 up.
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isDeferredInt(i) && m_components.getIntControl(i)->getSelectedItemIndex() != engine.getInt(i))
            return true;
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isDeferredBool(i) && m_components.getBoolControl(i)->getToggleState() != engine.getBool(i))
            return true;
    return false;
}

void LoudnessGuiStandard::updateSettingsButtons()
{
    const bool pending = hasPendingSettings();
    // Discard's state stands for both buttons: Apply is switched only when Discard flips, so code
    // that sets one must set the other too.
    if (m_settingsDiscardButton != nullptr && pending != m_settingsDiscardButton->isEnabled())
    {
        m_settingsDiscardButton->setEnabled(pending);
        if (m_settingsApplyButton != nullptr)
            m_settingsApplyButton->setEnabled(pending);
    }
    // Runs after each edit, even if the buttons stay as they were.
    refreshPage();
}

void LoudnessGuiStandard::applySettings()
{
    if (loudness == nullptr)
        return;
    auto& engine = *loudness;
    // The open file is closed and the analysis reset before the first setting is written, so
    // neither carries on across the change.
    audioProcessor.closeAudioFile();
    engine.resetAnalysis();
    // Read every control first: each write refreshes controls through the store's listeners.
    std::vector<std::pair<int, double>> floats;
    // Each value is kept with its index, and unchanged settings are collected and written as well.
    std::vector<std::pair<int, int>> ints;
    std::vector<std::pair<int, bool>> bools;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isDeferredFloat(i))
            floats.emplace_back(i, m_components.getFloatControl(i)->getValue());
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isDeferredInt(i))
            ints.emplace_back(i, m_components.getIntControl(i)->getSelectedItemIndex());
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isDeferredBool(i))
            bools.emplace_back(i, m_components.getBoolControl(i)->getToggleState());
    for (const auto& [i, value] : floats)
        engine.setFloat(i, static_cast<float>(value));
    for (const auto& [i, value] : ints)
        engine.setInt(i, value);
    for (const auto& [i, value] : bools)
        engine.setBool(i, value);
    // A Discard click that the writes above posted through floatParameterChanged is delivered
    // after this, finds the button disabled and does nothing.
    for (auto* button : {m_settingsDiscardButton.get(), m_settingsApplyButton.get()})
        if (button != nullptr)
            button->setEnabled(false);
}

void LoudnessGuiStandard::discardSettings()
{
    if (loudness == nullptr)
        return;
    const auto& engine = *loudness;
    // The synchronous notification runs updateSettingsButtons inside the call for each control
    // whose value changes, so the buttons and page follow while the store itself is only read.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isDeferredFloat(i))
            m_components.getFloatControl(i)->setValue(engine.getFloat(i), juce::sendNotificationSync);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isDeferredInt(i))
            m_components.getIntControl(i)->setSelectedItemIndex(engine.getInt(i), juce::sendNotificationSync);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isDeferredBool(i))
            m_components.getBoolControl(i)->setToggleState(engine.getBool(i), juce::sendNotificationSync);
    // Set explicitly because controls that already matched the store send no callback, so the
    // buttons can't depend on one having run.
    for (auto* button : {m_settingsDiscardButton.get(), m_settingsApplyButton.get()})
        if (button != nullptr)
            button->setEnabled(false);
}
} // namespace ryx
