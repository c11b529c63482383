/*
 * Builds one slider, combo box or toggle per parameter slot and ties them to the host parameters.
 * The constructor creates the controls inside the main view and starts listening to the store;
 * attachControls must follow once the engine and processor are known, since it applies the look
 * and feel, ranges and values before attachParameters makes the bindings. Controls and attachments
 * sit in parallel tables indexed by slot. Store callbacks come back here: in capture mode a
 * changed parameter reports its control's area to the editor, and a change of all parameters
 * renews the lookahead slider's return value.
 */
#include <ryx_loudness/pages/LoudnessGuiComponents.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/LoudnessParamTables.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessEditorView.h>
#include <ryx_loudness/pages/LoudnessGuiControlKinds.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ryx
{
namespace gui_components
{
constexpr int kCentredLeft = 33; // juce::Justification::centredLeft

// Null for a negative slot, a slot past the end and an entry that holds nothing, so callers can
// pass an unchecked index if they test the result.
template <typename Table> auto* slotOf(const Table& table, int slot) noexcept
{
    return slot >= 0 && slot < static_cast<int>(table.size()) ? table[static_cast<size_t>(slot)].get()
                                                              : nullptr;
}

/** Binds every control of a table whose slot has a host parameter and is not latency-deferred,
    replacing an earlier attachment, and sends the initial update. */
template <typename Attachments, typename Controls, typename ParameterOf, typename Deferred>
void bindAll(Attachments& attachments, Controls& controls, ParameterOf parameterOf, Deferred deferred)
{
    using Attachment = typename Attachments::value_type::element_type;
    for (size_t slot = 0; slot < attachments.size(); ++slot)
    {
        auto* parameter = parameterOf(static_cast<int>(slot));
        if (parameter == nullptr || deferred(static_cast<int>(slot)))
            continue;
        // The old attachment goes first; otherwise old and new would both listen to the control
        // for a moment.
        attachments[slot].reset();
        attachments[slot] = std::make_unique<Attachment>(*parameter, *controls[slot]);
        attachments[slot]->sendInitialUpdate();
    }
}

bool isThemeColourSlot(int slot) noexcept
{
    return slot >= LoudnessLookAndFeelManager::firstColourParam &&
           slot <= LoudnessLookAndFeelManager::lastColourParam;
}
} // namespace gui_components

LoudnessGuiComponents::LoudnessGuiComponents(LoudnessAudioProcessor& processor, juce::Component& mainView)
    : store(processor.getEngine())
{
    observerName = "LoudnessGuiComponents";
    createFloatControls(mainView);
    createIntControls(mainView);
    createBoolControls(mainView);
    // Registered last, so a callback from the store finds every control in place.
    store.addListener(this);
}

LoudnessGuiComponents::~LoudnessGuiComponents()
{
    // The store this object registered with: it outlives the editor, bundle or not.
    store.removeListener(this);
    // Each attachment goes before its control: its destructor unregisters from the control, which
    // must still exist then.
    for (size_t i = 0; i < floatControls.size(); ++i)
    {
        floatAttachments[i].reset();
        floatControls[i].reset();
    }
    for (size_t i = 0; i < intControls.size(); ++i)
    {
        intAttachments[i].reset();
        intControls[i].reset();
    }
    for (size_t i = 0; i < boolControls.size(); ++i)
    {
        boolAttachments[i].reset();
        boolControls[i].reset();
    }
}

std::unique_ptr<juce::ComboBox> LoudnessGuiComponents::createComboBox()
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setScrollWheelEnabled(true);
    box->setEditableText(false);
    box->setJustificationType(juce::Justification(gui_components::kCentredLeft));
    box->setTextWhenNothingSelected(juce::translate("default"));
    box->setTextWhenNoChoicesAvailable(juce::translate("(no choices)"));
    return box;
}

