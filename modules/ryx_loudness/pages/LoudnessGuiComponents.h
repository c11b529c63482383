#pragma once

// One GUI control for every parameter slot: a LoudnessDragSnapSlider per float slot, a combo
// box with the slot's choice list per int slot and a toggle per bool slot, all children of the
// main view, each bound to its host parameter through JUCE's parameter attachments.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ryx
{
class Loudness;
class LoudnessAudioProcessor;

/**
    The parameter controls of the main view (the observer named "LoudnessGuiComponents").

    The controls exist from construction on (hidden or shown by the page layouts); once the
    main view has its bundle it calls attachControls, which loads the current values, gives the
    controls their look-and-feel roles and binds them to the host parameters. Latency-deferred
    slots stay unbound: the main view writes their values on Apply. Message thread, except the
    parameter listener callbacks, which run on the thread of the change.
*/
class LoudnessGuiComponents : public LoudnessInterfaceObserver, public PluginParamsListener
{
public:
    /** Creates the float, int and bool controls (in that order) as visible children of
        `mainView` and listens to the engine's parameter store. */
    LoudnessGuiComponents(LoudnessAudioProcessor& processor, juce::Component& mainView);
    /** Stops listening, then destroys each slot's attachment before its control (floats, ints,
        bools). */
    ~LoudnessGuiComponents() override;

    LoudnessGuiComponents(const LoudnessGuiComponents&) = delete;
    LoudnessGuiComponents& operator=(const LoudnessGuiComponents&) = delete;

    /** A new combo box with the common setup: unnamed, mouse wheel on, text not editable and
        centred left, "default" while nothing is selected, "(no choices)" without items (both
        translated). The caller owns it. */
    static std::unique_ptr<juce::ComboBox> createComboBox();

    /** With the bundle set: sliders get role 1, the store's value (asynchronous notification),
        keyboard focus (theme colour sliders "condensed"); combo boxes role 3, keyboard focus
        and the item of the stored value (nothing selected when the list has no such item);
        toggles role 1; sliders role 0; then attachParameters. Nothing without an engine and a
        processor in the bundle. */
    void attachControls();

    /** Binds every slot that the processor publishes: a latency-deferred slider takes what a
        slider attachment gives it (host range, text conversion, default, value) and stays
        unbound; a latency-deferred combo box or toggle gets nothing; every other control gets
        an attachment (replacing an earlier one) with its initial update. A slider whose host
        range is empty is disabled. */
    void attachParameters(LoudnessAudioProcessor& processor, Loudness& engine);

    /** The controls and attachments of a slot; null outside the slots (and for attachments not
        made). */
    LoudnessDragSnapSlider* getFloatControl(int slot) const noexcept;
    juce::ComboBox* getIntControl(int slot) const noexcept;
    juce::ToggleButton* getBoolControl(int slot) const noexcept;
    juce::SliderParameterAttachment* getFloatAttachment(int slot) const noexcept;
    juce::ComboBoxParameterAttachment* getIntAttachment(int slot) const noexcept;
    juce::ButtonParameterAttachment* getBoolAttachment(int slot) const noexcept;

    /** Where the capture camera looks for a slot's control, in the coordinates of the control's
        parent: a slider's slider area (its text box when the slider area is under 1 px wide or
        high) as the Normal look and feel lays it out; a combo box's or toggle's bounds. Empty
        outside the slots. */
    juce::Rectangle<float> getCaptureFocusArea(PluginParamKind kind, int slot) const;

    // PluginParamsListener: outside a capture run the three changed callbacks return at once;
    // in one they point the capture camera at the control under the parameter's id.
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override;
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override;
    /** The look-ahead slider's double-click (and Alt-click) return value becomes the current
        "lookaheadMsV2". */
    void allParametersChanged() override;

private:
    void createFloatControls(juce::Component& mainView);
    void createIntControls(juce::Component& mainView);
    void createBoolControls(juce::Component& mainView);
    void focusCaptureOn(PluginParamKind kind, int slot, const char* id);

    PluginParams& store;
    std::array<std::unique_ptr<LoudnessDragSnapSlider>, kPluginParamFloatCount> floatControls;
    std::array<std::unique_ptr<juce::ComboBox>, kPluginParamIntCount> intControls;
    std::array<std::unique_ptr<juce::ToggleButton>, kPluginParamBoolCount> boolControls;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, kPluginParamFloatCount> floatAttachments;
    std::array<std::unique_ptr<juce::ComboBoxParameterAttachment>, kPluginParamIntCount> intAttachments;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, kPluginParamBoolCount> boolAttachments;
};
} // namespace ryx
