// Bringing one control up to date with its parameter, and the controls whose enablement,
// range or look depends on it. Message thread; nothing here notifies, so nothing writes back.

#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ryx
{
namespace gui_standard_refresh
{
/** rateMode: the timing controls are off in Fixed (2), the two rate sliders in OFF (0). */
constexpr int kRateModeOff = 0;
constexpr int kRateModeFixed = 2;
// These are parameter indexes, and an index that has no control in the view is skipped because
// setEnabled accepts null.
constexpr int kTimingFloats[] = {17, 18, 19, 20, 22, 23, 24, 25, 26, 28, 42, 43, 45, 46, 47, 49};
constexpr int kTimingInts[] = {4, 5};
constexpr int kRateFloats[] = {40, 41};
/** The Quelvano sliders, whose ranges the Quelvano range rows set. */
constexpr int kQuelvanoFloats[] = {76, 77, 78};
/** Floats whose change alters what the engine's listeners show as a whole. */
constexpr int kStateFloats[] = {79, 80, 101, 102};
/** Bools whose change is announced as a state change. */
bool isStateBool(int i) noexcept
{
    // The listed indexes are added to the unbroken run 39 to 58, both ends included.
    // updateBoolControl asks this last, so an index handled by one of its earlier branches never
    // gets here.
    static constexpr int singles[] = {2, 8, 10, 14, 15, 17, 19, 31, 32, 33, 61, 62, 64, 82, 83, 85};
    return (i >= 39 && i <= 58) || std::find(std::begin(singles), std::end(singles), i) != std::end(singles);
}
// Index 72 is deliberately absent from the run: updateEqualizerEnablement reads 70 and 71 for the
// first two groups and 73 to 80 for the eight bands.
constexpr int kEqSwitches[] = {70, 71, 73, 74, 75, 76, 77, 78, 79, 80};
/** Smallest host range that counts as a range, and the width given to an empty one. */
constexpr double kEmptyRange = 0.01;

// Taking the table by array reference lets the compiler deduce its length, so entries can be added
// above without touching a count.
template <typename T, size_t N> bool contains(const T (&table)[N], int value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// Lookups in m_components may give null, so callers can pass their result straight in.
void setEnabled(juce::Component* component, bool enabled)
{
    if (component != nullptr)
        component->setEnabled(enabled);
}
} // namespace gui_standard_refresh

// The slider shows the engine's stored value, while the passed value goes only to m_ranges. The
// two agree when the caller has just read the store, as applyDirtyParameters does.
void LoudnessGuiStandard::updateFloatControl(int index, float value)
{
    if (loudness == nullptr)
        return;
    auto& engine = *loudness;
    // The bounds test comes first so that the processor is asked only about valid indexes. The
    // Quelvano sliders are left out because resetting their range from the host parameter would
    // undo what their range rows set.
    if (index >= 0 && index < kPluginParamFloatCount && audioProcessor.hasFloatParameter(index) &&
        !gui_standard_refresh::contains(gui_standard_refresh::kQuelvanoFloats, index))
    {
        auto* parameter = audioProcessor.getHostParameters().getFloatParameter(index);
        auto* slider = m_components.getFloatControl(index);
        if (parameter != nullptr && slider != nullptr)
        {
            const auto& range = parameter->getNormalisableRange();
            const double start = range.start;
            const double end = range.end;
            const double interval = range.interval;
            // Equal ends are caught by the first test, nearly equal ones by the second: 1.0 to
            // 1.005 counts as empty, 1.0 to 1.5 does not.
            if (start == end || std::abs(start - end) < gui_standard_refresh::kEmptyRange)
            {
                // One interval wide (a zero interval would leave no range at all) and disabled.
                const double width = interval > 0.0 ? interval : gui_standard_refresh::kEmptyRange;
                // With start -20 and interval 0.5 the slider runs from -20 to -19.5; with interval
                // 0 it runs from -20 to -19.99.
                slider->setRange(start, std::max(start + width, start), interval);
                // The range has to be set before the value, since a slider clamps a new value to
                // the range it has at that moment.
                slider->setValue(engine.getFloat(index), juce::dontSendNotification);
                slider->setEnabled(false);
            }
            else
            {
                // A reversed range collapses onto its start: 5 to 3 becomes 5 to 5, so the maximum
                // never lies below the minimum.
                slider->setRange(start, std::max(end, start), interval);
                slider->setValue(engine.getFloat(index), juce::dontSendNotification);
            }
        }
    }

    // This stands outside the test above, so the ranges also hear of the Quelvano floats and of
    // floats the processor has no parameter for.
    m_ranges.updateFloatParameter(index, value);

    if (index >= LoudnessLookAndFeelManager::firstColourParam &&
        index <= LoudnessLookAndFeelManager::lastColourParam)
    {
        // One colour may be used by several roles, so each role is rebuilt whichever colour
        // changed.
        if (lookAndFeelManager != nullptr)
            for (int role = 0; role < LoudnessLookAndFeelManager::numRoles; ++role)
                lookAndFeelManager->refreshLookAndFeel(role);
        if (editor != nullptr)
        {
            // exchange returns the previous flag, so only the change that finds it clear posts a
            // command. Further colour changes before the flag is cleared are covered by that one
            // command.
            if (!editor->fullRefreshPending.exchange(true))
                editor->postEditorCommand(LoudnessOpenEditors::fullRefresh);
            if (!editor->valuesPending.exchange(true))
                editor->postEditorCommand(LoudnessOpenEditors::valuesChanged);
        }
    }
    if (gui_standard_refresh::contains(gui_standard_refresh::kStateFloats, index))
        engine.notifyStateChanged();
}

void LoudnessGuiStandard::updateIntControl(int index, int value)
{
    if (loudness == nullptr)
        return;
    auto& engine = *loudness;
    m_ranges.updateIntParameter(index, value);

    if (auto* box = m_components.getIntControl(index))
    {
        // An index past the stored ints is shown as item 0 instead of being read from the engine.
        const int stored = index < kPluginParamIntCount ? engine.getInt(index) : 0;
        // With four items, a stored 3 selects the last one and a stored 4 clears the selection,
        // because id 0 means nothing selected in a combo box.
        if (stored >= 0 && stored < box->getNumItems())
            box->setSelectedItemIndex(stored, juce::dontSendNotification);
        else
            box->setSelectedId(0, juce::dontSendNotification);
    }

    // Mode 0 leaves the timing controls on and the rate sliders off, mode 2 does the opposite, and
    // any other value such as 1 enables both groups.
    if (index == PLUGIN_PARAM_INT_RATE_MODE)
    {
        const bool timing = value != gui_standard_refresh::kRateModeFixed;
        const bool rates = value != gui_standard_refresh::kRateModeOff;
        for (const int i : gui_standard_refresh::kTimingFloats)
            gui_standard_refresh::setEnabled(m_components.getFloatControl(i), timing);
        for (const int i : gui_standard_refresh::kTimingInts)
            gui_standard_refresh::setEnabled(m_components.getIntControl(i), timing);
        for (const int i : gui_standard_refresh::kRateFloats)
            gui_standard_refresh::setEnabled(m_components.getFloatControl(i), rates);
    }
    // Unlike floats and bools, an int change is announced whatever its index.
    engine.notifyStateChanged();
}

// All ten groups are recomputed from the stored switches, so the result doesn't depend on which
// switch changed or in what order.
void LoudnessGuiStandard::updateEqualizerEnablement()
{
    if (loudness == nullptr)
        return;
    const auto& engine = *loudness;
    const auto enable = [this](std::initializer_list<int> floats, std::initializer_list<int> ints, bool on)
    {
        for (const int i : floats)
            gui_standard_refresh::setEnabled(m_components.getFloatControl(i), on);
        for (const int i : ints)
            gui_standard_refresh::setEnabled(m_components.getIntControl(i), on);
    };
    enable({162, 164}, {54}, engine.getBool(70));
    enable({163, 165}, {55}, engine.getBool(71));
    // Band 1 ties floats 166, 174 and 182 and int 56 to switch 73; band 8 ties floats 173, 181 and
    // 189 and int 63 to switch 80.
    for (int band = 1; band <= 8; ++band)
        enable({165 + band, 173 + band, 181 + band}, {55 + band}, engine.getBool(72 + band));
}

void LoudnessGuiStandard::updateBoolControl(int index, bool value)
{
    if (loudness == nullptr)
        return;
    auto& engine = *loudness;
    // Inverted because switching the automatic range or the learning on takes the matching manual
    // controls away from the user.
    const bool enabled = !value;
    if (index == PLUGIN_PARAM_BOOL_RANGE_AUTO)
        m_ranges.setVisualRangesEnabled(enabled);

    // The count test short-circuits, so an index past the stored bools shows as off and is never
    // read.
    if (auto* toggle = m_components.getBoolControl(index))
        toggle->setToggleState(index < kPluginParamBoolCount && engine.getBool(index),
                               juce::dontSendNotification);

    if (index == PLUGIN_PARAM_BOOL_RANGE_AUTO)
    {
        // The loop relies on the indexes from the loudness minimum to the sample maximum being
        // consecutive; a parameter inserted between them would be switched along with them.
        for (int i = PLUGIN_PARAM_FLOAT_LOUDNESS_MIN; i <= PLUGIN_PARAM_FLOAT_SAMPLE_MAX; ++i)
            gui_standard_refresh::setEnabled(m_components.getFloatControl(i), enabled);
        engine.notifyStateChanged();
    }
    else if (index == PLUGIN_PARAM_BOOL_COMPENSATION_LEARN)
    {
        gui_standard_refresh::setEnabled(
            m_components.getFloatControl(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), enabled);
        engine.notifyStateChanged();
    }
    else if (gui_standard_refresh::contains(gui_standard_refresh::kEqSwitches, index))
    {
        updateEqualizerEnablement();
        engine.notifyStateChanged();
    }
    else if (gui_standard_refresh::isStateBool(index))
    {
        engine.notifyStateChanged();
    }
}
} // namespace ryx