void LoudnessGuiComponents::createFloatControls(juce::Component& mainView)
{
    // The lock lasts until the method returns. A std::mutex is not recursive, so nothing called in
    // the loop may lock these options again.
    const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    const bool velocity = PluginGlobalOptions::get().velocitySensitiveKnobs;
    for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
    {
        auto& slider = floatControls[static_cast<size_t>(slot)];
        slider = std::make_unique<LoudnessDragSnapSlider>();
        slider->setTooltip(juce::String::fromUTF8(PluginParams::getFloatParamDescription(slot)));
        const auto kind = LoudnessGuiControlKinds::getFloatKind(slot);
        const auto style = LoudnessGuiControlKinds::getStyle(kind);
        slider->setSliderStyle(style.style);
        slider->setTextBoxStyle(style.textBox, false, style.textBoxWidth, style.textBoxHeight);
        if (LoudnessGuiControlKinds::isKnob(kind))
            slider->setVelocityBasedMode(velocity);
        if (LoudnessGuiControlKinds::isMinRelative(slot))
            slider->getProperties().set("minRelative", true);
        mainView.addAndMakeVisible(*slider);
    }
}

void LoudnessGuiComponents::createIntControls(juce::Component& mainView)
{
    for (int slot = 0; slot < kPluginParamIntCount; ++slot)
    {
        auto& box = intControls[static_cast<size_t>(slot)];
        box = createComboBox();
        box->setTooltip(juce::String::fromUTF8(PluginParams::getIntParamDescription(slot)));
        const auto list = LoudnessGuiControlKinds::getIntChoices(slot);
        box->setTextWhenNothingSelected(list.nothingSelected);
        // Item ids are value + 1 because a ComboBox reserves id 0 for no selection. An empty text
        // leaves a gap in the ids: choices A, empty, C get 1 and 3.
        for (int value = 0; value < list.choices.size(); ++value)
            if (list.choices[value].isNotEmpty())
                box->addItem(list.choices[value], value + 1);
        // The menu ends with a separator (PopupMenu adds none after another or into an empty menu).
        box->getRootMenu()->addSeparator();
        if (slot == PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2)
            box->getProperties().set("highlight", true);
        mainView.addAndMakeVisible(*box);
    }
}

void LoudnessGuiComponents::createBoolControls(juce::Component& mainView)
{
    for (int slot = 0; slot < kPluginParamBoolCount; ++slot)
    {
        auto& toggle = boolControls[static_cast<size_t>(slot)];
        toggle = std::make_unique<juce::ToggleButton>();
        toggle->setButtonText(juce::String::fromUTF8(PluginParams::getBoolParamLabel(slot)));
        toggle->setTooltip(juce::String::fromUTF8(PluginParams::getBoolParamDescription(slot)));
        // Measures the button's text, so the label has to be set before this.
        toggle->changeWidthToFitText();
        mainView.addAndMakeVisible(*toggle);
    }
}

