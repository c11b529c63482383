#pragma once

// The two-value range sliders of the visual ranges: one slider per pair of minimum and maximum
// float parameters, with their own mouse handling (thumb or whole-range drags in steps of 0.1,
// widening with Shift or Ctrl, double-click resets) and updates from the parameters.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginParamsListener.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace ryx
{
class LoudnessAudioProcessor;

/**
    Owned by the main view. The sliders are visible children of the main view from construction
    on; the page layouts place the ones they show. Message thread, except the parameter
    listener callback.
*/
class LoudnessGuiRanges : public LoudnessInterfaceObserver, public PluginParamsListener
{
public:
    enum Range : int
    {
        sourceLoudness = 0,
        sourcePeak,
        targetLoudness,
        targetPeak,
        loudnessAxis,
        deltaAxis,
        sampleAxis,
        numRanges
    };

    class RangeSlider : public juce::Slider
    {
    public:
        enum DragMode : int
        {
            dragNone = 0,
            dragMinimum = 1,
            dragRange = 2,
            dragMaximum = 3
        };

        RangeSlider(juce::Component& owner, int minimumParam, int maximumParam, float resetMinimum,
                    float resetMaximum);

        /** The host parameter's range of the minimum parameter (linear; no skew). Nothing when
            the processor publishes no such parameter or its range is empty. */
        void updateRange(LoudnessAudioProcessor& processor);

        /** The drag mode for a mouse-down at this x (the minimum thumb wins overlaps). */
        int getDragMode(const juce::MouseEvent& event) const;
        int getDragModeAt(int x) const;

        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;

        int getMinimumParam() const noexcept { return minimumParam; }
        int getMaximumParam() const noexcept { return maximumParam; }
        float getResetMinimum() const noexcept { return resetMinimum; }
        float getResetMaximum() const noexcept { return resetMaximum; }
        int getCurrentDragMode() const noexcept { return dragMode; }

        /** Where the capture camera looks: the slider area of the Normal look and feel's layout
            (its text-box area when the slider area is empty), in the parent's coordinates. */
        juce::Rectangle<float> getCaptureFocusArea(juce::LookAndFeel* normal);

    private:
        bool isBlockedByDisabling() const;
        void setThumbs(double minimum, double maximum);

        juce::Component& owner;
        int minimumParam;
        int maximumParam;
        float resetMinimum;
        float resetMaximum;
        int dragMode = dragNone;
        double minimumAtStart = 0.0;
        double maximumAtStart = 0.0;
        double valueAtStart = 0.0;
        bool ctrlWasDown = false;
        juce::Point<int> anchor;
    };

    /** Creates the seven sliders as visible children of the main view. */
    explicit LoudnessGuiRanges(juce::Component& mainView);
    /** Leaves the engine's parameter store of the bundle (when there is one). */
    ~LoudnessGuiRanges() override;

    LoudnessGuiRanges(const LoudnessGuiRanges&) = delete;
    LoudnessGuiRanges& operator=(const LoudnessGuiRanges&) = delete;

    /** Every slider's change callback writes its pair to the engine. */
    void managerAttached(LoudnessInterfaceManager* manager) override;

    /** Any thread. For the fourteen range parameters in a capture run, posts the capture focus
        update to the message thread (the slider's geometry is read there only). */
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;

    /** The main view's refresh (message thread): move thumbs from the stored values, without
        notification. */
    void updateFloatParameter(int index, float value);
    void updateIntParameter(int index, int value);

    RangeSlider& getSlider(int range) noexcept { return *sliders[static_cast<size_t>(range)]; }
    /** Takes the host ranges of every slider (the main view's attach sequence). */
    void updateRanges(LoudnessAudioProcessor& processor);

    /** The loudness, delta and sample axis sliders, which "rangeAuto" disables. */
    void setVisualRangesEnabled(bool enabled);

    /** Capture-focus updates computed on the message thread so far, and the last id. */
    int getCaptureFocusUpdates() const noexcept { return captureFocusUpdates.load(); }
    juce::String getLastCaptureFocusId() const { return lastCaptureFocusId; }

private:
    void writePair(RangeSlider& slider);
    void focusCaptureOn(RangeSlider& slider, const char* id);
    static bool isPeakType(int loudnessType) noexcept;

    std::array<std::unique_ptr<RangeSlider>, numRanges> sliders;
    std::atomic<int> captureFocusUpdates{0};
    juce::String lastCaptureFocusId;
};
} // namespace ryx