void LoudnessGuiComponents::attachControls()
{
    // Either pointer may still be null if the service bundle has not arrived; the controls then
    // stay as created and the call can be repeated.
    if (loudness == nullptr || processor == nullptr)
        return;
    auto& engine = *loudness;
    auto* manager = lookAndFeelManager;
    const auto product = static_cast<size_t>(RyxProduct::kind);

    for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
    {
        auto& slider = *floatControls[static_cast<size_t>(slot)];
        LoudnessGuiLookAndFeel::apply(manager, LoudnessLookAndFeelManager::ROLE_NORMAL, slider);
        // A slot without a host parameter keeps this range, so its slider can show the value:
        // the store's range of the slot, else the host range the product would give it, else
        // the slider's own range widened to the value.
        const float value = engine.getFloat(slot);
        // The test high > low turns down an empty range and moves on to the next source. In the
        // last case a new slider's 0 to 10 with a value of 12 becomes 0 to 12, while NaN or
        // infinity leaves the range alone.
        if (float low = 0.0f, high = 0.0f; engine.getFloatRange(slot, low, high) && high > low)
            slider.setRange(low, high);
        else if (const auto& row = LoudnessParamTables::floatRow(slot);
                 row.hostMax[product] > row.hostMin[product])
            slider.setRange(row.hostMin[product], row.hostMax[product]);
        else if (std::isfinite(value))
            slider.setRange(std::min(slider.getMinimum(), static_cast<double>(value)),
                            std::max(slider.getMaximum(), static_cast<double>(value)));
        // Needs the range set above, as a slider limits its value to its range.
        slider.setValue(value, juce::sendNotificationAsync);
        slider.setWantsKeyboardFocus(true);
        if (gui_components::isThemeColourSlot(slot))
            slider.getProperties().set("condensed", true);
    }
    for (int slot = 0; slot < kPluginParamIntCount; ++slot)
    {
        auto& box = *intControls[static_cast<size_t>(slot)];
        LoudnessGuiLookAndFeel::apply(manager, LoudnessLookAndFeelManager::ROLE_OUTPUT, box);
        box.setWantsKeyboardFocus(true);
        const int id = box.getItemId(engine.getInt(slot));
        if (id != 0)
            box.setSelectedId(id, juce::sendNotificationAsync);
        else
            box.setSelectedId(0, juce::dontSendNotification);
    }
    for (auto& toggle : boolControls)
        LoudnessGuiLookAndFeel::apply(manager, LoudnessLookAndFeelManager::ROLE_NORMAL, *toggle);
    // This pass follows the ROLE_NORMAL one above, so ROLE_SOURCE is the last role each slider
    // receives.
    for (auto& slider : floatControls)
        LoudnessGuiLookAndFeel::apply(manager, LoudnessLookAndFeelManager::ROLE_SOURCE, *slider);

    // Comes last because a host parameter brings its own range and value, which replace those set
    // above for its slider.
    attachParameters(*processor, engine);
}

void LoudnessGuiComponents::attachParameters(LoudnessAudioProcessor& audioProcessor, Loudness& engine)
{
    const auto& host = audioProcessor.getHostParameters();
    for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
    {
        auto* parameter = host.getFloatParameter(slot);
        if (parameter == nullptr)
            continue;
        auto& slider = *floatControls[static_cast<size_t>(slot)];
        auto& attachment = floatAttachments[static_cast<size_t>(slot)];
        attachment.reset();
        // The local binding is destroyed at the end of its block but leaves the slider set up.
        // Later drags do not reach the parameter through it, and getFloatAttachment returns null
        // for the slot.
        if (engine.isLatencyDeferredFloatParam(slot))
        {
            // The slider takes range, text conversion, default and value, then stays unbound.
            const juce::SliderParameterAttachment binding(*parameter, slider);
        }
        else
        {
            attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider);
            attachment->sendInitialUpdate();
        }
        const auto& range = parameter->getNormalisableRange();
        // Negated so that a NaN bound counts as no range too. A range such as 1 to 1 leaves
        // nothing to choose, and the slider is disabled.
        if (!(range.end > range.start))
            slider.setEnabled(false);
    }
    // Unlike a deferred slider, a deferred combo box takes nothing from its host parameter here
    // and keeps the selection made from the engine's value.
    gui_components::bindAll(
        intAttachments, intControls, [&host](int slot) { return host.getIntParameter(slot); },
        [&engine](int slot) { return engine.isLatencyDeferredIntParam(slot); });
    gui_components::bindAll(
        boolAttachments, boolControls, [&host](int slot) { return host.getBoolParameter(slot); },
        [&engine](int slot) { return engine.isLatencyDeferredBoolParam(slot); });
}

LoudnessDragSnapSlider* LoudnessGuiComponents::getFloatControl(int slot) const noexcept
{
    return gui_components::slotOf(floatControls, slot);
}

juce::ComboBox* LoudnessGuiComponents::getIntControl(int slot) const noexcept
{
    return gui_components::slotOf(intControls, slot);
}

juce::ToggleButton* LoudnessGuiComponents::getBoolControl(int slot) const noexcept
{
    return gui_components::slotOf(boolControls, slot);
}

// Null also for a slot in range that has no binding: one without a host parameter or with deferred
// latency.
juce::SliderParameterAttachment* LoudnessGuiComponents::getFloatAttachment(int slot) const noexcept
{
    return gui_components::slotOf(floatAttachments, slot);
}

juce::ComboBoxParameterAttachment* LoudnessGuiComponents::getIntAttachment(int slot) const noexcept
{
    return gui_components::slotOf(intAttachments, slot);
}

juce::ButtonParameterAttachment* LoudnessGuiComponents::getBoolAttachment(int slot) const noexcept
{
    return gui_components::slotOf(boolAttachments, slot);
}

// The result is in the coordinates of the control's parent, which is why focusCaptureOn converts
// it once more; an unknown slot gives an empty rectangle.
juce::Rectangle<float> LoudnessGuiComponents::getCaptureFocusArea(PluginParamKind kind, int slot) const
{
    if (kind == PLUGIN_PARAM_KIND_FLOAT)
    {
        auto* slider = getFloatControl(slot);
        if (slider == nullptr)
            return {};
        const auto layout = LoudnessGuiLookAndFeel::getSliderLayout(lookAndFeelManager, *slider);
        auto area = layout.sliderBounds;
        // A slider shown as a text box alone has no slider area; its text box stands in.
        if (area.getWidth() < 1 || area.getHeight() < 1)
            area = layout.textBoxBounds;
        // The layout is relative to the slider, so its position is added: an area at (5, 0) in a
        // slider at (100, 50) lands at (105, 50).
        return area.translated(slider->getX(), slider->getY()).toFloat();
    }
    // A kind other than float or int is looked up among the toggles.
    juce::Component* control = kind == PLUGIN_PARAM_KIND_INT
                                   ? static_cast<juce::Component*>(getIntControl(slot))
                                   : getBoolControl(slot);
    return control != nullptr ? control->getBounds().toFloat() : juce::Rectangle<float>();
}

void LoudnessGuiComponents::focusCaptureOn(PluginParamKind kind, int slot, const char* id)
{
    // The capture camera of the editor takes the area under the id, in editor coordinates.
    auto* editorView = LoudnessEditorView::of(editor);
    if (editorView == nullptr)
        return;
    const auto area = getCaptureFocusArea(kind, slot);
    juce::Component* control =
        kind == PLUGIN_PARAM_KIND_FLOAT ? static_cast<juce::Component*>(getFloatControl(slot))
        : kind == PLUGIN_PARAM_KIND_INT ? static_cast<juce::Component*>(getIntControl(slot))
                                        : getBoolControl(slot);
    // An unknown slot or a control not yet laid out has no area to show, so the editor is not
    // told.
    if (control == nullptr || area.isEmpty())
        return;
    auto* parent = control->getParentComponent();
    auto* owner = &editorView->getEditorComponent();
    // Without a parent there is nothing to convert from, so the area is passed on as it is.
    const auto inEditor = parent != nullptr ? owner->getLocalArea(parent, area) : area;
    editorView->setCaptureFocus(id, inEditor);
}

void LoudnessGuiComponents::floatParameterChanged(int index, float, float, bool)
{
    // Outside capture mode a change needs nothing here; the attachments keep bound controls up to
    // date.
    if (!isCaptureMode())
        return;
    focusCaptureOn(PLUGIN_PARAM_KIND_FLOAT, index, PluginParams::getFloatParamId(index));
}

void LoudnessGuiComponents::intParameterChanged(int index, int, int, bool)
{
    if (!isCaptureMode())
        return;
    focusCaptureOn(PLUGIN_PARAM_KIND_INT, index, PluginParams::getIntParamId(index));
}

void LoudnessGuiComponents::boolParameterChanged(int index, bool, bool, bool)
{
    if (!isCaptureMode())
        return;
    focusCaptureOn(PLUGIN_PARAM_KIND_BOOL, index, PluginParams::getBoolParamId(index));
}

// Makes the lookahead value now in the store the one that a double-click, or a click with Alt,
// returns to. A later change of this parameter alone does not move it. Binding the slider sets the
// parameter's default there instead, so the later of the two steps wins.
void LoudnessGuiComponents::allParametersChanged()
{
    auto* slider = getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    if (slider == nullptr)
        return;
    slider->setDoubleClickReturnValue(true, store.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2),
                                      juce::ModifierKeys::altModifier);
}
} // namespace ryx
